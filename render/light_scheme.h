#pragma once
// Light schemes (the lighting of a part of a level: ambient level, cap, up to
// 16 point sources and 8 directional sources), the private generator behind
// the light flicker, and the debug drawing of a capsule as a cloud of points.
#include <array>
#include <cstdint>

#include "base/math/vec3.h"

class token_file;
struct capsule;

// A source's value as read, in the world and in the view.
struct light_vector {
    vec3 read{};
    vec3 world{};
    vec3 view{};
};

struct light_scheme {
    static constexpr int32_t max_point_sources = 16;
    static constexpr int32_t max_directional_sources = 8;

    light_scheme();
    void reset();
    // The scheme's numbers from the reader's position: ambient, cap, the
    // point sources (x, y, z, range) and the directional ones (x, y, z,
    // intensity), each list after its count.
    void read(token_file& file);

    float ambient = 0.0f;
    float cap = 0.0f;
    int32_t point_source_count = 0;
    std::array<light_vector, max_point_sources> point_sources{};
    std::array<float, max_point_sources> point_ranges{};
    int32_t directional_source_count = 0;
    std::array<light_vector, max_directional_sources> directional_sources{};
    std::array<float, max_directional_sources> directional_intensities{};
    // The room light: the shade_table row of the flat fill under this scheme.
    // The room drawing writes it; never read from a file.
    int32_t flat_shade_row = 0;
};

extern light_scheme default_light_scheme;
// The scheme in force (the environment selects it); null outside a level,
// where the defaults serve.
extern light_scheme* current_light_scheme;
// current_light_scheme, or the defaults when there is none.
const light_scheme& light_scheme_in_force();

uint32_t light_random();
// [0, 1): the next entry of the flicker table.
float light_flicker();
// The generator and the flicker table back to their start (tests).
void reset_light_random();

void draw_debug_shape(const capsule& shape, int32_t colour);
