// Room events in the sample level: what each statement has set by the time
// the script is read (before any thread runs, and in blocks never
// launched), the trace lines they write, and the faults of the statements.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "behaviour/camera/camera.h"
#include "game/score_table.h"
#include "tests/events/script_fixture.h"
#include "tests/support/data_fixture.h"
#include "tests/support/level_fixture.h"
#include "world/fixture.h"
#include "world/level_env.h"
#include "world/room.h"

namespace {

// Fixture over the sample level for statements that change rooms, the camera and the score table.
// The last two are globals that outlive the level, so they are reset around each test.
class room_events_test : public test_support::level_script_test {
protected:
    void SetUp() override {
        level_script_test::SetUp();
        score_table_object.reset();
    }
    void TearDown() override {
        // The camera rows leave a pointer to one of the level's rooms in the global camera. It is
        // dropped before the base class tears down, so that the camera does not keep a room of a
        // finished test.
        camera_object.set_room(nullptr);
        score_table_object.reset();
        level_script_test::TearDown();
    }

public:
    // These accessors are public because the checks in the table are lambdas that reach them
    // through a reference to this class, which protected access from a derived test would not
    // allow.
    envir& world() { return game_object->environment; }
    // With 1 as second argument a missing room comes back as null, as the cellar row relies on, so
    // the names dereferenced here must exist in the sample level.
    room& hall() { return *world().get_room("hall", 1); }
    room& arena() { return *world().get_room("arena", 1); }
};

// The check receives the running test as an argument, so the table's lambdas need no captures to
// reach the level.
struct room_case {
    const char* statement;
    const char* trace;
    std::function<bool(room_events_test&)> holds;
};

TEST_F(room_events_test, each_statement_acts_while_the_script_is_read) {
    // The rows share one level and their order matters: the cellar must be absent before the row
    // that creates it. The current takes only its direction from the vector, so <0,0,5> with 2
    // gives {0, 0, 2}. The next row's zero vector then gives no current at all, which also shows
    // that a new current replaces the old one although the trace says adding. A light level of
    // 12.9 is cut to 12, not rounded.
    const room_case cases[] = {
        {"reset_rooms()", "OBSOLETE EVENT: reset_rooms\n", [](room_events_test&) { return true; }},
        {"create_rooms(0)", "OBSOLETE EVENT: create rooms\n",
         [](room_events_test& t) { return t.world().get_room("cellar", 1) == nullptr; }},
        {"create_rooms(2, \"cellar\", \"HALL\")", "OBSOLETE EVENT: create rooms\n   cellar\n   HALL\n",
         [](room_events_test& t) {
             return t.world().get_room("cellar", 1) != nullptr && t.world().get_room("hall", 1) == &t.hall();
         }},
        {"add_to_room(\"hall\", $crate.off)", "add_to_room: adding crate.off to room hall\n",
         [](room_events_test& t) { return t.world().get_fixture("crate.off", 1)->body_room == &t.hall(); }},
        {"add_current_to_room(\"arena\", <0,0,5>, 2)", "add_current_to_room: adding 2.000000 to room arena\n",
         [](room_events_test& t) { return t.arena().current == vec3{0.0f, 0.0f, 2.0f}; }},
        {"add_current_to_room(\"arena\", <0,0,0>, 2)", "add_current_to_room: adding 2.000000 to room arena\n",
         [](room_events_test& t) { return t.arena().current == vec3{}; }},
        {"light_source_set($door.off, 0.75)", "",
         [](room_events_test& t) {
             const fixture* door = t.world().get_fixture("door.off", 1);
             // Both the flag and the level must be set; 0.75 has an exact float value, so plain
             // equality holds.
             return door->light_source == 1 && door->light_source_level == 0.75f;
         }},
        {"set_light_level(\"hall\", 12.9)", "set_light_level:  room hall to 12.900000\n",
         [](room_events_test& t) { return t.hall().light_level == 12; }},
        {"use_transfer_points_in_room(\"Hall\")", "use_transfer_points_in_room: Hall\n",
         [](room_events_test& t) { return t.hall().use_transfer_points == 1; }},
        {"scissor_separate(\"a\", \"b\", \"c\")", "OBSOLETE EVENT: scissor_separate\n",
         [](room_events_test&) { return true; }},
        {"set_camera_to_room(\"hall\")", "set_camera_to_room: hall\n",
         [](room_events_test& t) { return camera_object.current_room == &t.hall(); }},
        {"set_camera_miny(\"arena\", 40)", "set_camera_miny: arena,40.000000\n",
         [](room_events_test& t) {
             // The camera stood in the hall after the row before, so this also shows that setting
             // a room's minimum height moves the camera to that room.
             return camera_object.current_room == &t.arena() && t.arena().camera_minimum_height == 40.0f;
         }},
        {"level_name(\"Castle Courtyard\")", "",
         [](room_events_test&) { return std::string(score_table_object.current_level_name().data()) == "Castle Courtyard"; }},
    };
    for (const room_case& c : cases) {
        // The trace is compared whole, so the lines of earlier rows have to go first.
        log.clear();
        delete_all_events();
        // In a block that is never launched.
        load(std::string("never { ") + c.statement + "; }");
        EXPECT_EQ(log, c.trace) << c.statement;
        EXPECT_TRUE(c.holds(*this)) << c.statement;
        // No thread exists, so whatever the row changed was changed by the load alone.
        EXPECT_EQ(event_threads.count, 0);
    }
    // A thread that reaches one passes it in the same step.
    delete_all_events();
    // The flag is a marker behind the room statement: with bit 4 set and no thread left after one
    // step, the thread cannot have waited at it.
    load("s { set_light_level(\"hall\", 3); set_flag(4, 1); }");
    launch("s");
    steps(1);
    EXPECT_EQ(event_threads.count, 0);
    EXPECT_EQ(flags().test_bit(4), 1);
}

TEST_F(room_events_test, a_missing_room_or_entity_or_a_long_name_stops_the_load_where_it_stands) {
    // The long names sit on the limit: the level name has 20 characters and the room name 32, and
    // both are refused. create_rooms(16) gives no names at all, so its count is refused before a
    // name is missed.
    const std::pair<const char*, const char*> cases[] = {
        {"set_light_level(\"crypt\", 3)", "Bad room name passed to envir::get_room(): crypt"},
        {"set_camera_to_room(\"crypt\")", "Bad room name passed to envir::get_room(): crypt"},
        {"add_to_room(\"hall\", $nothing)", "Couldn't find a fixture of that name."},
        {"add_to_room(\"crypt\", $crate.off)", "Bad room name passed to envir::get_room(): crypt"},
        {"light_source_set($nothing, 1)", "light_source_set: Couldnt find entity."},
        {"level_name(\"A Name Of Twenty Ch.\")", "Level name too long."},
        {"create_rooms(16)", "create_rooms: more rooms than a statement holds."},
        {"create_rooms(1, \"a_room_name_of_thirty_two_chars_\")",
         "create_rooms: room name too long: a_room_name_of_thirty_two_chars_"},
    };
    for (const auto& [statement, error] : cases)
        EXPECT_EQ(load_error(statement), std::string("test.evt (line 2):  Event parsing error: ") + error) << statement;
    // Nineteen characters still fit the score table's name.
    delete_all_events();
    // With its terminating zero this name takes 20 characters, one fewer than the refused name
    // needs.
    load("s { level_name(\"A Name Of Nineteen.\"); }");
    EXPECT_STREQ(score_table_object.current_level_name().data(), "A Name Of Nineteen.");
}

}  // namespace
