/*
 * Checks how a script's point becomes a world point when it is resolved. The entity id given with
 * the point decides the path: a positive id is looked up, 0 takes the activator of the current
 * thread, and a negative id leaves the point alone. The second test shares the global
 * current_event_thread with the runner, so it sets and clears it by hand.
 */
#include "events/script_position.h"

#include <gtest/gtest.h>

#include "base/math/so3.h"
#include "events/event_thread.h"
#include "platform/positional_sound.h"
#include "world/entity.h"

namespace {

class standing_entity : public entity {
public:
    standing_entity(int32_t id, vec3 at, so3 turn) : entity(id, 0), at_(at), turn_(turn) {}
    class room* room() override { return nullptr; }
    void draw(camera&) override {}
    vec3& position(vec3& out) override { return out = at_; }
    so3& orientation() override { return turn_; }

private:
    vec3 at_;
    so3 turn_;
};

TEST(script_position_test, a_relative_point_turns_and_moves_with_its_entity) {
    so3 quarter;
    quarter.set_elements(0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    standing_entity crate(4321, vec3{100.0f, 5.0f, 0.0f}, quarter);
    vec3 turned{};
    quarter.transform_vec(vec3{10.0f, 0.0f, 0.0f}, turned);
    // The expected offset comes from the same matrix, so the test holds whichever way the quarter
    // turns.
    const vec3 got = script_position(vec3{10.0f, 0.0f, 0.0f}, 4321).resolve();
    EXPECT_FLOAT_EQ(got.x, 100.0f + turned.x);
    EXPECT_FLOAT_EQ(got.z, turned.z);
    // The crate stands at y 5, so a y of 2 shows that id -1 added nothing.
    EXPECT_FLOAT_EQ(script_position(vec3{1.0f, 2.0f, 3.0f}, -1).resolve().y, 2.0f);
    // A sound placed at the entity goes the same way.
    const vec3 heard = resolve_sound_position(sound_position{vec3{10.0f, 0.0f, 0.0f}, 4321});
    EXPECT_FLOAT_EQ(heard.x, got.x);
    EXPECT_FLOAT_EQ(heard.z, got.z);
    // Gone: the bare point.
    EXPECT_FLOAT_EQ(script_position(vec3{7.0f, 0.0f, 0.0f}, 999).resolve().x, 7.0f);
}

// "$trigger" is the activator of the thread being run, looked up at every
// resolve; no thread is current outside the runner, and the point is bare.
TEST(script_position_test, the_trigger_is_the_running_threads_activator) {
    // Both have id -1, which no lookup by id could tell apart; only the thread's activator pointer
    // leads to them.
    standing_entity hero(-1, vec3{5.0f, 0.0f, 0.0f}, so3{});
    standing_entity orc(-1, vec3{0.0f, 0.0f, 9.0f}, so3{});
    const script_position ahead(vec3{0.0f, 0.0f, 10.0f}, 0);
    EXPECT_EQ(ahead.relative(), 1u);
    event_thread first;
    first.activator = &hero;
    event_thread second;
    second.activator = &orc;
    current_event_thread = &first;
    EXPECT_FLOAT_EQ(ahead.resolve().x, 5.0f);
    // The same object is resolved again: 10 from the point and 9 from the orc give 19, so nothing
    // was kept from the hero.
    current_event_thread = &second;
    EXPECT_FLOAT_EQ(ahead.resolve().z, 19.0f);
    current_event_thread = nullptr;
    EXPECT_FLOAT_EQ(ahead.resolve().z, 10.0f);
    EXPECT_EQ(script_position(vec3{}, -7).entity(), -1) << "any negative id is absolute";
}

}  // namespace
