#pragma once
// The scenes of the rasterizer's benchmarks, shared by the software and the
// 3D library's benchmark: three seeded sets of textured triangles at 640x480
//   mixed: about 3000 textured triangles of mixed sizes, the screen covered
//          about 3 times;
//   small: 20000 small triangles;
//   large: 20 large triangles, the screen covered about 4 times;
// and the software renderer drawing one of them as bodies through the
// polygon pipeline.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "base/config/game_config.h"
#include "bench/software_frame.h"
#include "base/math/so3.h"
#include "platform/pixel_buffer.h"
#include "platform/screen.h"
#include "render/camera_view.h"
#include "render/frame_buffer.h"
#include "render/palette_manager.h"
#include "render/polygon.h"
#include "render/rasterizer.h"
#include "render/spans.h"
#include "render/texture.h"
#include "render/vertex_bank.h"
#include "world/polygonal_body.h"

namespace raster_scenes {

inline constexpr int32_t width = 640;
inline constexpr int32_t height = 480;
inline constexpr int32_t texture_size = 64;
// Triangles per body: the view vertices of one body fit the 8192 of the bank.
inline constexpr size_t body_triangles = 2000;

struct corner {
    // Screen position (pixels, y down), view depth (negative) and texels.
    float sx = 0, sy = 0, z = 0, u = 0, v = 0;
};
using triangle = std::array<corner, 3>;

struct scene {
    const char* name;
    std::vector<triangle> triangles;
    double area = 0;
};

inline double area_of(const triangle& t) {
    return 0.5 * std::fabs((t[1].sx - t[0].sx) * (t[2].sy - t[0].sy) - (t[2].sx - t[0].sx) * (t[1].sy - t[0].sy));
}

// Counter-clockwise as seen, which both renderers take as the front.
inline void order_front(triangle& t) {
    const float cross = (t[1].sx - t[0].sx) * (t[2].sy - t[0].sy) - (t[2].sx - t[0].sx) * (t[1].sy - t[0].sy);
    // Screen y runs down: a negative cross product is counter-clockwise as seen.
    if (cross > 0) std::swap(t[1], t[2]);
}

inline void texture_corners(triangle& t, std::mt19937& rng) {
    std::uniform_real_distribution<float> offset(0.0f, 64.0f);
    std::uniform_real_distribution<float> scale(0.5f, 1.5f);
    const float ou = offset(rng), ov = offset(rng), s = scale(rng);
    for (corner& c : t) {
        c.u = ou + c.sx * s * 0.5f;
        c.v = ov + c.sy * s * 0.5f;
    }
}

// Depth of a triangle: a base between -400 and -3000, each corner up to 20%
// off it, so texture perspective matters.
inline void depths(triangle& t, std::mt19937& rng) {
    std::uniform_real_distribution<float> base(400.0f, 3000.0f);
    std::uniform_real_distribution<float> lean(0.8f, 1.2f);
    const float z = base(rng);
    for (corner& c : t) c.z = -z * lean(rng);
}

// Triangles about their centre, with areas drawn log-uniform in [low, high].
inline scene scattered(const char* name, size_t count, double low, double high, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> log_area(std::log(low), std::log(high));
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
    std::uniform_real_distribution<float> jitter(-0.6f, 0.6f);
    std::uniform_real_distribution<float> stretch(0.6f, 1.4f);
    scene s{name, {}, 0};
    while (s.triangles.size() < count) {
        const double a = std::exp(log_area(rng));
        const auto r = static_cast<float>(std::sqrt(a / 1.3));
        if (2 * r >= static_cast<float>(height) - 2) continue;
        std::uniform_real_distribution<float> cx(r + 1, static_cast<float>(width) - r - 1);
        std::uniform_real_distribution<float> cy(r + 1, static_cast<float>(height) - r - 1);
        const float x = cx(rng), y = cy(rng), a0 = angle(rng);
        triangle t{};
        for (int k = 0; k < 3; ++k) {
            const float th = a0 + static_cast<float>(k) * 2.0943951f + jitter(rng);
            const float rr = r * stretch(rng);
            t[static_cast<size_t>(k)].sx = std::clamp(x + rr * std::cos(th), 1.0f, static_cast<float>(width) - 2);
            t[static_cast<size_t>(k)].sy = std::clamp(y + rr * std::sin(th), 1.0f, static_cast<float>(height) - 2);
        }
        if (area_of(t) < 1.0) continue;
        order_front(t);
        depths(t, rng);
        texture_corners(t, rng);
        s.area += area_of(t);
        s.triangles.push_back(t);
    }
    return s;
}

// Large triangles with corners anywhere on the screen, areas in [low, high].
inline scene large(const char* name, size_t count, double low, double high, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> px(1.0f, static_cast<float>(width) - 2);
    std::uniform_real_distribution<float> py(1.0f, static_cast<float>(height) - 2);
    scene s{name, {}, 0};
    while (s.triangles.size() < count) {
        triangle t{};
        for (corner& c : t) {
            c.sx = px(rng);
            c.sy = py(rng);
        }
        const double a = area_of(t);
        if (a < low || a > high) continue;
        order_front(t);
        depths(t, rng);
        texture_corners(t, rng);
        s.area += a;
        s.triangles.push_back(t);
    }
    return s;
}

inline const std::array<scene, 3>& scenes() {
    static const std::array<scene, 3> all{
        scattered("mixed", 3000, 12.0, 1600.0, 11),
        scattered("small", 20000, 6.0, 40.0, 22),
        large("large", 20, 45000.0, 80000.0, 33),
    };
    return all;
}

// The texture: a 64 x 64 pattern of the palette's colours, no transparent texel.
inline uint8_t texel_at(int32_t x, int32_t y) { return static_cast<uint8_t>(1 + ((x / 8 + y / 8) % 2) * 64 + ((x * 3 + y) & 63)); }

// A view-space point from a screen position and depth (focal length 400).
inline vec3 unproject(const corner& c) {
    return {(c.sx - 320.0f) * -c.z / 400.0f, (240.0f - c.sy) * -c.z / 400.0f, c.z};
}

class software {
public:
    explicit software(const scene& s) {
        bench_support::set_up_software_frame(width, height);
        *render_camera = camera_view{};
        map_ = create_empty_tmap(texture_size, texture_size, 1);
        for (int32_t y = 0; y < texture_size; ++y)
            for (int32_t x = 0; x < texture_size; ++x) map_->texture->levels[0][0][y * texture_size + x] = texel_at(x, y);
        for (size_t first = 0; first < s.triangles.size(); first += body_triangles) {
            const size_t last = std::min(first + body_triangles, s.triangles.size());
            bodies_.push_back(make_body(s, first, last));
        }
    }
    ~software() {
        bodies_.clear();
        delete_tmap(map_);
        frame_buffer_object.pixels = nullptr;
        g_screen.pixel_buffer.reset();
    }

    // One frame; the pixels the spans covered.
    uint64_t frame() {
        // A clear of the picture as llvmpipe's frame has one (the depth
        // buffer needs none: the frame bias does that work).
        std::memset(frame_buffer_object.pixels, 0, static_cast<size_t>(width) * height);
        frame_buffer_object.next_frame_depth();
        begin_raster_frame();
        raster_pixel_count = 0;
        for (auto& body : bodies_) {
            vertex_bank_object.reset();
            body->prepare_view(*render_camera);
            body->draw(*render_camera, 0);
        }
        return raster_pixel_count;
    }

    const uint8_t* pixels() const { return frame_buffer_object.pixels; }

    // FNV-1a of the last frame's pixels: the same for every frame of a
    // scene, so two builds that draw alike print the same value.
    uint32_t pixel_hash() const {
        uint32_t h = 2166136261u;
        for (size_t k = 0; k < static_cast<size_t>(width) * height; ++k) h = (h ^ pixels()[k]) * 16777619u;
        return h;
    }

private:
    std::unique_ptr<polygonal_body> make_body(const scene& s, size_t first, size_t last) {
        auto body = std::make_unique<polygonal_body>();
        const size_t n = last - first;
        body->vertices.resize(3 * n);
        body->vertex_lights.assign(3 * n, 1.0f);
        body->normals.resize(n);
        body->polygons.resize(n);
        body->tmaps.push_back(map_);
        body->number_vertices();
        for (size_t i = 0; i < n; ++i) {
            const triangle& t = s.triangles[first + i];
            polygon& p = body->polygons[i];
            p.set_vertex_count(3);
            for (size_t k = 3; k-- > 0;) {
                body_vertex& v = body->vertices[3 * i + k];
                v.model = unproject(t[k]);
                v.world = v.model;
                p.set_vertex(static_cast<int32_t>(k), &v, &body->vertex_lights[3 * i + k]);
                p.us[k] = t[k].u;
                p.vs[k] = t[k].v;
            }
            p.us[3] = p.us[0];
            p.vs[3] = p.vs[0];
            p.body = body.get();
            p.kind = polygon::kind_textured;
            p.tmap = map_;
            // No reduced levels: the comparison samples level 0 only.
            p.tag = 0;
            p.flags |= polygon::flag_repeat;
            p.compute_model_normal(static_cast<int32_t>(i), body->normals.data());
        }
        body->update_world();
        return body;
    }

    tmap* map_ = nullptr;
    std::vector<std::unique_ptr<polygonal_body>> bodies_;
};

}  // namespace raster_scenes
