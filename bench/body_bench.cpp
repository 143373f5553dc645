// Bodies from the generated sample set:
//   load_sample_bodies: every sample model built as a body, in both layouts;
//   place_and_draw_100_bodies: 100 copies of the crate and the pillar placed
//          on a 10 x 10 grid, each turned, transformed into the world and the
//          view and drawn into a 640x480 8-bit frame every iteration;
//   transform_100_bodies: the world and view transforms alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/sample_data.h"
#include "bench/software_frame.h"
#include "base/config/game_config.h"
#include "base/data_file.h"
#include "platform/pixel_buffer.h"
#include "platform/screen.h"
#include "render/camera_view.h"
#include "render/frame_buffer.h"
#include "render/rasterizer.h"
#include "render/vertex_bank.h"
#include "world/polygonal_body.h"

namespace {

constexpr int32_t width = 640;
constexpr int32_t height = 480;

const std::vector<std::string>& model_names = bench_support::sample_model_names;

// The lookup sits in a function-local static, so it runs on the first call only. Later calls, also
// from the other benchmarks, get the stored answer.
bool point_at_sample_data() {
    static const bool found = bench_support::use_sample_data("models.atd");
    return found;
}

void load_sample_bodies(benchmark::State& state) {
    if (!point_at_sample_data()) {
        state.SkipWithError("no sample data beside the benchmark");
        return;
    }
    int64_t polygons = 0;
    for (auto _ : state) {
        for (const std::string& name : model_names) {
            // Each name gives two files: crate would give models\crate.off and
            // models\crate_plain.off. That is why the item count below is twice the number of
            // names per iteration.
            for (const char* form : {".off", "_plain.off"}) {
                polygonal_body body(("models\\" + name + form).c_str(), "", "models\\arena1\\", 0, {}, 0);
                polygons += body.polygon_count;
                benchmark::DoNotOptimize(body.vertices.data());
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(2 * model_names.size()));
    state.counters["polygons"] = benchmark::Counter(static_cast<double>(polygons), benchmark::Counter::kIsRate);
}
BENCHMARK(load_sample_bodies)->Unit(benchmark::kMicrosecond);

class placed_scene {
public:
    placed_scene() {
        bench_support::set_up_software_frame(width, height);
        reset_polygonal_body_registry();
        for (int32_t i = 0; i < 100; ++i) {
            // Even i gives a crate, odd i a pillar. As a row holds 10 bodies, the kinds alternate
            // along x and each column along z is of one kind.
            auto body = get_polygonal_body(i % 2 == 0 ? "models\\crate.off" : "models\\pillar.off", "", "models\\arena1\\", 0, {}, 0);
            body->set_polygon_kinds(polygon::kind_flat);
            // For polygon numbers from 0 up the colour stays within 16 to 215: body 99, polygon 0
            // gives 16 + 693 % 200 = 109.
            for (polygon& p : body->polygons) p.colour = 16 + (i * 7 + p.number) % 200;
            // 37 and 256 share no factor, so all 100 bodies get different angles; body 7 gets 259
            // % 256 = 3.
            body->orientation.set((i * 37) % 256, 0, 0);
            // The columns lie evenly about x = 0, from -630 to 630, and the rows run from z = 0
            // back to -1260. Body 37 stands at x = 350, z = -420.
            body->set_position(static_cast<float>(i % 10 - 5) * 140.0f + 70.0f, 0.0f,
                               -static_cast<float>(i / 10) * 140.0f);
            bodies_.push_back(std::move(body));
        }
        camera_.rotation.set(0, 0, 12);
        camera_.position = {0, 260, 600};
        *render_camera = camera_;
    }
    // The bodies are cleared by hand because members are destroyed only after this block, which
    // would let them outlive the registry's reset. The raw pixel pointer is nulled before the
    // screen's buffer is reset, so it can't be left pointing at memory given up.
    ~placed_scene() {
        bodies_.clear();
        reset_polygonal_body_registry();
        *render_camera = camera_view{};
        frame_buffer_object.pixels = nullptr;
        g_screen.pixel_buffer.reset();
    }

    // The same loop as in frame() without the draw, so the two timings compare for the same 100
    // bodies.
    void transform() {
        vertex_bank_object.reset();
        for (auto& body : bodies_) {
            body->update_world();
            body->prepare_view(camera_);
        }
    }

    uint64_t frame() {
        // One byte per pixel, 307200 in all; this relies on the rows lying together without
        // padding.
        std::memset(frame_buffer_object.pixels, 0, static_cast<size_t>(width) * height);
        frame_buffer_object.next_frame_depth();
        begin_raster_frame();
        // Zeroed here so that the value returned counts this frame alone; the caller does the
        // summing.
        raster_pixel_count = 0;
        vertex_bank_object.reset();
        for (auto& body : bodies_) {
            body->update_world();
            body->prepare_view(camera_);
            body->draw(camera_, 0);
        }
        return raster_pixel_count;
    }

private:
    camera_view camera_{};
    std::vector<std::unique_ptr<polygonal_body>> bodies_;
};

void place_and_draw_100_bodies(benchmark::State& state) {
    if (!point_at_sample_data()) {
        state.SkipWithError("no sample data beside the benchmark");
        return;
    }
    // Built after the data check, since the constructor loads models, and before the loop, so that
    // loading isn't timed.
    placed_scene scene;
    uint64_t pixels = 0;
    for (auto _ : state) pixels += scene.frame();
    state.counters["frames"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The mean over all frames; the divisor falls back to 1 when no iteration ran.
    state.counters["pixels_per_frame"] =
        static_cast<double>(pixels) / static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
}
BENCHMARK(place_and_draw_100_bodies)->Unit(benchmark::kMillisecond);

void transform_100_bodies(benchmark::State& state) {
    if (!point_at_sample_data()) {
        state.SkipWithError("no sample data beside the benchmark");
        return;
    }
    placed_scene scene;
    for (auto _ : state) scene.transform();
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(transform_100_bodies)->Unit(benchmark::kMicrosecond);

}  // namespace
