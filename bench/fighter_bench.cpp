// The sample fighters from the generated sample set:
//   load_both_fighters: the hero's and the orc's bodies (act, mas, models,
//          sounds, gore texture) and stats, as the cast loads them;
//   pose_and_transform_both_fighters: both limb trees posed and taken into
//          the world and the view;
//   draw_both_fighters: that and both drawn into a 640x480 8-bit frame;
//   ready_both_fighters: the bodies and stats, then the fighters' load
//          (measurements, arm blocks and weapons, attributes, servos);
//   step_both_arms: one step of both arm blocks' joints of a loaded hero,
//          written back to its arm limbs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "actors/fighter.h"
#include "base/token_file.h"
#include "bench/sample_data.h"
#include "bench/sample_scenes.h"
#include "bench/software_frame.h"
#include "render/camera_view.h"
#include "world/polygonal_body.h"

namespace {

constexpr int32_t width = 640;
constexpr int32_t height = 480;

bool point_at_sample_data() {
    static const bool found = [] {
        const bool there = bench_support::use_sample_data("the_hero");
        g_packs_on = 0;
        return there;
    }();
    return found;
}

// Loads both sample fighters afresh each iteration, as the first fighters of
// a level are; `ready` also runs their load as AI fighters (no player's moves).
void load_both(benchmark::State& state, bool ready) {
    if (!point_at_sample_data()) {
        state.SkipWithError("no sample fighters beside the benchmark");
        return;
    }
    for (auto _ : state) {
        reset_polygonal_body_registry();
        auto hero = bench_support::load_sample_fighter("the_hero", 0);
        auto orc = bench_support::load_sample_fighter("orc", 1);
        if (ready) {
            hero->load(0, 0);
            orc->load(0, 0);
            benchmark::DoNotOptimize(hero->strike_reach);
            benchmark::DoNotOptimize(orc->strike_reach);
        } else {
            benchmark::DoNotOptimize(hero->limb_table.data());
            benchmark::DoNotOptimize(orc->limb_table.data());
        }
    }
    reset_polygonal_body_registry();
    state.SetItemsProcessed(state.iterations() * 2);
}

void load_both_fighters(benchmark::State& state) { load_both(state, false); }
BENCHMARK(load_both_fighters)->Unit(benchmark::kMillisecond);

void ready_both_fighters(benchmark::State& state) { load_both(state, true); }
BENCHMARK(ready_both_fighters)->Unit(benchmark::kMillisecond);

void step_both_arms(benchmark::State& state) {
    if (!point_at_sample_data()) {
        state.SkipWithError("no sample fighters beside the benchmark");
        return;
    }
    reset_polygonal_body_registry();
    auto hero = bench_support::load_sample_fighter("the_hero", 0);
    hero->load(0, 0);
    int32_t step = 0;
    for (auto _ : state) {
        // The targets swing back and forth so that the joints keep moving.
        const float swing = (step++ / 20) % 2 == 0 ? 60.0f : -60.0f;
        for (int32_t block = 0; block < 2; ++block) {
            arm_control& arm = hero->arm_controls[static_cast<size_t>(block)];
            arm.shoulder_z.servo.set_target(swing);
            arm.elbow.servo.set_target(-swing);
            arm.step_joints();
            hero->apply_arm_pose(block);
        }
        benchmark::DoNotOptimize(hero->limb_table[8]->local_orientation);
    }
    hero.reset();
    reset_polygonal_body_registry();
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(step_both_arms)->Unit(benchmark::kNanosecond);

class fighter_scene {
public:
    fighter_scene() {
        bench_support::set_up_software_frame(width, height);
        reset_polygonal_body_registry();
        hero_ = bench_support::load_sample_fighter("the_hero", 0);
        orc_ = bench_support::load_sample_fighter("orc", 1);
        hero_->position_ = {-55.0f, 97.0f, 150.0f};
        hero_->angles = {228, 0, 0};
        orc_->position_ = {60.0f, 101.0f, 135.0f};
        orc_->angles = {30, 0, 0};
        for (fighter* f : {hero_.get(), orc_.get()}) f->update_state();
        camera_.rotation.set(0, 0, 8);
        camera_.position = {0.0f, 140.0f, 420.0f};
        *render_camera = camera_;
    }
    ~fighter_scene() {
        hero_.reset();
        orc_.reset();
        reset_polygonal_body_registry();
        *render_camera = camera_view{};
        frame_buffer_object.pixels = nullptr;
        g_screen.pixel_buffer.reset();
    }

    void transform() {
        vertex_bank_object.reset();
        for (fighter* f : {hero_.get(), orc_.get()}) {
            f->pose_limbs();
            f->update_limb_transforms();
            f->prepare_limbs(camera_);
        }
    }

    uint64_t frame() {
        std::memset(frame_buffer_object.pixels, 0, static_cast<size_t>(width) * height);
        frame_buffer_object.next_frame_depth();
        begin_raster_frame();
        raster_pixel_count = 0;
        transform();
        for (fighter* f : {hero_.get(), orc_.get()}) f->draw_limbs();
        return raster_pixel_count;
    }

private:
    camera_view camera_{};
    std::unique_ptr<fighter> hero_;
    std::unique_ptr<fighter> orc_;
};

void pose_and_transform_both_fighters(benchmark::State& state) {
    if (!point_at_sample_data()) {
        state.SkipWithError("no sample fighters beside the benchmark");
        return;
    }
    fighter_scene scene;
    for (auto _ : state) scene.transform();
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(pose_and_transform_both_fighters)->Unit(benchmark::kMicrosecond);

void draw_both_fighters(benchmark::State& state) {
    if (!point_at_sample_data()) {
        state.SkipWithError("no sample fighters beside the benchmark");
        return;
    }
    fighter_scene scene;
    uint64_t pixels = 0;
    for (auto _ : state) pixels += scene.frame();
    state.counters["pixels_per_frame"] =
        static_cast<double>(pixels) / static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
}
BENCHMARK(draw_both_fighters)->Unit(benchmark::kMicrosecond);

}  // namespace
