// Camera events in the sample level: the scripted camera's position and
// focus, the camera put at a point at once, the teleport destinations, the
// tuning values, the shake run by run, and the faults of the statements.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "behaviour/camera/camera.h"
#include "behaviour/camera/zanko_camera.h"
#include "events/camera_events.h"
#include "tests/events/script_fixture.h"
#include "tests/support/data_fixture.h"
#include "tests/support/level_fixture.h"
#include "world/entity_names.h"
#include "world/level_env.h"

namespace {

// Puts one-line scripts through the level's event system and compares the global camera objects,
// the script log and the teleport table with what the statements should leave there. run() wraps a
// statement in a block named s, launches it and steps the level, so the checks see the state after
// the thread has had its turn. The cameras are globals that outlive a test, which is why the
// fixture sets known values before each test and clears them afterwards. The shake is stepped by
// hand to see each run, and the room test calls the camera directly.
class camera_events_test : public test_support::level_script_test {
protected:
    void SetUp() override {
        level_script_test::SetUp();
        // Both members become 3, so a changed current value can be told from an untouched default:
        // after a change to 77, current is 77 and default_value is still 3.
        for (camera_attribute& a : camera_object.attributes) a = {3.0f, 3.0f};
        camera_object.make_current(camera::plom_index);
    }
    void TearDown() override {
        camera_object.reset();
        for (camera_attribute& a : camera_object.attributes) a = {};
        level_script_test::TearDown();
    }
    // Dropping the old events first leaves one block named s; with two, the launch would start
    // both. The closing semicolon is added here, so a caller passes nop() and gets s { nop(); }.
    // The log is cleared before the load, so it holds the trace of this call alone.
    void run(const std::string& statement, int32_t n = 1) {
        delete_all_events();
        log.clear();
        load("s { " + statement + "; }");
        launch("s");
        steps(n);
    }

public:
    // Public because the case lambdas reach it through a camera_events_test reference. A test body
    // belongs to a class derived from the fixture, and C++ denies it protected members through a
    // reference to the base.
    envir& world() { return game_object->environment; }
};

struct camera_case {
    const char* what;
    const char* statement;
    const char* trace;
    std::function<bool(camera_events_test&)> holds;
};

// Used for viewing axes, which are computed from two points and may carry rounding. Positions are
// compared exactly.
bool near(const vec3& a, const vec3& b, float tolerance) { return vec3::length(a - b) < tolerance; }

TEST_F(camera_events_test, each_statement_moves_or_tunes_the_camera) {
    // The entity comparisons work by interning the name again: a known name yields its existing
    // index, while -1 means that no entity is attached.
    const camera_case cases[] = {
        {"the scripted position, as written", "zanko_cam_set_pos(<1,2,3>)", "zanko_cam_set_pos:  1.000000 2.000000 3.000000",
         [](camera_events_test&) {
             const script_position& p = zanko_camera_object->position_parameter;
             return p.point() == vec3{1.0f, 2.0f, 3.0f} && p.entity() == -1;
         }},
        {"a relative position stays relative", "zanko_cam_set_pos(<0,0,10,$crate.off>)",
         "zanko_cam_set_pos:  0.000000 0.000000 10.000000",
         [](camera_events_test&) {
             return zanko_camera_object->position_parameter.entity() == intern_entity_name("crate.off", 0).index;
         }},
        {"the scripted focus", "zanko_cam_set_focus(<4,5,6>)", "zanko_cam_set_focus",
         [](camera_events_test&) { return zanko_camera_object->focus_parameter.point() == vec3{4.0f, 5.0f, 6.0f}; }},
        {"the camera put in the courtyard, facing the gate", "camera_malor(<0,150,0>, <0,150,500>)", "Camera Malor \n",
         [](camera_events_test& t) {
             return camera_object.position == vec3{0.0f, 150.0f, 0.0f} &&
                    camera_object.current_room == t.world().get_room("arena", 1) &&
                    near(camera_object.viewing_axis(), vec3{0.0f, 0.0f, 1.0f}, 0.01f);
         }},
        {"the camera put in the hall", "camera_malor(<0,100,1000>, <0,100,0>)", "Camera Malor \n",
         [](camera_events_test& t) {
             return camera_object.current_room == t.world().get_room("hall", 1) &&
                    near(camera_object.viewing_axis(), vec3{0.0f, 0.0f, -1.0f}, 0.01f);
         }},
        {"a tuning value changed", "modify_camera_attribute(\"MAX_MOVE_SPEED\", 77)", "Modify camera attribute.\n",
         [](camera_events_test&) {
             return camera_object.attributes[MAX_MOVE_SPEED].current == 77.0f &&
                    camera_object.attributes[MAX_MOVE_SPEED].default_value == 3.0f;
         }},
        {"and put back", "modify_camera_attribute(\"WIN_DELAY_TIME\", 9); reset_camera_attribute(\"WIN_DELAY_TIME\")",
         "Modify camera attribute.\nReset camera attribute.\n",
         [](camera_events_test&) { return camera_object.attributes[WIN_DELAY_TIME].current == 3.0f; }},
    };
    for (const camera_case& c : cases) {
        // Without a room to begin with, a matching room afterwards proves that the statement found
        // it from the position and that it was not left over from the case before.
        camera_object.set_room(nullptr);
        run(c.statement);
        EXPECT_EQ(log, c.trace) << c.what;
        EXPECT_TRUE(c.holds(*this)) << c.what;
        // One step must be enough for the statements to finish and for their thread to leave the
        // table.
        EXPECT_EQ(event_threads.count, 0) << c.what;
    }
}

TEST_F(camera_events_test, the_scripted_camera_takes_a_malor_s_view_as_its_own) {
    // With this camera current, a malor also fills the scripted position and focus, which the
    // checks below read.
    camera_object.make_current(camera::zanko_index);
    run("camera_malor(<0,150,0>, <0,150,500,$crate.off>)");
    EXPECT_EQ(zanko_camera_object->position_parameter.point(), (vec3{0.0f, 150.0f, 0.0f}));
    EXPECT_EQ(zanko_camera_object->focus_parameter.entity(), intern_entity_name("crate.off", 0).index);
    EXPECT_EQ(zanko_camera_object->focus_point_, zanko_camera_object->focus_parameter.resolve()) << "resolved at once";
    // Outside every room the camera keeps its room.
    room* before = camera_object.current_room;
    // If the room were null here, the comparison after the second malor could hold without showing
    // that a room was kept.
    ASSERT_NE(before, nullptr);
    run("camera_malor(<90000,150,0>, <0,0,0>)");
    EXPECT_EQ(camera_object.current_room, before);
    EXPECT_EQ(camera_object.position, (vec3{90000.0f, 150.0f, 0.0f}));
}

TEST_F(camera_events_test, the_teleport_table_keeps_thirty_two_destinations) {
    std::string statements;
    // Destination i has x = i, so the entry at index 31 must read 31 and the last one, with x =
    // 32, must have been dropped.
    for (int32_t i = 0; i < 33; ++i) statements += "add_malor_dest(<" + std::to_string(i) + ",0,0>); ";
    // Each statement already ends in a semicolon and run() adds another. The nop gives that one a
    // statement to close, since a lone semicolon is a parse error.
    run(statements + "nop()");
    ASSERT_EQ(malor_destinations.count, malor_destination_table::capacity);
    EXPECT_EQ(malor_destinations.destinations[31].point().x, 31.0f) << "the 33rd is ignored";
    // run() deletes the events but not the destinations, so the table is still full when this
    // relative position arrives.
    run("add_malor_dest(<0,0,0,$crate.off>)");
    EXPECT_EQ(malor_destinations.count, malor_destination_table::capacity);
    // A new game starts with an empty table.
    delete game_object;
    game_object = new game;
    EXPECT_EQ(malor_destinations.count, 0);
}

// Begun by chaining, the shake's runs see 0, 1/18, 2/18, ...: the phase sums
// them and first reaches the half period 0.2 in the fourth run.
TEST_F(camera_events_test, a_shake_flips_faster_and_faster_and_ends_after_its_time) {
    // run() is not used here because the offset has to be read after each single step.
    delete_all_events();
    load("s { delay(0.0); jiggle_camera(1.0, 0.2, 5.0); }");
    launch("s");
    std::vector<float> offsets;
    for (int32_t i = 0; i < 19; ++i) {
        steps(1);
        offsets.push_back(camera_object.shake_offset.y);
    }
    // After three runs the phase is 3/18, about 0.167; the fourth adds 3/18 and gives 0.333, past
    // 0.2, so the sign turns. From the fifth run on the time alone is at least 4/18, about 0.222,
    // so each run turns it again. The nineteenth run sees 18/18, the full second, and sets the
    // offset to zero.
    const std::vector<float> expected{5, 5, 5, -5, 5, -5, 5, -5, 5, -5, 5, -5, 5, -5, 5, -5, 5, -5, 0};
    EXPECT_EQ(offsets, expected);
    EXPECT_EQ(event_threads.count, 0);
    EXPECT_EQ(camera_object.shake_offset, vec3{});

    // Killed inside, it leaves its last offset until the camera is reset.
    delete_all_events();
    load("s { delay(0.0); jiggle_camera(1.0, 0.2, 5.0); }");
    launch("s");
    // Four steps end on the first turned offset, -5. Another run of the shake would turn it back
    // to 5, so the -5 read after the next step shows that the killed shake did not run again.
    steps(4);
    kill_event_thread(intern_event_name("s"));
    steps(1);
    EXPECT_EQ(event_threads.count, 0);
    EXPECT_EQ(camera_object.shake_offset.y, -5.0f);
    camera_object.reset();
    EXPECT_EQ(camera_object.shake_offset, vec3{});
}

TEST_F(camera_events_test, the_camera_passing_the_gate_writes_its_new_room_to_the_script_log) {
    room* courtyard = world().get_room("arena", 1);
    camera_object.set_room(courtyard);
    // track_room() looks at the move from the previous position to the present one, so both are
    // set by hand: z goes from 500 to 800, through the gate. No step is run.
    camera_object.previous_position = {0.0f, 100.0f, 500.0f};
    camera_object.position = {0.0f, 100.0f, 800.0f};
    log.clear();
    camera_object.track_room();
    EXPECT_EQ(camera_object.current_room, world().get_room("hall", 1));
    EXPECT_EQ(log, "Camera moved into room hall\n");
    // Staying in the room writes nothing.
    log.clear();
    // The last position has to catch up first; otherwise the second move would still start in the
    // courtyard.
    camera_object.previous_position = camera_object.position;
    camera_object.position.x += 10.0f;
    camera_object.track_room();
    EXPECT_EQ(log, "");
}

TEST_F(camera_events_test, an_unknown_attribute_stops_the_load) {
    // Attribute names are matched with their case, so the lower-case form of a valid name is
    // refused. A parameter that is absent altogether is reported with place -1.
    const std::pair<const char*, const char*> cases[] = {
        {"modify_camera_attribute(\"max_move_speed\", 1)", "modify_camera_attribute:  invalid attribute name"},
        {"reset_camera_attribute(\"NOPE\")", "reset_camera_attribute:  invalid attribute name"},
        {"camera_malor(<0,0,0>)", "Expected position[] in parameter -1"},
    };
    for (const auto& [statement, error] : cases)
        EXPECT_EQ(load_error(statement), std::string("test.evt (line 2):  Event parsing error: ") + error) << statement;
}

}  // namespace
