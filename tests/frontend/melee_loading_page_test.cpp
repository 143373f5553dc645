#include "frontend/melee_loading_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "behaviour/brains/brain.h"
#include "behaviour/brains/net_player_brain.h"
#include "base/data_file.h"
#include "base/static_array.h"
#include "frontend/unbuilt_pages.h"
#include "game/game.h"
#include "frontend/arena_page.h"
#include "frontend/melee_setup.h"
#include "host/clock.h"
#include "host/net_memory.h"
#include "platform/net_transport.h"
#include "platform/screen.h"
#include "tests/frontend/menu_page_setup.h"
#include "tests/support/data_fixture.h"
#include "tests/support/net_peers.h"
#include "ui/window.h"
#include "ui/message_queue.h"

namespace {

using test_support::sample_arena;

// A host whose one joiner never says a word, at the start of a match.
class session_start_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        test_support::write_menu_page_files(data_, {"mainmenu/loadingm.bmp"});
        test_support::write_test_font(data_, "stencils/velbonl", true);
        test_support::start_menu_display(20000);
        g_message_queue.records.clear();
        arena_ = std::make_unique<sample_arena>();
        melee_setup_object = melee_setup("Ann Lee");
        melee_setup_object.character = {};
        peers_ = test_support::make_net_session(hub_, 1);
        g_net_transport = peers_[0]->transport.release();
        current_page = &g_melee_loading_page;
        g_melee_loading_page.open();
        g_melee_loading_page.flags |= page::opened;
        g_melee_loading_page.target = nullptr;
        for (int32_t i = 0; i < 3; ++i) g_melee_loading_page.update();  // seeds, game, first record sent
        ASSERT_EQ(g_melee_loading_page.state, 3);
        ASSERT_EQ(g_melee_loading_page.target, nullptr)
            << (g_message_queue.records.count() > 0 ? g_message_queue.records[0].text.data() : "");
        ASSERT_NE(game_object, nullptr);
    }
    void TearDown() override {
        delete_page_windows(&g_melee_loading_page);
        g_melee_loading_page.close();
        g_melee_loading_page.flags = 0;
        g_melee_loading_page.target = nullptr;
        current_page = nullptr;
        end_network();
        g_message_queue.records.clear();
        peers_.clear();
        delete game_object;
        game_object = nullptr;
        arena_.reset();
        g_screen.close();
        host::use_real_clock();
        data_set_test::TearDown();
    }

    static bool fell_back_with(const char* text) {
        if (g_melee_loading_page.target != &g_arena_page || g_net_transport != nullptr) return false;
        for (int32_t i = 0; i < g_message_queue.records.count(); ++i)
            if (std::strcmp(g_message_queue.records[i].text.data(), text) == 0) return true;
        return false;
    }

    std::unique_ptr<sample_arena> arena_;
    host::memory_net_hub hub_;
    std::vector<std::unique_ptr<test_support::net_peer>> peers_;
};

TEST_F(session_start_test, a_peer_that_goes_silent_sends_the_player_back_to_the_arena_page_with_a_message) {
    host::advance_virtual_clock(exchange_silence_limit_ms - 1000);
    g_melee_loading_page.update();
    EXPECT_EQ(g_melee_loading_page.target, nullptr) << "still within the wait";
    host::advance_virtual_clock(2000);
    g_melee_loading_page.update();
    EXPECT_TRUE(fell_back_with(exchange_silent_text));
    EXPECT_STREQ(melee_setup_object.player_name(0), "Ann Lee");
}

// The only other player leaves in the middle of the start: the host is not
// sent into a match alone but back to the arena page, told why.
TEST_F(session_start_test, the_last_other_player_leaving_gives_up_the_start) {
    peers_[1]->transport->destroy();
    for (int32_t i = 0; i < 200 && g_melee_loading_page.target == nullptr; ++i) {
        host::advance_virtual_clock(20);
        g_melee_loading_page.update();
    }
    EXPECT_TRUE(fell_back_with(exchange_deserted_text));
    EXPECT_EQ(game_object, nullptr);
    EXPECT_STREQ(melee_setup_object.player_name(0), "Ann Lee");
}

TEST_F(session_start_test, escape_gives_up_the_start_at_once) {
    EXPECT_EQ(g_melee_loading_page.typed_char(27), 1);
    EXPECT_TRUE(fell_back_with(exchange_left_text));
}

// An arena fight set up offline over the generated sample set: the hero in
// slot 0 against an orc in the courtyard.
class offline_build_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        test_support::write_menu_page_files(data_, {"mainmenu/loadingm.bmp"});
        test_support::start_menu_display(20000);
        g_message_queue.records.clear();
        // A new set-up: the hero in slot 0 and an orc in slot 1.
        melee_setup_object = melee_setup("Ann Lee");
        melee_setup_object.team[1] = 1;
    }
    void TearDown() override {
        delete_page_windows(&g_melee_loading_page);
        g_melee_loading_page.close();
        g_melee_loading_page.flags = 0;
        g_melee_loading_page.target = nullptr;
        current_page = nullptr;
        delete game_object;
        game_object = nullptr;
        g_message_queue.records.clear();
        g_screen.close();
        host::use_real_clock();
        data_set_test::TearDown();
    }
    static void open_page() {
        current_page = &g_melee_loading_page;
        g_melee_loading_page.open();
        g_melee_loading_page.flags |= page::opened;
        g_melee_loading_page.target = nullptr;
    }
};

TEST_F(offline_build_test, the_fight_is_built_in_three_frames_and_the_game_page_follows) {
    const sample_arena arena;
    g_melee_loading_page.demo_end_frame = 2160;
    open_page();
    g_melee_loading_page.update();
    EXPECT_EQ(game_object, nullptr) << "the first frame only draws the page";
    g_melee_loading_page.update();
    ASSERT_NE(game_object, nullptr);
    EXPECT_EQ(g_melee_loading_page.target, nullptr);
    EXPECT_EQ(g_terrain_prefix, "courtyard\\");
    EXPECT_EQ(game_object->free_for_all, 0u);
    EXPECT_EQ(game_object->cast.actor_count, 2);
    const actor* hero = game_object->cast.hero();
    const actor* orc = game_object->cast.find_actor(1);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(orc, nullptr);
    EXPECT_EQ(game_object->cast.find_actor(0), hero) << "the player's fighter is found by its slot";
    EXPECT_EQ(orc->team, 1);
    EXPECT_EQ(game_object->end_frame, 2160);
    EXPECT_EQ(game_object->end_state, 2);
    EXPECT_EQ(g_melee_loading_page.demo_end_frame, 0);
    EXPECT_EQ(melee_setup_object.last_man_standing, 1);
    g_melee_loading_page.update();
    EXPECT_EQ(g_melee_loading_page.target, first_game_page());
    EXPECT_NE(game_object, nullptr) << "the game page starts play with the game built";
}

TEST_F(offline_build_test, a_fight_that_cannot_be_built_leads_back_to_the_arena_page_saying_why) {
    struct broken_case {
        const char* terrain;
        int32_t opponent;
        const char* told;
        int32_t alternate_script = 0;
    };
    // The player reads which terrain failed and why.
    for (const broken_case& c :
         {broken_case{"no_such_terrain", 1, "Castle Courtyard could not be loaded: "},
          broken_case{"no_such_terrain", 1, "no_such_terrain"},
          broken_case{"courtyard", 1, "Castle Courtyard could not be loaded: its script scenes\\courtyardx.evt is missing.", 1},
          broken_case{"courtyard", 7, "No character 7 in the character list"}}) {
        const sample_arena arena(c.terrain);
        g_message_queue.records.clear();
        melee_setup_object = melee_setup("Ann Lee");
        melee_setup_object.character[1] = c.opponent;
        melee_setup_object.alternate_script = c.alternate_script;
        open_page();
        for (int32_t i = 0; i < 2; ++i) g_melee_loading_page.update();
        EXPECT_EQ(g_melee_loading_page.target, &g_arena_page) << c.told;
        EXPECT_EQ(game_object, nullptr) << c.told;
        ASSERT_EQ(g_message_queue.records.count(), 1) << c.told;
        EXPECT_NE(std::string(g_message_queue.records[0].text.data()).find(c.told), std::string::npos)
            << g_message_queue.records[0].text.data();
        EXPECT_STREQ(melee_setup_object.player_name(0), "Ann Lee");
        delete_page_windows(&g_melee_loading_page);
        g_melee_loading_page.close();
    }
}


// The orc of slot 1 driven as a remote player's fighter: the bindings its
// player sent become its brain's; a damaged record, or one that names the
// hero's slot, changes nobody's.
TEST_F(offline_build_test, received_control_bindings_reach_the_remote_fighters_brain_only) {
    const sample_arena arena;
    open_page();
    for (int32_t i = 0; i < 2; ++i) g_melee_loading_page.update();
    ASSERT_NE(game_object, nullptr);
    actor* orc = game_object->cast.find_actor(1);
    actor* hero = game_object->cast.find_actor(0);
    ASSERT_NE(orc, nullptr);
    ASSERT_NE(hero, nullptr);
    delete orc->brain;
    orc->brain = create_brain(brain::network_type, 0, orc);
    auto* remote = dynamic_cast<net_player_brain*>(orc->brain);
    auto* own = dynamic_cast<net_player_brain*>(hero->brain);
    ASSERT_NE(remote, nullptr);
    ASSERT_NE(own, nullptr);
    const control_binding_set defaults = remote->bindings;

    control_binding_set sent = defaults;
    sent[7] = control_binding(input_code{device_joystick, 3});  // jump on a joystick button
    std::vector<uint8_t> record(control_bindings_size);
    encode_control_bindings(sent, record.data());
    std::vector<uint8_t> damaged = record;
    damaged[9 * 44 + 8] = 3;  // device 3

    const control_binding_set hero_before = own->bindings;
    EXPECT_FALSE(g_melee_loading_page.bind_control_bindings(1, damaged.data(), damaged.size()));
    EXPECT_EQ(remote->bindings[7].chords[0], defaults[7].chords[0]) << "a damaged record keeps the default set";
    EXPECT_FALSE(g_melee_loading_page.bind_control_bindings(1, record.data(), record.size() - 1));
    EXPECT_TRUE(g_melee_loading_page.bind_control_bindings(1, record.data(), record.size()));
    EXPECT_EQ(remote->bindings[7].count, 1);
    EXPECT_EQ(remote->bindings[7].chords[0], key_binding(input_code{device_joystick, 3}));
    EXPECT_TRUE(g_melee_loading_page.bind_control_bindings(0, record.data(), record.size()));
    EXPECT_EQ(own->bindings[7].chords[0], hero_before[7].chords[0]) << "the hero's own brain is never rebound";
}

}  // namespace
