// The frame and depth buffer: the depth bias and the clear every 64 frames,
// depth-tested points and their window, lines, rectangles, world points,
// markers, the 16-bit clear and the saved frame.
#include "render/frame_buffer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/screen.h"
#include "render/camera_view.h"
#include "render/palette_manager.h"
#include "tests/support/data_fixture.h"
#include "tests/support/render_fixture.h"

namespace {

using test_support::render_frame;

class frame_buffer_test : public ::testing::Test {
protected:
    void SetUp() override {
        frame.fill(0);
        frame.begin_frame();
        *render_camera = camera_view{};
    }
    int32_t count(uint8_t colour) const {
        int32_t n = 0;
        for (int32_t y = 0; y < frame.height; ++y)
            for (int32_t x = 0; x < frame.width; ++x) n += frame.pixel(x, y) == colour ? 1 : 0;
        return n;
    }
    render_frame frame{64, 48};
    frame_buffer& fb = frame_buffer_object;
};

TEST_F(frame_buffer_test, the_bias_climbs_each_frame_and_the_buffer_clears_every_64) {
    fb.reset_depth();
    EXPECT_EQ(fb.depth_bias, 0u);
    EXPECT_EQ(fb.frame_count, 0);
    fb.plot_depth_point(5, 5, 200.0f, 3, 0);
    const uint32_t near_value = frame.depth(5, 5);
    fb.next_frame_depth();
    EXPECT_EQ(fb.depth_bias, 1024u);
    // The farthest point of the new frame is above the nearest of the last.
    fb.plot_depth_point(5, 5, 0.2f, 4, 0);
    EXPECT_EQ(frame.pixel(5, 5), 4);
    EXPECT_GT(frame.depth(5, 5), near_value);
    for (int32_t i = 2; i <= 63; ++i) fb.next_frame_depth();
    EXPECT_EQ(fb.frame_count, 63);
    EXPECT_EQ(fb.depth_bias, 63u * 1024u);
    fb.next_frame_depth();
    EXPECT_EQ(fb.frame_count, 0);
    EXPECT_EQ(fb.depth_bias, 0u);
    EXPECT_EQ(frame.depth(5, 5), 0u);
}

TEST_F(frame_buffer_test, depth_points_keep_to_the_window_and_equal_depth_passes) {
    clip_window.xmin = 10;
    clip_window.xmax = 20;
    clip_window.ymin = 10;
    clip_window.ymax = 20;
    fb.plot_depth_point(20, 15, 1.0f, 5, 0);
    fb.plot_depth_point(15, 20, 1.0f, 5, 0);
    fb.plot_depth_point(9, 15, 1.0f, 5, 0);
    EXPECT_EQ(frame.pixel(20, 15), 0);  // xmax is outside
    EXPECT_EQ(frame.pixel(15, 20), 5);  // ymax is inside
    EXPECT_EQ(frame.pixel(9, 15), 0);
    fb.plot_depth_point(15, 15, 1.0f, 5, 0);
    fb.plot_depth_point(15, 15, 1.0f, 6, 0);
    EXPECT_EQ(frame.pixel(15, 15), 6);
    fb.plot_depth_point(15, 15, 0.5f, 7, 0);
    EXPECT_EQ(frame.pixel(15, 15), 6);
    // Flag 0: the point brightens what is behind it.
    fb.plot_depth_point(15, 15, 2.0f, 2, 1);
    EXPECT_EQ(frame.pixel(15, 15), palette_manager_object.highlight_table[8][6]);
}

TEST_F(frame_buffer_test, world_points_are_drawn_from_minus_5_to_minus_9600) {
    struct point_case {
        float z;
        bool drawn;
        float d;
    };
    const point_case cases[] = {{-5.0f, true, 204.8f}, {-4.9f, false, 0}, {-9600.0f, true, 1024.0f / 9600.0f},
                                {-9600.5f, false, 0}};
    for (const point_case& c : cases) {
        frame.fill(0);
        fb.reset_depth();
        fb.project_point({0, 0, c.z}, 9, 0);
        EXPECT_EQ(frame.pixel(32, 24) == 9, c.drawn) << c.z;
        if (c.drawn) {
            EXPECT_EQ(frame.depth(32, 24), static_cast<uint32_t>(static_cast<double>(c.d) * 65536.0)) << c.z;
        }
    }
}

TEST_F(frame_buffer_test, lines) {
    fb.colour = 3;
    // A plain line along a row leaves out its right end.
    fb.draw_line(10, 5, 20, 5);
    EXPECT_EQ(frame.pixel(10, 5), 3);
    EXPECT_EQ(frame.pixel(19, 5), 3);
    EXPECT_EQ(frame.pixel(20, 5), 0);
    fb.draw_line(30, 30, 30, 30);
    EXPECT_EQ(frame.pixel(30, 30), 3);
    // Steep and shallow lines step along their longer axis, ends included.
    fb.draw_line(2, 10, 4, 20);
    EXPECT_EQ(frame.pixel(2, 10), 3);
    EXPECT_EQ(frame.pixel(4, 20), 3);
    EXPECT_EQ(count(3), 10 + 1 + 11);
    // A depth line along a row draws nothing.
    fb.draw_depth_line(0, 40, 30, 40, 1.0f, 4, 0);
    EXPECT_EQ(count(4), 0);
    fb.draw_depth_line(0, 40, 30, 41, 1.0f, 4, 0);
    EXPECT_EQ(count(4), 31);
    // A fading line shows at most 8 pixels from its first end.
    fb.draw_depth_line(40, 0, 60, 20, 2.0f, 5, 2);
    int32_t faded = 0;
    for (int32_t i = 0; i <= 20; ++i) faded += frame.pixel(40 + i, i) != 0 ? 1 : 0;
    EXPECT_EQ(faded, 8);
    EXPECT_EQ(frame.pixel(40, 0), palette_manager_object.highlight_table[7][5]);
}

// A world line whose far end projects beyond what an int holds: it ends,
// and draws what it crosses of the window on its way.
TEST_F(frame_buffer_test, a_line_projected_far_off_the_screen_still_ends) {
    const int32_t cx = view_centre.cx;
    const int32_t cy = view_centre.cy;
    fb.draw_world_line(vec3{0.0f, 0.0f, -100.0f}, vec3{-1.0e9f, -1.0e9f, -5.0f}, 6, 0);
    EXPECT_EQ(frame.pixel(cx, cy), 6);
    EXPECT_GT(count(6), 10);
    // Both ends far off the screen on opposite sides: the part across it.
    fb.draw_world_line(vec3{1.0e9f, -1.0e9f, -5.0f}, vec3{-1.0e9f, 1.0e9f, -5.0f}, 7, 0);
    EXPECT_GT(count(7), 10);
}

TEST_F(frame_buffer_test, rectangles_clip_to_the_window) {
    clip_window.xmin = 4;
    clip_window.xmax = 9;
    clip_window.ymin = 4;
    clip_window.ymax = 9;
    fb.colour = 8;
    fb.fill_depth_rect_clipped(0, 0, 20, 5, 1.0f);
    EXPECT_EQ(count(8), 6 * 2);
    fb.fill_depth_rect_clipped(12, 12, 20, 20, 1.0f);
    EXPECT_EQ(count(8), 12);
}

TEST_F(frame_buffer_test, a_marker_shrinks_one_unit_a_frame) {
    clear_debug_markers();
    debug_markers_shown = 1;
    // One unit is half a pixel at this depth: each cross is a run of points.
    add_debug_marker({0, 0, -400}, 3, 11);
    const std::array<int32_t, 3> sizes{3, 2, 1};
    for (int32_t s : sizes) {
        EXPECT_EQ(debug_markers[0].size, s);
        draw_debug_markers();
    }
    EXPECT_EQ(debug_markers[0].size, 0);
    EXPECT_GT(count(11), 0);
    // At most 29 a frame are taken.
    for (int32_t i = 0; i < 40; ++i) add_debug_marker({0, 0, -400}, 1, 11);
    int32_t used = 0;
    for (const debug_marker& m : debug_markers) used += m.size != 0 ? 1 : 0;
    EXPECT_EQ(used, 29);
    clear_debug_markers();
    debug_markers_this_frame = 0;
    debug_markers_shown = 0;
}

TEST(frame_buffer_16, the_clear_goes_through_the_real_pitch) {
    // A bottom-up picture: negative pitch, rows padded.
    test_support::render_frame frame(32, 8, 2);
    auto section = std::make_unique<dib_surface>(32, 8, 2);
    section->pitch = -(32 * 2 + 4);
    std::vector<uint8_t> storage(static_cast<size_t>(8 * 68), 0xAB);
    uint8_t* top = storage.data() + 7 * 68;
    frame_buffer_object.pixels = top;
    auto saved = std::move(g_screen.pixel_buffer);
    g_screen.pixel_buffer = std::move(section);
    frame_buffer_object.draw_background();
    for (int32_t y = 0; y < 8; ++y) {
        const uint8_t* row = storage.data() + static_cast<size_t>(y) * 68;
        for (int32_t x = 0; x < 64; ++x) EXPECT_EQ(row[x], 0) << y << "," << x;
        for (int32_t x = 64; x < 68; ++x) EXPECT_EQ(row[x], 0xAB) << y << "," << x;
    }
    g_screen.pixel_buffer = std::move(saved);
    frame_buffer_object.pixels = frame.buffer->pixels;
}

TEST(frame_buffer_save, writes_an_8_bit_bmp_of_the_frame) {
    test_support::temp_folder folder;
    test_support::render_frame frame(16, 8);
    frame.fill(5);
    const std::string path = (folder.path() / "frame.bmp").string();
    EXPECT_TRUE(frame_buffer_object.save_frame(path.c_str()));
    const std::string bytes = test_support::read_file(path);
    ASSERT_EQ(bytes.size(), 1078u + 16u * 8u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<uint8_t>(bytes[1078]), 5);
    EXPECT_FALSE(frame_buffer_object.save_frame((folder.path() / "missing" / "x.bmp").string().c_str()));
}

}  // namespace
