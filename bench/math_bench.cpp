/*
 * Times the geometry kernels on small fixed inputs: building a rotation from angles, normalizing a
 * vector, and the segment, capsule and sphere tests against polygons or other capsules. Inputs are
 * built before the timed loop, and results go to DoNotOptimize so that the work is not removed as
 * unused. The benchmarks share no inputs and can run in any order.
 */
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
        // The masks keep the angles within 0 to 255, and 7 and 13 are odd, so each angle visits
        // all 256 values. Step 40 gives 40, 280 & 255 = 24 and 520 & 255 = 8.
        r.set(a & 255, (a * 7) & 255, (a * 13) & 255);
        benchmark::DoNotOptimize(r.m);
        ++a;
    }
}
BENCHMARK(so3_set_from_angles);

void vec3_normalize(benchmark::State& state) {
    vec3 v{3.0f, -4.0f, 12.0f};
    for (auto _ : state) {
        // A copy is normalized, so that v keeps its length of about 13 and no pass starts from a
        // unit vector.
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
        // Rows of 16 squares, 10 wide and 20 apart: i = 17 starts at x = 20, z = 20. The segment
        // below meets y = 0 at x = 155, between the column ending at 150 and the one starting at
        // 160.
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
    // An item is one polygon put through both tests.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(segment_against_polygon_list)->Arg(64)->Arg(512);

// Sword against limb: the closest points of two capsule axes, a spread of
// crossing, parallel and distant pairs.
void capsule_pairs(benchmark::State& state) {
    std::vector<capsule> limbs;
    for (int i = 0; i < 64; ++i) {
        const float f = static_cast<float>(i);
        limbs.push_back(capsule{{f, 0.5f * f, -f}, {f + 10.0f, 3.0f - f, f * 0.25f}, 1.0f});
    }
    const capsule sword{{5.0f, 2.0f, 0.0f}, {15.0f, 12.0f, 0.0f}, 1.25f};
    for (auto _ : state) {
        int touching = 0;
        for (const capsule& limb : limbs) {
            float distance = 0.0f;
            vec3 v{};
            if (capsule_closest_points(sword, limb, distance, v)) ++touching;
        }
        benchmark::DoNotOptimize(touching);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(limbs.size()));
}
BENCHMARK(capsule_pairs);

// A capsule against a quadrilateral beside it: the edge tests run.
void capsule_against_polygon(benchmark::State& state) {
    const std::array<vec3, 4> quad{{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}};
    polygon_shape p{};
    p.world = quad;
    p.world_normal = {0, 0, 1};
    std::array<vec3, 5> points{};
    float x = 10.2f;
    for (auto _ : state) {
        int32_t count = 0;
        int32_t inside = 0;
        benchmark::DoNotOptimize(capsule_polygon_hit(capsule{{x, -0.5f, -2}, {x, 5.0f, 2}, 1.0f}, p, count, points, inside));
        benchmark::DoNotOptimize(sphere_touches_polygon(p, x, -0.3f, 0.2f, 0.9f));
        // Keeps x between 10.2 and just over 10.9, so the gap to the edge at x = 10 stays below
        // the capsule's 1.0.
        x = x > 10.9f ? 10.2f : x + 0.01f;
    }
}
BENCHMARK(capsule_against_polygon);
}  // namespace
