/*
 * Supplies the default light numbers, reads others from a token file, picks the scheme that
 * applies, and provides flicker values and a debug capsule drawing. The default scheme fills
 * itself through its constructor, and light_scheme_in_force falls back to it while
 * current_light_scheme is null. light_random and light_flicker share one generator state, so
 * numbers drawn before the first flicker change what the flicker table holds. The capsule drawing
 * uses none of that state and only plots points into the frame buffer.
 */
#include "render/light_scheme.h"

#include <cmath>

#include "base/global.h"
#include "base/math/intersection.h"
#include "base/token_file.h"
#include "render/frame_buffer.h"

light_scheme default_light_scheme;
light_scheme* current_light_scheme = nullptr;

namespace {

uint32_t g_light_random_state = 1;
std::array<float, 257> g_flicker_table{};
bool g_flicker_filled = false;
size_t g_flicker_position = 0;

}  // namespace

light_scheme::light_scheme() { reset(); }

void light_scheme::reset() {
    ambient = 0.2f;
    cap = 1.0f;
    point_source_count = 1;
    point_sources = {};
    point_ranges = {};
    point_sources[0].world = {-3969.0f, 920.0f, 138.0f};
    point_ranges[0] = 1.0f;
    directional_source_count = 1;
    directional_sources = {};
    directional_intensities = {};
    const vec3 d{0.5773502f, -0.5773502f, -0.5773502f};
    directional_sources[0] = {d, d, d};
    directional_intensities[0] = 1.0f;
    flat_shade_row = 5;
}

// The tokens are taken strictly in order, and each count is checked against its array before the
// loop writes by index. Entries past a count keep their old values, so users of the scheme must
// stop at the count.
void light_scheme::read(token_file& file) {
    file.read_float(ambient);
    file.read_float(cap);
    file.read_int(point_source_count);
    if (point_source_count > max_point_sources) fatal_error("Too many point sources in light_scheme::read()");
    // A negative count reads no sources.
    if (point_source_count < 0) point_source_count = 0;
    for (int32_t i = 0; i < point_source_count; ++i) {
        vec3 p{};
        file.read_float(p.x);
        file.read_float(p.y);
        file.read_float(p.z);
        file.read_float(point_ranges[static_cast<size_t>(i)]);
        point_sources[static_cast<size_t>(i)] = {p, p, p};
    }
    file.read_int(directional_source_count);
    if (directional_source_count > max_directional_sources)
        fatal_error("Too many directional sources in light_scheme::read()");
    if (directional_source_count < 0) directional_source_count = 0;
    for (int32_t i = 0; i < directional_source_count; ++i) {
        vec3 d{};
        file.read_float(d.x);
        file.read_float(d.y);
        file.read_float(d.z);
        file.read_float(directional_intensities[static_cast<size_t>(i)]);
        // A direction of no length lights nothing (rather than making every
        // light level under the scheme not a number).
        const float length = vec3::length(d);
        // Directions become unit vectors, so the file may give them at other lengths: (0, 3, 4)
        // has length 5 and is stored as (0, 0.6, 0.8).
        d = length > 0.0f && std::isfinite(length) ? d / length : vec3{};
        directional_sources[static_cast<size_t>(i)] = {d, d, d};
    }
}

const light_scheme& light_scheme_in_force() {
    return current_light_scheme != nullptr ? *current_light_scheme : default_light_scheme;
}

uint32_t light_random() {
    // The product wraps at 32 bits before the remainder is taken, so a wider type would change the
    // sequence. From the seed 1 the first two values are 131071 and 270336.
    g_light_random_state = (g_light_random_state * 0x1FFFFu) % 0x7FFFFu;
    return g_light_random_state;
}

float light_flicker() {
    if (!g_flicker_filled) {
        for (float& f : g_flicker_table) f = static_cast<float>(light_random()) * 1.907356e-6f;
        g_flicker_filled = true;
    }
    // The position moves before the read, so the first value after a reset is entry 1, about 0.516
    // if nothing else drew a number first. Entry 0 comes last in a round of 257 calls.
    g_flicker_position = (g_flicker_position + 1) % g_flicker_table.size();
    return g_flicker_table[g_flicker_position];
}

void reset_light_random() {
    g_light_random_state = 1;
    g_flicker_filled = false;
    g_flicker_position = 0;
}

void draw_debug_shape(const capsule& shape, int32_t colour) {
    const vec3& a = shape.p0;
    const vec3& b = shape.p1;
    const float r = shape.radius;
    vec3 axis = b - a;
    float len = vec3::length2(axis);
    if (len < 1.0f) {
        len = 1.0f;
        axis = {0.0f, 1.0f, 0.0f};
    }
    axis = axis / len;
    axis.normalize_safe();
    const vec3 ref = axis.y <= 0.5f ? vec3{0.0f, 1.0f, 0.0f} : vec3{0.0f, 0.0f, 1.0f};
    vec3 p{};
    vec3::cross(p, ref, axis);
    p.normalize_safe();
    vec3 q{};
    vec3::cross(q, p, axis);
    q.normalize_safe();
    std::array<float, 60> s{};
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = std::sin(static_cast<float>(i) * (1.0f / 60.0f) * 6.28f);
    frame_buffer& fb = frame_buffer_object;
    for (int32_t j = 0; j < 20; ++j) {
        const vec3 centre = a + axis * (static_cast<float>(j) * len / 20.0f);
        for (size_t i = 0; i < 60; ++i) {
            // Sixty samples make a full turn, so 15 samples on is a quarter turn and the sine
            // table serves as the cosine too.
            const float c = s[(i + 15) % 60];
            fb.plot_world_point(centre + r * (s[i] * p + c * q), colour, 0);
        }
    }
    for (int32_t i = -10; i < 10; ++i) {
        const float x = static_cast<float>(i) * 0.1f;
        for (int32_t k = -10; k < 10; ++k) {
            const float y = static_cast<float>(k) * 0.1f;
            if (!(x * x + y * y < 1.0f)) continue;
            // Height of a unit half sphere above (x, y): at x = 0.6, y = 0 it is 0.8, so the
            // plotted points lie 0.8 radii beyond p0 and p1.
            const float h = std::sqrt(1.0f - x * x - y * y);
            const vec3 side = p * (r * x) + q * (r * y);
            fb.plot_world_point(a - axis * (h * r) + side, colour, 0);
            fb.plot_world_point(b + axis * (h * r) + side, colour, 0);
        }
    }
}
