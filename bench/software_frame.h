#pragma once
// A width x height 8-bit frame in memory as the screen, with the view
// window over all of it, its depth buffer and the rasterizer started: what
// the drawing benchmarks draw into.
#include <cstdint>
#include <memory>

#include "base/config/game_config.h"
#include "platform/pixel_buffer.h"
#include "platform/screen.h"
#include "render/frame_buffer.h"
#include "render/rasterizer.h"
#include "render/vertex_bank.h"

namespace bench_support {

inline void set_up_software_frame(int32_t width, int32_t height) {
    g_screen.pixel_buffer = std::make_unique<memory_bitmap>(width, height, 1);
    view_left = 0;
    view_right = width - 1;
    view_top = 0;
    view_bottom = height - 1;
    view_centre_x = width / 2;
    view_centre_y = height / 2;
    game_config_object.view_scale = 2.0f;
    game_config_object.video_mode = 1;
    if (vertex_bank_object.screen_capacity == 0) vertex_bank_object.allocate(8192);
    frame_buffer_object.pixels = static_cast<memory_bitmap*>(g_screen.pixel_buffer.get())->pixels;
    frame_buffer_object.set_depth_size(width, height);
    init_rasterizer();
}

}  // namespace bench_support
