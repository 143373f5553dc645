// The shadows: the blob texture they are generated as, the shadow list they
// register in, their 3D library handles (made at level load and given back
// with the other textures), where each kind lays its quad for an actor, how
// the room lights choose theirs, how bodies cast into the texture and how
// the quad goes through the pipeline.
#include "render/shadow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/config/game_config.h"
#include "render/camera_view.h"
#include "render/palette_manager.h"

#include "host/render3d.h"
#include "render/render_library.h"
#include "render/texture.h"
#include "tests/support/recording_3d.h"
#include "tests/support/render_fixture.h"
#include "world/polygonal_body.h"

namespace {

using host::recording_render;
using positions = std::vector<int32_t>;

TEST(blob_shadow, the_blob_is_dark_in_the_middle_and_clear_beyond_its_radius) {
    const int32_t listed = shadow_list.count();
    const int32_t tmaps_before = tmap_list.count();
    {
        blob_shadow blob(32, 32, 1);
        ASSERT_EQ(shadow_list.count(), listed + 1);
        EXPECT_EQ(shadow_list[listed], &blob);
        ASSERT_NE(blob.current_pixels(), nullptr);
        const uint8_t* texels = blob.current_pixels();
        EXPECT_EQ(texels[16 * 32 + 16], 1);
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                const int32_t v = texels[y * 32 + x];
                const float d = std::hypot(static_cast<float>(x) - 16.0f, static_cast<float>(y) - 16.0f);
                if (d >= 14.0f) EXPECT_EQ(v, 31) << x << "," << y;
                else EXPECT_TRUE(v >= 1 && v <= 16 && v != 2 && v != 3) << x << "," << y << ": " << v;
            }
        // Just inside the radius: 13 / 14 x 16 + 1.
        EXPECT_EQ(texels[16 * 32 + 16 + 13], 15);
        EXPECT_EQ(blob.tmaps[0]->texture->transparent, 1);

        blob_shadow two(128, 128, 2);
        EXPECT_NE(two.tmaps[1], nullptr);
        EXPECT_EQ(two.tmaps[1]->texture->width, 128);
        EXPECT_EQ(tmap_list.count(), tmaps_before + 3);
    }
    // Gone from the list, their textures with them.
    EXPECT_EQ(shadow_list.count(), listed);
    EXPECT_EQ(tmap_list.count(), tmaps_before);
}

TEST(blob_shadow, a_shadow_beyond_the_list_makes_no_textures) {
    std::vector<std::unique_ptr<blob_shadow>> shadows;
    while (!shadow_list.full()) shadows.push_back(std::make_unique<blob_shadow>(32, 32, 1));
    const int32_t tmaps_before = tmap_list.count();
    blob_shadow extra(32, 32, 1);
    EXPECT_EQ(extra.current_pixels(), nullptr);
    EXPECT_EQ(tmap_list.count(), tmaps_before);
}

class shadow_handles_test : public ::testing::Test {
protected:
    static void open_recorder() { ASSERT_TRUE(test_support::recording_3d::open()); }

    test_support::recording_3d recorder_;
};

TEST_F(shadow_handles_test, level_load_makes_them_and_freeing_the_textures_gives_them_back) {
    // The blob, the limbs' shadow and the room lights' (two textures).
    std::array<blob_shadow*, 3>& kinds = shadow_kinds();
    ASSERT_EQ(kinds[2]->texture_count, 2);
    texture& a = *kinds[0]->tmaps[0]->texture;
    texture& b = *kinds[1]->tmaps[0]->texture;
    texture& c = *kinds[2]->tmaps[1]->texture;

    // The software renderer has no handles to make or give back.
    create_shadow_textures();
    EXPECT_EQ(a.render_handle, 0u);
    free_all_textures();

    open_recorder();
    create_shadow_textures();
    EXPECT_EQ(recording_render().positions(), (positions{16, 16, 16, 16}));
    const std::vector<int64_t> handles{a.render_handle, b.render_handle, kinds[2]->tmaps[0]->texture->render_handle,
                                       c.render_handle};
    for (int64_t h : handles) EXPECT_NE(h, 0);
    create_shadow_textures();
    EXPECT_EQ(recording_render().calls.size(), 4u) << "made once per level";

    recording_render().calls.clear();
    free_all_textures();
    // Each shadow handle given back, then the whole set.
    EXPECT_EQ(recording_render().positions(), (positions{20, 20, 20, 20, 18}));
    for (size_t i = 0; i < handles.size(); ++i)
        EXPECT_EQ(recording_render().calls[i].args, (std::vector<int64_t>{handles[i]}));
    EXPECT_EQ(a.render_handle, 0u);
    EXPECT_EQ(c.render_handle, 0u);
    // The texels stay: the next level makes fresh handles from them.
    EXPECT_EQ(kinds[0]->current_pixels()[16 * 32 + 16], 1);
    recording_render().calls.clear();
    create_shadow_textures();
    EXPECT_EQ(recording_render().positions(), (positions{16, 16, 16, 16}));
    EXPECT_EQ(recording_render().calls[0].pixels, kinds[0]->current_pixels());
    free_all_textures();
}

// An actor as the shadows see it: what it answers is set by the test; each
// limb draw notes the light and opacity the shadow had.
class fake_caster : public shadow_caster {
public:
    vec3 position() const override { return at; }
    float ground_height() const override { return ground; }
    float heading() const override { return turn; }
    float shadow_size() const override { return size; }
    void feet_span(float& across, float& along) const override {
        across = feet_across;
        along = feet_along;
    }
    const vec3* floor_normal() const override { return on_slope ? &slope : nullptr; }
    void bounds(vec3& l, vec3& h) const override {
        l = low;
        h = high;
    }
    void draw_limb_shadows(actor_shadow& shadow) override {
        directions.push_back(shadow.light_direction);
        opacities.push_back(shadow.opacity());
        textures.push_back(shadow.current_texture);
    }
    int32_t light_room_count() const override { return static_cast<int32_t>(rooms.size()); }
    void room_lights(int32_t i, std::vector<shadow_light>& out) const override {
        out = rooms[static_cast<size_t>(i)];
    }

    vec3 at{};
    float ground = 0.0f;
    float turn = 0.0f;
    float size = 0.0f;
    float feet_across = 0.0f;
    float feet_along = 0.0f;
    bool on_slope = false;
    vec3 slope{};
    vec3 low{};
    vec3 high{};
    std::vector<std::vector<shadow_light>> rooms;
    std::vector<vec3> directions;
    std::vector<float> opacities;
    std::vector<int32_t> textures;
};

void expect_near(const vec3& got, const vec3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-3f) << what;
}

// Nothing is drawn (no camera), so only where the quads go is looked at.
class shadow_placement_test : public ::testing::Test {
protected:
    void SetUp() override {
        saved_camera_ = render_camera;
        render_camera = nullptr;
        saved_hardware_ = game_config_object.hardware_3d;
        game_config_object.hardware_3d = 0;
    }
    void TearDown() override {
        render_camera = saved_camera_;
        game_config_object.hardware_3d = saved_hardware_;
    }

    camera_view* saved_camera_ = nullptr;
    int32_t saved_hardware_ = 0;
};

struct blob_case {
    const char* name;
    float heading;
    float size;
    float feet_across;
    float feet_along;
    // The first two corners, relative to the point on the ground.
    vec3 c0;
    vec3 c1;
};

class blob_placement : public shadow_placement_test, public ::testing::WithParamInterface<blob_case> {};

TEST_P(blob_placement, the_quad_lies_round_the_point_on_the_ground_turned_with_the_actor) {
    const blob_case& c = GetParam();
    blob_shadow blob(32, 32, 1);
    fake_caster actor;
    actor.at = {100.0f, 97.0f, -40.0f};
    actor.ground = 2.0f;
    actor.turn = c.heading;
    actor.size = c.size;
    actor.feet_across = c.feet_across;
    actor.feet_along = c.feet_along;
    blob.update(actor);
    const vec3 p{100.0f, 2.0f, -40.0f};
    expect_near(blob.vertices[0].world, p + c.c0, c.name);
    expect_near(blob.vertices[1].world, p + c.c1, c.name);
    // The other two mirror them through the point.
    expect_near(blob.vertices[2].world, p - c.c0, c.name);
    expect_near(blob.vertices[3].world, p - c.c1, c.name);
    expect_near(blob.centre, p, c.name);
    EXPECT_EQ(current_shadow, &blob);
}

INSTANTIATE_TEST_SUITE_P(
    cases, blob_placement,
    ::testing::Values(
        // Half as long as it is wide, along the actor's facing.
        blob_case{"facing_z", 0.0f, 20.0f, 0.0f, 0.0f, {20.0f, 0.0f, 10.0f}, {20.0f, 0.0f, -10.0f}},
        // A quarter turn (truncated to whole 256ths) faces +x.
        blob_case{"facing_x", 64.7f, 20.0f, 0.0f, 0.0f, {10.0f, 0.0f, -20.0f}, {-10.0f, 0.0f, -20.0f}},
        // Feet set wider or further apart than the blob stretch it.
        blob_case{"wide_stance", 0.0f, 10.0f, 30.0f, 25.0f, {30.0f, 0.0f, 25.0f}, {30.0f, 0.0f, -25.0f}},
        blob_case{"narrow_stance", 0.0f, 20.0f, 4.0f, 3.0f, {20.0f, 0.0f, 10.0f}, {20.0f, 0.0f, -10.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(shadow_placement_test, on_a_slope_the_blob_tips_along_the_floor) {
    blob_shadow blob(32, 32, 1);
    fake_caster actor;
    actor.size = 20.0f;
    actor.on_slope = true;
    // Rising towards -z.
    actor.slope = {0.0f, 0.8f, 0.6f};
    blob.update(actor);
    // Forward runs down the slope; the side stays level.
    expect_near(blob.vertices[0].world, {16.0f, -6.0f, 8.0f}, "front");
    expect_near(blob.vertices[1].world, {16.0f, 6.0f, -8.0f}, "back");
}

struct limbs_case {
    const char* name;
    vec3 light;
    vec3 corner0;
    vec3 corner2;
};

class limbs_placement : public shadow_placement_test, public ::testing::WithParamInterface<limbs_case> {};

TEST_P(limbs_placement, the_quad_frames_the_limbs_box_cast_along_the_light) {
    const limbs_case& c = GetParam();
    actor_shadow shadow;
    shadow.light_direction = c.light;
    fake_caster actor;
    actor.at = {3.0f, 50.0f, 4.0f};
    actor.low = {-10.0f, 0.0f, -5.0f};
    actor.high = {10.0f, 100.0f, 5.0f};
    shadow.update(actor);
    expect_near(shadow.vertices[0].world, c.corner0, c.name);
    expect_near(shadow.vertices[1].world, {c.corner0.x, 0.0f, c.corner2.z}, c.name);
    expect_near(shadow.vertices[2].world, c.corner2, c.name);
    expect_near(shadow.vertices[3].world, {c.corner2.x, 0.0f, c.corner0.z}, c.name);
    expect_near(shadow.centre, {3.0f, 0.0f, 4.0f}, c.name);
    ASSERT_EQ(actor.directions.size(), 1u) << "the limbs draw once into the fresh texture";
}

INSTANTIATE_TEST_SUITE_P(cases, limbs_placement,
                         ::testing::Values(limbs_case{"from_above", {0.0f, -1.0f, 0.0f}, {-11, 0, -6}, {11, 0, 6}},
                                           // The box's top falls 100 to -x.
                                           limbs_case{"slanting", {-0.5f, -0.5f, 0.0f}, {-111, 0, -6}, {11, 0, 6}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(shadow_placement_test, the_limbs_texture_is_cleared_before_they_draw_into_it) {
    actor_shadow shadow;
    fake_caster actor;
    actor.high = {1.0f, 1.0f, 1.0f};
    for (const auto& [hardware, cleared] : {std::pair{0, 31}, std::pair{1, 0}}) {
        game_config_object.hardware_3d = hardware;
        std::fill_n(shadow.current_pixels(), 128 * 128, uint8_t{7});
        shadow.update(actor);
        EXPECT_EQ(std::count(shadow.current_pixels(), shadow.current_pixels() + 128 * 128, cleared), 128 * 128)
            << "hardware " << hardware;
    }
}

struct light_case {
    const char* name;
    int32_t hardware;
    shadow_light light;
    // Shadows cast by the light, and the opacity and direction of that one.
    int32_t cast;
    float opacity;
    vec3 direction;
};

class room_light_pass : public shadow_placement_test, public ::testing::WithParamInterface<light_case> {};

TEST_P(room_light_pass, a_light_on_and_steep_enough_casts_one_shadow_of_its_strength) {
    const light_case& c = GetParam();
    game_config_object.hardware_3d = c.hardware;
    actor_shadow_2 shadow;
    fake_caster actor;
    actor.at = {0.0f, 100.0f, 0.0f};
    actor.high = {1.0f, 101.0f, 1.0f};
    actor.rooms = {{c.light}};
    const float total = shadow.room_light_pass(actor, 0);
    ASSERT_EQ(static_cast<int32_t>(actor.directions.size()), c.cast) << c.name;
    if (c.cast == 0) {
        EXPECT_EQ(total, 0.0f) << c.name;
        return;
    }
    EXPECT_NEAR(total, c.opacity, 1e-4f) << c.name;
    EXPECT_NEAR(actor.opacities[0], c.opacity, 1e-4f) << c.name;
    expect_near(actor.directions[0], c.direction, c.name);
    EXPECT_EQ(actor.textures[0], 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    cases, room_light_pass,
    ::testing::Values(
        light_case{"above", 0, {1, 0.5f, {0.0f, 400.0f, 0.0f}}, 1, 0.5f, {0.0f, -1.0f, 0.0f}},
        light_case{"above_bright", 0, {1, 3.0f, {0.0f, 400.0f, 0.0f}}, 1, 1.0f, {0.0f, -1.0f, 0.0f}},
        light_case{"above_hardware", 1, {1, 0.5f, {0.0f, 400.0f, 0.0f}}, 1, 0.6f, {0.0f, -1.0f, 0.0f}},
        light_case{"above_hardware_faint", 1, {1, 0.2f, {0.0f, 400.0f, 0.0f}}, 1, 0.4f, {0.0f, -1.0f, 0.0f}},
        // Below y + 170 the light counts as standing at y + 170.
        light_case{"low", 0, {1, 1.0f, {170.0f, 50.0f, 0.0f}}, 1, 0.70710677f, {-0.70710677f, -0.70710677f, 0.0f}},
        light_case{"just_under", 0, {1, 1.0f, {170.0f, 269.9f, 0.0f}}, 1, 0.70710677f, {-0.70710677f, -0.70710677f, 0.0f}},
        light_case{"off", 0, {0, 1.0f, {0.0f, 400.0f, 0.0f}}, 0, 0.0f, {}},
        // Too shallow: |y| of the direction not above 0.12 (0.25 under 3D hardware).
        light_case{"far_off", 0, {1, 1.0f, {5000.0f, 270.0f, 0.0f}}, 0, 0.0f, {}},
        light_case{"far_off_hardware", 1, {1, 1.0f, {800.0f, 270.0f, 0.0f}}, 0, 0.0f, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(shadow_placement_test, where_the_rooms_give_too_little_light_a_faint_shadow_falls_from_above) {
    actor_shadow_2 shadow;
    fake_caster actor;
    actor.high = {1.0f, 1.0f, 1.0f};
    // Outside every room.
    shadow.render(actor);
    ASSERT_EQ(actor.directions.size(), 1u);
    EXPECT_EQ(actor.textures[0], 1);
    EXPECT_FLOAT_EQ(actor.opacities[0], 0.75f);
    vec3 fallback{-0.5773502f, -2.0577350f, 0.5773502f};
    expect_near(actor.directions[0], fallback.normalize(), "fallback");

    // A light of 0.5 in the room and one of 0.1 next door: 0.6 is still too
    // little, so the faint one adds what is missing to 0.75.
    fake_caster lit = actor;
    lit.directions.clear();
    lit.opacities.clear();
    lit.textures.clear();
    lit.rooms = {{{1, 0.5f, {0.0f, 400.0f, 0.0f}}}, {{1, 0.1f, {0.0f, 400.0f, 0.0f}}, {0, 1.0f, {}}}};
    shadow_depth_offset = 0.0f;
    shadow.render(lit);
    ASSERT_EQ(lit.directions.size(), 3u);
    EXPECT_NEAR(lit.opacities[2], 0.15f, 1e-5f);
    EXPECT_EQ(lit.textures, (std::vector<int32_t>{0, 0, 1}));
    // The next room's shadows start again at -5, one deeper for each.
    EXPECT_FLOAT_EQ(shadow_depth_offset, -6.0f);

    // Enough light: no faint shadow.
    fake_caster bright = lit;
    bright.directions.clear();
    bright.rooms = {{{1, 0.7f, {0.0f, 400.0f, 0.0f}}}};
    shadow.render(bright);
    EXPECT_EQ(bright.directions.size(), 1u);
}

// The faint shadow from above falls only while the rooms give less than
// 0.65: a light of exactly that strength leaves it out.
TEST_F(shadow_placement_test, the_faint_shadow_stops_at_a_room_light_of_exactly_0_65) {
    struct boundary_case {
        float strength;
        size_t shadows;
    };
    for (const boundary_case c : {boundary_case{0.64f, 2}, boundary_case{0.65f, 1}, boundary_case{0.66f, 1}}) {
        actor_shadow_2 shadow;
        fake_caster actor;
        actor.high = {1.0f, 1.0f, 1.0f};
        actor.rooms = {{{1, c.strength, {0.0f, 400.0f, 0.0f}}}};
        shadow.render(actor);
        ASSERT_EQ(actor.directions.size(), c.shadows) << c.strength;
        if (c.shadows == 2) {
            EXPECT_EQ(actor.textures[1], 1);
            EXPECT_NEAR(actor.opacities[1], 0.75f - c.strength, 1e-6f);
        }
    }
}

// A frame to draw into, a camera at the origin looking down -z and the
// test palette's shade tables.
class shadow_draw_test : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = std::make_unique<test_support::render_frame>(64, 48);
        saved_camera_ = render_camera;
        render_camera = &camera_;
        saved_hardware_ = game_config_object.hardware_3d;
        game_config_object.hardware_3d = 0;
        frame_->fill(background);
        frame_->begin_frame();
    }
    void TearDown() override {
        render_camera = saved_camera_;
        game_config_object.hardware_3d = saved_hardware_;
        frame_.reset();
    }
    int32_t shaded_pixels() const {
        int32_t n = 0;
        for (int32_t y = 0; y < frame_->height; ++y)
            for (int32_t x = 0; x < frame_->width; ++x) n += frame_->pixel(x, y) != background ? 1 : 0;
        return n;
    }

    const uint8_t background = test_support::test_colour(2, 31);
    std::unique_ptr<test_support::render_frame> frame_;
    camera_view camera_{};
    camera_view* saved_camera_ = nullptr;
    int32_t saved_hardware_ = 0;
};

TEST_F(shadow_draw_test, a_blob_beyond_the_far_plane_is_still_drawn) {
    blob_shadow blob(32, 32, 1);
    fake_caster actor;
    actor.at = {0.0f, 0.0f, -12000.0f};
    actor.ground = -500.0f;
    actor.size = 3000.0f;
    blob.render(actor);
    EXPECT_NE(blob.quad.flags & polygon::flag_drawn, 0u);
    EXPECT_GT(shaded_pixels(), 0);
}

TEST_F(shadow_draw_test, a_blob_reaching_behind_the_camera_is_cut_at_the_near_plane) {
    blob_shadow blob(32, 32, 1);
    fake_caster actor;
    // Under the camera, reaching far to each side of it.
    actor.ground = -30.0f;
    actor.size = 1000.0f;
    blob.render(actor);
    EXPECT_NE(blob.quad.flags & polygon::flag_drawn, 0u);
    EXPECT_GT(shaded_pixels(), 0);
    // Only what lies in front of the camera: the lower half of the view.
    for (int32_t x = 0; x < frame_->width; ++x) EXPECT_EQ(frame_->pixel(x, 0), background);
}

TEST_F(shadow_draw_test, under_3d_hardware_the_blob_becomes_black_on_a_clear_ground) {
    game_config_object.hardware_3d = 1;
    const int32_t saved_black = colour_black;
    colour_black = 9;
    blob_shadow blob(32, 32, 1);
    fake_caster actor;
    // Behind the camera: adapted, not drawn.
    actor.at = {0.0f, 0.0f, 100.0f};
    blob.render(actor);
    const uint8_t* texels = blob.current_pixels();
    EXPECT_EQ(texels[16 * 32 + 16], 9);
    EXPECT_EQ(texels[0], 0);
    EXPECT_EQ(std::count(texels, texels + 32 * 32, uint8_t{31}), 0);
    EXPECT_EQ(blob.quad.kind, polygon::kind_textured);
    EXPECT_NE(blob.quad.flags & polygon::flag_translucent, 0u);
    EXPECT_EQ(blob.black_seen, 9);

    // Back with the software renderer the blob is light steps again, drawn
    // as a shadow polygon, though the black is the same.
    game_config_object.hardware_3d = 0;
    blob.render(actor);
    EXPECT_EQ(texels[16 * 32 + 16], 1);
    EXPECT_EQ(texels[0], 31);
    EXPECT_EQ(blob.quad.kind, polygon::kind_shadow);
    EXPECT_EQ(blob.quad.flags & polygon::flag_translucent, 0u);
    EXPECT_EQ(blob.hardware_seen, 0);
    colour_black = saved_black;
}

TEST_F(shadow_draw_test, the_limbs_shadow_keeps_the_outline_of_its_frame_when_the_renderer_changes) {
    game_config_object.hardware_3d = 1;
    const int32_t saved_black = colour_black;
    colour_black = 9;
    actor_shadow limbs(16, 16, 1);
    // Filled by the update for the library: the key colour all over, and one
    // texel of outline the draw must not turn into the blob.
    uint8_t* texels = limbs.current_pixels();
    std::fill(texels, texels + 16 * 16, uint8_t{0});
    texels[3] = 9;
    limbs.draw(camera_);
    EXPECT_EQ(texels[3], 9);
    EXPECT_EQ(std::count(texels, texels + 16 * 16, uint8_t{9}), 1);
    EXPECT_EQ(limbs.quad.kind, polygon::kind_textured);
    game_config_object.hardware_3d = 0;
    colour_black = saved_black;
}

TEST_F(shadow_draw_test, a_body_casts_its_outline_into_the_limbs_texture) {
    // A box 40 wide and 20 deep, 30 tall, standing on the ground at y = 0.
    test_support::body_builder b;
    std::array<int32_t, 8> v{};
    for (int32_t i = 0; i < 8; ++i)
        v[static_cast<size_t>(i)] = b.vertex({(i & 1) != 0 ? 20.0f : -20.0f, (i & 2) != 0 ? 30.0f : 0.0f,
                                              (i & 4) != 0 ? 10.0f : -10.0f});
    const auto c = [&](int32_t i) { return v[static_cast<size_t>(i)]; };
    for (const auto& q : {std::array<int32_t, 4>{4, 5, 7, 6}, {1, 0, 2, 3}, {5, 1, 3, 7}, {0, 4, 6, 2}, {6, 7, 3, 2},
                          {0, 1, 5, 4}})
        b.face({c(q[0]), c(q[1]), c(q[2]), c(q[3])}, polygon::kind_flat, 1);
    std::unique_ptr<polygonal_body> box = b.build();

    actor_shadow shadow;
    shadow.light_direction = {0.0f, -1.0f, 0.0f};
    fake_caster actor;
    // The quad takes the box and one unit round it: 42 x 22 over 128 texels.
    actor.low = {-20.0f, 0.0f, -10.0f};
    actor.high = {20.0f, 30.0f, 10.0f};
    shadow.update(actor);
    project_body_shadow(shadow, *box, box->polygons);
    const uint8_t* texels = shadow.current_pixels();
    // (1 - 0.6) x 20.8 in software: light step 8.
    EXPECT_EQ(texels[64 * 128 + 64], 8);
    EXPECT_EQ(texels[64 * 128 + 1], 31) << "the unit round the box stays clear";
    EXPECT_EQ(texels[1 * 128 + 64], 31);
    const int32_t dark = static_cast<int32_t>(std::count(texels, texels + 128 * 128, uint8_t{8}));
    // 40/42 by 20/22 of the texture.
    EXPECT_NEAR(dark, 128 * 128 * 40 * 20 / (42 * 22), 128 * 6);
}

}  // namespace
