// The software rasterizer on the three seeded scenes of raster_scenes.h at
// 640x480, against Mesa's llvmpipe (OSMesa, RGBA, perspective-correct
// nearest-texel textures, depth test) drawing the same triangles in the same
// run: on one thread, as the rasterizer draws, in this process, and on every
// thread (llvmpipe's default) in a child process of the same program, since
// llvmpipe reads its thread count once per process.
// Each iteration draws one frame with each renderer; the counters give
// milliseconds per frame, pixels per second and the ratios llvmpipe / ours
// ("ratio" one thread, "ratio_all" every thread).
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/raster_scenes.h"

namespace {

using namespace raster_scenes;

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

// The child's job: "<scene>:<frames>:<file>", in the environment.
const char* const k_all_threads_job = "TALVANE_RASTER_ALL_THREADS";

// Before any context exists: this process measures llvmpipe on one thread,
// unless it is the child that measures every thread.
const bool g_environment_set = [] {
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    if (std::getenv(k_all_threads_job) == nullptr) setenv("LP_NUM_THREADS", "0", 1);
    return true;
}();

// In the child: draws the scene's frames warm and writes the seconds per frame.
void llvmpipe_all_threads_child(benchmark::State& state) {
    int scene_index = -1;
    int frames = 0;
    char file[4096] = {};
    const char* job = std::getenv(k_all_threads_job);
    if (job == nullptr || std::sscanf(job, "%d:%d:%4095s", &scene_index, &frames, file) != 3 || scene_index < 0 ||
        scene_index >= static_cast<int>(scenes().size()) || frames < 1) {
        state.SkipWithError("bad job");
        return;
    }
    for (auto _ : state) {
        llvmpipe mesa(scenes()[static_cast<size_t>(scene_index)]);
        mesa.frame();
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < frames; ++f) mesa.frame();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
        std::ofstream(file) << seconds << "\n";
    }
}
const bool g_child_registered = [] {
    if (std::getenv(k_all_threads_job) == nullptr) return false;
    benchmark::RegisterBenchmark("llvmpipe_all_threads_child", llvmpipe_all_threads_child)->Iterations(1);
    return true;
}();

// Seconds per frame of llvmpipe on every thread, from a child process; 0
// when it could not be measured.
double llvmpipe_all_threads_seconds(int scene_index, int frames) {
    char folder[] = "/tmp/talvane-raster-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 0.0;
    const std::filesystem::path result = std::filesystem::path(folder) / "seconds";
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    double seconds = 0.0;
    if (!ec) {
        const std::string command = "env -u LP_NUM_THREADS " + std::string(k_all_threads_job) + "=" +
                                    std::to_string(scene_index) + ":" + std::to_string(frames) + ":" + result.string() +
                                    " '" + self.string() + "' --benchmark_filter=llvmpipe_all_threads_child >/dev/null";
        // The figure is written before the child ends; what its exit says
        // of the library's own memory does not change it.
        if (std::system(command.c_str()) != -1) std::ifstream(result) >> seconds;
    }
    std::filesystem::remove_all(folder, ec);
    return seconds;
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
    char label[64];
    std::snprintf(label, sizeof label, "%s pixels %08x", s.name, ours.pixel_hash());
    state.SetLabel(label);
    state.counters["triangles"] = static_cast<double>(s.triangles.size());
    state.counters["coverage"] = s.area / (width * height);
    state.counters["ours_ms"] = 1000.0 * ours_seconds / f;
    state.counters["mesa_ms"] = 1000.0 * mesa_seconds / f;
    state.counters["ours_px/s"] = static_cast<double>(pixels) * f / ours_seconds;
    state.counters["mesa_px/s"] = static_cast<double>(pixels) * f / mesa_seconds;
    state.counters["ratio"] = mesa_seconds / ours_seconds;
    const double all_threads = llvmpipe_all_threads_seconds(static_cast<int>(state.range(0)),
                                                            static_cast<int>(std::min<int64_t>(frames, 256)));
    if (all_threads <= 0.0) {
        state.SkipWithError("llvmpipe on every thread could not be measured");
        return;
    }
    state.counters["mesa_all_ms"] = 1000.0 * all_threads;
    state.counters["ratio_all"] = all_threads / (ours_seconds / f);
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
        draw_span_rows(span_kind::perspective_keyed, 50, 1, 1);
    }
    set_perspective_step(8);
    state.counters["px"] = static_cast<double>(w);
}
BENCHMARK(span_row)->Arg(3)->Arg(8)->Arg(16)->Arg(40)->Arg(200);

}  // namespace
