// Fixture events and fixture motion events on the sample hall's fixtures:
// what each statement changes, the frames a timed motion holds its thread,
// attaching and carrying, and the faults of the statements.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "render/polygon.h"
#include "tests/events/script_fixture.h"
#include "world/fixture.h"
#include "world/level_env.h"
#include "world/room.h"
#include "world/trigger.h"

namespace {

// Tests here drive script text through load(), launch() and world_steps(), then read the fixtures
// directly. Fixture references belong to the level that the last SetUp() built, so a test that
// calls TearDown() and SetUp() again looks its fixtures up anew.
class fixture_events_test : public test_support::level_script_test {
public:
    envir& world() { return game_object->environment; }
    // The result of the lookup is dereferenced at once, so the name must be that of a fixture in
    // the sample hall.
    fixture& named(const char* name) { return *world().get_fixture(name, 1); }
    static vec3 where(fixture& f) { return f.polygonal_body::position; }
    // One step of the world as the game takes it: the threads, then the
    // fixtures' motion.
    void world_steps(int n) {
        // Threads run before the motion, so a motion started by a statement already moves its
        // fixture in the same step, while a thread waiting for that motion can notice its end only
        // in the following step. The frame counts expected below depend on this order.
        for (int i = 0; i < n; ++i) {
            run_event_threads();
            world().update_fixtures();
            world().refresh_fixtures();
        }
    }
    // The number of world steps until the flag is set (at most `most`).
    int steps_until_flag(int32_t flag, int most) {
        // The flag is read after each step, so a flag set during the first step gives 1. The
        // result is -1 if it is still clear after `most` steps, which also fails the callers'
        // comparisons with a positive count.
        for (int i = 1; i <= most; ++i) {
            world_steps(1);
            if (flags().test_bit(flag) != 0) return i;
        }
        return -1;
    }
    // Writes a vector as a script literal, for example <0.000000,30.000000,0.000000>.
    // std::to_string keeps six decimals, so a position that went through a script is compared with
    // near() and not for equality.
    static std::string at(const vec3& v) {
        return "<" + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z) + ">";
    }
};

// Every polygon has to agree with `hidden`; one that differs is enough to fail.
bool all_hidden(fixture& f, bool hidden) {
    for (const polygon& p : f.polygons)
        if (((p.flags & polygon::flag_hidden) != 0) != hidden) return false;
    // A fixture without polygons gives false, so the check cannot pass merely because there was
    // nothing to look at.
    return !f.polygons.empty();
}

// Each coordinate is compared by itself, and the difference must be strictly below eps. A NaN
// coordinate fails the comparison, so it never counts as near.
bool near(const vec3& a, const vec3& b, float eps = 1e-2f) {
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

// Compares the nine matrix elements one by one; the `th` member is left out.
bool near(const so3& a, const so3& b, float eps = 1e-4f) {
    for (std::size_t i = 0; i < 9; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > eps) return false;
    return true;
}

// One statement with its expected effect. The check is a function of the test object because the
// level is rebuilt for each case, so the fixture has to be looked up when the check runs.
struct fixture_case {
    const char* statement;
    bool on_load;  // acts while the script is read
    // The exact text the statement logs when its thread runs, empty if it logs nothing.
    const char* trace;
    std::function<bool(fixture_events_test&)> holds;
};

TEST_F(fixture_events_test, each_statement_sets_what_it_names_on_load_or_when_a_thread_passes) {
    const fixture_case cases[] = {
        {"set_fixture_visibility($door.off, 0.7)", false, "set_fixture_visibility: setting visibility of door.off to 0\n",
         [](fixture_events_test& t) { return all_hidden(t.named("door.off"), true); }},
        {"set_fixture_rot($lift.off, 0,0,1, 0,1,0, -1,0,0)", true, "",
         [](fixture_events_test& t) {
             // The nine numbers fill m[0] to m[8] in the order written, so the third lands in m[2]
             // and the seventh in m[6]. They are stored unchanged, which is why exact comparison
             // works.
             const so3& r = t.named("lift.off").polygonal_body::orientation;
             return r.m[2] == 1.0f && r.m[6] == -1.0f && r.m[0] == 0.0f && r.th == 0;
         }},
        {"change_fixture_room($crate.off, \"hall\")", false, "change_fixture_room: putting crate.off in room hall\n",
         [](fixture_events_test& t) { return t.named("crate.off").room() == t.world().get_room("hall", 1); }},
        {"fixture_set_recalc_lighting($door.off, 1.9)", true, "",
         [](fixture_events_test& t) { return t.named("door.off").relight_request == 1; }},
        {"fixture_sleep($lift.off)", false, "",
         [](fixture_events_test& t) {
             return t.named("lift.off").sleeps_when_unseen == 1 && t.named("lift.off").grace_frames == 54;
         }},
        {"set_fixture_fall_radius($crate.off, 12.5)", false, "",
         [](fixture_events_test& t) { return t.named("crate.off").base_height == 12.5f; }},
        {"fixture_auto_leveling($lift.off, 1)", false, "",
         [](fixture_events_test& t) { return t.named("lift.off").auto_leveling == 1; }},
        {"fixture_deactivate($crate.off)", false, "",
         [](fixture_events_test& t) { return t.named("crate.off").room() == nullptr; }},
        {"fixture_deactivate($nobody)", true, "", [](fixture_events_test&) { return true; }},
    };
    for (const fixture_case& c : cases) {
        // Each case gets a fresh level, so a change left by one statement cannot satisfy the check
        // of the next. The first TearDown() closes the level that the test framework had already
        // set up.
        TearDown();
        SetUp();
        // The log is compared whole further down, so it must hold nothing from before this case.
        log.clear();
        load(std::string("s { ") + c.statement + "; set_flag(9, 1); }");
        // Checks both directions: an on-load statement must have acted by now, and any other must
        // not have acted before its thread runs.
        EXPECT_EQ(c.holds(*this), c.on_load) << c.statement << ": before any thread";
        launch("s");
        steps(1);
        // The flag is set by the statement that follows, so finding it after a single step shows
        // that the tested statement did not hold its thread.
        EXPECT_EQ(flags().test_bit(9), 1) << c.statement << ": done in its frame";
        EXPECT_EQ(log, std::string(c.trace) + "set_flag: 9 1\n") << c.statement;
        EXPECT_TRUE(c.holds(*this)) << c.statement;
    }
}

TEST_F(fixture_events_test, attaching_to_a_turned_parent_keeps_the_world_pose_and_then_follows_it) {
    fixture& lift = named("lift.off");
    fixture& door = named("door.off");
    // The parent a quarter turn about the vertical.
    load("s { set_fixture_rot($lift.off, 0,0,1, 0,1,0, -1,0,0); attach_fixture_to_fixture($door.off, $lift.off); }");
    // The pose is taken after the load, when set_fixture_rot has already turned the lift, but
    // before the thread attaches the door. Any change seen after the step therefore comes from
    // attaching.
    const vec3 door_at = where(door);
    const so3 door_turn = door.polygonal_body::orientation;
    launch("s");
    world_steps(1);
    EXPECT_TRUE(near(where(door), door_at));
    EXPECT_TRUE(near(door.polygonal_body::orientation, door_turn));
    // Moving the parent carries the child by as much.
    delete_all_events();
    // delete_all_events() removes the first script but not the attachment, so the door still
    // follows the lift when this new script moves it by 30.
    load("m { fixture_translate($lift.off, " + at(where(lift) + vec3{0, 30, 0}) + ", 0); }");
    launch("m");
    world_steps(2);
    EXPECT_TRUE(near(where(door), door_at + vec3{0, 30, 0}));
    delete_all_events();
    // The lift is already 30 above its start and goes up another 30. The door was detached first,
    // so it must remain at 30 and not reach 60.
    load("d { detach_fixture($door.off); fixture_translate($lift.off, " + at(where(lift) + vec3{0, 30, 0}) + ", 0); }");
    launch("d");
    world_steps(2);
    EXPECT_TRUE(near(where(door), door_at + vec3{0, 30, 0})) << "a detached child stays";
}

TEST_F(fixture_events_test, a_carried_trigger_set_follows_its_fixture_until_the_fixture_leaves_its_room) {
    trigger_set* plate = nullptr;
    // Ends with the last set that has triggers. An empty set would leave the loop over its
    // triggers below with nothing to check.
    for (auto& s : world().trigger_sets)
        if (!s->triggers.empty()) plate = s.get();
    // ASSERT rather than EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(plate, nullptr);
    const std::string set_name = plate->name;
    fixture& lift = named("lift.off");
    const vec3 start = plate->position;
    // Three threads: `s` attaches the set and sets the flag only once carrying is over, `m` moves
    // the lift by 40, and `x` takes the lift out of its room, which is what ends the carrying.
    load("s { attach_trig_set_to_fixture($lift.off, \"" + set_name + "\"); set_flag(9, 1); }\n"
         "m { fixture_translate($lift.off, " + at(where(lift) + vec3{0, 0, 40}) + ", 0); }\n"
         "x { fixture_deactivate($lift.off); }");
    launch("s");
    launch("m");
    world_steps(3);
    EXPECT_EQ(log.find("attach_trig_set_to_fixture: lift.off+" + set_name + "\n") != std::string::npos, true) << log;
    EXPECT_TRUE(near(plate->position, start + vec3{0, 0, 40}));
    EXPECT_EQ(flags().test_bit(9), 0) << "the carrying thread stays";
    for (const trigger& t : plate->triggers) EXPECT_EQ(t.moving, 1) << "every trigger of the set takes its box anew";
    launch("x");
    // Two steps, because `s` may have had its turn in the first pass before `x` deactivates the
    // lift; it then sees the missing room in the second.
    world_steps(2);
    EXPECT_EQ(flags().test_bit(9), 1);
}

// One second of script time is 18 frames here. A translation is applied by the fixtures' update
// after the threads have run, so the door arrives in step 18 and the waiting thread goes on in
// step 19.
TEST_F(fixture_events_test, timed_motions_hold_their_thread_for_their_frames) {
    fixture& door = named("door.off");
    const vec3 target = where(door) + vec3{0, 0, 90};
    load("t { fixture_translate($door.off, " + at(target) + ", 1); set_flag(9, 1); }");
    launch("t");
    world_steps(1);
    EXPECT_NE(log.find("fixture_translate: door.off moving (0 0 90) for 18 frames\n"), std::string::npos) << log;
    // With the step above this makes 17, one short of arrival.
    world_steps(16);
    EXPECT_FALSE(near(where(door), target)) << "after 17 frames";
    world_steps(1);
    EXPECT_TRUE(near(where(door), target)) << "after 18 frames";
    EXPECT_EQ(flags().test_bit(9), 0);
    world_steps(1);
    EXPECT_EQ(flags().test_bit(9), 1) << "the next statement runs once the door has arrived";

    // No time still takes one frame.
    TearDown();
    SetUp();
    // Looked up again, since the level has been rebuilt and `door` belonged to the earlier one.
    fixture& moved = named("door.off");
    const vec3 near_target = where(moved) + vec3{12, 0, 0};
    load("t { fixture_translate($door.off, " + at(near_target) + ", 0); }");
    launch("t");
    world_steps(1);
    EXPECT_TRUE(near(where(moved), near_target));
    EXPECT_EQ(moved.translate_frames, 0);

    // Half a turn over two seconds: 36 steps of pi/36, done in the run that
    // applies the last.
    TearDown();
    SetUp();
    load("r { fixture_rotate($lift.off, 0, 3.14159265, 0, 2); set_flag(9, 1); }");
    launch("r");
    // 36 and not 37, unlike the translation above: this statement turns the fixture from its own
    // thread run, so the run that applies the last step also goes on to set the flag.
    EXPECT_EQ(steps_until_flag(9, 60), 36);
    const so3& turn = named("lift.off").polygonal_body::orientation;
    EXPECT_NEAR(turn.m[0], -1.0f, 1e-3f);
    // The sum of a rotation matrix's diagonal is 1 + 2cos(angle), which is -1 for half a turn
    // about any axis.
    EXPECT_NEAR(turn.m[0] + turn.m[4] + turn.m[8], -1.0f, 1e-3f) << "a half turn";
    EXPECT_NE(log.find("fixture_rotate: lift.off moving (0 0 0) for 36 frames\n"), std::string::npos) << log;
}

// The axis passes through the door's own position. One second gives 18 frames, and the flag
// follows in step 19, as with a translation.
TEST_F(fixture_events_test, an_axis_turn_ends_with_its_frames_and_a_killed_thread_stops_it) {
    fixture& door = named("door.off");
    load("r { fixture_rotate_about_axis($door.off, 1.5707963, <0,1,0>, " + at(where(door)) + ", 1); set_flag(9, 1); }");
    launch("r");
    EXPECT_EQ(steps_until_flag(9, 40), 19);
    EXPECT_NE(log.find("fixture_rotate_about_axis: door.off moving ( (1) for 18 frames\n"), std::string::npos) << log;

    delete_all_events();
    load("r { fixture_rotate_about_axis($door.off, 1.5707963, <0,1,0>, " + at(where(door)) + ", 1); }");
    launch("r");
    world_steps(3);
    // Shows that the turn is still under way after 3 of its 18 frames, so the zero below comes
    // from deleting the events and not from the turn having finished.
    EXPECT_GT(door.rotate_frames, 0);
    delete_all_events();
    EXPECT_EQ(door.rotate_frames, 0) << "the turn stops where it is";
}

// A period of 2 seconds is 36 steps and the amplitude is 10, so one full period spans 20 from
// lowest to highest and ends near the resting height.
TEST_F(fixture_events_test, the_lift_bobs_about_its_place_until_told_to_stop) {
    fixture& lift = named("lift.off");
    const float rest = where(lift).y;
    load("b { fixture_bob($lift.off, 2, 10, 0); }\ns { stop_bobbing($lift.off); }");
    launch("b");
    // Both extremes start at the resting height and widen as the lift moves.
    float low = rest, high = rest;
    for (int i = 0; i < 36; ++i) {
        world_steps(1);
        low = std::fmin(low, where(lift).y);
        high = std::fmax(high, where(lift).y);
    }
    EXPECT_EQ(lift.bobbing, 1);
    EXPECT_NEAR(high - low, 20.0f, 1.0f) << "up and down by the amplitude";
    EXPECT_NEAR(where(lift).y, rest, 0.5f) << "back after a period";
    launch("s");
    // One step lets the stop take effect; the height is read only after it. The later comparison
    // is exact because a stopped lift must not drift at all.
    world_steps(1);
    const float stopped = where(lift).y;
    world_steps(5);
    EXPECT_EQ(where(lift).y, stopped);
}

// Covers a plain turn towards a target first, then inputs from which no direction, length or
// period can be formed.
TEST_F(fixture_events_test, point_at_faces_the_target_and_a_motion_with_no_direction_leaves_the_fixture) {
    fixture& door = named("door.off");
    const so3 turn = door.polygonal_body::orientation;
    const vec3 at_door = where(door);
    load("p { fixture_point_at($door.off, " + at(at_door + vec3{100, 0, 0}) + ", 0); }");
    launch("p");
    world_steps(1);
    EXPECT_NEAR(door.polygonal_body::orientation.m[2], 1.0f, 1e-4f) << "the third axis along the first world axis";
    EXPECT_NEAR(door.polygonal_body::orientation.m[4], 1.0f, 1e-4f) << "upright";
    EXPECT_EQ(log, "fixture_point_at: ");
    // Straight above with level 1, an axis of no length, a pendulum of no
    // length, a bob with no period: nothing moves.
    delete_all_events();
    // Puts back the orientation from before the first script, so that any turn found afterwards
    // comes from the degenerate statements.
    door.polygonal_body::orientation = turn;
    load("q { fixture_point_at($door.off, " + at(at_door + vec3{0, 80, 0}) + ", 1);"
         " fixture_rotate_about_axis($door.off, 1, <0,0,0>, <0,0,0>, 1);"
         " fixture_pendulum($door.off, <1,0,0>, " + at(at_door) + ", 0.5, 0.1, 0);"
         " fixture_bob($door.off, 0, 10, 0); set_flag(9, 1); }");
    launch("q");
    // 30 steps are more than the 18 frames of a one-second motion, which leaves room for all four
    // statements to finish and the flag to be set.
    world_steps(30);
    EXPECT_EQ(flags().test_bit(9), 1);
    EXPECT_TRUE(near(door.polygonal_body::orientation, turn));
    // Tighter than the default tolerance of 1e-2, since nothing should have moved.
    EXPECT_TRUE(near(where(door), at_door, 1e-4f));
    // A swing that cannot reach its start angle turns back right there: it
    // swings, and nothing becomes NaN.
    delete_all_events();
    load("w { fixture_pendulum($door.off, <1,0,0>, " + at(at_door + vec3{0, 100, 0}) + ", 0.1, 0.5, 60); }");
    launch("w");
    world_steps(30);
    // Only finiteness is checked; the test claims no particular pose for the swing.
    for (const float v : door.polygonal_body::orientation.m) EXPECT_TRUE(std::isfinite(v));
    EXPECT_TRUE(std::isfinite(where(door).x) && std::isfinite(where(door).y) && std::isfinite(where(door).z));
}

// The crate is lifted 120 by hand so that it has somewhere to fall. The fall holds its thread, so
// the flag marks the landing.
TEST_F(fixture_events_test, a_fall_ends_on_the_floor_plus_its_radius) {
    fixture& crate = named("crate.off");
    const vec3 start = where(crate);
    crate.polygonal_body::position.y = start.y + 120.0f;
    crate.transform();
    load("f { set_fixture_fall_radius($crate.off, 0); fixture_fall($crate.off); set_flag(9, 1); }");
    launch("f");
    const int took = steps_until_flag(9, 200);
    // More than two steps shows a fall spread over time. A fall that never ends gives -1 and fails
    // here too.
    EXPECT_GT(took, 2);
    EXPECT_EQ(crate.falling, 0);
    EXPECT_LT(where(crate).y, start.y + 120.0f);
    // Resting already: done in the first run.
    delete_all_events();
    // Uses flag 8 because flag 9 is still set from the first fall.
    load("f { fixture_fall($crate.off); set_flag(8, 1); }");
    launch("f");
    world_steps(1);
    EXPECT_EQ(flags().test_bit(8), 1);
}

// These names are resolved while the script is read, so the error comes from loading and no thread
// is launched. The long trigger set name has 84 characters, over the limit of 79, and is refused
// for its length before any lookup reports it as unknown.
TEST_F(fixture_events_test, a_name_that_names_no_fixture_stops_the_load_where_it_stands) {
    const std::pair<const char*, const char*> cases[] = {
        {"set_fixture_visibility($nothing, 1)", "fixture_event:  invalid fixture name"},
        {"fixture_translate($nothing, <0,0,0>, 1)", "fixture_event:  invalid fixture name"},
        {"fixture_bob($nothing, 1, 1, 0)", "fixture_event:  invalid fixture name"},
        {"attach_fixture_to_fixture($door.off, $nothing)", "attach_fixture_to_fixture:  invalid fixture name"},
        {"change_fixture_room($door.off, \"crypt\")", "Bad room name passed to envir::get_room(): crypt"},
        {"attach_trig_set_to_fixture($door.off, \"nowhere\")", "Bad Trigset name passed to envir::get_trigset(): nowhere"},
        {"attach_trig_set_to_fixture($door.off, \"a_set_name_of_eighty_characters_a_set_name_of_eighty_characters_a_set_name_of_eighty\")",
         "attach_trig_set_to_fixture: the trigger set name is longer than 79 characters."},
    };
    for (const auto& [statement, error] : cases)
        EXPECT_EQ(load_error(statement), std::string("test.evt (line 2):  Event parsing error: ") + error) << statement;
}

}  // namespace
