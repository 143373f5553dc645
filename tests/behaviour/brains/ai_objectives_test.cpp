// The orders other than COMBAT on a fighter without a level: walks that end
// as WAIT_STILL once arrived, patrols that go round their stations, turning
// to face a point, the face-off's brandish, sleeping, touching without a
// hand, and the draws of a weightless body.
#include <gtest/gtest.h>

#include <memory>

#include "actors/fighter.h"
#include "base/global.h"
#include "behaviour/ai/ai_objective.h"
#include "behaviour/brains/ai_brain.h"
#include "behaviour/brains/brain.h"

namespace {

// The cast is to a reference, so a brain of another class throws std::bad_cast here instead of
// yielding a null pointer that later lines would follow.
ai_brain& ai_of(fighter& f) { return dynamic_cast<ai_brain&>(*f.brain); }

// Builds the body by hand: create_brain takes the plain fighter pointer, which stays valid when
// the unique_ptr is returned because only the pointer moves. The same brain is set both as the
// fighter's own and as the one in charge. Code 1000 gives the personality digits 1, 0, 0, 0.
std::unique_ptr<fighter> ai_fighter() {
    auto f = std::make_unique<fighter>();
    f->brain = create_brain(brain::ai_type, 1000, f.get());
    f->brain_in_charge = f->brain;
    f->attributes->alive = 1;
    f->attributes->value(MASS) = 80.0f;
    return f;
}

// Common ground for the orders below. The arrival radius of 20 is wider than the touch radius of
// 10, and tests that need stations or a face-off distance fill those in before handing the order
// to set_objective.
ai_objective order(int32_t id, const vec3& target) {
    ai_objective o;
    o.id = id;
    o.target = script_position(target, -1);
    o.start_state = combat_state::wait_for_it;
    o.arrive_radius = 20.0f;
    o.touch_radius = 10.0f;
    return o;
}

TEST(ai_objectives, a_walk_heads_for_its_point_and_ends_as_wait_still_once_there) {
    for (const int32_t id : {ai_objective_id::go_to, ai_objective_id::go_directly_to,
                             ai_objective_id::go_to_while_sheathing, ai_objective_id::adjust_position}) {
        // A new fighter for each id, since the walk before it has already moved its fighter and
        // turned its order into WAIT_STILL.
        const auto f = ai_fighter();
        ai_brain& ai = ai_of(*f);
        ai.set_objective(order(id, {0.0f, 0.0f, 400.0f}));
        ai.run_objective(id);
        EXPECT_EQ(ai.objective().id, id) << "still walking";
        EXPECT_EQ(ai.state, combat_state::go_to_location) << id;
        EXPECT_GT(f->forward_drive, 0.0f) << id << ": the point lies straight ahead";
        // Within the arrival radius (and, for a sheathing walk, sheathed).
        f->position_ = {0.0f, 0.0f, 390.0f};
        // The fighter now stands 10 short of the point at 400, inside the arrival radius of 20.
        f->weapon_sheathed = 1.0f;
        f->sheath_state = 0;
        // Clears any turn left by the first run, so the arrival is judged on a fighter that is not
        // turning.
        f->turn_drive = 0.0f;
        ai.run_objective(id);
        EXPECT_EQ(ai.objective().id, ai_objective_id::wait_still) << id;
    }
}

TEST(ai_objectives, a_patrol_goes_round_its_stations_and_one_station_holds_it) {
    const auto f = ai_fighter();
    ai_brain& ai = ai_of(*f);
    ai_objective o = order(ai_objective_id::patrol, {});
    // Only the first two station slots count. The order's own target stays at the origin, and the
    // walk is steered by the stations instead.
    o.station_count = 2;
    o.stations[0] = script_position({0.0f, 0.0f, 0.0f}, -1);
    o.stations[1] = script_position({0.0f, 0.0f, 300.0f}, -1);
    o.patrol_speed = 0.5f;
    ai.set_objective(o);
    ai.run_objective(ai_objective_id::patrol);
    EXPECT_EQ(ai.objective().station, 1) << "standing on station 0 sends it on to 1";
    EXPECT_EQ(ai.objective().id, ai_objective_id::patrol) << "a patrol never ends by itself";
    EXPECT_GT(f->forward_drive, 0.0f);

    // Station 1 is reached exactly. The next index would be 2, which equals station_count, so the
    // patrol returns to 0.
    f->position_ = {0.0f, 0.0f, 300.0f};
    ai.run_objective(ai_objective_id::patrol);
    EXPECT_EQ(ai.objective().station, 0) << "the last station wraps to the first";

    // With one station the index after 0 already equals the count, so it comes back to 0 and the
    // fighter keeps to the same place.
    o.station_count = 1;
    o.station = 0;
    ai.set_objective(o);
    f->position_ = {};
    ai.run_objective(ai_objective_id::patrol);
    EXPECT_EQ(ai.objective().station, 0);

    // Without stations (or with an index past them) nothing runs off the
    // eight stations.
    o.station_count = 0;
    // Index 5 with a count of 0 has no valid station at all, so the only thing checked is that the
    // order is still a patrol after the run.
    o.station = 5;
    ai.set_objective(o);
    ai.run_objective(ai_objective_id::patrol);
    EXPECT_EQ(ai.objective().id, ai_objective_id::patrol);
    o.station_count = 2;
    // Index 7 is the last of the eight slots but lies past the count of 2, so this tests the bound
    // set by the count and not the one set by the array.
    o.station = 7;
    ai.set_objective(o);
    ai.run_objective(ai_objective_id::patrol);
    // Either station will do here; the test fixes the range and not which one is picked.
    EXPECT_GE(ai.objective().station, 0);
    EXPECT_LT(ai.objective().station, 2);
}

TEST(ai_objectives, waiting_facing_turns_until_the_point_is_ahead) {
    const auto f = ai_fighter();
    ai_brain& ai = ai_of(*f);
    ai.set_objective(order(ai_objective_id::wait_facing, {0.0f, 0.0f, -300.0f}));
    ai.run_objective(ai_objective_id::wait_facing);
    // The checks on turning apply only to a body that can turn by at least 1; a slower one passes
    // this half without them.
    if (f->turn_rate() >= 1.0f) {
        EXPECT_NE(f->turn_drive, 0.0f);
        EXPECT_EQ(ai.objective().id, ai_objective_id::wait_facing) << "the point is behind";
    }
    ai.set_objective(order(ai_objective_id::wait_facing, {0.0f, 0.0f, 300.0f}));
    // Wipes the turn begun toward the point behind, so the second order starts from a still body
    // and can end in a single run.
    f->turn_drive = 0.0f;
    ai.run_objective(ai_objective_id::wait_facing);
    EXPECT_EQ(ai.objective().id, ai_objective_id::wait_still) << "the point is ahead";
}

TEST(ai_objectives, meander_ends_as_no_focus_and_sleep_keeps_the_loop_request) {
    const auto f = ai_fighter();
    ai_brain& ai = ai_of(*f);
    ai.set_objective(order(ai_objective_id::meander, {}));
    ai.run_objective(ai_objective_id::meander);
    EXPECT_EQ(ai.objective().id, ai_objective_id::no_focus);
    ai.set_objective(order(ai_objective_id::sleep, {}));
    // Set to 0 first, so the 1 read afterwards can only come from the run of the sleep order.
    f->ai_loop_request = 0;
    ai.run_objective(ai_objective_id::sleep);
    EXPECT_EQ(f->ai_loop_request, 1);
}

TEST(ai_objectives, a_face_off_brandishes_when_the_enemy_comes_close_and_then_faces_it) {
    const auto f = ai_fighter();
    ai_brain& ai = ai_of(*f);
    ai_objective o = order(ai_objective_id::face_off, {});
    // The enemy is put at 100, half of this distance, by writing the brain's distances directly;
    // no enemy fighter is needed.
    o.face_off_distance = 200.0f;
    ai.set_objective(o);
    // An enemy well inside the distance kept.
    ai.distance = ai.distance_3d = 100.0f;
    ai.run_objective(ai_objective_id::face_off);
    EXPECT_EQ(ai.state, combat_state::brandish_weapon);
    EXPECT_EQ(ai.brandish_timer, 14);
    // Starts at 1 because the run above, which entered the brandish and left the timer at 14, was
    // its first frame. Fourteen more runs bring the count to 15.
    int32_t frames = 1;
    // The limit of 40 ends the loop if the state never changes, so a stuck brandish fails the
    // count below instead of hanging the test.
    while (ai.state == combat_state::brandish_weapon && frames < 40) {
        ai.run_objective(ai_objective_id::face_off);
        ++frames;
    }
    EXPECT_EQ(frames, 15) << "a brandish lasts 15 frames";
    EXPECT_EQ(ai.state, combat_state::get_angle);
}

TEST(ai_objectives, a_touch_without_a_hand_gives_up_and_ends_as_wait_still) {
    const auto f = ai_fighter();
    ai_brain& ai = ai_of(*f);
    // The point is 5 ahead, inside both the arrival radius of 20 and the touch radius of 10, so no
    // walk is needed before the touch is tried.
    ai.set_objective(order(ai_objective_id::go_touch, {0.0f, 0.0f, 5.0f}));
    f->weapon_sheathed = 1.0f;
    f->sheath_state = 0;
    ai.run_objective(ai_objective_id::go_touch);
    EXPECT_EQ(ai.objective().id, ai_objective_id::wait_still);
    EXPECT_EQ(ai.touch_phase, 0);
}

TEST(ai_objectives, waiting_still_draws_its_chances_without_dividing_by_zero_for_a_weightless_body) {
    const auto f = ai_fighter();
    ai_brain& ai = ai_of(*f);
    ai.set_objective(order(ai_objective_id::wait_still, {}));
    // A fixed seed makes the 150 runs, 50 for each mass, draw the same numbers every time, so a
    // failure can be repeated.
    seed_runtime_rand(5u);
    // 0.05 is there beside 0 because it is not zero as a float but becomes 0 when cut to an
    // integer.
    for (const float mass : {0.0f, 0.05f, 80.0f})
        for (int32_t i = 0; i < 50; ++i) {
            f->attributes->value(MASS) = mass;
            ai.run_objective(ai_objective_id::wait_still);
            // The range is half open: -10 can be drawn, 10 cannot.
            EXPECT_GE(ai.fidget[0], -10);
            EXPECT_LT(ai.fidget[0], 10);
            EXPECT_GE(ai.look_count, 0);
        }
    EXPECT_EQ(ai.objective().id, ai_objective_id::wait_still);
}

}  // namespace
