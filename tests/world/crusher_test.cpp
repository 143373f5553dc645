/*
 * Checks when a moving ceiling face or a rolling sphere kills a fighter. In the crush tests a
 * crusher is made, its carrier is moved by hand and update() is called, so that the two latest
 * places give a speed; crush() then answers 1 and kills, or 0 and leaves the fighter alive. One
 * unit of travel between updates counts as a speed of 23.4, which must exceed the threshold, not
 * merely equal it. The last test covers the list that holds and updates copies of crushers.
 */
#include "world/crusher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "actors/actor.h"
#include "actors/fighter.h"
#include "render/polygon.h"
#include "world/fixture_links.h"
#include "world/moving_object.h"

namespace {

// A horizontal square at height y, facing down: a descending ceiling.
struct ceiling {
    // The face keeps raw pointers into the owner's two arrays, so both are sized before any
    // pointer is taken and must not be resized afterwards. Copying a ceiling would leave the
    // copy's face pointing into the first one's arrays.
    explicit ceiling(float y) {
        owner.vertices.resize(4);
        owner.normals.resize(1);
        face.set_vertex_count(4);
        for (int32_t i = 0; i < 4; ++i) face.set_vertex(i, &owner.vertices[static_cast<size_t>(i)], nullptr);
        face.body = &owner;
        face.normals = &owner.normals[0];
        face.normals->world_normal = {0.0f, -1.0f, 0.0f};
        // Moves only the corners; the normal set above stays right because the square just slides
        // up and down.
        place(y);
    }
    // Corners wound clockwise seen from above: counter-clockwise about -y.
    void place(float y) {
        const vec3 corners[4] = {{0.0f, y, 0.0f}, {10.0f, y, 0.0f}, {10.0f, y, 10.0f}, {0.0f, y, 10.0f}};
        for (size_t i = 0; i < 4; ++i) owner.vertices[i].world = owner.vertices[i].model = corners[i];
    }

    polygon_owner owner;
    polygon face;
};

// Nothing here updates the fighter, so the capsule is set by hand to agree with the position. Its
// rounded end adds the radius of 1: a height of 9.5 reaches up to 10.5.
std::unique_ptr<fighter> standing_at(const vec3& at, float height) {
    auto f = std::make_unique<fighter>();
    f->position_ = at;
    f->collision_capsule = {at, at + vec3{0.0f, height, 0.0f}, 1.0f};
    return f;
}

TEST(crushing_polygon, crushes_only_when_closing_faster_than_its_threshold) {
    struct crush_case {
        std::string what;
        float threshold;
        float step;       // how far the ceiling comes down in the frame
        vec3 bound;       // bound point, when bounded
        bool bounded;
        int32_t enabled;
        int32_t crushed;
    };
    // A ceiling that drops from 10 to 9 closes at 23.4, so it beats a threshold of 10 but not one
    // of 23.4. For the bounds, the normal points down: feet at 0 lie on its side of a bound at 5,
    // but behind a bound at -5.
    const crush_case cases[] = {
        {"closing at 23.4 against 10", 10.0f, 1.0f, {}, false, 1, 1},
        {"a speed equal to the threshold", 23.4f, 1.0f, {}, false, 1, 0},
        {"standing still", 0.0f, 0.0f, {}, false, 1, 0},
        {"moving away", 10.0f, -1.0f, {}, false, 1, 0},
        {"disabled", 10.0f, 1.0f, {}, false, 0, 0},
        {"actor on the normal's side of the bound", 10.0f, 1.0f, {0.0f, 5.0f, 0.0f}, true, 1, 1},
        {"actor beyond the bound", 10.0f, 1.0f, {0.0f, -5.0f, 0.0f}, true, 1, 0},
    };
    for (const crush_case& c : cases) {
        ceiling lid(10.0f);
        crushing_polygon crusher(script_position({}, -1), nullptr, &lid.face, c.threshold);
        // The first update takes in the place at 10 and the second the new one, so the speed comes
        // from the step between them.
        crusher.update();
        lid.place(10.0f - c.step);
        crusher.update();
        crusher.enabled = c.enabled;
        if (c.bounded) crusher.set_bound(c.bound.x, c.bound.y, c.bound.z);
        // The fighter's capsule reaches through the ceiling's plane.
        const auto victim_owned = standing_at({5.0f, 0.0f, 5.0f}, 9.5f);
        fighter& victim = *victim_owned;
        EXPECT_EQ(crusher.crush(victim), c.crushed) << c.what;
        EXPECT_EQ(victim.is_alive(), 1 - c.crushed) << c.what;
        if (c.crushed != 0) {
            EXPECT_EQ(victim.anchor, &lid.face) << c.what;
            // The expected plane point is the bound moved 30 along the downward normal: (0, -25,
            // 0) for the bound at 5, and (0, -30, 0) for the unbounded rows, whose bound stays
            // zero.
            const vec3 plane = c.bound + vec3{0.0f, -30.0f, 0.0f};
            EXPECT_EQ(victim.anchor_plane, plane) << c.what;
        }
    }
}

TEST(crushing_polygon, an_actor_it_does_not_reach_is_not_crushed) {
    ceiling lid(10.0f);
    // With a threshold of 1 the speed of 23.4 is ample, so only the lack of contact can spare
    // these two fighters. One stands at x 30, past the face's edge at 10; the other's capsule ends
    // at 5, under the plane at 9.
    crushing_polygon crusher(script_position({}, -1), nullptr, &lid.face, 1.0f);
    crusher.update();
    lid.place(9.0f);
    crusher.update();
    const auto beside_owned = standing_at({30.0f, 0.0f, 5.0f}, 9.5f);
        fighter& beside = *beside_owned;
    EXPECT_EQ(crusher.crush(beside), 0);
    const auto below_owned = standing_at({5.0f, 0.0f, 5.0f}, 4.0f);
        fighter& below = *below_owned;
    EXPECT_EQ(crusher.crush(below), 0);
}

class crushing_sphere_test : public ::testing::Test {
protected:
    // The sphere rides on a named moving object that the test pushes.
    moving_object ball_{"crusher ball"};
};

TEST_F(crushing_sphere_test, crushes_only_what_it_closes_on_faster_than_its_threshold) {
    struct sphere_case {
        std::string what;
        float threshold;
        float ball_step;  // x per frame
        vec3 actor_velocity;
        int32_t crushed;
    };
    // What counts is how fast the gap closes through the sphere's own motion: an actor running
    // ahead at 23.4 cancels the ball's 23.4, while one walking into a resting ball is not crushed.
    const sphere_case cases[] = {
        {"closing at 23.4 against 10", 10.0f, 1.0f, {}, 1},
        {"a speed equal to the threshold", 23.4f, 1.0f, {}, 0},
        {"an actor walking into a still sphere", 10.0f, 0.0f, {-30.0f, 0.0f, 0.0f}, 0},
        {"moving away", 10.0f, -1.0f, {}, 0},
        {"closing, but the actor runs ahead as fast", 10.0f, 1.0f, {23.4f, 0.0f, 0.0f}, 0},
    };
    for (const sphere_case& c : cases) {
        ball_.position_ = {};
        crushing_sphere sphere(script_position({}, ball_.id), nullptr, 2.0f, c.threshold);
        EXPECT_EQ(sphere.position, vec3{});
        ball_.position_ = {c.ball_step, 0.0f, 0.0f};
        sphere.update();
        EXPECT_EQ(sphere.position, ball_.position_) << c.what;
        // With the ball at x 1 the axis of the capsule is 2.5 away, less than the two radii of 2
        // and 1 together, so they touch.
        const auto victim_owned = standing_at({3.5f, 0.0f, 0.0f}, 10.0f);
        fighter& victim = *victim_owned;
        victim.velocity = c.actor_velocity;
        EXPECT_EQ(sphere.crush(victim), c.crushed) << c.what;
        EXPECT_EQ(victim.is_alive(), 1 - c.crushed) << c.what;
    }
}

TEST_F(crushing_sphere_test, a_sphere_that_does_not_touch_the_capsule_does_not_crush) {
    crushing_sphere sphere(script_position({}, ball_.id), nullptr, 2.0f, 1.0f);
    ball_.position_ = {1.0f, 0.0f, 0.0f};
    sphere.update();
    // From the ball at x 1 this fighter is 9 away, three times the reach of 3.
    const auto far_owned = standing_at({10.0f, 0.0f, 0.0f}, 10.0f);
        fighter& far = *far_owned;
    EXPECT_EQ(sphere.crush(far), 0);
}

TEST_F(crushing_sphere_test, the_list_holds_63_clones_and_updates_them) {
    crusher_list list;
    const crushing_sphere sphere(script_position({}, ball_.id), nullptr, 2.0f, 1.0f);
    for (int32_t i = 0; i < 63; ++i) EXPECT_TRUE(list.add(sphere));
    EXPECT_FALSE(list.add(sphere));
    EXPECT_EQ(list.count(), 63);
    // The list stores its own copy, so the caller's sphere may be const and is not the object that
    // update_all() moves.
    EXPECT_NE(list.at(0), &sphere);
    EXPECT_EQ(list.at(63), nullptr);
    ball_.position_ = {4.0f, 0.0f, 0.0f};
    list.update_all();
    // Slot 62 is the last one filled; its old position still at the origin shows that a single
    // update ran on it.
    EXPECT_EQ(list.at(62)->position, ball_.position_);
    EXPECT_EQ(list.at(62)->previous_position, vec3{});
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.at(0), nullptr);
}

}  // namespace
