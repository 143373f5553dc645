// The compass: where its needle starts for a view, how the spring swings it
// back to north, where it stands in front of the camera, and its model
// turned about its own place in the view.
#include "render/compass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "render/camera_view.h"
#include "tests/support/render_fixture.h"
#include "world/compass_model.h"

namespace {

const float pi = static_cast<float>(std::acos(-1.0));

// Notes where the compass puts its model and how it turns it.
class noting_body : public compass_body {
public:
    void place(const vec3& position, const so3& orientation, const camera_view&) override {
        placed_at = position;
        placed_turn = orientation;
    }
    void draw_turned(const so3& rotation, const camera_view&) override { drawn_turn = rotation; }

    vec3 placed_at{};
    so3 placed_turn{};
    so3 drawn_turn{};
};

struct heading_case {
    const char* name;
    so3 orientation;
    float needle;
};

so3 turned_y(int32_t n) {
    so3 r;
    r.set_y_rotation(n);
    return r;
}

so3 pitched(int32_t n) {
    so3 r;
    r.set_x_rotation(n);
    return r;
}

class compass_heading : public ::testing::TestWithParam<heading_case> {};

TEST_P(compass_heading, the_needle_starts_from_the_views_horizontal_forward_at_rest) {
    const heading_case& c = GetParam();
    compass needle(nullptr);
    needle.needle_speed = 3.0f;
    needle.needle_accel = 4.0f;
    needle.rest_angle = 2.0f;
    needle.set_heading(c.orientation);
    EXPECT_NEAR(needle.needle_angle, c.needle, 1e-5f) << c.name;
    EXPECT_EQ(needle.needle_speed, 0.0f);
    EXPECT_EQ(needle.needle_accel, 0.0f);
    EXPECT_FLOAT_EQ(needle.rest_angle, -1.57f);
}

INSTANTIATE_TEST_SUITE_P(cases, compass_heading,
                         ::testing::Values(heading_case{"along_minus_z", so3{}, 0.0f},
                                           heading_case{"along_minus_x", turned_y(64), pi / 2.0f},
                                           heading_case{"along_plus_x", turned_y(192), pi / 2.0f + pi},
                                           // Straight down: no horizontal forward at all.
                                           heading_case{"straight_down", pitched(64), -1.57f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(compass_spring, one_step_pulls_the_needle_towards_north_and_halves_its_speed) {
    compass needle(nullptr);
    needle.update();
    const double s = std::sin(-1.57);
    const double accel = std::sqrt(std::fabs(s)) * 200.0 * s;
    const double speed = accel / 18.0 * 0.5;
    EXPECT_NEAR(needle.needle_accel, accel, 1e-3);
    EXPECT_NEAR(needle.needle_speed, speed, 1e-4);
    EXPECT_NEAR(needle.needle_angle, speed / 18.0, 1e-5);
}

TEST(compass_spring, from_beyond_a_half_turn_the_needle_swings_the_short_way_and_settles_north) {
    compass needle(nullptr);
    needle.set_heading(so3{});
    needle.needle_angle = pi + 0.5f;
    needle.update();
    // Moved a whole turn back first, then on up towards -1.57.
    EXPECT_GT(needle.needle_angle, pi + 0.5f - 2.0f * pi);
    EXPECT_LT(needle.needle_angle, -1.57f);
    for (int32_t step = 0; step < 200; ++step) {
        needle.update();
        ASSERT_GT(needle.needle_angle, -1.57f - pi) << "step " << step;
        ASSERT_LT(needle.needle_angle, -1.57f + pi) << "step " << step;
    }
    EXPECT_NEAR(needle.needle_angle, -1.57f, 1e-3f);
    // A needle no turn can bring back starts at rest.
    needle.needle_angle = INFINITY;
    needle.update();
    EXPECT_NEAR(needle.needle_angle, -1.57f, 1e-3f);
}

TEST(compass_drawing, the_model_stands_low_right_in_front_of_the_camera_turned_to_the_needle) {
    auto body = std::make_unique<noting_body>();
    noting_body& noted = *body;
    compass needle(std::move(body));
    needle.needle_angle = 0.7f;
    camera_view camera;
    camera.position = {10.0f, 20.0f, 30.0f};
    camera.rotation = turned_y(64);
    needle.draw(camera);
    // The camera looks along -x: (43, -32, -75) of its space is 75 along -x,
    // 43 to its right (-z) and 32 down.
    EXPECT_NEAR(noted.placed_at.x, 10.0f - 75.0f, 1e-3f);
    EXPECT_NEAR(noted.placed_at.y, 20.0f - 32.0f, 1e-3f);
    EXPECT_NEAR(noted.placed_at.z, 30.0f - 43.0f, 1e-3f);
    so3 card;
    card.set_radians(0.7f, 0.0f, 0.0f);
    so3 tip;
    tip.set_radians(0.0f, 0.15f, 0.25f);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(noted.placed_turn.m[i], card.m[i]) << i;
        EXPECT_FLOAT_EQ(noted.drawn_turn.m[i], tip.m[i]) << i;
    }
}

TEST(compass_drawing, the_model_turns_about_its_own_place_in_the_view_wherever_it_is_in_the_world) {
    test_support::render_frame frame(64, 48);
    test_support::body_builder b;
    const int32_t centre = b.vertex({0.0f, 0.0f, 0.0f});
    const int32_t east = b.vertex({10.0f, 0.0f, 0.0f});
    const int32_t north = b.vertex({0.0f, 0.0f, -10.0f});
    b.face({centre, east, north}, polygon::kind_flat, 1);
    compass_model model(b.build());
    camera_view camera;
    camera.position = {5000.0f, 0.0f, 5100.0f};
    model.place({5000.0f, 0.0f, 5000.0f}, so3{}, camera);
    // (Its draw then squeezes the depths in front of everything.)
    model.body->transform_with_camera(turned_y(64), camera);
    const screen_vertex* view = model.body->view_cache;
    ASSERT_NE(view, nullptr);
    EXPECT_NEAR(view[0].x, 0.0f, 1e-3f);
    EXPECT_NEAR(view[0].z, -100.0f, 1e-3f);
    // A quarter turn about y takes x into z.
    EXPECT_NEAR(view[1].x, 0.0f, 1e-3f);
    EXPECT_NEAR(view[1].z, -90.0f, 1e-3f);
}

}  // namespace
