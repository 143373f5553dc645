// World set-up events in the sample level: start positions in script units,
// triggers bound to the names they launch, brightness, and monsters brought
// back at a script's place.
#include <gtest/gtest.h>

#include <string>

#include "actors/tentacle.h"
#include "tests/events/script_fixture.h"
#include "world/level_env.h"
#include "world/trigger.h"

namespace {

class world_setup_events_test : public test_support::level_script_test {
public:
    envir& world() { return game_object->environment; }
};

TEST_F(world_setup_events_test, a_start_position_is_given_in_units_of_sixty_while_the_script_is_read) {
    const std::size_t before = world().start_positions.size();
    // The block is never launched: both positions are added by the parser alone.
    load("never { add_start_position(<1,0,2>); add_start_position(<-0.5,1,0>); }");
    ASSERT_EQ(world().start_positions.size(), before + 2);
    // 1 * 60 = 60 and 2 * 60 = 120; below, -0.5 * 60 = -30. The new entries follow those the level
    // already had, in script order.
    EXPECT_EQ(world().start_positions[before], (vec3{60.0f, 0.0f, 120.0f}));
    EXPECT_EQ(world().start_positions[before + 1], (vec3{-30.0f, 60.0f, 0.0f}));
}

TEST_F(world_setup_events_test, set_trigger_binds_every_trigger_of_the_name_and_arms_it_again) {
    trigger* found[4]{};
    // The list starts with room for 4 and a count of 0, and get_trigger fills the caller's array
    // with pointers to the level's own triggers, so changes made by the script show through plate.
    trigger_list plates{4, 0, found};
    world().get_trigger("gate_plate", plates);
    ASSERT_GT(plates.count, 0);
    trigger& plate = *found[0];
    // Switched off first, so that the 1 expected after the step can only come from set_trigger.
    plate.enabled = 0;
    load("s { set_trigger(\"gate_plate\", opened); set_trigger(\"gate_plate\", none); set_flag(9, 1); }\n"
         "t { set_trigger(\"gate_plate\", opened); }");
    launch("t");
    steps(1);
    EXPECT_EQ(log, "set_trigger: gate_plate to id:opened\n");
    EXPECT_EQ(plate.event, intern_event_name("opened"));
    EXPECT_EQ(plate.enabled, 1);
    // Both statements of this block run in one step, and the later one, none, decides the event.
    launch("s");
    steps(1);
    EXPECT_EQ(plate.event, -1) << "none launches nothing";
    EXPECT_EQ(flags().test_bit(9), 1);
}

TEST_F(world_setup_events_test, an_unknown_trigger_or_a_long_name_names_the_statement) {
    load("s {\nset_trigger(\"no_such_plate\", opened);\n}");
    launch("s");
    // An unknown trigger is found only when the statement runs, while the long names below are
    // refused during loading.
    const std::string what = error_of([] { steps(1); });
    EXPECT_NE(what.find("test.evt (line 2)"), std::string::npos) << what;
    EXPECT_NE(what.find("no_such_plate"), std::string::npos) << what;
    // The name has 32 characters, one more than the limit; so has the monster prefix below.
    EXPECT_EQ(load_error("set_trigger(\"a_trigger_name_of_32_characters_\", x)"),
              "test.evt (line 2):  Event parsing error: set_trigger: the trigger name is longer than 31 characters.");
    EXPECT_EQ(load_error("infinite_monsters(\"a_monster_prefix_of_32_character\", <0,0,0>)"),
              "test.evt (line 2):  Event parsing error: infinite_monsters: the name prefix is longer than 31 characters.");
}

TEST_F(world_setup_events_test, statements_with_nothing_to_act_on_pass_in_their_frame) {
    // No tentacle in the slots, no monsters in the cast, fog the renderer
    // does not draw.
    load("s { rescale_tentacle(3, 2); default_state_tentacle(45); set_tentacle_furled(-1, 1);"
         " infinite_monsters(\"orc\", <0,0,0>); enable_fogging(0.5); disable_fogging(); set_flag(9, 1); }");
    launch("s");
    steps(1);
    EXPECT_EQ(flags().test_bit(9), 1);
}

TEST_F(world_setup_events_test, a_script_places_the_tentacle_and_then_adjusts_it_by_its_slot) {
    // The tentacle must be added first: the next two statements reach it through slot 0, which it
    // takes in the same step.
    load("s { add_tentacle(\"tent\", <0,0,-200>, <0,0,-100>, <0,0,1>, 64); rescale_tentacle(0, 2);"
         " set_tentacle_furled(0, 1.5); }\n"
         "d { default_state_tentacle(0); }");
    launch("s");
    steps(1);
    // The slot keeps ownership; t is only borrowed and is used again after the second launch.
    tentacle* t = game_object->cast.tentacles[0].get();
    ASSERT_NE(t, nullptr);
    // The point is stored as written, -100, without the factor of 60 that start positions get.
    EXPECT_EQ(t->wall_point, (vec3{0.0f, 0.0f, -100.0f}));
    EXPECT_EQ(t->wall_directions, (vec3{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(t->scale, 2.0f);
    // The script gives 1.5, and the field holds 1.
    EXPECT_EQ(t->furled, 1);
    EXPECT_EQ(t->limp, 1);
    launch("d");
    steps(1);
    // The scale was 2 before this step, so 1 shows that the default state undid the rescaling.
    EXPECT_EQ(t->scale, 1.0f);
}

}  // namespace
