#include "tools/writers/sample_lever.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

#include "tools/writers/level_builder.h"

namespace writers::sample_lever {

namespace {

using level_building::model_builder;

// Frames over which the handle is pulled across.
constexpr int32_t pull_start = 2, pull_end = 12;

// A box from low to high turned about x by `lean` (y toward z) around the
// origin, faces wound outward as the builder's own boxes.
void leaning_box(model_builder& m, const vec3& low, const vec3& high, float lean, const std::string& material) {
    const float c = std::cos(lean), s = std::sin(lean);
    std::array<int32_t, 8> v{};
    for (int32_t i = 0; i < 8; ++i) {
        const float x = (i & 1) ? high.x : low.x, y = (i & 2) ? high.y : low.y, z = (i & 4) ? high.z : low.z;
        // Hundredths, so the file is exact.
        const auto r = [](float f) { return std::round(f * 100.0f) / 100.0f; };
        v[static_cast<size_t>(i)] = m.vertex(r(x), r(c * y - s * z), r(s * y + c * z));
    }
    const int32_t quads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& q : quads)
        m.face("solid", material,
               {v[static_cast<size_t>(q[0])], v[static_cast<size_t>(q[1])], v[static_cast<size_t>(q[2])],
                v[static_cast<size_t>(q[3])]});
}

typed_off plinth() {
    model_builder m;
    // A stone block on the floor, an iron cap and two iron cheeks that hold
    // the axle.
    m.box({-13, 0, -20}, {13, 16, 20}, "stone", "solid", "", 0.0f, false);
    m.box({-14, 16, -21}, {14, 19, 21}, "metal");
    for (const float side : {-1.0f, 1.0f}) {
        const float inner = 10.0f * side, outer = 13.0f * side;
        m.box({std::min(inner, outer), 19, -6}, {std::max(inner, outer), pivot_height + 6, 6}, "metal");
    }
    return m.file;
}

typed_off handle() {
    model_builder m;
    // The axle between the cheeks, the iron rod and the wooden grip at its
    // end, leaning as it rests.
    leaning_box(m, {-10, -3, -3}, {10, 3, 3}, rest_lean, "metal");
    leaning_box(m, {-1.5f, 3, -1.5f}, {1.5f, 52, 1.5f}, rest_lean, "metal");
    leaning_box(m, {-3, 52, -3}, {3, 66, 3}, rest_lean, "wood");
    return m.file;
}

}  // namespace

vec3 base_position() { return {base_x, 0.0f, base_z}; }
vec3 pivot_position() { return {base_x, pivot_height, base_z}; }

float lean_at(int32_t frame) {
    const float t = std::clamp(static_cast<float>(frame - pull_start) / static_cast<float>(pull_end - pull_start), 0.0f,
                               1.0f);
    // Slow off the stop, fast through the middle, slow into the other stop.
    const float eased = t * t * (3.0f - 2.0f * t);
    return rest_lean + (pulled_lean - rest_lean) * eased;
}

std::map<std::string, typed_off> models() { return {{base_model, plinth()}, {handle_model, handle()}}; }

std::vector<vue_frame> swing() {
    std::vector<vue_frame> frames;
    const vec3 p = pivot_position();
    for (int32_t f = 0; f < frame_count; ++f)
        frames.push_back({f, {{handle_model, vue_rotation(0, lean_at(f)), {p.x, p.y, p.z}}}});
    return frames;
}

bool write_animation(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::ofstream file(folder / animation_file, std::ios::binary | std::ios::trunc);
    file << vue_text(swing());
    return static_cast<bool>(file);
}

}  // namespace writers::sample_lever
