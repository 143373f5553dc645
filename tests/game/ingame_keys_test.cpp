// The keys of play beside the fighter's controls: what each acts on, and
// which of them a network game leaves working.
#include "game/ingame_keys.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/config/game_config.h"
#include "game/game.h"
#include "game/game_render.h"
#include "game/game_step.h"
#include "game/net_messages.h"
#include "host/net_memory.h"
#include "platform/keyboard.h"
#include "platform/net_transport.h"
#include "tests/support/memory_devices.h"
#include "tests/support/net_peers.h"
#include "ui/page.h"

namespace {

// The tests write key state straight into g_keyboard, call handle_game_keys and then read the
// globals, config fields and page messages it leaves behind. No frame loop runs here, so a test
// that wants a new batch of keys clears the changes array itself between two calls. The fixture
// puts this shared state back before and after each test, and a second fixture adds a network
// transport on top, so that the same call can be compared offline and in a network game.
constexpr uint8_t escape = 0x01, left_ctrl = 0x1D, key_3 = 0x04, key_5 = 0x06, grave = 0x29, f3 = 0x3D, f4 = 0x3E,
                  f5 = 0x3F, f6 = 0x40, f9 = 0x43, print_screen = 0xB7;

// Play starts unpaused with the game owning the keyboard. The development keys are switched on as
// well, so when the network test sees no capture, it is the network game that blocks it and not
// this switch.
class ingame_keys : public ::testing::Test {
protected:
    void SetUp() override {
        g_keyboard.down.fill(0);
        g_keyboard.changes.fill(0);
        g_page_messages = page_message_ring{};
        g_game_keyboard = 1;
        g_paused = 0;
        g_debug_keys = 1;
        // The toggles write to the global config, so this copy serves twice: as the baseline the
        // tests compare with, and to restore the config in TearDown.
        saved_config_ = game_config_object;
    }
    void TearDown() override {
        g_keyboard.down.fill(0);
        g_keyboard.changes.fill(0);
        // Typed keys enter through handle_key and not through the two arrays, so zeroing the
        // arrays is not relied on alone.
        g_keyboard.flush();
        g_page_messages = page_message_ring{};
        g_game_keyboard = 0;
        g_paused = 0;
        g_debug_keys = 0;
        g_capture_on = 0;
        g_capture_frames_left = 0;
        g_capture_interval = 1;
        g_net_transport = nullptr;
        game_config_object = saved_config_;
    }
    // The key went down in this batch (and, held, is still down).
    static void press(uint8_t scan) {
        g_keyboard.changes[scan] = 1;
        g_keyboard.down[scan] = 1;
    }
    // Sets only the down state, so the key acts as a modifier and does not count as newly pressed.
    static void hold(uint8_t scan) { g_keyboard.down[scan] = 1; }
    static std::vector<std::string> messages() {
        std::vector<std::string> out;
        // The ring is read from head onward and wraps at its capacity: with head on the last slot
        // and a count of 2, the second message comes from slot 0.
        for (int32_t i = 0; i < g_page_messages.count; ++i)
            out.push_back(g_page_messages.slots[static_cast<size_t>((g_page_messages.head + i) % page_message_capacity)].c_str());
        return out;
    }

    test_support::memory_devices devices_;
    game game_;
    game_config saved_config_;
};

TEST_F(ingame_keys, the_function_keys_toggle_the_screen_aids) {
    press(f3);
    press(f4);
    press(f6);
    press(f9);
    handle_game_keys(&game_);
    // The expected value is the flip of the saved one, so the test holds whatever the config
    // starts with: 0 must become 1, and any other value 0.
    EXPECT_EQ(game_config_object.overlays_key, saved_config_.overlays_key == 0 ? 1 : 0);
    EXPECT_EQ(game_config_object.demo_flag, saved_config_.demo_flag == 0 ? 1 : 0);
    EXPECT_EQ(game_config_object.show_scores, saved_config_.show_scores == 0 ? 1 : 0);
    EXPECT_EQ(g_paused, 1);
    // The same batch seen again by the next call does not toggle again once
    // the keyboard has taken a new batch.
    g_keyboard.changes.fill(0);
    handle_game_keys(&game_);
    EXPECT_EQ(g_paused, 1);
}

TEST_F(ingame_keys, escape_opens_the_options_menu_once_and_pauses_offline) {
    press(escape);
    handle_game_keys(&game_);
    EXPECT_EQ(messages(), std::vector<std::string>{"open_options_menu"});
    // Giving up the keyboard is what makes the second Escape below do nothing, so the message
    // count stays at 1.
    EXPECT_EQ(g_game_keyboard, 0);
    EXPECT_EQ(g_paused, 1);
    EXPECT_EQ(g_keys_drain, 1);
    // With the menu open the page handles Escape, not the game.
    press(escape);
    handle_game_keys(&game_);
    EXPECT_EQ(g_page_messages.count, 1);
}

struct fall_case {
    const char* name;
    uint32_t quest_game;
    int32_t game_keyboard;
    bool death_restore;
};

class after_the_fall : public ingame_keys, public ::testing::WithParamInterface<fall_case> {};

TEST_P(after_the_fall, escape_offers_the_restore_in_a_quest_and_ends_any_other_game) {
    const fall_case& c = GetParam();
    // With end_state at 1 Escape no longer opens the options menu; quest_game alone decides
    // between the restore message and the stop request, as the two quest rows differ only in who
    // owns the keyboard.
    game_.end_state = 1;
    game_.quest_game = c.quest_game;
    g_game_keyboard = c.game_keyboard;
    press(escape);
    handle_game_keys(&game_);
    if (c.death_restore) {
        EXPECT_EQ(messages(), std::vector<std::string>{"Death Restore"});
        EXPECT_EQ(game_.stop_requested, 0u);
    } else {
        EXPECT_TRUE(messages().empty());
        EXPECT_EQ(game_.stop_requested, 1u);
        EXPECT_EQ(game_.stop_kind, 1);
        EXPECT_EQ(game_.stop_movie, 0);
    }
    EXPECT_EQ(g_paused, 0) << "no menu";
}

// The name field becomes part of the test's name, so it must be unique among the rows.
INSTANTIATE_TEST_SUITE_P(cases, after_the_fall,
                         ::testing::Values(fall_case{"quest", 1, 1, true},
                                           // Also while the game does not own the keyboard.
                                           fall_case{"quest_menu_open", 1, 0, true}, fall_case{"melee", 0, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ingame_keys, a_drop_lock_holds_escape_back_for_one_call) {
    g_drop_lock_a = 1;
    press(escape);
    handle_game_keys(&game_);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(g_drop_lock_a, 0) << "the lock lasts one step, not the rest of the run";
    // The changes array was not cleared, so this second call sees the same press, now without the
    // lock, and opens the menu.
    handle_game_keys(&game_);
    EXPECT_EQ(messages(), std::vector<std::string>{"open_options_menu"});
}

TEST_F(ingame_keys, any_typed_key_in_a_timed_network_match_quits_and_nothing_else_is_handled) {
    game_.end_state = 2;
    // F9 would pause an ordinary offline game. Here it only counts as a typed key, which g_paused
    // staying 0 confirms.
    g_keyboard.handle_key(key_event{f9, 0});
    press(escape);
    handle_game_keys(&game_);
    EXPECT_EQ(g_quit_key_pressed, 1);
    EXPECT_EQ(g_paused, 0);
    EXPECT_TRUE(messages().empty());
    // TearDown does not reset this flag, so the test clears it before the next one runs.
    g_quit_key_pressed = 0;
}

TEST_F(ingame_keys, the_capture_keys_set_up_the_frame_capture) {
    hold(left_ctrl);
    press(key_5);
    handle_game_keys(&game_);
    EXPECT_EQ(g_capture_on, 1);
    EXPECT_EQ(g_capture_frames_left, -1);
    EXPECT_EQ(g_capture_interval, 1);
    g_keyboard.changes.fill(0);
    // Key 5 is still down from the first press, but its change flag is cleared, so only key 3
    // acts: the capture goes from no frame limit (-1) at interval 1 to 20 frames at interval 3.
    press(key_3);
    handle_game_keys(&game_);
    EXPECT_EQ(g_capture_on, 1);
    EXPECT_EQ(g_capture_frames_left, 20);
    EXPECT_EQ(g_capture_interval, 3);
    g_keyboard.changes.fill(0);
    press(key_5);
    handle_game_keys(&game_);
    EXPECT_EQ(g_capture_on, 0);
}

// A network game with three machines, this one the host.
class network_keys : public ingame_keys {
protected:
    void SetUp() override {
        ingame_keys::SetUp();
        peers_ = test_support::make_net_session(hub_, 2);
        g_net_transport = peers_[0]->transport.get();
        // Without a running network the tests below would exercise the offline keys, so setup
        // stops here.
        ASSERT_EQ(network_running(), 1);
    }
    void TearDown() override {
        // The transport belongs to peers_, which is destroyed after TearDown, so the global
        // pointer is dropped first.
        g_net_transport = nullptr;
        ingame_keys::TearDown();
    }
    // Declared before peers_ and therefore destroyed after them, so the hub outlives the peers
    // made on it.
    host::memory_net_hub hub_;
    std::vector<std::unique_ptr<test_support::net_peer>> peers_;
};

TEST_F(network_keys, only_the_screen_aids_chat_and_escape_work) {
    hold(left_ctrl);
    press(key_5);
    press(print_screen);
    press(f9);
    press(f3);
    press(f5);
    handle_game_keys(&game_);
    EXPECT_EQ(g_capture_on, 0) << "no development keys";
    EXPECT_EQ(g_paused, 0) << "no pause";
    EXPECT_EQ(game_config_object.overlays_key, saved_config_.overlays_key == 0 ? 1 : 0);
    EXPECT_EQ(game_config_object.compass_key, saved_config_.compass_key == 0 ? 1 : 0);

    g_keyboard.changes.fill(0);
    press(grave);
    handle_game_keys(&game_);
    EXPECT_EQ(g_game_keyboard, 0) << "the chat line takes the keys";

    // The chat line took the keyboard, so it is handed back by hand; otherwise Escape would not
    // open the menu.
    g_game_keyboard = 1;
    g_keyboard.changes.fill(0);
    press(escape);
    handle_game_keys(&game_);
    EXPECT_EQ(messages(), std::vector<std::string>{"open_options_menu"});
    EXPECT_EQ(g_paused, 0) << "a network game never pauses";
}

}  // namespace
