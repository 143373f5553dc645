// "overlays\": the compass the play view shows low on the right: a brass
// case holding a parchment card with a compass rose, a red-and-steel needle
// over it and a brass cap on its pivot, with its textures on the game's
// palette. The model is designed in world units, y up, the card lying flat
// with its north along +x (the compass turns the whole model so that this
// points north).
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/make_sample_data/generators.h"
#include "tools/make_sample_data/procedural.h"
#include "tools/make_sample_data/textures.h"
#include "tools/writers/off_writer.h"

namespace {

using namespace sample;

constexpr float k_pi = 3.14159265f;
constexpr int32_t T = texture_side;
constexpr int32_t segments = 16;

// Case and card.
constexpr float case_radius = 9.0f;
constexpr float card_radius = 7.6f;
constexpr float case_bottom = -0.8f;
constexpr float case_top = 1.0f;
constexpr float card_level = 0.3f;
// Needle.
constexpr float needle_length = 6.4f;
constexpr float needle_half_width = 0.75f;
constexpr float needle_ridge = 0.9f;
constexpr float cap_radius = 0.8f;
constexpr float cap_top = 1.7f;

struct model_face {
    std::string material;
    std::vector<int32_t> indices;
};

struct compass_model_data {
    std::vector<vec3> vertices;
    std::vector<model_face> faces;

    int32_t vertex(const vec3& v) {
        vertices.push_back(v);
        return static_cast<int32_t>(vertices.size()) - 1;
    }
    // Wound so that the face's normal points along `out`.
    void face(const std::string& material, std::vector<int32_t> indices, const vec3& out) {
        const vec3& a = vertices[static_cast<size_t>(indices[0])];
        const vec3& b = vertices[static_cast<size_t>(indices[1])];
        const vec3& c = vertices[static_cast<size_t>(indices[2])];
        vec3 n{};
        vec3::cross(n, b - a, c - a);
        if (vec3::dot(n, out) < 0.0f) std::reverse(indices.begin(), indices.end());
        faces.push_back({material, std::move(indices)});
    }
};

vec3 around(float radius, int32_t i, float y) {
    const float angle = static_cast<float>(i) * 2.0f * k_pi / static_cast<float>(segments);
    return {radius * std::cos(angle), y, radius * std::sin(angle)};
}

compass_model_data make_model() {
    compass_model_data m;
    const vec3 up{0.0f, 1.0f, 0.0f};
    std::array<int32_t, segments> outer_bottom{}, outer_top{}, inner_top{}, inner_card{}, card_edge{};
    for (int32_t i = 0; i < segments; ++i) {
        const auto s = static_cast<size_t>(i);
        outer_bottom[s] = m.vertex(around(case_radius, i, case_bottom));
        outer_top[s] = m.vertex(around(case_radius, i, case_top));
        inner_top[s] = m.vertex(around(card_radius, i, case_top));
        inner_card[s] = m.vertex(around(card_radius, i, card_level));
        card_edge[s] = inner_card[s];
    }
    const int32_t bottom_centre = m.vertex({0.0f, case_bottom, 0.0f});
    const int32_t card_centre = m.vertex({0.0f, card_level, 0.0f});
    for (int32_t i = 0; i < segments; ++i) {
        const auto a = static_cast<size_t>(i);
        const auto b = static_cast<size_t>((i + 1) % segments);
        const vec3 mid = around(1.0f, i, 0.0f) + around(1.0f, i + 1, 0.0f);
        // The rim's top, its outside and the wall down to the card.
        m.face("brass", {outer_top[a], outer_top[b], inner_top[b], inner_top[a]}, up);
        m.face("brass", {outer_bottom[a], outer_bottom[b], outer_top[b], outer_top[a]}, mid);
        m.face("brass", {inner_top[a], inner_top[b], inner_card[b], inner_card[a]}, -mid);
        m.face("brass", {outer_bottom[a], outer_bottom[b], bottom_centre}, -up);
        m.face("rose", {card_edge[a], card_edge[b], card_centre}, up);
    }

    // The needle: a ridged diamond, red to the north (+x), steel to the south.
    const float y0 = card_level + 0.15f;
    const int32_t north = m.vertex({needle_length, y0, 0.0f});
    const int32_t south = m.vertex({-needle_length, y0, 0.0f});
    const int32_t left = m.vertex({0.0f, y0, -needle_half_width});
    const int32_t right = m.vertex({0.0f, y0, needle_half_width});
    const int32_t ridge = m.vertex({0.0f, y0 + needle_ridge, 0.0f});
    m.face("enamel", {north, left, ridge}, {0.3f, 1.0f, -1.0f});
    m.face("enamel", {north, ridge, right}, {0.3f, 1.0f, 1.0f});
    m.face("needle", {south, ridge, left}, {-0.3f, 1.0f, -1.0f});
    m.face("needle", {south, right, ridge}, {-0.3f, 1.0f, 1.0f});

    // The cap on the pivot: a six-sided pyramid.
    const int32_t tip = m.vertex({0.0f, cap_top, 0.0f});
    std::array<int32_t, 6> base{};
    for (int32_t i = 0; i < 6; ++i) {
        const float angle = static_cast<float>(i) * k_pi / 3.0f;
        base[static_cast<size_t>(i)] =
            m.vertex({cap_radius * std::cos(angle), y0 + needle_ridge - 0.1f, cap_radius * std::sin(angle)});
    }
    for (size_t i = 0; i < 6; ++i) {
        const size_t j = (i + 1) % 6;
        const float angle = (static_cast<float>(i) + 0.5f) * k_pi / 3.0f;
        m.face("brass", {base[i], base[j], tip}, {std::cos(angle), 0.6f, std::sin(angle)});
    }
    return m;
}

// The axis a face's texture is projected along: its normal's largest part.
int32_t face_axis(const compass_model_data& m, const model_face& f) {
    const vec3& a = m.vertices[static_cast<size_t>(f.indices[0])];
    const vec3& b = m.vertices[static_cast<size_t>(f.indices[1])];
    const vec3& c = m.vertices[static_cast<size_t>(f.indices[2])];
    vec3 n{};
    vec3::cross(n, b - a, c - a);
    const float x = std::fabs(n.x), y = std::fabs(n.y), z = std::fabs(n.z);
    if (x >= y && x >= z) return 0;
    return y >= z ? 1 : 2;
}

writers::typed_off typed_form(const compass_model_data& m) {
    writers::typed_off file;
    file.version = 3;
    file.notes = "compass (sample model)";
    file.notes_2 = "made by make_sample_data";
    file.types.push_back(writers::off_standard_type("body"));
    static const char* const axis_names[3] = {"x", "y", "z"};
    std::map<std::string, bool> made;
    std::vector<std::string> surface_of;
    for (const model_face& f : m.faces) {
        // The rose lies on the card: it is projected from above, whole.
        const int32_t axis = f.material == "rose" ? 1 : face_axis(m, f);
        const std::string surface = f.material + "_" + axis_names[axis];
        surface_of.push_back(surface);
        if (!made.emplace(surface, true).second) continue;
        writers::off_surface_text s;
        s.name = surface;
        s.texture_image = f.material + ".bmp";
        s.texture_flags = axis == 0 ? 1u : axis == 1 ? 2u : 0u;
        const float size = f.material == "rose" ? 2.0f * card_radius : 2.0f * case_radius;
        s.texture_size = {size, size, size};
        s.texture_centre = {0.0f, 0.0f, 0.0f};
        s.extra = "DIFF c0";
        file.surfaces.push_back(s);
    }
    for (const vec3& v : m.vertices) file.add_world_vertex(v);
    for (size_t i = 0; i < m.faces.size(); ++i) file.add_world_face("body", surface_of[i], m.faces[i].indices);
    return file;
}

template <typename F>
ramp_picture paint(F&& f) {
    ramp_picture p(T, T);
    for (int32_t y = 0; y < T; ++y)
        for (int32_t x = 0; x < T; ++x) f(static_cast<float>(x), static_cast<float>(y), x, y, p.at(x, y));
    return p;
}

// Polished brass with soft hammer marks and a bright band.
ramp_picture brass_texture() {
    return paint([](float fx, float fy, int32_t x, int32_t y, texel& t) {
        const float dents = fbm(fx, fy, T, 8, 3, 61);
        const float band = 0.5f + 0.5f * std::sin((fx + fy) * 2.0f * k_pi / static_cast<float>(T));
        float v = 0.52f + 0.22f * band + 0.18f * (dents - 0.5f);
        if (hash01(x, y, 63) < 0.02f) v += 0.2f;
        t = {gold, v};
    });
}

// Distance in degrees-free terms: how far the angle a lies from the nearest
// multiple of the step.
float off_step(float a, float step) {
    const float r = std::fmod(a + 100.0f * step, step);
    return std::min(r, step - r);
}

// The card: aged parchment with a ring of ticks, a dark inner ring and an
// eight-pointed rose whose north point is red. Projected from above, the
// texture's u runs along -x of the model: the card's north (+x) is at the
// picture's left.
ramp_picture rose_texture() {
    return paint([](float fx, float fy, int32_t x, int32_t y, texel& t) {
        const float cx = fx + 0.5f - static_cast<float>(T) * 0.5f;
        const float cy = fy + 0.5f - static_cast<float>(T) * 0.5f;
        const float r = std::sqrt(cx * cx + cy * cy) / (static_cast<float>(T) * 0.5f);
        const float a = std::atan2(cy, cx);
        const float age = fbm(fx, fy, T, 4, 4, 71);
        texel out{earth, 0.82f + 0.14f * (age - 0.5f) - 0.18f * r * r};
        // The ring of ticks near the edge and the rings that frame it.
        if (r > 0.84f && r < 0.93f && off_step(a, k_pi / 8.0f) < 0.05f) out = {slate, 0.35f};
        if (r > 0.80f && r < 0.95f && off_step(a, k_pi / 4.0f) < 0.07f) out = {slate, 0.2f};
        if (std::fabs(r - 0.79f) < 0.018f || std::fabs(r - 0.955f) < 0.018f) out = {slate, 0.25f};
        // The rose: eight points, the four main ones longer.
        for (int32_t k = 0; k < 8; ++k) {
            const float axis = static_cast<float>(k) * k_pi / 4.0f;
            const float length = k % 2 == 0 ? 0.74f : 0.48f;
            float d = a - axis;
            while (d > k_pi) d -= 2.0f * k_pi;
            while (d < -k_pi) d += 2.0f * k_pi;
            // Across the point, in parts of its length: widest at the middle.
            const float across = std::fabs(std::sin(d)) * r / length;
            const float half_width = 0.22f * (1.0f - r / length);
            if (r < length && across < half_width && std::cos(d) > 0.0f) {
                // Each point lit on one side, shaded on the other.
                const bool lit = d > 0.0f;
                if (k == 4)
                    out = {blood, lit ? 0.75f : 0.5f};
                else if (k % 2 == 0)
                    out = {slate, lit ? 0.6f : 0.32f};
                else
                    out = {gold, lit ? 0.72f : 0.46f};
            }
        }
        if (r < 0.07f) out = {gold, 0.8f};
        (void)x;
        (void)y;
        t = out;
    });
}

// The needle's north half: red enamel with a bright edge.
ramp_picture enamel_texture() {
    return paint([](float fx, float fy, int32_t, int32_t, texel& t) {
        t = {blood, 0.6f + 0.15f * (fbm(fx, fy, T, 4, 2, 81) - 0.5f) + 0.12f * (0.5f - fy / T)};
    });
}

// The south half: blued steel.
ramp_picture needle_texture() {
    return paint([](float fx, float fy, int32_t, int32_t, texel& t) {
        t = {steel, 0.62f + 0.15f * (fbm(fx, fy, T, 4, 2, 83) - 0.5f) + 0.12f * (0.5f - fy / T)};
    });
}

void write_sample_compass(const sample_paths& paths) {
    const std::filesystem::path folder = paths.data / "overlays";
    std::filesystem::create_directories(folder);
    if (!typed_form(make_model()).save(folder / "compass.off"))
        throw std::runtime_error("cannot write " + (folder / "compass.off").string());
    write_texture(folder / "brass", brass_texture(), {gold});
    write_texture(folder / "rose", rose_texture(), {earth, slate, gold, blood});
    write_texture(folder / "enamel", enamel_texture(), {blood});
    write_texture(folder / "needle", needle_texture(), {steel});
}

}  // namespace

TALVANE_SAMPLE_GENERATOR(450, write_sample_compass);
