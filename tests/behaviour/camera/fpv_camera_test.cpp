// The first-person camera: it sees from the viewed actor's head along the
// body's facing, and stays with a head that has been cut off.
#include <gtest/gtest.h>

#include "actors/fighter.h"
#include "actors/limb.h"
#include "behaviour/camera/camera.h"
#include "behaviour/camera/camera_subjects.h"
#include "behaviour/camera/fpv_camera.h"
#include "tests/support/camera_fixture.h"
#include "world/polygonal_body.h"
#include "world/room.h"

namespace {

// Sets up two fighters in different rooms, the hero in the arena and the orc in the hall, and
// switches the global camera to its first-person mode before a test runs. The tests then change
// the scene or the viewed slot, step the camera and compare its position, room and rotation with
// the head it should be looking from.
class fpv_camera_test : public test_support::camera_level_test {
protected:
    void SetUp() override {
        camera_level_test::SetUp();
        hero_ = &load("the_hero", 3);
        orc_ = &load("orc", 3);
        test_support::place_subject(*hero_, {0.0f, 97.0f, -200.0f}, 0.0f, {}, arena());
        test_support::place_subject(*orc_, {0.0f, 101.0f, 900.0f}, 128.0f, {}, hall());
        camera_object.start_play(reference());
        ASSERT_EQ(camera_object.set_intelligence(camera::fpv_index, reference()), camera::fpv_index);
    }
    void TearDown() override {
        // The viewed slot is a global, so a test that picked the orc would otherwise leave that
        // choice to the next one.
        fpv_viewed_actor = 0;
        camera_level_test::TearDown();
    }
    static fpv_camera* fpv() { return static_cast<fpv_camera*>(camera_object.intelligence_at(camera::fpv_index)); }
    // The viewing axis: row 2 of the orientation, negated.
    static vec3 viewing_axis() {
        const auto& m = camera_object.rotation.m;
        return {-m[6], -m[7], -m[8]};
    }
    fighter* hero_ = nullptr;
    fighter* orc_ = nullptr;
};

TEST_F(fpv_camera_test, the_view_follows_a_severed_head) {
    limb* head = camera_limb(*hero_, "HEAD");
    ASSERT_NE(head, nullptr);
    camera_object.step(reference());
    EXPECT_EQ(camera_object.position, head->body->position);
    const vec3 axis = viewing_axis();
    EXPECT_NEAR(axis.z, 1.0f, 1e-3f) << "the hero faces +z";

    hero_->sever_limb(head, 0.0f, 0.0f, 0.0f, 0, 0);
    ASSERT_EQ(camera_limb(*hero_, "HEAD"), nullptr);
    // The head rolls away on its own, turned a quarter about y.
    head->body->position = {40.0f, 12.0f, -150.0f};
    // Angles count 256 to the full turn, so 64 is the quarter turn.
    head->body->orientation.set(64, 0, 0);
    for (int i = 0; i < 3; ++i) {
        camera_object.step(reference());
        EXPECT_EQ(camera_object.position, (vec3{40.0f, 12.0f, -150.0f}));
        EXPECT_EQ(fpv()->followed_limb, head);
    }
    // The camera looks along its negated row 2, so the head's orientation is first turned by half
    // a circle (128) about y, then transposed to match the camera's matrix.
    so3 expected = head->body->orientation;
    so3 half;
    half.set(128, 0, 0);
    expected = expected.multiply(half);
    expected.transpose();
    for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(camera_object.rotation.m[i], expected.m[i], 1e-5f) << i;
    // The game's end lets go of the head with the level.
    camera_object.reset();
    EXPECT_EQ(fpv()->followed_limb, nullptr);
}

TEST_F(fpv_camera_test, the_console_picks_the_viewed_actor_and_an_empty_slot_shows_the_hero) {
    // Slot 7 holds nobody and falls back to the hero. The orc comes up twice, so leaving the
    // fallback is checked as well as entering it.
    const struct {
        int32_t slot;
        fighter* shown;
        room* r;
    } cases[] = {{1, orc_, hall()}, {7, hero_, arena()}, {1, orc_, hall()}, {0, hero_, arena()}};
    for (const auto& c : cases) {
        fpv_viewed_actor = c.slot;
        camera_object.step(reference());
        EXPECT_EQ(camera_object.position, camera_limb(*c.shown, "HEAD")->body->position) << c.slot;
        EXPECT_EQ(camera_object.current_room, c.r) << c.slot;
    }
}

}  // namespace
