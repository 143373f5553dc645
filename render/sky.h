#pragma once
// The sky behind a level: a 1280 x 400 panorama copied behind everything at
// the start of a frame, turned with the camera's heading and shifted with its
// pitch, or a plain colour when the level has none.
#include <cstdint>
#include <memory>

#include "base/math/so3.h"
#include "render/camera_view.h"

class sky {
public:
    static constexpr int32_t panorama_width = 1280;
    static constexpr int32_t panorama_height = 400;
    // A screen shows at most this many panorama rows however tall it is.
    static constexpr int32_t shown_rows = 200;

    sky();

    // Loads the picture (reduction level 0) and stretches it over the
    // panorama. A picture that cannot be read throws file_error and leaves
    // the sky as it was.
    void load(const char* name);
    // The stretch of load on 8-bit pixels already in memory, rows `pitch`
    // bytes apart, top row first.
    void set_panorama(const uint8_t* source, int32_t width, int32_t height, int32_t pitch);
    // No panorama; the view is filled with the colour.
    void release(int32_t fill_colour);
    // Into the frame buffer's frame whose first pixel is `target`: the
    // panorama from the frame's top-left (2 cx x 2 cy pixels, as far as the
    // frame reaches), else the clip window in the fill colour.
    void draw(const camera_view& camera, uint8_t* target) const;

    bool has_panorama() const { return pixels != nullptr; }

    std::unique_ptr<uint8_t[]> pixels;
    int32_t colour = 0;
};

extern sky sky_object;

// The panorama column at the left of the view for the camera's heading,
// 0..1280 (1280 draws as 0).
int32_t sky_column_offset(const so3& rotation);
// The shift of the panorama window for the camera's pitch, within -cy..cy;
// 0 when cy is not positive.
int32_t sky_row_offset(const so3& rotation, float projection_factor, float pixel_scale, int32_t cy);
