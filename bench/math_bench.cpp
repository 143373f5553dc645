#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "base/math/intersection.h"
#include "base/math/so3.h"
#include "base/math/vec3.h"

namespace {
void so3_set_from_angles(benchmark::State& state) {
    build_so3_trig_table();
    so3 r{};
    int32_t a = 0;
    for (auto _ : state) {
        r.set(a & 255, (a * 7) & 255, (a * 13) & 255);
        benchmark::DoNotOptimize(r.m);
        ++a;
    }
}
BENCHMARK(so3_set_from_angles);

void vec3_normalize(benchmark::State& state) {
    vec3 v{3.0f, -4.0f, 12.0f};
    for (auto _ : state) {
        vec3 n = v;
        benchmark::DoNotOptimize(n.normalize());
        v.x += 0.001f;
    }
}
BENCHMARK(vec3_normalize);

// A segment against a room's worth of quadrilaterals, most of them missed.
void segment_against_polygon_list(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<std::array<vec3, 4>> corners(static_cast<size_t>(count));
    std::vector<polygon_shape> polys(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(i % 16) * 20.0f;
        const float z = static_cast<float>(i / 16) * 20.0f;
        corners[static_cast<size_t>(i)] = {{{x, 0, z}, {x + 10, 0, z}, {x + 10, 0, z + 10}, {x, 0, z + 10}}};
        polys[static_cast<size_t>(i)].world = corners[static_cast<size_t>(i)];
        polys[static_cast<size_t>(i)].world_normal = {0, -1, 0};
    }
    const vec3 a{155.0f, 5.0f, 155.0f};
    const vec3 b{155.0f, -5.0f, 155.0f};
    for (auto _ : state) {
        int hits = 0;
        for (const polygon_shape& p : polys) {
            int32_t crossed = 0;
            vec3 at{};
            if (segment_convex_polygon(a, b, p, crossed, at)) ++hits;
            if (segment_crosses_polygon(a, b, p)) ++hits;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(segment_against_polygon_list)->Arg(64)->Arg(512);
}  // namespace
