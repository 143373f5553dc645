// One call of the play loop: the pacing of the local input, the exchange,
// the late sections, the end tests and what a stop hands back.
#include "game/game_step.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/config/game_config.h"
#include "base/data_file.h"
#include "behaviour/brains/net_player_brain.h"
#include "events/event.h"
#include "events/event_script.h"
#include "frontend/melee_setup.h"
#include "game/net_messages.h"
#include "host/clock.h"
#include "host/debug_output.h"
#include "platform/keyboard.h"
#include "render/sprite.h"
#include "tests/support/data_fixture.h"
#include "tests/support/memory_devices.h"
#include "tests/support/net_peers.h"
#include "world/moving_object.h"

namespace {

// Sets only the three end conditions. The tests pass limits out of reach, such as 999999 seconds
// or 9999 kills, for the ends that must not fire, and 0 for the one that must.
melee_entry entry(int32_t seconds, int32_t kill_target, int32_t margin) {
    melee_entry e;
    e.time_limit = seconds;
    e.kill_target = kill_target;
    e.kill_margin = margin;
    return e;
}

// A game without a level, offline, on the virtual clock, with one melee
// entry selected.
class game_step : public ::testing::Test {
protected:
    // The clock and the selected entry are set before the game is built. Time then moves only when
    // a test advances it, in milliseconds.
    void SetUp() override {
        host::use_virtual_clock(10000);
        select(entry(999999, 9999, 0));
        game_object = new game;
        g_paused = 0;
        g_single_step = 0;
        game_config_object.real_time = 1;
        g_keyboard.poll();
    }
    // The globals outlive each test, so they are put back here, and the game pointer is cleared so
    // that nothing finds the deleted game.
    void TearDown() override {
        delete game_object;
        game_object = nullptr;
        melee_list.clear();
        melee_setup_object = melee_setup("Dovan");
        reset_network_game_state();
        g_frame_counter = 0;
        g_frames_sent = 0;
        game_config_object.real_time = 1;
        host::use_real_clock();
    }
    // Replaces the whole list, so index 0 is the only entry; a test may call it again before play
    // starts to change the end conditions.
    static void select(const melee_entry& e) {
        melee_list.clear();
        melee_list.add(e);
        melee_setup_object.melee_index = 0;
    }
    // One pass of the play loop, giving 0 while play goes on and 1 when it stopped.
    int32_t call() {
        stop = {};
        // A mark that must be overwritten: a test expecting an empty name fails if the loop leaves
        // the buffer alone.
        name[0] = 'x';
        name[1] = '\0';
        return run_game_frame(game_object, stop, name);
    }

    test_support::memory_devices devices_;
    stop_request stop{};
    char name[260]{};
};

// Inputs are numbered from 0, so after one call one input is sent, number 0 is applied and the
// queue is empty again.
TEST_F(game_step, offline_input_goes_into_queue_0_and_is_applied_at_once) {
    game_object->start_play();
    EXPECT_EQ(g_frames_sent, 0);
    EXPECT_EQ(call(), 0);
    EXPECT_EQ(g_frames_sent, 1);
    EXPECT_EQ(g_frame_counter, 1);
    EXPECT_EQ(g_input_rings[0].count, 0);
    EXPECT_EQ(g_applied_inputs[0].input_number, 0u);
    // A second start of play while play runs changes nothing.
    game_object->start_play();
    // A full start would have set this count back to 0.
    EXPECT_EQ(g_frames_sent, 1);
    EXPECT_EQ(g_frame_counter, 1);
}

TEST_F(game_step, stopping_play_empties_the_network_key_queues) {
    key_queue& keys = net_player_devices_of(2).keys;
    // State 0 is a key going down and 1 a key let go, which is why key 9 counts as down once the
    // queue is applied.
    for (uint8_t k = 1; k <= 9; ++k) keys.push(key_event{k, 0});
    game_object->request_stop({1, 0}, "");
    EXPECT_EQ(call(), 1);
    EXPECT_TRUE(keys.empty()) << "the next game starts without the last one's keys";
    EXPECT_EQ(keys.is_down(9), 1) << "what was queued was applied, not thrown away";
    // The devices are reached by slot number and not through the game, so the keys are released
    // here for the tests that follow.
    for (uint8_t k = 1; k <= 9; ++k) keys.handle_key(key_event{k, 1});
}

// An input falls due every 55 ms. The 2000 ms stall owes 36 of them; moving the start time on by
// 33 * 55 = 1815 ms leaves 185 ms, which is three inputs and 20 ms over.
TEST_F(game_step, a_stall_drops_what_is_more_than_three_inputs_late) {
    game_object->start_play();
    for (int i = 0; i <= g_warm_up_frames; ++i) call();
    ASSERT_EQ(g_frames_sent, 11) << "one input a call while warming up";
    // The clock restarts with the loop in step, then stalls for two seconds.
    const uint32_t start = host::time_ms();
    g_pace_start_time = start;
    g_pace_start_frame = g_frames_sent;
    host::advance_virtual_clock(2000);
    call();
    EXPECT_EQ(g_pace_start_time, start + 33u * 55u);
    EXPECT_EQ(g_frames_sent, 11) << "no input in the call that moves the clock";
    for (int i = 0; i < 5; ++i) call();
    EXPECT_EQ(g_frames_sent, 14) << "three inputs owed, not 36";
    // Each round adds 56 ms to the 20 ms left over, so exactly one input falls due per round; the
    // second call shows that no extra one is made. The 18 rounds last 1008 ms.
    for (int i = 0; i < 18; ++i) {
        host::advance_virtual_clock(56);
        call();
        call();
    }
    EXPECT_EQ(g_frames_sent, 14 + 18) << "then 18 a second";
}

TEST_F(game_step, the_late_sections_start_at_step_12) {
    // The clock stands still in this test, so the steps must not depend on it: without real-time
    // pacing each call makes one step.
    game_config_object.real_time = 0;
    game_object->start_play();
    const vec3 still{};
    // The sprite starts at height 100 with no speed but flagged as moving, so its height changes
    // only once the section that moves it runs.
    auto* falling = new sprite(nullptr, 1, 1, 0, {0, 100, 0}, &still, 1u << moving_object::flag_moving, -1);
    for (int step = 1; step <= 12; ++step) {
        call();
        ASSERT_EQ(g_frame_counter, step);
        if (step < 12)
            EXPECT_FLOAT_EQ(falling->position.y, 100.0f) << step;
        else
            EXPECT_LT(falling->position.y, 100.0f) << step;
    }
}

// The limit is tested after the step has run, so the counter reads 1 although play ends in that
// same call.
TEST_F(game_step, a_time_limit_of_0_stops_play_on_the_first_step) {
    select(entry(0, 9999, 0));
    game_object->start_play();
    EXPECT_EQ(call(), 1);
    EXPECT_EQ(g_frame_counter, 1);
    EXPECT_EQ(stop.kind, 1);
    EXPECT_EQ(stop.movie, 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(game_object->play_started, 0) << "play may start again";
    // The 7 is a mark: start_play returns it to 0 only when it does its full work, not when it
    // takes play as already running.
    g_frames_sent = 7;
    game_object->start_play();
    EXPECT_EQ(g_frames_sent, 0) << "and then starts in full";
}

// The kind decides, not the movie flag: kinds 2 and 3 return the name, while kind 1 returns an
// empty one even with the flag set. Kind and flag themselves come back unchanged.
TEST_F(game_step, a_stop_hands_back_its_name_only_for_a_save_or_a_scene) {
    struct row {
        int32_t kind, movie;
        const char* expected;
    };
    for (const row& r : {row{2, 0, "saves\\a.dbs"}, row{3, 1, "saves\\a.dbs"}, row{0, 0, ""}, row{1, 1, ""}}) {
        // The stop of the previous round ended play, so each round has to start it again.
        game_object->start_play();
        game_object->request_stop({r.kind, r.movie}, "saves\\a.dbs");
        EXPECT_EQ(call(), 1) << r.kind;
        EXPECT_EQ(stop.kind, r.kind);
        EXPECT_EQ(stop.movie, r.movie);
        EXPECT_STREQ(name, r.expected) << r.kind;
    }
}

// A kill target of 0 is met on the first step. The script toggles its flag instead of setting it,
// so a second launch would show by turning bit 5 back to 0.
TEST_F(game_step, a_kill_target_met_launches_delayed_quit_once) {
    select(entry(999999, 0, 0));
    parse_event_script("delayed_quit\n{\n    toggle_flag(5);\n}\n", "scenes\\test.evt");
    game_object->start_play();
    call();
    EXPECT_EQ(melee_setup_object.decided, 1);
    for (int i = 0; i < 3; ++i) call();
    EXPECT_EQ(game_object->state->script_flags.test_bit(5), 1) << "toggled once, not on every step";
    game_object->request_stop({1, 0}, "");
    call();
    EXPECT_EQ(melee_setup_object.decided, 0) << "stopping play clears it for the next game";
}

// With the diagnostic files on, each step leaves a note in the current
// folder: the step, the keyboard polls and the inputs sent so far. A program
// feeding this one keys places them by it, so in play every poll must make
// exactly one input.
TEST_F(game_step, with_the_diagnostic_files_each_step_notes_its_step_polls_and_inputs) {
    test_support::temp_folder folder;
    const std::filesystem::path old = std::filesystem::current_path();
    // The note goes to the current folder, so the test moves into a temporary one and moves back
    // before its checks.
    std::filesystem::current_path(folder.path());
    game_config_object.real_time = 0;
    game_object->start_play();
    struct note {
        int step = -1, poll = -1, sent = -1;
    };
    const auto read_note = [&] {
        note n;
        const std::string text = test_support::read_file(folder.path() / "STEP.TXT");
        // A missing or incomplete note gives -1 in all three fields, which the step check below
        // then rejects.
        if (std::sscanf(text.c_str(), "step %d poll %d sent %d\n", &n.step, &n.poll, &n.sent) != 3) return note{};
        return n;
    };
    // Step 1 runs with the files off, so the four notes cover steps 2 to 5.
    call();
    const bool noted_while_off = std::filesystem::exists(folder.path() / "STEP.TXT");
    g_diag_files = 1;
    std::vector<note> notes;
    for (int i = 0; i < 4; ++i) {
        call();
        notes.push_back(read_note());
    }
    g_diag_files = 0;
    std::filesystem::current_path(old);
    EXPECT_FALSE(noted_while_off) << "only with the diagnostic files";
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].step, static_cast<int>(i) + 2);
        EXPECT_EQ(notes[i].sent, static_cast<int>(i) + 2);
        // Compares the gap between the two counts, not the counts themselves, so polls made before
        // play do not matter.
        EXPECT_EQ(notes[i].poll - notes[i].sent, notes[0].poll - notes[0].sent) << "one poll an input, step " << i + 2;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "STEP.TMP")) << "the note is put in place whole";
}

// This machine hosts a session of three.
class network_step : public game_step {
protected:
    void SetUp() override {
        game_step::SetUp();
        host::capture_debug_output(&debug_);
        peers_ = test_support::make_net_session(hub_, 2);
        g_net_transport = peers_[0]->transport.get();
        melee_setup_object.ready = {1, 1, 1, 0};
        reset_network_game_state();
    }
    // The transport is borrowed from the first peer and the capture points at a member, so both
    // are let go before the fixture's members are destroyed.
    void TearDown() override {
        g_net_transport = nullptr;
        host::capture_debug_output(nullptr);
        game_step::TearDown();
    }
    // Plays the part of another machine: the input arrives as bytes from that peer, with the
    // checksum it claims for its world.
    void send_input(size_t peer, uint32_t number, uint32_t checksum = 0) {
        frame_input f;
        f.input_number = number;
        f.checksum = checksum;
        const auto bytes = f.to_bytes();
        peers_[peer]->transport->send(bytes.data(), flag_set{});
    }

    // Declared before the peers made from it, so it is destroyed after them.
    host::memory_net_hub hub_;
    std::vector<std::unique_ptr<test_support::net_peer>> peers_;
    std::string debug_;
};

// A step takes one input from each of the three queues, so the late input of player 2 releases
// exactly one step.
TEST_F(network_step, one_empty_queue_of_three_stops_everyone) {
    send_input(1, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(call(), 0);
    EXPECT_EQ(g_frame_counter, 0) << "player 2 has sent nothing";
    EXPECT_EQ(g_frames_sent, 3) << "the own inputs wait, up to the lag";
    send_input(2, 0);
    EXPECT_EQ(call(), 0);
    EXPECT_EQ(g_frame_counter, 1);
}

// No peer sends, so no step uses up an own input and the number sent equals the number waiting.
TEST_F(network_step, the_own_queue_holds_no_more_than_the_lag) {
    for (int i = 0; i < 20; ++i) call();
    EXPECT_EQ(g_frames_sent, game_object->max_lag);
    EXPECT_EQ(g_frame_counter, 0);
}

TEST_F(network_step, a_peer_whose_world_differs_ends_play_in_the_same_call) {
    // TearDown does not restore this switch, so the test saves it and puts it back itself.
    const int32_t quit_on_desync = g_quit_on_desync;
    g_quit_on_desync = 1;
    send_input(1, 0);
    // Both peers must send, or the step would wait; only the checksum of player 2 disagrees.
    send_input(2, 0, 12345);
    EXPECT_EQ(call(), 1);
    EXPECT_EQ(g_desync_detected, 1);
    EXPECT_EQ(stop.kind, 1);
    EXPECT_STREQ(name, "");
    g_quit_on_desync = quit_on_desync;
}

}  // namespace
