#include "render/sky.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "render/animbmp.h"
#include "render/frame_buffer.h"
#include "render/palette_manager.h"

sky sky_object;

namespace {

const float pi = std::acos(-1.0f);

// Truncation toward zero that stays inside int32 (NaN gives 0), so that a
// camera gone bad cannot make the copy run wild.
int32_t trunc_bounded(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483520.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

sky::sky() : colour(colour_black) {}

void sky::load(const char* name) {
    animbmp picture(name, -1, 0);
    const std::string shown = name != nullptr ? name : "";
    if (picture.frames.empty() || picture.frames[0] == nullptr || picture.bit_count() != 8 || picture.width() <= 0 ||
        picture.height() <= 0 || picture.stride < picture.width())
        throw file_error("sky::load(): can't use " + shown);
    set_panorama(picture.frames[0].get(), picture.width(), picture.height(), picture.stride);
}

void sky::set_panorama(const uint8_t* source, int32_t width, int32_t height, int32_t pitch) {
    auto block = std::make_unique<uint8_t[]>(static_cast<size_t>(panorama_width) * panorama_height);
    if (source != nullptr && width > 0 && height > 0) {
        for (int32_t y = 0; y < panorama_height; ++y) {
            const auto sy = static_cast<int32_t>(static_cast<float>(y) * 0.0025f * static_cast<float>(height - 1));
            const uint8_t* row = source + static_cast<ptrdiff_t>(pitch) * sy;
            uint8_t* to = block.get() + static_cast<ptrdiff_t>(panorama_width) * y;
            for (int32_t x = 0; x < panorama_width; ++x) {
                const auto sx =
                    static_cast<int32_t>(static_cast<float>(x) * 0.00078125f * static_cast<float>(width - 1));
                to[x] = row[sx];
            }
        }
    }
    pixels = std::move(block);
}

void sky::release(int32_t fill_colour) {
    pixels.reset();
    colour = fill_colour;
}

int32_t sky_column_offset(const so3& rotation) {
    const auto& m = rotation.m;
    // The camera's x axis in the world: R x (1, 0, 0).
    const float vx = m[0];
    const float vz = m[6];
    const float across = std::sqrt(vx * vx + vz * vz);
    float angle = 0.0f;
    // Looking straight up or down the heading is lost; keep the front.
    if (across > 0.0f) angle = std::acos(std::clamp(vx / across, -1.0f, 1.0f));
    if (vz < 0.0f) angle = 2.0f * pi - angle;
    const float t = std::min((2.0f * pi - angle) / (2.0f * pi), 1.0f);
    return std::clamp(trunc_bounded(t * static_cast<float>(sky::panorama_width)), 0, sky::panorama_width);
}

int32_t sky_row_offset(const so3& rotation, float projection_factor, float pixel_scale, int32_t cy) {
    if (cy <= 0) return 0;
    const auto& m = rotation.m;
    const float n = (m[4] * m[3] - m[5] * m[0]) * projection_factor * pixel_scale;
    float e = m[4] * m[6] - m[8] * m[0];
    const float least = std::fabs(n) / static_cast<float>(cy);
    if (std::fabs(e) < least) e = std::copysign(least, e);
    if (e == 0.0f) return 0;
    const float offset = n / e;
    if (!std::isfinite(offset)) return 0;
    return std::clamp(trunc_bounded(offset), -cy, cy);
}

void sky::draw(const camera_view& camera, uint8_t* target) const {
    if (target == nullptr) return;
    const int32_t pitch = frame_buffer_object.pitch();
    const int32_t frame_width = frame_buffer_object.width();
    const int32_t frame_height = frame_buffer_object.height();
    if (!has_panorama()) {
        const int32_t x0 = std::max(clip_window.xmin, 0);
        const int32_t x1 = std::min(clip_window.xmax, frame_width - 1);
        const int32_t y0 = std::max(clip_window.ymin, 0);
        const int32_t y1 = std::min(clip_window.ymax, frame_height - 1);
        if (x1 < x0) return;
        for (int32_t y = y0; y <= y1; ++y)
            std::memset(target + static_cast<ptrdiff_t>(pitch) * y + x0, colour, static_cast<size_t>(x1 - x0 + 1));
        return;
    }
    const int32_t cx = view_centre.cx;
    const int32_t cy = view_centre.cy;
    if (cx <= 0 || cy <= 0) return;
    const int32_t columns = std::min(2 * cx, frame_width);
    const int32_t rows = std::min(2 * cy, frame_height);
    if (columns <= 0 || rows <= 0) return;

    const int32_t column = sky_column_offset(camera.rotation) % panorama_width;
    // The window is 200 panorama rows over the view's 2 x cy rows, so its
    // start (cy + the pitch's offset, 0 to 2 x cy in view rows) is scaled by
    // the same 100 / cy: the panorama's middle row, its horizon, then stays on
    // the view's horizon on every screen size (on a view of 200 rows the
    // scale is 1), and the window never runs past the panorama's last row.
    const int32_t window = cy + sky_row_offset(camera.rotation, camera.projection_factor, focal_length(), cy);
    int32_t source_row = static_cast<int32_t>(static_cast<int64_t>(window) * (panorama_height / 4) / cy);
    const int32_t step = 25600 / cy;
    int32_t accumulator = 0;
    for (int32_t y = 0; y < rows; ++y) {
        // Kept inside the panorama for any camera.
        const int32_t shown = std::clamp(source_row, 0, panorama_height - 1);
        const uint8_t* from = pixels.get() + static_cast<ptrdiff_t>(panorama_width) * shown;
        uint8_t* to = target + static_cast<ptrdiff_t>(pitch) * y;
        int32_t done = 0;
        int32_t at = column;
        while (done < columns) {
            const int32_t piece = std::min(columns - done, panorama_width - at);
            std::memcpy(to + done, from + at, static_cast<size_t>(piece));
            done += piece;
            at = 0;
        }
        const int32_t before = accumulator / 256;
        accumulator += step;
        if (accumulator / 256 > before) ++source_row;
    }
}
