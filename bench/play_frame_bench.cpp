// The frame of play at 640x480 in software, as the game page draws the
// arena fight from the generated sample set: the sky, the courtyard through
// the room walk on the level's palette (its light volumes lit, smooth
// shading, the water's wave stepped) with the hero and the orc standing in
// it, their ground shadows (argument 0: blobs; 2: the limbs' shadows of the
// room lights, which with no light in the rooms fall faintly from above),
// their health bars, the hero's treading bar and the compass. Prints the
// time per frame.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "actors/fighter.h"
#include "actors/fighter_overlays.h"
#include "bench/sample_data.h"
#include "bench/sample_scenes.h"
#include "bench/software_frame.h"
#include "behaviour/camera/camera.h"
#include "render/compass.h"
#include "render/frame_buffer.h"
#include "render/light_scheme.h"
#include "render/actor_meter.h"
#include "render/palette_manager.h"
#include "render/rasterizer.h"
#include "render/shadow.h"
#include "render/sky.h"
#include "render/sprite.h"
#include "world/compass_model.h"
#include "world/polygonal_body.h"
#include "world/rigid_body.h"

namespace {

constexpr int32_t width = 640;
constexpr int32_t height = 480;

bool point_at_sample_data() {
    static const bool found = [] {
        const bool there = bench_support::use_sample_data("overlays");
        g_packs_on = 0;
        return there;
    }();
    return found;
}

class play_scene {
public:
    explicit play_scene(int32_t shadow_kind) : shadow_(shadow_kinds()[static_cast<size_t>(shadow_kind)]) {
        bench_support::set_up_software_frame(width, height);
        game_config_object.render_mode = 0;
        game_config_object.smooth_shading = 1;
        bench_support::use_sample_level_palette();
        palette_manager_object.find_standard_colours();
        reset_polygonal_body_registry();
        bench_support::load_sample_level(level_);
        light_all_rigid_bodies();
        arena_ = world_.get_room("arena", 0);
        hero_ = bench_support::load_sample_fighter("the_hero", 0);
        orc_ = bench_support::load_sample_fighter("orc", 1);
        hero_->position_ = {-55.0f, 97.0f, 150.0f};
        hero_->angles = {228, 0, 0};
        hero_->hero = 1;
        orc_->position_ = {60.0f, 101.0f, 135.0f};
        orc_->angles = {30, 0, 0};
        orc_->attributes->hit_points *= 0.45f;
        for (fighter* f : {hero_.get(), orc_.get()}) {
            f->update_state();
            f->pose_limbs();
            f->update_limb_transforms();
            f->set_room(arena_);
            polygon* floor = nullptr;
            f->floor_height_ =
                world_.floor_height_and_polygon(f->position_.x, f->position_.y, f->position_.z, 1, floor, arena_);
            f->standing_polygon = floor;
            vec3 top{};
            f->bounds_max(top);
            f->full_height = top.y - f->floor_height_;
            f->leg_length = f->body_height = f->position_.y - f->floor_height_;
            f->body_radius = 0.5f * f->leg_length;
        }
        hero_meter_ = std::make_unique<actor_meter>(std::make_unique<fighter_meter_target>(*hero_, &every_meter_), 0);
        orc_meter_ = std::make_unique<actor_meter>(std::make_unique<fighter_meter_target>(*orc_, &every_meter_), 1);
        compass_ = make_level_compass();
        sky_object.load("courtyard\\courtyard_sky.bmp");
        camera_object.position = {0.0f, 140.0f, 420.0f};
        camera_object.rotation.set(0, 0, 8);
        saved_camera_ = render_camera;
        render_camera = &camera_object;
        compass_->set_heading(camera_object.rotation);
    }
    ~play_scene() {
        render_camera = saved_camera_;
        for (fighter* f : {hero_.get(), orc_.get()}) f->set_room(nullptr);
        hero_meter_.reset();
        orc_meter_.reset();
        compass_.reset();
        hero_.reset();
        orc_.reset();
        sky_object.release(0);
        reset_polygonal_body_registry();
        // The level goes before the program's own objects: its sprites first.
        delete_all_sprites();
        world_.clear();
        frame_buffer_object.pixels = nullptr;
        g_screen.pixel_buffer.reset();
    }

    void frame() {
        frame_buffer_object.next_frame_depth();
        begin_raster_frame();
        vertex_bank_object.reset();
        frame_buffer_object.draw_background();
        world_.update_waters();
        light_scheme scheme;
        current_light_scheme = &scheme;
        int32_t count = 0;
        arena_->draw(nullptr, nullptr, &count, nullptr);
        current_light_scheme = nullptr;
        fighter_shadow_caster hero(*hero_);
        fighter_shadow_caster orc(*orc_);
        shadow_->render(hero);
        shadow_->render(orc);
        draw_overlays();
        hero_meter_->draw_tread();
        compass_->draw(camera_object);
        compass_->update();
    }

private:
    blob_shadow* shadow_;
    bench_support::loaded_level level_;
    envir& world_ = level_.world;
    room* arena_ = nullptr;
    std::unique_ptr<fighter> hero_;
    std::unique_ptr<fighter> orc_;
    int32_t every_meter_ = 1;
    std::unique_ptr<actor_meter> hero_meter_;
    std::unique_ptr<actor_meter> orc_meter_;
    std::unique_ptr<compass> compass_;
    camera_view* saved_camera_ = nullptr;
};

void play_frame(benchmark::State& state) {
    if (!point_at_sample_data()) {
        state.SkipWithError("no sample set beside the benchmark");
        return;
    }
    play_scene scene(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) scene.frame();
}
BENCHMARK(play_frame)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
