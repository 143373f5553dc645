// The camera in the play loop: every step of play steps the camera, also
// while the world is paused.
#include <gtest/gtest.h>

#include "base/config/game_config.h"
#include "base/data_file.h"
#include "behaviour/camera/camera.h"
#include "frontend/melee_setup.h"
#include "game/game.h"
#include "game/game_step.h"
#include "game/net_messages.h"
#include "host/clock.h"
#include "platform/keyboard.h"
#include "tests/support/camera_fixture.h"
#include "tests/support/data_fixture.h"
#include "tests/support/memory_devices.h"

namespace {

// Builds a real game over a temporary data set and drives it one play-loop call at a time, so the
// camera is stepped by the loop and not by the test. The attribute file has to be written before
// the game is constructed, because the constructor reads it. The game, the camera and the play
// flags are globals, so TearDown puts them back for the next test.
class camera_in_game : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        write_data("misc/camera.att", test_support::sample_camera_attributes());
        host::use_virtual_clock(10000);
        melee_entry e;
        e.time_limit = 999999;
        e.kill_target = 9999;
        melee_list.clear();
        melee_list.add(e);
        melee_setup_object.melee_index = 0;
        game_object = new game;
        g_paused = 0;
        g_single_step = 0;
        game_config_object.real_time = 1;
        g_keyboard.poll();
        game_object->start_play();
    }
    void TearDown() override {
        delete game_object;
        game_object = nullptr;
        melee_list.clear();
        melee_setup_object = melee_setup("Dovan");
        reset_network_game_state();
        g_frame_counter = 0;
        g_frames_sent = 0;
        g_paused = 0;
        camera_object.shake_offset = {};
        // The camera outlives the game, so the values read from the file are cleared by hand.
        for (camera_attribute& a : camera_object.attributes) a = {};
        host::use_real_clock();
        data_set_test::TearDown();
    }
    // One call of the play loop; 1 when it ran a step.
    static int32_t stepped() {
        stop_request stop{};
        char name[260]{};
        // The counter's change tells whether a step ran; the call itself is not asked.
        const int32_t before = g_frame_counter;
        run_game_frame(game_object, stop, name);
        return g_frame_counter - before;
    }

    test_support::memory_devices devices_;
};

TEST_F(camera_in_game, each_step_of_play_steps_the_camera_also_while_paused) {
    EXPECT_EQ(camera_object.attribute(MOVE_LATENCY_FACTOR),
              camera_object.attributes[MOVE_LATENCY_FACTOR].default_value);
    // TearDown leaves zeros behind, so a value other than zero must come from the file.
    EXPECT_NE(camera_object.attributes[MOVE_LATENCY_FACTOR].default_value, 0.0f) << "the game read the file";
    // The user camera stays put, so only the shake moves it: a step adds it
    // once and takes last step's off again.
    camera_object.make_current(camera::user_index);
    // Taken once, before both passes, so a shake left over from one step would show in every later
    // check.
    const vec3 at = camera_object.position;
    camera_object.shake_offset = {0.0f, 5.0f, 0.0f};
    for (const int32_t paused : {0, 1}) {
        g_paused = paused;
        ASSERT_EQ(stepped(), 1) << paused;
        EXPECT_EQ(camera_object.applied_shake, (vec3{0.0f, 5.0f, 0.0f})) << paused;
        EXPECT_EQ(camera_object.position, (at + vec3{0.0f, 5.0f, 0.0f})) << paused;
        camera_object.shake_offset = {0.0f, 2.0f, 0.0f};
        ASSERT_EQ(stepped(), 1) << paused;
        EXPECT_EQ(camera_object.applied_shake, (vec3{0.0f, 2.0f, 0.0f})) << paused;
        EXPECT_EQ(camera_object.position, (at + vec3{0.0f, 2.0f, 0.0f})) << paused;
        // Sets up the paused pass: the eye stands at +2, the next step takes 2 off and adds 5, and
        // the first check expects +5 again.
        camera_object.shake_offset = {0.0f, 5.0f, 0.0f};
    }
}

}  // namespace
