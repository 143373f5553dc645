// The sky on any picture and any camera: the input is the picture file the
// sky loads, and its first bytes are also taken as the camera's rotation and
// the view's size, so that the panorama window runs past its last row and
// the heading goes to NaN. The same bytes are read as a sprite's save record.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "base/config/game_config.h"
#include "fuzz/picture_fuzz.h"
#include "host/files.h"
#include "platform/pixel_buffer.h"
#include "platform/screen.h"
#include "render/camera_view.h"
#include "render/frame_buffer.h"
#include "render/sky.h"
#include "render/sprite.h"

namespace {

float float_at(const uint8_t* data, std::size_t size, std::size_t at) {
    uint32_t bits = 0;
    for (std::size_t k = 0; k < 4; ++k) bits |= static_cast<uint32_t>(at + k < size ? data[at + k] : 0) << (8 * k);
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::use_scratch_data_root();
    static memory_bitmap* frame = [] {
        auto made = std::make_unique<memory_bitmap>(640, 480, 1);
        memory_bitmap* kept = made.get();
        g_screen.pixel_buffer = std::move(made);
        frame_buffer_object.set_depth_size(640, 480);
        return kept;
    }();
    frame_buffer_object.pixels = frame->pixels;

    const std::string path = fuzz::write_scratch_file("sky.bmp", data, size);
    try {
        sky_object.load("sky.bmp");
    } catch (const std::runtime_error&) {
    } catch (const fuzz::fatal_stop_reached&) {
    }
    // Without a picture that reads, the first bytes still make a panorama.
    if (!sky_object.has_panorama() && size > 0)
        sky_object.set_panorama(data, static_cast<int32_t>(std::min<std::size_t>(size, 97)), 1, 0);

    camera_view camera{};
    for (std::size_t k = 0; k < 9; ++k) camera.rotation.m[k] = float_at(data, size, 4 * k);
    camera.projection_factor = -200.0f;
    const int32_t shape = size > 40 ? data[40] : 0;
    view_centre_x = 1 + (shape & 7) * 45;
    view_centre_y = 1 + (shape >> 3 & 31) * 8;
    view_left = 0;
    view_top = 0;
    view_right = 639;
    view_bottom = 479;
    sky_object.draw(camera, frame->pixels);
    camera.rotation = so3{};
    sky_object.draw(camera, frame->pixels);
    sky_object.release(0);
    sky_object.draw(camera, frame->pixels);

    host::file_stream in;
    if (in.open(path, "rb")) {
        sprite s;
        try {
            s.restore(in);
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
