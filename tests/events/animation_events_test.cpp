// Animation events on the sample hall's lever: loading its swing under a
// name, playing it with the thread held for its length, looping, attaching,
// a polygon's texture frame, and the statements' faults.
#include <gtest/gtest.h>

#include <string>

#include "tests/events/script_fixture.h"
#include "world/animation.h"
#include "world/fixture.h"
#include "world/level_env.h"

namespace {

class animation_events_test : public test_support::level_script_test {
protected:
    void SetUp() override {
        level_script_test::SetUp();
        // The list is global, so animations from an earlier test would still be found by name.
        the_animation_list().clear();
    }
    void TearDown() override {
        // Emptied before the base tears down, since an attached animation points at a fixture of
        // the level.
        the_animation_list().clear();
        level_script_test::TearDown();
    }
    static const char* const lever_pull;
};
const char* const animation_events_test::lever_pull = "l { load_animation(\"courtyard\\lever.vue\", \"lever_pull\", 0); }\n";

TEST_F(animation_events_test, play_holds_its_thread_until_the_swing_ends) {
    // The upper-case name finds the animation loaded in lower case. The flag marks the moment the
    // thread gets past play_animation.
    load(std::string(lever_pull) + "p { play_animation(\"LEVER_PULL\"); set_flag(9, 1); }");
    launch("l");
    steps(1);
    animation* swing = the_animation_list().find("lever_pull");
    ASSERT_NE(swing, nullptr);
    EXPECT_EQ(log, "load_animation: courtyard\\lever.vue\n");
    launch("p");
    int frames = 0;
    // The limit of 100 ends the loop if the thread never goes on.
    while (flags().test_bit(9) == 0 && frames < 100) {
        // Sampled before the step, because it is the value the waiting thread sees in this frame.
        const int32_t was_playing = swing->playing;
        steps(1);
        // Runs after the scripts: the first step starts the swing, the 16th update ends it, and
        // the 17th step finds it stopped and sets the flag.
        the_animation_list().update_all();
        ++frames;
        if (flags().test_bit(9) != 0) {
            EXPECT_EQ(was_playing, 0) << "goes on in the frame the flag is first seen clear";
        }
    }
    EXPECT_EQ(frames, 17) << "16 frames of swing, then the next statement";
    EXPECT_EQ(swing->playing, 0);
}

TEST_F(animation_events_test, the_other_statements_set_the_swing_and_write_their_lines) {
    load(std::string(lever_pull) +
         "s { loop_animation(\"lever_pull\", 0, 10); allow_severing_animation(\"lever_pull\", 1);"
         " stop_loop_animation(\"lever_pull\"); attach_animation_to_fixture($lever.off, \"lever_pull\");"
         " polygon_set_anim($lever_base.off, 0, 2, 0, 1); }");
    launch("l");
    steps(1);
    // Drops the line written by the load, so that the comparison covers block "s" alone.
    log.clear();
    launch("s");
    steps(1);
    EXPECT_EQ(log,
              "loop_animation: lever_pullFrame 0-10\n"
              "allow_severing_animation: lever_pull\n"
              "stop_loop_animation: lever_pull\n"
              "attach_animation_to_fixture: lever_pull\n"
              "polygon_set_anim: 0\n");
    animation* swing = the_animation_list().find("lever_pull");
    EXPECT_EQ(swing->first_loop_frame, 0);
    EXPECT_EQ(swing->last_loop_frame, 10);
    // Stopping the loop clears the looping mark but keeps the frame range 0 to 10.
    EXPECT_EQ(swing->looping, 0);
    EXPECT_EQ(swing->allow_severing, 1);
    EXPECT_EQ(swing->attached_body, game_object->environment.get_fixture("lever.off", 1));
}

TEST_F(animation_events_test, a_missing_animation_fixture_polygon_or_puller_is_an_orderly_error) {
    // Fixtures and polygon indexes are checked while the script is read, so these two fail without
    // a launch.
    EXPECT_EQ(load_error("polygon_set_anim($lever_base.off, 4000, 0, 0, 1)"),
              "test.evt (line 2):  Event parsing error: polygon_set_anim:  invalid polygon index 4000");
    EXPECT_EQ(load_error("attach_animation_to_fixture($nothing, \"lever_pull\")"),
              "test.evt (line 2):  Event parsing error: fixture_event:  invalid fixture name");
    // These load without complaint and fail when run, because an animation gets its name from a
    // statement that itself has to run first.
    const std::pair<const char*, const char*> run_cases[] = {
        {"play_animation(\"no_such\")", "play_animation:  invalid parameter"},
        {"attach_animation_to_fixture($lever.off, \"no_such\")", "attach_animation_to_fixture:  invalid parameter"},
        {"do_port_lever()", "do_port_lever:  invalid parameter"},
    };
    for (const auto& [statement, error] : run_cases) {
        // Removes the block of the previous case, as each case defines "s" again.
        delete_all_events();
        load(std::string("s {\n") + statement + ";\n}");
        launch("s");
        EXPECT_EQ(error_of([] { steps(1); }), std::string("test.evt (line 2):  Event parsing error: ") + error)
            << statement;
    }
}

}  // namespace
