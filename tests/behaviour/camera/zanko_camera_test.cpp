// The scripted camera: held still when entered, easing toward scripted
// positions and focus points that may follow an entity.
#include <gtest/gtest.h>

#include <cmath>

#include "behaviour/camera/camera.h"
#include "behaviour/camera/zanko_camera.h"
#include "world/entity_names.h"
#include "world/floor.h"
#include "world/moving_object.h"

namespace {

class zanko_camera_test : public ::testing::Test {
protected:
    // The tests share one camera_object, so the fixture starts from a reset camera and TearDown
    // clears the attributes set here.
    void SetUp() override {
        camera_object.reset();
        camera_object.attributes[MOVE_LATENCY_FACTOR] = {0.5f, 0.5f};
        camera_object.attributes[FOCUS_LATENCY_FACTOR] = {0.5f, 0.5f};
        // A cap of 1800 allows 1800 / 18 = 100 units per step, just enough for the first half-way
        // step of 100 in the easing test.
        camera_object.attributes[MAX_MOVE_SPEED] = {1800.0f, 1800.0f};
        camera_object.attributes[MAX_FOCUS_SPEED] = {18000.0f, 18000.0f};
        camera_object.position = {0.0f, 100.0f, 0.0f};
        camera_object.look_at(0.0f, 100.0f, -500.0f);
        zanko_ = zanko_camera_object;
        ASSERT_NE(zanko_, nullptr);
    }
    void TearDown() override {
        for (camera_attribute& a : camera_object.attributes) a = {};
        camera_object.reset();
    }
    void think(int steps) {
        for (int i = 0; i < steps; ++i) zanko_->think(reference_, camera_object);
    }
    environment_reference reference_{0, nullptr};
    zanko_camera* zanko_ = nullptr;
};

TEST_F(zanko_camera_test, entered_without_parameters_it_holds_still_and_looks_60_ahead) {
    // Set before enter, which must discard it; otherwise ten steps would pull the camera toward x
    // 500.
    zanko_->position_parameter = script_position({500.0f, 0.0f, 0.0f}, -1);
    zanko_->enter(reference_, camera_object);
    EXPECT_EQ(zanko_->focus_point_, (vec3{0.0f, 100.0f, -60.0f}));
    const so3 before = camera_object.rotation;
    think(10);
    EXPECT_EQ(camera_object.position, (vec3{0.0f, 100.0f, 0.0f}));
    for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(camera_object.rotation.m[i], before.m[i], 1e-6f);
    EXPECT_EQ(zanko_->accepts_camera_keys(), 0);
    // focus_point answers with the camera's own position, although focus_point_ lies 60 ahead of
    // it.
    vec3 f{};
    EXPECT_EQ(zanko_->focus_point(f), camera_object.position);
}

TEST_F(zanko_camera_test, it_eases_toward_its_position_and_focus_and_follows_an_entity) {
    zanko_->enter(reference_, camera_object);
    moving_object mover("zanko_mover");
    mover.set_position({200.0f, 0.0f, 0.0f});
    zanko_->position_parameter = script_position({0.0f, 100.0f, 0.0f}, mover.id);
    zanko_->set_focus(script_position({0.0f, 100.0f, -400.0f}, -1));
    // The target is the mover's position plus the offset, (200, 100, 0), so half the way from x 0
    // is 100. The focus goes from z -60 toward -400 and reaches -230.
    think(1);
    EXPECT_EQ(camera_object.position, (vec3{100.0f, 100.0f, 0.0f})) << "half way at a latency of 0.5";
    EXPECT_EQ(zanko_->focus_point_, (vec3{0.0f, 100.0f, -230.0f}));
    mover.set_position({-200.0f, 0.0f, 0.0f});
    // The parameter is not set again, so the entity's position must be read anew while thinking.
    // Of the 300 units left the first step covers 100, the cap, and the remaining 200 then halve
    // 29 times.
    think(30);
    EXPECT_NEAR(camera_object.position.x, -200.0f, 0.01f) << "the entity is followed";
    zanko_->set_focus_now(script_position({50.0f, 100.0f, 0.0f}, -1));
    EXPECT_EQ(zanko_->focus_point_, (vec3{50.0f, 100.0f, 0.0f}));
    // The speed caps hold each step to MAX_MOVE_SPEED / 18.
    camera_object.attributes[MAX_MOVE_SPEED] = {180.0f, 180.0f};
    zanko_->position_parameter = script_position({1000.0f, 100.0f, 0.0f}, -1);
    const vec3 from = camera_object.position;
    // Half of the distance of about 1200 would be 600, so the cap of 180 / 18 = 10 decides.
    think(1);
    EXPECT_NEAR(vec3::length(camera_object.position - from), 10.0f, 1e-3f);
}

}  // namespace
