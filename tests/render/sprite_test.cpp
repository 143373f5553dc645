// Sprites: projection, the cut to the clip window in sixteenths of a pixel
// with the texture rectangle in step, the software draw, the list and the
// save record.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>

#include "base/data_file.h"
#include "base/errors.h"
#include "host/files.h"
#include "render/camera_view.h"
#include "render/frame_buffer.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "tests/support/data_fixture.h"
#include "tests/support/render_fixture.h"
#include "tools/writers/bmp_writer.h"

namespace {

using test_support::render_frame;

// The texture loader reads the sprites' pictures: 8 x 8 BMPs under a data
// root in the test's own folder.
void use_texture_files(const test_support::temp_folder& folder, std::initializer_list<const char*> names) {
    writers::bmp_picture p;
    p.width = p.height = 8;
    p.pixels.assign(64, 5);
    const std::vector<uint8_t> b = writers::bmp_bytes(p);
    for (const char* name : names) test_support::write_file(folder.path() / name, std::string(b.begin(), b.end()));
    pack_map().clear();
    host::clear_path_cache();
    g_packs_on = 0;
    set_data_root_only((folder.path().string() + "/").c_str());
    take_pack_roots();
}

class sprite_test : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = *render_camera;
        *render_camera = camera_view{};
        game_config_object.view_scale = 1.0f;
    }
    void TearDown() override {
        while (sprite_list.count() > 0) delete sprite_list[sprite_list.count() - 1];
        sprite_hooks = {};
        *render_camera = saved_;
    }
    // A sprite of width x height world units with a texture of tw x th texels.
    static sprite* make(float width, float height, int32_t tw, int32_t th, const vec3& at, uint32_t flags = 0) {
        tmap* map = test_support::make_texture(tw, th, [](int32_t, int32_t x, int32_t y) {
            return static_cast<uint8_t>(1 + (x + 7 * y) % 250);
        });
        return new sprite(map, width, height, 0.0f, at, nullptr, flags, -1);
    }
    camera_view saved_{};
};

TEST_F(sprite_test, the_cut_edges_keep_the_texture_in_step) {
    struct cut_case {
        int32_t centre_x, centre_y;
        float width, height;
        int32_t xmin, xmax, ymin, ymax;
        int32_t x0, x1, y0, y1;
        float left, right, top, bottom;
    };
    // A 16 x 16 texture: uncut it spans 0.5 .. 15.5.
    const cut_case cases[] = {
        // x0 = -16, x1 = 48 against left 0: 15.5 - 48/64 x 15.
        {16, 160, 64, 64, 0, 30, 0, 30, 0, 48, 128, 192, 4.25f, 15.5f, 0.5f, 15.5f},
        // Right edge at 32 of 0..64: half the texture.
        {32, 160, 64, 64, 0, 2, 0, 30, 0, 32, 128, 192, 0.5f, 8.0f, 0.5f, 15.5f},
        // Both edges (the right cut works on the left-cut rectangle), then
        // the top and the bottom.
        {160, 160, 320, 320, 5, 10, 8, 12, 80, 160, 128, 192, 4.25f, 8.0f, 6.5f, 9.5f},
        {160, 160, 320, 320, 0, 30, 8, 12, 0, 320, 128, 192, 0.5f, 15.5f, 6.5f, 9.5f},
    };
    sprite* s = make(1, 1, 16, 16, {0, 0, -100});
    for (const cut_case& c : cases) {
        view_left = c.xmin;
        view_right = c.xmax;
        view_top = c.ymin;
        view_bottom = c.ymax;
        s->centre_x = c.centre_x;
        s->centre_y = c.centre_y;
        s->projected_width = c.width;
        s->projected_height = c.height;
        s->clip();
        EXPECT_EQ(s->on_screen, 1);
        EXPECT_EQ(s->x0, c.x0);
        EXPECT_EQ(s->x1, c.x1);
        EXPECT_EQ(s->y0, c.y0);
        EXPECT_EQ(s->y1, c.y1);
        EXPECT_FLOAT_EQ(s->texture_left, c.left);
        EXPECT_FLOAT_EQ(s->texture_right, c.right);
        EXPECT_FLOAT_EQ(s->texture_top, c.top);
        EXPECT_FLOAT_EQ(s->texture_bottom, c.bottom);
    }
    // A rectangle wider than int32 reaches (a sprite beside a near camera)
    // is cut without overflow, its texture rectangle inside the texture.
    s->centre_x = 0;
    s->centre_y = 160;
    s->projected_width = 1.0e12f;
    s->projected_height = 64;
    s->clip();
    EXPECT_EQ(s->on_screen, 1);
    EXPECT_EQ(s->x0, 0);
    EXPECT_EQ(s->x1, 480);
    EXPECT_GE(s->texture_left, 0.5f);
    EXPECT_LE(s->texture_right, 15.5f);
    EXPECT_LE(s->texture_left, s->texture_right);
}

TEST_F(sprite_test, projection_needs_the_near_plane_and_the_window) {
    render_frame frame(160, 120);
    sprite* s = make(10, 10, 8, 8, {0, 0, -4.9f});
    s->project(*render_camera);
    EXPECT_EQ(s->on_screen, 0);
    s->position = {0, 0, -5.0f};
    s->project(*render_camera);
    EXPECT_EQ(s->on_screen, 1);
    // At -200 with factor -200 and scale 1: 16 sixteenths per world unit.
    s->position = {10, 5, -200};
    s->project(*render_camera);
    EXPECT_EQ(s->centre_x, 80 * 16 + 160);
    EXPECT_EQ(s->centre_y, 60 * 16 - 80);
    EXPECT_FLOAT_EQ(s->projected_width, 160.0f);
    EXPECT_FLOAT_EQ(s->depth, 1024.0f / 200.0f);
    // Wholly left of the window: not on screen, and the draw leaves the frame.
    s->position = {-200, 0, -200};
    frame.fill(3);
    s->render(*render_camera);
    EXPECT_EQ(s->on_screen, 0);
    EXPECT_EQ(frame.changed_outside(0, 0, -1, -1, 3), 0);
    // Behind the camera and a NaN position are not on screen either.
    s->position = {0, 0, 50};
    s->project(*render_camera);
    EXPECT_EQ(s->on_screen, 0);
    s->position = {0, 0, std::numeric_limits<float>::quiet_NaN()};
    s->project(*render_camera);
    EXPECT_EQ(s->on_screen, 0);
}

TEST_F(sprite_test, the_software_draw_tests_depth_but_never_writes_it) {
    render_frame frame(160, 120);
    frame.fill(3);
    // A nearer wall over the left half of the frame.
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 80; ++x) frame_buffer_object.depth[y * 160 + x] = 0xFFFFFFFFu;
    std::vector<uint32_t> before(frame_buffer_object.depth, frame_buffer_object.depth + 160 * 120);
    sprite* s = make(40, 20, 8, 8, {0, 0, -200});
    s->render(*render_camera);
    // 40 x 20 units at 16 sixteenths a unit: pixels 60..99 by 50..70 inclusive.
    EXPECT_EQ(frame.changed_outside(80, 50, 99, 70, 3), 0);
    EXPECT_EQ(frame.pixel(79, 60), 3);
    EXPECT_NE(frame.pixel(80, 60), 3);
    EXPECT_NE(frame.pixel(99, 70), 3);
    EXPECT_EQ(frame.pixel(100, 60), 3);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), frame_buffer_object.depth));
    // Without the depth test it covers the wall too.
    s->flags.set_bit(sprite::flag_no_depth_test, 1);
    s->render(*render_camera);
    EXPECT_NE(frame.pixel(60, 60), 3);
    EXPECT_EQ(frame.changed_outside(60, 50, 99, 70, 3), 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), frame_buffer_object.depth));
}

TEST_F(sprite_test, a_sprite_cut_by_the_left_edge_shows_the_right_of_its_texture) {
    render_frame frame(160, 120);
    frame.fill(0);
    // Texel value = its column + 1; the sprite's left quarter is off screen.
    tmap* map = test_support::make_texture(16, 16, [](int32_t, int32_t x, int32_t) { return static_cast<uint8_t>(x + 1); });
    auto* s = new sprite(map, 64, 16, 0.0f, {-80 + 16, 0, -200}, nullptr, 1u << sprite::flag_no_depth_test, -1);
    s->render(*render_camera);
    // 64 units = 64 pixels from -16: the first shown pixel is texel 4.
    EXPECT_EQ(frame.pixel(0, 60), 5);
    EXPECT_EQ(frame.pixel(47, 60), 16);
    EXPECT_EQ(frame.pixel(48, 60), 0);
}

TEST_F(sprite_test, delete_all_sprites_keeps_the_marked_ones_and_the_list_refuses_past_256) {
    sprite* kept = make(1, 1, 8, 8, {}, 1u << sprite::flag_kept);
    make(1, 1, 8, 8, {});
    make(1, 1, 8, 8, {});
    ASSERT_EQ(sprite_list.count(), 3);
    delete_all_sprites();
    ASSERT_EQ(sprite_list.count(), 1);
    EXPECT_EQ(sprite_list[0], kept);

    while (sprite_list.count() < sprite_list_capacity) new sprite(nullptr, 1, 1, 0, {}, nullptr, 0, -1);
    auto extra = std::make_unique<sprite>(nullptr, 1.0f, 1.0f, 0.0f, vec3{}, nullptr, 0u, -1);
    EXPECT_EQ(sprite_list.count(), sprite_list_capacity);
    EXPECT_EQ(extra->active, 0);
    int32_t steps = 0;
    static int32_t* counter = nullptr;
    counter = &steps;
    sprite_hooks.step = [](sprite&) { ++*counter; };
    update_sprites();
    EXPECT_EQ(steps, sprite_list_capacity);
}

std::string file_bytes(const std::filesystem::path& path) { return test_support::read_file(path); }

TEST_F(sprite_test, the_save_record_round_trips_and_a_short_one_is_refused) {
    test_support::temp_folder folder;
    use_texture_files(folder, {"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.bmp", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.bmp"});
    const std::string path = (folder.path() / "sprite.sav").string();
    sprite* s = make(12.5f, 30.0f, 8, 8, {});
    s->on_screen = 1;
    s->room_found = 1;
    // A name longer than the field is cut to 31 characters and its end.
    std::memset(s->map->texture->name.data(), 'n', 40);
    s->map->texture->name[40] = '\0';
    {
        host::file_stream out;
        ASSERT_TRUE(out.open(path, "wb"));
        s->save(out);
    }
    const std::string bytes = file_bytes(path);
    ASSERT_EQ(bytes.size(), 24u + 32u);
    EXPECT_EQ(bytes.substr(24, 31), std::string(31, 'n'));
    EXPECT_EQ(bytes[55], '\0');

    sprite restored;
    {
        host::file_stream in;
        ASSERT_TRUE(in.open(path, "rb"));
        restored.restore(in);
    }
    EXPECT_EQ(restored.on_screen, 1);
    EXPECT_EQ(restored.reserved, 0);
    EXPECT_FLOAT_EQ(restored.width, 12.5f);
    EXPECT_FLOAT_EQ(restored.height, 30.0f);
    EXPECT_EQ(restored.room_found, 1);
    EXPECT_EQ(restored.active, 1);
    if (restored.map != nullptr) {
        // A fresh tmap of the fixed extent and origin, whatever was saved.
        EXPECT_FLOAT_EQ(restored.map->extent.x, 45.0f);
        EXPECT_FLOAT_EQ(restored.map->origin.y, 180.0f);
    }

    // A name field without its terminator still reads as a name; a record
    // cut short anywhere is corrupt.
    std::string unterminated = bytes;
    std::fill(unterminated.begin() + 24, unterminated.end(), 'x');
    for (const std::string& data : {unterminated, bytes.substr(0, 20), bytes.substr(0, 40)}) {
        test_support::write_file(path, data);
        host::file_stream in;
        ASSERT_TRUE(in.open(path, "rb"));
        sprite r;
        if (data.size() == bytes.size()) {
            EXPECT_NO_THROW(r.restore(in));
        } else {
            try {
                r.restore(in);
                ADD_FAILURE() << "a record of " << data.size() << " bytes was taken";
            } catch (const file_error& e) {
                EXPECT_STREQ(e.what(), "Save file corrupt.");
            }
        }
    }
}

TEST_F(sprite_test, a_sprite_file_makes_one_sprite_per_texture_record) {
    sprite_hooks.read_texture_records = [](const char*, std::vector<sprite_texture_record>& out) {
        out.push_back({"tree.bmp", {40, 80, 0}, {100, 40, -300}, 2});
        out.push_back({"bush.bmp", {20, 10, 0}, {-50, 5, -250}, 2});
        return true;
    };
    static int32_t rooms_found = 0;
    rooms_found = 0;
    sprite_hooks.update_room = [](sprite&) { ++rooms_found; };
    test_support::temp_folder folder;
    use_texture_files(folder, {"level/tree.bmp", "level/bush.bmp"});
    sprite::read_sprite_file("level\\sprites.off", "level\\palette.iff", "level\\");
    ASSERT_EQ(sprite_list.count(), 2);
    EXPECT_FLOAT_EQ(sprite_list[0]->width, 40.0f);
    EXPECT_FLOAT_EQ(sprite_list[0]->height, 80.0f);
    EXPECT_FLOAT_EQ(sprite_list[1]->position.z, -250.0f);
    EXPECT_EQ(sprite_list[1]->room_found, 1);
    EXPECT_EQ(sprite_list[1]->id, -1);
    EXPECT_EQ(rooms_found, 2);
}

TEST(sprite_file_death_test, an_unreadable_sprite_file_stops_the_program) {
    sprite_hooks.read_texture_records = [](const char*, std::vector<sprite_texture_record>&) { return false; };
    EXPECT_EXIT(sprite::read_sprite_file("level\\gone.off", "p", "level\\"), ::testing::ExitedWithCode(255),
                "error in sprite::read_sprite_file\\(char\\*,char\\*,char\\*\\)");
    sprite_hooks = {};
}

}  // namespace
