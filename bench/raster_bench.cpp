// The software rasterizer on three seeded scenes at 640x480, against Mesa's
// llvmpipe (OSMesa, one thread, RGBA, perspective-correct nearest-texel
// textures, depth test) drawing the same triangles in the same run:
//   mixed: about 3000 textured triangles of mixed sizes, the screen covered
//          about 3 times;
//   small: 20000 small triangles;
//   large: 20 large triangles, the screen covered about 4 times.
// Each iteration draws one frame with each renderer; the counters give
// milliseconds per frame, pixels per second and the ratio llvmpipe / ours.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "base/config/game_config.h"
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

namespace {

constexpr int32_t width = 640;
constexpr int32_t height = 480;
constexpr int32_t texture_size = 64;
// Triangles per body: the view vertices of one body fit the 8192 of the bank.
constexpr size_t body_triangles = 2000;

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

double area_of(const triangle& t) {
    return 0.5 * std::fabs((t[1].sx - t[0].sx) * (t[2].sy - t[0].sy) - (t[2].sx - t[0].sx) * (t[1].sy - t[0].sy));
}

// Counter-clockwise as seen, which both renderers take as the front.
void order_front(triangle& t) {
    const float cross = (t[1].sx - t[0].sx) * (t[2].sy - t[0].sy) - (t[2].sx - t[0].sx) * (t[1].sy - t[0].sy);
    // Screen y runs down: a negative cross product is counter-clockwise as seen.
    if (cross > 0) std::swap(t[1], t[2]);
}

void texture_corners(triangle& t, std::mt19937& rng) {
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
void depths(triangle& t, std::mt19937& rng) {
    std::uniform_real_distribution<float> base(400.0f, 3000.0f);
    std::uniform_real_distribution<float> lean(0.8f, 1.2f);
    const float z = base(rng);
    for (corner& c : t) c.z = -z * lean(rng);
}

// Triangles about their centre, with areas drawn log-uniform in [low, high].
scene scattered(const char* name, size_t count, double low, double high, uint32_t seed) {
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
scene large(const char* name, size_t count, double low, double high, uint32_t seed) {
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

const std::array<scene, 3>& scenes() {
    static const std::array<scene, 3> all{
        scattered("mixed", 3000, 12.0, 1600.0, 11),
        scattered("small", 20000, 6.0, 40.0, 22),
        large("large", 20, 45000.0, 80000.0, 33),
    };
    return all;
}

// The texture: a 64 x 64 pattern of the palette's colours, no transparent texel.
uint8_t texel_at(int32_t x, int32_t y) { return static_cast<uint8_t>(1 + ((x / 8 + y / 8) % 2) * 64 + ((x * 3 + y) & 63)); }

// A view-space point from a screen position and depth (focal length 400).
vec3 unproject(const corner& c) {
    return {(c.sx - 320.0f) * -c.z / 400.0f, (240.0f - c.sy) * -c.z / 400.0f, c.z};
}

class software {
public:
    explicit software(const scene& s) {
        g_screen.pixel_buffer = std::make_unique<memory_bitmap>(width, height, 1);
        view_left = 0;
        view_right = width - 1;
        view_top = 0;
        view_bottom = height - 1;
        view_centre_x = width / 2;
        view_centre_y = height / 2;
        game_config_object.view_scale = 2.0f;
        game_config_object.video_mode = 1;
        *render_camera = camera_view{};
        if (vertex_bank_object.screen_capacity == 0) vertex_bank_object.allocate(8192);
        frame_buffer_object.pixels = static_cast<memory_bitmap*>(g_screen.pixel_buffer.get())->pixels;
        frame_buffer_object.set_depth_size(width, height);
        init_rasterizer();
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

// The program also links the system's GL dispatch library, whose gl*
// symbols would draw into no context: every call goes through OSMesa's own
// entry points.
struct gl_functions {
    template <class F>
    static F get(const char* name) {
        auto f = reinterpret_cast<F>(OSMesaGetProcAddress(name));
        if (f == nullptr) {
            std::fprintf(stderr, "OSMesa has no %s\n", name);
            std::abort();
        }
        return f;
    }
#define GL_ENTRY(name) decltype(&::name) name = get<decltype(&::name)>(#name)
    GL_ENTRY(glGenTextures);
    GL_ENTRY(glDeleteTextures);
    GL_ENTRY(glBindTexture);
    GL_ENTRY(glTexParameteri);
    GL_ENTRY(glTexImage2D);
    GL_ENTRY(glEnable);
    GL_ENTRY(glDisable);
    GL_ENTRY(glTexEnvi);
    GL_ENTRY(glHint);
    GL_ENTRY(glDepthFunc);
    GL_ENTRY(glViewport);
    GL_ENTRY(glMatrixMode);
    GL_ENTRY(glLoadIdentity);
    GL_ENTRY(glFrustum);
    GL_ENTRY(glEnableClientState);
    GL_ENTRY(glVertexPointer);
    GL_ENTRY(glTexCoordPointer);
    GL_ENTRY(glClearColor);
    GL_ENTRY(glClear);
    GL_ENTRY(glDrawArrays);
    GL_ENTRY(glFinish);
    GL_ENTRY(glGetString);
    GL_ENTRY(glGenBuffers);
    GL_ENTRY(glBindBuffer);
    GL_ENTRY(glBufferData);
    GL_ENTRY(glDeleteBuffers);
#undef GL_ENTRY
};

class llvmpipe {
public:
    explicit llvmpipe(const scene& s) : colour_(static_cast<size_t>(width) * height) {
        // One thread: the rasterizer is single-threaded too.
        setenv("LP_NUM_THREADS", "0", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        context_ = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
        if (context_ == nullptr || !OSMesaMakeCurrent(context_, colour_.data(), GL_UNSIGNED_BYTE, width, height)) {
            std::fprintf(stderr, "OSMesa context failed\n");
            std::abort();
        }
        gl_ = std::make_unique<gl_functions>();
        const gl_functions& gl = *gl_;
        std::vector<uint8_t> rgba(texture_size * texture_size * 4);
        for (int32_t y = 0; y < texture_size; ++y)
            for (int32_t x = 0; x < texture_size; ++x) {
                const int32_t c = texel_at(x, y);
                uint8_t* p = &rgba[static_cast<size_t>(4 * (y * texture_size + x))];
                p[0] = static_cast<uint8_t>(4 * (c % 64));
                p[1] = static_cast<uint8_t>(4 * ((c * 5) % 64));
                p[2] = static_cast<uint8_t>(4 * ((c * 11) % 64));
                p[3] = 255;
            }
        gl.glGenTextures(1, &texture_);
        gl.glBindTexture(GL_TEXTURE_2D, texture_);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture_size, texture_size, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        gl.glEnable(GL_TEXTURE_2D);
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        gl.glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        gl.glEnable(GL_DEPTH_TEST);
        gl.glDepthFunc(GL_LEQUAL);
        gl.glDisable(GL_CULL_FACE);
        gl.glDisable(GL_DITHER);
        gl.glViewport(0, 0, width, height);
        gl.glMatrixMode(GL_PROJECTION);
        gl.glLoadIdentity();
        // The same projection as the pipeline's: focal length 400 about the middle.
        gl.glFrustum(-4.0, 4.0, -3.0, 3.0, 5.0, 9600.0);
        gl.glMatrixMode(GL_MODELVIEW);
        gl.glLoadIdentity();
        for (const triangle& t : s.triangles) {
            for (const corner& c : t) {
                const vec3 p = unproject(c);
                positions_.insert(positions_.end(), {p.x, p.y, p.z});
                texels_.insert(texels_.end(), {c.u / texture_size, c.v / texture_size});
            }
        }
        // The geometry stays with the library, as a body's stays with the body.
        gl.glGenBuffers(2, buffers_.data());
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffers_[1]);
        gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(texels_.size() * sizeof(float)), texels_.data(),
                        GL_STATIC_DRAW);
        gl.glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(positions_.size() * sizeof(float)),
                        positions_.data(), GL_STATIC_DRAW);
        gl.glVertexPointer(3, GL_FLOAT, 0, nullptr);
        gl.glEnableClientState(GL_VERTEX_ARRAY);
        gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        count_ = static_cast<GLsizei>(positions_.size() / 3);
    }
    ~llvmpipe() {
        const gl_functions& gl = *gl_;
        gl.glDeleteBuffers(2, buffers_.data());
        gl.glDeleteTextures(1, &texture_);
        OSMesaDestroyContext(context_);
    }

    void frame() {
        const gl_functions& gl = *gl_;
        gl.glClearColor(0, 0, 0, 1);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.glDrawArrays(GL_TRIANGLES, 0, count_);
        gl.glFinish();
    }

    // Pixels that are not the clear colour.
    int64_t covered() const {
        int64_t n = 0;
        for (uint32_t p : colour_) n += (p & 0xFFFFFFu) != 0 ? 1 : 0;
        return n;
    }

private:
    std::vector<uint32_t> colour_;
    OSMesaContext context_ = nullptr;
    std::unique_ptr<gl_functions> gl_;
    GLuint texture_ = 0;
    std::array<GLuint, 2> buffers_{};
    std::vector<float> positions_;
    std::vector<float> texels_;
    GLsizei count_ = 0;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Frames drawn by one renderer before the other takes over: each is timed
// warm, as when it draws frame after frame, and the two still share the
// run's conditions.
constexpr int32_t block_frames = 8;

void raster_scene(benchmark::State& state) {
    const scene& s = scenes()[static_cast<size_t>(state.range(0))];
    software ours(s);
    llvmpipe mesa(s);
    // Both warm before the first block.
    ours.frame();
    mesa.frame();
    double ours_seconds = 0;
    double mesa_seconds = 0;
    uint64_t pixels = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int32_t f = 0; f < block_frames; ++f) pixels = ours.frame();
        const double a = seconds_since(start);
        start = std::chrono::steady_clock::now();
        for (int32_t f = 0; f < block_frames; ++f) mesa.frame();
        const double b = seconds_since(start);
        ours_seconds += a;
        mesa_seconds += b;
        frames += block_frames;
        state.SetIterationTime(a / block_frames);
    }
    const auto f = static_cast<double>(frames);
    state.SetLabel(s.name);
    state.counters["triangles"] = static_cast<double>(s.triangles.size());
    state.counters["coverage"] = s.area / (width * height);
    state.counters["ours_ms"] = 1000.0 * ours_seconds / f;
    state.counters["mesa_ms"] = 1000.0 * mesa_seconds / f;
    state.counters["ours_px/s"] = static_cast<double>(pixels) * f / ours_seconds;
    state.counters["mesa_px/s"] = static_cast<double>(pixels) * f / mesa_seconds;
    state.counters["ratio"] = mesa_seconds / ours_seconds;
    // Both drew the same triangles: the pixels each covered, as a check.
    state.counters["ours_px"] = static_cast<double>(pixels);
    state.counters["mesa_covered"] = static_cast<double>(mesa.covered());
}
BENCHMARK(raster_scene)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

namespace {

// The software renderer alone, without llvmpipe's frames in between.
void raster_scene_alone(benchmark::State& state) {
    const scene& s = scenes()[static_cast<size_t>(state.range(0))];
    software ours(s);
    uint64_t pixels = 0;
    for (auto _ : state) pixels = ours.frame();
    state.SetLabel(s.name);
    state.counters["px/s"] = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(raster_scene_alone)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// One span row of w pixels, warm in the cache: what a row costs by itself.
void span_row(benchmark::State& state) {
    const scene& s = scenes()[0];
    software ours(s);
    const auto w = static_cast<int32_t>(state.range(0));
    edge_a[0] = {};
    edge_b[0] = {};
    edge_a[0].x = 100;
    edge_b[0].x = 100 + w;
    edge_a[0].q = edge_b[0].q = 2.0f;
    edge_a[0].u = 3.0f;
    edge_b[0].u = 3.0f + static_cast<float>(w);
    edge_a[0].uq = 6.0f;
    edge_b[0].uq = 2.0f * edge_b[0].u;
    raster_texture.texels = get_tmap(tmap_list.count() - 1)->level_pixels[0];
    mask_u = 63;
    mask_v = 63 << 16;
    v_shift = 10;
    set_perspective_step(16);
    for (auto _ : state) {
        frame_buffer_object.depth_bias += 1u;
        depth_bias += 65536u;
        span_perspective_keyed(50, 0);
    }
    set_perspective_step(8);
    state.counters["px"] = static_cast<double>(w);
}
BENCHMARK(span_row)->Arg(3)->Arg(8)->Arg(16)->Arg(40)->Arg(200);

}  // namespace
