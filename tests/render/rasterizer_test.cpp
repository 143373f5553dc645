// The rasterizer's set-up and span fillers on the cases their rules name:
// rows, pre-steps, reduced levels, the choice of fill, the tail of a span,
// keys, equal depths, translucency, shadows, wrapping and the sprite spans.
#include "render/rasterizer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "base/config/game_config.h"
#include "render/camera_view.h"
#include "render/frame_buffer.h"
#include "render/light_scheme.h"
#include "render/palette_manager.h"
#include "render/polygon_pipeline.h"
#include "render/shadow.h"
#include "render/spans.h"
#include "tests/support/render_fixture.h"

namespace {

using test_support::body_builder;
using test_support::render_frame;
using test_support::test_colour;

// A texture whose texel at column x is x + 1 (and 0 where `holes`), so a
// pixel tells which u it was drawn from.
tmap* column_texture(bool holes = false) {
    // Storing x + 1 keeps 0 free to mean "nothing drawn" on a cleared frame, so column 0 is still
    // visible as 1. With `holes` the odd columns become texel 0, the value the keyed fills skip.
    // The caller must release the texture with delete_tmap.
    return test_support::make_texture(64, 64, [holes](int32_t, int32_t x, int32_t) {
        return holes && x % 2 == 1 ? uint8_t{0} : static_cast<uint8_t>(x + 1);
    });
}

// Tests here lay out a polygon with current(), run one fill on it and then read back pixels,
// depths or the rasterizer's globals. Those globals outlive a test, so the fixture sets the ones
// its tests depend on before each test.
class raster_test : public ::testing::Test {
protected:
    // The frame is cleared to 0 so that a non-zero pixel means a drawn one, which row_pixels() and
    // the span tests' column() depend on.
    void SetUp() override {
        frame.fill(0);
        frame.begin_frame();
        *render_camera = camera_view{};
        game_config_object.smooth_shading = 0;
        raster_depth_tested = 1;
        set_raster_light_level(1.0f);
    }
    // Some tests turn smooth shading on or set a perspective step of 16. Both settings are global
    // and would change how later tests fill.
    void TearDown() override {
        game_config_object.smooth_shading = 0;
        set_perspective_step(8);
    }
    // A polygon over a run of view vertices whose screen positions, depths
    // and texture coordinates are given; made current, ready to fill.
    polygon& current(const std::vector<std::array<float, 5>>& corners, tmap* map) {
        // Corners are {sx, sy, q, u, v}, with sx and sy in sixteenths of a pixel: 160 is the start
        // of column or row 10, and 168 is halfway through row 10. The polygon is rebuilt on each
        // call, so a test must set its tag, flags, lights or kind after calling this, not before.
        const auto n = static_cast<int32_t>(corners.size());
        // Sized before the loop because set_vertex is handed the addresses of its elements, and
        // growing the vector later would move them.
        body.assign(corners.size(), body_vertex{});
        run = vertex_bank_object.take(n);
        poly = polygon(n);
        poly.kind = polygon::kind_textured;
        poly.tmap = map;
        poly.normals = &normals;
        for (int32_t i = n - 1; i >= 0; --i) {
            const auto& c = corners[static_cast<size_t>(i)];
            run[i] = screen_vertex{};
            run[i].sx = static_cast<int32_t>(c[0]);
            run[i].sy = static_cast<int32_t>(c[1]);
            run[i].q = c[2];
            // q grows as a point comes nearer: q = 2 gives z = -512 and q = 1.9 gives about -539,
            // which is farther away.
            run[i].z = -1024.0f / c[2];
            poly.us[static_cast<size_t>(i)] = c[3];
            poly.vs[static_cast<size_t>(i)] = c[4];
            poly.set_vertex(i, &body[static_cast<size_t>(i)], nullptr);
        }
        // The first corner's coordinates are repeated at index n, so the closing edge from corner
        // n - 1 back to corner 0 can be read as i and i + 1 like the others.
        poly.us[static_cast<size_t>(n)] = poly.us[0];
        poly.vs[static_cast<size_t>(n)] = poly.vs[0];
        poly.begin(body.data(), run);
        return poly;
    }
    // Counts non-zero pixels, so the result is a true width only on a frame cleared to 0 and with
    // a texture that has no texel 0.
    int32_t row_pixels(int32_t y) const {
        int32_t n = 0;
        for (int32_t x = 0; x < frame.width; ++x) n += frame.pixel(x, y) != 0 ? 1 : 0;
        return n;
    }

    // Rows are 64 pixels wide, which is why the span tests reach row 5 of the depth buffer at 5 *
    // 64. The largest polygon corners, 480 and 488 sixteenths, fall at column 30 and row 30 and so
    // stay inside.
    render_frame frame{64, 48};
    std::vector<body_vertex> body;
    screen_vertex* run = nullptr;
    polygon_normals normals;
    polygon poly;
};

TEST_F(raster_test, one_row_draws_nothing_and_the_bottom_row_depends_on_the_fill) {
    tmap* map = column_texture();
    // Top and bottom vertices in row 10: nothing.
    current({{{160, 161, 1, 0, 0}, {160, 170, 1, 0, 9}, {480, 175, 1, 9, 9}}}, map);
    // Sub-rows 161, 170 and 175 all divide down to row 10, so the polygon spans no rows for either
    // fill.
    fill_perspective_keyed(poly);
    fill_flat(poly);
    // A rectangle ending at -1 holds no pixels, so the count covers the whole frame.
    EXPECT_EQ(frame.changed_outside(0, 0, -1, -1, 0), 0);
    // Rows 10 to 20: the flat fill stops above row 20, the textured fill draws it.
    const std::vector<std::array<float, 5>> square{{{160, 168, 1, 0, 0}, {160, 328, 1, 0, 9}, {480, 328, 1, 9, 9},
                                                    {480, 168, 1, 9, 0}}};
    current(square, map);
    fill_flat(poly);
    EXPECT_GT(row_pixels(19), 0);
    EXPECT_EQ(row_pixels(20), 0);
    frame.fill(0);
    frame.begin_frame();
    current(square, map);
    fill_perspective_keyed(poly);
    // The sides at 160 and 480 are columns 10 and 30 with the right one excluded, so a full row is
    // the 20 pixels 10 to 29.
    EXPECT_EQ(row_pixels(20), 20);
    EXPECT_EQ(row_pixels(21), 0);
    delete_tmap(map);
}

TEST_F(raster_test, a_vertical_left_edge_pre_steps_and_a_vertical_right_edge_does_not) {
    tmap* map = column_texture();
    // Rectangle from sub-row 8 of row 10 down to row 30; q from 2 to 4 down both sides.
    current({{{160, 168, 2, 0, 0}, {160, 488, 4, 0, 9}, {480, 488, 4, 9, 9}, {480, 168, 2, 9, 0}}}, map);
    fill_perspective_plain(poly);
    // The sides run 488 - 168 = 320 sub-rows, or 20 rows, so r is 0.05 and q rises by 0.1 a row.
    // The left edge therefore starts at 2.05 and its next row holds 2.15.
    const float r = 16.0f / 320.0f;
    const float dq = (4.0f - 2.0f) * r;
    EXPECT_EQ(edge_a[0].q, 2.0f + 0.5f * dq);  // half a row to the bottom of row 10
    // Edge entries are indexed from the polygon's top row, so index 0 is screen row 10. The right
    // edge keeps the corner's own q there.
    EXPECT_EQ(edge_b[0].q, 2.0f);
    // The comparison is exact, so the sum is built in the order the edge is stepped: the half row
    // first, then a whole row.
    EXPECT_EQ(edge_a[1].q, 2.0f + 0.5f * dq + dq);
    // Stepping alone would reach 2.05 + 20 × 0.1 = 4.05 here, half a row past the corner.
    EXPECT_EQ(edge_a[20].q, 4.0f);  // the end row holds the end exactly
    delete_tmap(map);
}

TEST_F(raster_test, far_polygons_use_the_smallest_level_when_tagged) {
    tmap* map = column_texture();
    // Level scale 1/32: T = 1/32 x 1 x -200 x 75; a depth below 4T is level 3.
    const float q = -1024.0f / -2000.0f;
    // T comes to -468.75 and 4T to -1875, so the depth of -2000 set by this q lies beyond it.
    const std::vector<std::array<float, 5>> far{{{160, 168, q, 0, 0}, {160, 328, q, 0, 40}, {480, 328, q, 40, 40}}};
    current(far, map);
    fill_perspective_keyed(poly);
    // Level 3 halves the 64-texel width three times, to 8. The texture coordinates must shrink by
    // the same factor, so u = 40 becomes 5 in the current vertex list.
    EXPECT_EQ(raster_texture.width, 8);
    EXPECT_EQ(raster_texture.texels, map->level_pixels[3]);
    EXPECT_EQ(current_vertex_list.us[2], 5.0f);
    current(far, map);
    // With tag 0 the same distant polygon keeps the full-size texture and its unscaled
    // coordinates. The tag is set after current(), which would otherwise replace it.
    poly.tag = 0;
    fill_perspective_keyed(poly);
    EXPECT_EQ(raster_texture.width, 64);
    EXPECT_EQ(current_vertex_list.us[2], 40.0f);
    delete_tmap(map);
}

TEST_F(raster_test, uniform_light_of_099_takes_the_perspective_fill) {
    tmap* map = column_texture();
    game_config_object.smooth_shading = 1;
    struct light_case {
        float light;
        bool uniform;
        float level_after;
    };
    // Only the uniform polygon lit 0.99 or more sets the light level (and is
    // not smooth-shaded); the others go to the smooth fill.
    const light_case cases[] = {{0.995f, true, 0.995f}, {0.98f, true, 0.5f}, {0.995f, false, 0.5f}};
    for (const light_case& c : cases) {
        // 0.5 differs from every light in the cases, so finding it unchanged afterwards shows that
        // the fill did not set the level.
        set_raster_light_level(0.5f);
        current({{{160, 168, 1, 0, 0}, {160, 328, 1, 0, 9}, {480, 328, 1, 9, 9}}}, map);
        // A triangle takes four lights because the last one repeats the first for the closing
        // edge, as the texture coordinates do.
        poly.lights = {c.light, c.light, c.light, c.light};
        poly.flags = c.uniform ? polygon::flag_uniform_shade : 0u;
        fill_textured(poly);
        EXPECT_EQ(raster_light_level, c.level_after) << c.light << " " << c.uniform;
    }
    delete_tmap(map);
}

// One span row set by hand: A at x = 4 with u 0, B at x = 4 + w.
class span_test : public raster_test {
protected:
    // Prepares row 5 for a direct call to a span function. It reads the texel pointer from `map`,
    // so a test that swaps level_pixels[0] must do so first, and it resets both edges and the
    // gradients, so a test's own values must be set afterwards.
    void row(int32_t w, float b_u) {
        raster_texture.texels = map->level_pixels[0];
        raster_texture.width = raster_texture.height = 64;
        raster_texture.log2_width = raster_texture.log2_height = 6;
        mask_u = 63;
        // v keeps its 16.16 position when masked, and the shift by 10 then turns it straight into
        // an offset of whole 64-texel rows. For v = 2.0, 131072 >> 10 is 128, the start of texture
        // row 2.
        mask_v = 63 << 16;
        v_shift = 10;
        edge_a[0] = {};
        edge_b[0] = {};
        edge_a[0].x = 4;
        // The right edge is exclusive: w = 16 draws pixels 4 to 19 and leaves 20 alone.
        edge_b[0].x = 4 + w;
        // With q = 1 at both ends u and uq are equal, so a perspective span moves evenly through
        // the texture and the expected columns can be worked out by hand.
        edge_a[0].q = edge_b[0].q = 1.0f;
        edge_b[0].u = b_u;
        edge_b[0].uq = b_u;
        raster_gradients = {};
    }
    // The column a pixel was drawn from.
    int32_t column(int32_t x) const { return frame.pixel(x, 5) - 1; }
    tmap* map = column_texture();
    void TearDown() override {
        // The texture belongs to this fixture, and the base version must still run to put back the
        // shading and perspective step.
        delete_tmap(map);
        raster_test::TearDown();
    }
};

TEST_F(span_test, a_row_of_n_pixels_is_all_tail) {
    set_perspective_step(16);
    row(16, 32.0f);
    // Gradients that a segment would follow, to show that none is used.
    raster_gradients.dq_n = 0.0f;
    // Following this gradient would move 160 / 16 = 10 columns a pixel. The expected columns come
    // from the edges instead: 32 / 16 = 2 a pixel.
    raster_gradients.duq_n = 160.0f;
    span_perspective_keyed(5, 0);
    for (int32_t k = 0; k < 16; ++k) EXPECT_EQ(column(4 + k), 2 * k) << k;
    EXPECT_EQ(frame.pixel(20, 5), 0);
}

TEST_F(span_test, a_row_of_n_plus_1_pixels_is_one_segment_and_a_tail) {
    set_perspective_step(16);
    // Edge to edge, u would move 40 / 17, about 2.35 columns a pixel, so the one-column steps
    // checked below can only come from the gradient.
    row(17, 40.0f);
    raster_gradients.dq_n = 0.0f;
    raster_gradients.duq_n = 16.0f;
    span_perspective_keyed(5, 0);
    // The segment ends at u = 16 from the gradient, one texel a pixel.
    for (int32_t k = 0; k < 16; ++k) EXPECT_EQ(column(4 + k), k) << k;
    // The single tail pixel starts from the segment's end at u = 16. Interpolating from edge to
    // edge would have put it near column 37.
    EXPECT_EQ(column(20), 16);
}

TEST_F(span_test, keys_wrapping_and_plain_writes) {
    tmap* holes = column_texture(true);
    map->level_pixels[0] = holes->level_pixels[0];
    row(8, 8.0f);
    // A stored depth of 0 lets the pixel at x = 5 pass the depth test, so only its texel, the hole
    // in column 1, can keep it from being drawn.
    frame_buffer_object.depth[5 * 64 + 5] = 0;
    span_perspective_keyed(5, 0);
    // Texel 0 (odd columns) leaves pixel and depth alone.
    EXPECT_EQ(frame.pixel(5, 5), 0);
    EXPECT_EQ(frame.depth(5, 5), 0u);
    EXPECT_EQ(column(6), 2);
    EXPECT_GT(frame.depth(6, 5), 0u);
    // The background is changed to 9 because a 0 written by the plain span could not be told from
    // a cleared pixel.
    frame.fill(9);
    span_perspective_plain(5, 0);
    EXPECT_EQ(frame.pixel(5, 5), 0);  // the plain span writes 0
    // Beyond the texture the texels tile: u from 64 is column 0 again.
    map->level_pixels[0] = map->texture->levels[0][0];
    // Row() sets the left edge's u back to 0, so the start at 64 has to follow it. From 64 to 68
    // over four pixels is one column a pixel.
    row(4, 68.0f);
    edge_a[0].u = 64.0f;
    edge_a[0].uq = 64.0f;
    span_perspective_plain(5, 0);
    EXPECT_EQ(column(4), 0);
    EXPECT_EQ(column(5), 1);
    delete_tmap(holes);
}

// The keyed spans against the one-pixel-at-a-time rule over many rows: any
// width (whole groups of pixels and their remainders), negative and large
// texture coordinates, texels 0, and stored depths above, below and equal.
TEST_F(span_test, keyed_rows_match_the_rule_pixel_by_pixel) {
    tmap* holes = column_texture(true);
    map->level_pixels[0] = holes->level_pixels[0];
    const uint8_t* texels = holes->level_pixels[0];
    uint32_t seed = 12345;
    // A fixed seed makes a failing trial repeatable. The low eight bits are dropped because the
    // low bits of such a generator repeat after very short cycles, which would show up in the
    // small remainders taken below.
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int32_t trial = 0; trial < 400; ++trial) {
        // Widths run from 1 to 59, so the row ends at pixel 62 at the latest and the pixel just
        // past it, checked at the end, is still inside the 64-pixel row.
        const int32_t w = 1 + static_cast<int32_t>(next() % 59);
        row(w, 0.0f);
        // This gives starts of about -286 to 286, several texture widths to either side of zero,
        // and the division leaves fractions to be stepped.
        edge_a[0].u = static_cast<float>(static_cast<int32_t>(next() % 4000) - 2000) / 7.0f;
        edge_a[0].v = static_cast<float>(static_cast<int32_t>(next() % 4000) - 2000) / 11.0f;
        edge_b[0].u = edge_a[0].u + static_cast<float>(static_cast<int32_t>(next() % 300) - 150);
        edge_b[0].v = edge_a[0].v + static_cast<float>(static_cast<int32_t>(next() % 300) - 150);
        edge_a[0].q = 1.0f + static_cast<float>(next() % 1000) / 10.0f;
        raster_gradients.dq16 = static_cast<int32_t>(next() % 2000) - 1000;
        const bool shaded = trial % 3 == 2;
        std::array<uint8_t, 256> shade_row{};
        // Reversing the values makes shading visible: texel 3 is written as 252. The key test must
        // look at the texel itself, since texel 0 would shade to 255.
        for (size_t k = 0; k < shade_row.size(); ++k) shade_row[k] = static_cast<uint8_t>(255 - k);
        raster_shade_row = shaded ? shade_row.data() : nullptr;
        // The rule, on copies of the row.
        auto u = static_cast<uint32_t>(round_to_int(edge_a[0].u * 65536.0f));
        // Negative coordinates wrap to large unsigned values and the mask still tiles them
        // correctly: -1.0 becomes 0xFFFF0000, whose whole part masked with 63 is 63, the last row
        // or column.
        auto v = static_cast<uint32_t>(round_to_int(edge_a[0].v * 65536.0f));
        uint32_t z = static_cast<uint32_t>(round_to_int(edge_a[0].q * 65536.0f)) + depth_bias;
        // Scales a difference across the row to a 16.16 step for each pixel: 10 texels over 5
        // pixels is 2 × 65536 = 131072.
        const float r = recip_65536[static_cast<size_t>(w)];
        const auto du = static_cast<uint32_t>(round_to_int((edge_b[0].u - edge_a[0].u) * r));
        const auto dv = static_cast<uint32_t>(round_to_int((edge_b[0].v - edge_a[0].v) * r));
        std::vector<uint32_t> depths(static_cast<size_t>(w));
        std::vector<uint8_t> pixels(static_cast<size_t>(w));
        // Clears the whole row, since the previous trial may have been wider and would leave
        // pixels beyond this one's end.
        for (int32_t x = 0; x < 64; ++x) frame.buffer->pixels[5 * frame.buffer->pitch + x] = 0;
        for (int32_t k = 0; k < w; ++k) {
            // The depth the span should have at pixel k. Unsigned arithmetic wraps, so the product
            // equals k repeated additions even when dq16 is negative.
            const uint32_t here = z + static_cast<uint32_t>(k) * static_cast<uint32_t>(raster_gradients.dq16);
            const uint32_t pick = next() % 3;
            // A third of the stored depths equal the span's, a third are 1 to 5 greater and block
            // it, and a third are 1 to 5 less and let it through. Such small margins catch a
            // comparison that is off by one.
            const uint32_t stored = pick == 0 ? here : (pick == 1 ? here + 1 + next() % 5 : here - 1 - next() % 5);
            frame_buffer_object.depth[5 * 64 + 4 + k] = stored;
            frame.buffer->pixels[5 * frame.buffer->pitch + 4 + k] = static_cast<uint8_t>(200 + k % 50);
        }
        for (int32_t k = 0; k < w; ++k) {
            const auto kk = static_cast<size_t>(k);
            depths[kk] = frame_buffer_object.depth[5 * 64 + 4 + k];
            pixels[kk] = frame.pixel(4 + k, 5);
            const uint8_t t = texels[((u >> 16) & 63u) + ((v & (63u << 16)) >> 10)];
            // Greater depth values are nearer, and an equal one passes. Colour and depth change
            // together or not at all, so a texel of 0 leaves both as they were.
            if (z >= depths[kk] && t != 0) {
                depths[kk] = z;
                pixels[kk] = shaded ? shade_row[t] : t;
            }
            u += du;
            v += dv;
            z += static_cast<uint32_t>(raster_gradients.dq16);
        }
        if (shaded)
            span_affine_shaded(5, 0);
        else
            span_affine_keyed(5, 0);
        for (int32_t k = 0; k < w; ++k) {
            ASSERT_EQ(frame.pixel(4 + k, 5), pixels[static_cast<size_t>(k)]) << trial << " " << k;
            ASSERT_EQ(frame.depth(4 + k, 5), depths[static_cast<size_t>(k)]) << trial << " " << k;
        }
        // Nothing beyond the row.
        ASSERT_EQ(frame.pixel(4 + w, 5), 0) << trial;
    }
    // The shade row is local to the loop body, so the global must not keep pointing at it.
    raster_shade_row = nullptr;
    delete_tmap(holes);
}

// The rows drawn eight pixels at a time against the same rows one pixel at a
// time: every kind that has them, both perspective steps, rows of any width
// anywhere in the row (up to its last pixel, where the wide rows fall back),
// texels 0 and stored depths above, below and equal.
TEST_F(span_test, wide_rows_draw_what_single_pixels_draw) {
    // The call reports whether wide rows can be used on this processor. Without them both passes
    // would draw single pixels and the comparison would prove nothing.
    if (!use_wide_spans(true)) GTEST_SKIP() << "no AVX2 here";
    tmap* holes = column_texture(true);
    map->level_pixels[0] = holes->level_pixels[0];
    uint32_t seed = 777;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    const auto random_float = [&next](float low, float high) {
        return low + (high - low) * static_cast<float>(next() % 100000) / 100000.0f;
    };
    const span_kind kinds[] = {span_kind::perspective_plain, span_kind::perspective_keyed, span_kind::affine_plain,
                               span_kind::affine_keyed};
    const auto depth_at = [this](int32_t x, int32_t y) -> uint32_t& { return frame_buffer_object.depth[y * 64 + x]; };
    for (int32_t trial = 0; trial < 600; ++trial) {
        const span_kind kind = kinds[trial % 4];
        // The kind repeats every 4 trials and the step every 8, so each kind meets both steps, 75
        // trials for each pairing.
        set_perspective_step(trial % 8 < 4 ? 8 : 16);
        const int32_t x = static_cast<int32_t>(next() % 63);
        // The width is limited to what is left of the row, so x + w reaches at most 64 and pixel
        // 63 can be the last one drawn.
        const int32_t w = 1 + static_cast<int32_t>(next() % static_cast<uint32_t>(64 - x));
        row(w, 0.0f);
        edge_a[0].x = x;
        edge_b[0].x = x + w;
        edge_a[0].q = random_float(0.5f, 8.0f);
        edge_b[0].q = random_float(0.5f, 8.0f);
        edge_a[0].u = random_float(-300.0f, 300.0f);
        edge_a[0].v = random_float(-300.0f, 300.0f);
        edge_b[0].u = edge_a[0].u + random_float(-150.0f, 150.0f);
        edge_b[0].v = edge_a[0].v + random_float(-150.0f, 150.0f);
        // u itself is not linear across the screen under perspective but u × q is, so the edges
        // carry both: the affine kinds step u and v, the perspective kinds step uq and vq and
        // divide by q.
        edge_a[0].uq = edge_a[0].u * edge_a[0].q;
        edge_a[0].vq = edge_a[0].v * edge_a[0].q;
        edge_b[0].uq = edge_b[0].u * edge_b[0].q;
        edge_b[0].vq = edge_b[0].v * edge_b[0].q;
        // The gradients cover one whole segment, so they must use the step chosen for this trial.
        // With q going from 1 to 3 over 32 pixels and a step of 16, dq_n is 1.
        const float n = static_cast<float>(perspective_step);
        raster_gradients.dq_n = (edge_b[0].q - edge_a[0].q) / static_cast<float>(w) * n;
        raster_gradients.duq_n = (edge_b[0].uq - edge_a[0].uq) / static_cast<float>(w) * n;
        raster_gradients.dvq_n = (edge_b[0].vq - edge_a[0].vq) / static_cast<float>(w) * n;
        raster_gradients.dq16 = static_cast<int32_t>(next() % 4000) - 2000;
        const uint32_t z = static_cast<uint32_t>(round_to_int(edge_a[0].q * 65536.0f)) + depth_bias;
        // All 64 pixels are seeded, not just the span's, so that a group of eight writing past
        // either end is caught by the comparison. To the left of x, k - x is negative and the
        // unsigned product wraps to the right depth.
        for (int32_t k = 0; k < 64; ++k) {
            const uint32_t here = z + static_cast<uint32_t>(k - x) * static_cast<uint32_t>(raster_gradients.dq16);
            const uint32_t pick = next() % 3;
            depth_at(k, 5) = pick == 0 ? here : (pick == 1 ? here + 1 + next() % 5 : here - 1 - next() % 5);
            frame.buffer->pixels[5 * frame.buffer->pitch + k] = static_cast<uint8_t>(200 + next() % 50);
        }
        std::array<uint8_t, 64> pixels_before{};
        std::array<uint32_t, 64> depths_before{};
        for (int32_t k = 0; k < 64; ++k) {
            pixels_before[static_cast<size_t>(k)] = frame.pixel(k, 5);
            depths_before[static_cast<size_t>(k)] = depth_at(k, 5);
        }
        // The single-pixel pass runs first to give the reference. Its loop then puts the saved
        // pixels and depths back, because the wide pass must meet the same stored depths to make
        // the same choices.
        use_wide_spans(false);
        draw_span_rows(kind, 5, 1, 1);
        std::array<uint8_t, 64> pixels_single{};
        std::array<uint32_t, 64> depths_single{};
        for (int32_t k = 0; k < 64; ++k) {
            pixels_single[static_cast<size_t>(k)] = frame.pixel(k, 5);
            depths_single[static_cast<size_t>(k)] = depth_at(k, 5);
            frame.buffer->pixels[5 * frame.buffer->pitch + k] = pixels_before[static_cast<size_t>(k)];
            depth_at(k, 5) = depths_before[static_cast<size_t>(k)];
        }
        use_wide_spans(true);
        draw_span_rows(kind, 5, 1, 1);
        for (int32_t k = 0; k < 64; ++k) {
            ASSERT_EQ(frame.pixel(k, 5), pixels_single[static_cast<size_t>(k)]) << trial << " " << k;
            ASSERT_EQ(depth_at(k, 5), depths_single[static_cast<size_t>(k)]) << trial << " " << k;
        }
        // Row 5 is left out because it was seeded with background values. Other rows must still be
        // 0.
        EXPECT_EQ(frame.changed_outside(0, 5, 63, 5, 0), 0) << trial;
    }
    delete_tmap(holes);
}

TEST_F(raster_test, equal_depth_passes_and_translucency_never_writes_depth) {
    tmap* first = column_texture();
    tmap* second = test_support::make_checker(64, 64, test_colour(4, 30), test_colour(4, 30));
    const std::vector<std::array<float, 5>> square{{{160, 168, 2, 0, 0}, {160, 488, 2, 0, 9}, {480, 488, 2, 9, 9},
                                                    {480, 168, 2, 9, 0}}};
    current(square, first);
    fill_perspective_keyed(poly);
    const uint32_t depth_before = frame.depth(15, 15);
    current(square, second);
    // The second square has exactly the first one's depth, so its colour can only appear if equal
    // depths pass.
    fill_perspective_keyed(poly);
    EXPECT_EQ(frame.pixel(15, 15), test_colour(4, 30));
    const uint8_t under = frame.pixel(15, 15);
    tmap* glass = test_support::make_checker(64, 64, test_colour(2, 20), test_colour(2, 20));
    for (int32_t pass = 0; pass < 2; ++pass) {
        current(square, glass);
        // Two passes at one depth each blend with what is already there, so the result is a blend
        // of a blend. The flag follows current(), which rebuilds the polygon.
        poly.flags |= polygon::flag_translucent;
        fill_textured(poly);
    }
    // The table is indexed by the colour underneath times 256 plus the colour laid over it.
    const uint8_t once = translucency_table[0][static_cast<size_t>(under) * 256 + test_colour(2, 20)];
    EXPECT_EQ(frame.pixel(15, 15), translucency_table[0][static_cast<size_t>(once) * 256 + test_colour(2, 20)]);
    EXPECT_EQ(frame.depth(15, 15), depth_before);
    delete_tmap(first);
    delete_tmap(second);
    delete_tmap(glass);
}

TEST_F(raster_test, the_shadow_shows_on_its_surface_and_stays_on_its_image) {
    tmap* floor = column_texture();
    const std::vector<std::array<float, 5>> square{{{160, 168, 2, 0, 0}, {160, 488, 2, 0, 9}, {480, 488, 2, 9, 9},
                                                    {480, 168, 2, 9, 0}}};
    current(square, floor);
    fill_perspective_keyed(poly);
    const uint8_t lit = frame.pixel(15, 15);
    // The image holds shade levels rather than colours: a texel of 4 replaces the floor's pixel
    // with its entry in shade table 4.
    tmap* image = test_support::make_texture(8, 8, [](int32_t, int32_t, int32_t) { return uint8_t{4}; });
    blob_shadow shadow;
    shadow.width = shadow.height = 8;
    shadow.tmaps[0] = image;
    current_shadow = &shadow;
    // Coordinates far beyond the image: read at its edge, never past it.
    current({{{160, 168, 2, -50, -50}, {160, 488, 2, -50, 900}, {480, 488, 2, 900, 900}, {480, 168, 2, 900, -50}}},
            nullptr);
    // Current() marks the polygon as textured, so the kind is changed after it.
    poly.kind = polygon::kind_shadow;
    fill_shadow(poly);
    EXPECT_EQ(frame.pixel(15, 15), shade_tables[4][lit]);
    // Behind the surface by more than half a unit: no shadow.
    frame.fill(0);
    frame.begin_frame();
    current(square, floor);
    fill_perspective_keyed(poly);
    // At q = 1.9 the shadow lies at z of about -539 against the floor's -512, some 27 units behind
    // it.
    current({{{160, 168, 1.9f, 1, 1}, {160, 488, 1.9f, 1, 6}, {480, 488, 1.9f, 6, 6}, {480, 168, 1.9f, 6, 1}}}, nullptr);
    fill_shadow(poly);
    EXPECT_EQ(frame.pixel(15, 15), lit);
    // The shadow is a local object and its image is about to be deleted, so the global pointer is
    // cleared first.
    current_shadow = nullptr;
    delete_tmap(floor);
    delete_tmap(image);
}

TEST(shade_tables, the_palette_manager_hands_its_tables_over) {
    test_support::install_test_palette();
    palette_manager& pm = palette_manager_object;
    // Emptied first, so that entries left by an earlier build cannot satisfy the checks. Shade
    // tables start at index 0 and highlight tables at 32.
    shade_tables = {};
    pm.build_shade_tables();
    EXPECT_EQ(shade_tables[5], pm.shade_table[5]);
    EXPECT_EQ(shade_tables[32 + 7], pm.highlight_table[7]);
    // A light scheme whose cap is below 1 darkens the palette shown.
    light_scheme dim;
    dim.cap = 0.5f;
    current_light_scheme = &dim;
    pm.recompute(0, 256);
    const uint8_t full = pm.base.red(255);
    // The extra 1 allows for rounding: a full red of 255 may become at most 128.
    EXPECT_LE(pm.adjusted.red(255), full / 2 + 1);
    // The scheme is local to this test and the palette manager is shared, so the pointer is
    // cleared and the palette computed again without the cap.
    current_light_scheme = nullptr;
    pm.recompute(0, 256);
}

TEST_F(raster_test, sprite_spans) {
    std::array<uint8_t, 8> source{5, 0, 6, 7, 0, 8, 9, 10};
    uint8_t* dst = frame.buffer->pixels + 2 * 64;
    uint32_t* depth = frame_buffer_object.depth + 2 * 64;
    depth[2] = 0xFFFFFFFFu;
    // Clearing the shared state puts the fraction, position and source step at 0, and the first
    // span below relies on all three.
    sprite_span = {};
    sprite_span.destination = dst;
    sprite_span.depth = depth;
    sprite_span.source = source.data();
    sprite_span.start_x = 1;
    // Four pixels, 1 to 4, are covered. The fraction carries on every second one, so pixels 1 and
    // 2 read texel 0 and pixels 3 and 4 read texel 1, and after four halves the fraction is back
    // at 0.
    sprite_span.count_less_one = 3;
    // Half a texel a pixel: the carry of the fraction moves one texel.
    sprite_span.fraction_step = 0x80000000u;
    sprite_span.depth_value = 100;
    sprite_span_keyed();
    EXPECT_EQ(dst[1], 5);
    EXPECT_EQ(dst[2], 0);  // behind the stored depth
    EXPECT_EQ(dst[3], 0);  // texel 0
    EXPECT_EQ(sprite_span.fraction, 0u);
    sprite_span.source = source.data() + 2;
    // With a whole step and no fraction each pixel takes the next texel: 6, 7, 0, 8. Pixel 2 is
    // drawn although its stored depth is still the largest possible, so the plain span makes no
    // depth test.
    sprite_span.source_step = 1;
    sprite_span.fraction_step = 0;
    sprite_span_plain();
    EXPECT_EQ(dst[1], 6);
    EXPECT_EQ(dst[2], 7);
    EXPECT_EQ(dst[3], 0);
    EXPECT_EQ(dst[4], 8);
    frame.fill(3);
    // The translucent span does compare depths, so the blocking value is removed to let pixel 2
    // through.
    depth[2] = 0;
    sprite_span.source = source.data();
    sprite_span.position = 0;
    // The position is in 16.16, so this moves two texels a pixel: pixel 1 reads texel 0, which is
    // 5, and pixel 2 reads texel 2, which is 6.
    sprite_span.position_step = 0x20000;
    sprite_span.count_less_one = 1;
    sprite_span_translucent();
    EXPECT_EQ(dst[1], translucency_table[0][3 * 256 + 5]);
    EXPECT_EQ(dst[2], translucency_table[0][3 * 256 + 6]);
    // A depth write would have left the span's value of 100 here.
    EXPECT_EQ(frame_buffer_object.depth[2 * 64 + 1], 0u);
}

}  // namespace
