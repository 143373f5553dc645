/*
 * Draws the sample level through its room walk into an off-screen frame and returns the palette
 * indices for tests to compare. SetUp fixes the settings that affect the picture, puts the global
 * camera in use and loads the palette with its tables; draw then places the camera, lends the
 * fighters to the camera's room and reads the frame back. The cast fixture adds a world reference
 * and a cast, which it empties before the level is torn down. Global pointers that are replaced
 * here are saved first and put back in TearDown.
 */
#include "tests/support/courtyard_view.h"

#include <cstring>
#include <string>

#include "actors/fighter.h"
#include "base/config/game_config.h"
#include "base/data_file.h"
#include "base/token_file.h"
#include "behaviour/camera/camera.h"
#include "game/game.h"
#include "host/registry_store.h"
#include "render/light_scheme.h"
#include "render/palette_manager.h"
#include "render/rasterizer.h"
#include "tests/support/play_state.h"
#include "world/polygonal_body.h"
#include "world/room.h"
#include "world/water_surface.h"

namespace test_support {

namespace {

// The game's palette ramps: sixteen entries each, dark to bright.
constexpr int32_t ramp_size = 16;
// Step 3 of ramp 2 is entry 2 * 16 + 3 = 35; a step must stay within 0 to 15 or it runs into the
// next ramp.
uint8_t ramp_entry(int32_t ramp, int32_t step) { return static_cast<uint8_t>(ramp * ramp_size + step); }
constexpr int32_t stone = 1, slate = 2, water = 7;

}  // namespace

void courtyard_view_test::SetUp() {
    game_config_object.render_mode = 0;
    game_config_object.smooth_shading = 0;
    raster_depth_tested = 1;
    set_raster_light_level(1.0f);
    saved_camera_ = render_camera;
    render_camera = &camera_object;
    frame_ = std::make_unique<render_frame>(width, height);
    sample_level_test::SetUp();
    reset_polygonal_body_registry();
    // The fighters come from the sample set as the second root.
    use_built_data_as_second_root();
    // The game's palette and its shade tables.
    data_file_ref palette_file;
    palette_file.open("misc\\pal172.col", 0);
    // A short read fails the test and leaves SetUp here, before any table is built from an
    // incomplete palette.
    ASSERT_EQ(palette_file.read(palette.data(), palette.size()), palette.size());
    palette_file.release();
    // The entries go in before the tables, which are worked out from them.
    palette_manager_object.base.entries = palette;
    palette_manager_object.build_shade_tables();
    // The blend of the translucent faces (the pool's water), as in play.
    palette_manager_object.build_translucency_tables();
}

void courtyard_view_test::TearDown() {
    render_camera = saved_camera_;
    // Only the camera_view part is reset; what camera_object adds to it keeps its values.
    static_cast<camera_view&>(camera_object) = camera_view{};
    frame_.reset();
    reset_polygonal_body_registry();
    sample_level_test::TearDown();
}

void courtyard_view_test::colour_the_level() {
    for (const auto& f : world.fixtures)
        for (polygon& p : f->polygons) {
            const vec3& n = p.normals->world_normal;
            // Faces are told apart by their normal: y above 0.5 gives stone 6 (entry 22), y below
            // -0.5 slate 5 (entry 37). The rest are walls, entry 24 when they face mostly along x
            // and 26 otherwise, so that corners show.
            p.colour = n.y > 0.5f ? ramp_entry(stone, 6) : n.y < -0.5f ? ramp_entry(slate, 5)
                                                                        : ramp_entry(stone, n.x > 0.5f || n.x < -0.5f ? 8 : 10);
        }
    for (auto& w : world.waters)
        for (polygon& p : w->polygons) p.colour = ramp_entry(water, 8);
}

std::vector<uint8_t> courtyard_view_test::draw(const vec3& camera_position, const std::array<int32_t, 3>& camera_angles,
                                               std::initializer_list<fighter*> fighters, int32_t frame_width,
                                               int32_t frame_height, const frame_layers& layers) {
    // The frame is kept between calls and made again only when the size changes.
    if (frame_->width != frame_width || frame_->height != frame_height) {
        frame_.reset();
        frame_ = std::make_unique<render_frame>(frame_width, frame_height);
        if (frame_width >= 640) game_config_object.view_scale = 2.0f;
    }
    // The camera is sought from the courtyard, or from the first room of a
    // level without one.
    room* court = world.get_room("arena", 1);
    if (court == nullptr && world.room_count > 0) court = &world.rooms[0];
    camera_object.position = camera_position;
    camera_object.rotation.set(camera_angles[0], camera_angles[1], camera_angles[2]);
    // The room is looked up from the new position, so the position must be set first. Without a
    // room the test fails and the result is empty, before any fighter has been moved.
    camera_object.current_room = room::resolve_room_of_point(court, camera_object.position);
    std::vector<uint8_t> pixels;
    if (camera_object.current_room == nullptr) {
        ADD_FAILURE() << "the camera is in no room";
        return pixels;
    }
    // Each fighter's own room is noted in list order and given back in the same order after the
    // drawing, so a frame leaves the fighters where they were.
    std::vector<room*> rooms_before;
    for (fighter* f : fighters) {
        rooms_before.push_back(f->room());
        f->set_room(camera_object.current_room);
    }
    frame_->begin_frame();
    if (layers.under)
        layers.under();
    else
        frame_->fill(ramp_entry(slate, 3));
    int32_t count = 0;
    light_scheme scheme;
    // The scheme lives on this stack frame, so the global pointer to it is cleared as soon as the
    // walk is done.
    current_light_scheme = &scheme;
    camera_object.current_room->draw(nullptr, nullptr, &count, nullptr);
    current_light_scheme = nullptr;
    if (layers.over) layers.over();
    size_t i = 0;
    for (fighter* f : fighters) f->set_room(rooms_before[i++]);
    // Rows from the top of the frame's coordinates, one after another: in a frame 320 wide, pixel
    // (5, 2) is element 2 * 320 + 5 = 645.
    for (int32_t y = 0; y < frame_height; ++y)
        for (int32_t x = 0; x < frame_width; ++x) pixels.push_back(frame_->pixel(x, y));
    return pixels;
}

void courtyard_cast_test::SetUp() {
    courtyard_view_test::SetUp();
    host::set_registry_store(std::make_unique<host::memory_registry_store>());
    reference_.world = &world;
    reference_.cast = &cast_;
}

void courtyard_cast_test::TearDown() {
    // As the game's end: the cast, then what its fights left in the world.
    cast_.clear();
    clear_fight_leftovers();
    // Put back only if it was taken; otherwise saved_reference_ is still null and would wipe out
    // the global pointer.
    if (reference_in_use_) g_environment_reference = saved_reference_;
    reference_in_use_ = false;
    courtyard_view_test::TearDown();
}

void courtyard_cast_test::use_as_the_game_reference() {
    // Saved on the first call only: a second one would save reference_ itself and lose the pointer
    // to restore.
    if (!reference_in_use_) saved_reference_ = g_environment_reference;
    reference_in_use_ = true;
    g_environment_reference = &reference_;
}

// The name serves as both folder and file, so "orc" reads "orc\orc.act" and "orc\orc.sta". The
// first four tokens of the .act file are skipped here because load_body is handed the open file
// and goes on from there.
std::unique_ptr<fighter> load_sample_fighter(const char* name, int32_t number) {
    const std::string path = std::string(name) + "\\" + name;
    token_file act(-1);
    act.open((path + ".act").c_str());
    char word[token_file::line_size]{};
    for (int i = 0; i < 4; ++i) act.next_token(word);
    auto f = std::make_unique<fighter>(0.0f, 0.0f, 0.0f, nullptr, number, -1);
    f->reset_state();
    f->load_body(act, path.c_str(), "", 0);
    f->read_stats((path + ".sta").c_str());
    act.close();
    f->rebuild_limb_table(1);
    return f;
}

}  // namespace test_support
