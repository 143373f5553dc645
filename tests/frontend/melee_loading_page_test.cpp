#include "frontend/melee_loading_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "actors/fighter.h"
#include "base/config/game_config.h"
#include "behaviour/brains/brain.h"
#include "behaviour/brains/net_player_brain.h"
#include "behaviour/scripts/move_script.h"
#include "base/data_file.h"
#include "base/static_array.h"
#include "frontend/unbuilt_pages.h"
#include "game/game.h"
#include "game/net_messages.h"
#include "host/files.h"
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

// The loading page in a session of two machines on the memory hub, its menu
// files loose in the data folder and the sample arena as the second root.
class network_start_test : public test_support::data_set_test {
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
        peers_ = test_support::make_net_session(hub_, 1);
    }
    void TearDown() override {
        delete_page_windows(&g_melee_loading_page);
        g_melee_loading_page.close();
        g_melee_loading_page.flags = 0;
        g_melee_loading_page.target = nullptr;
        current_page = nullptr;
        delete game_object;
        game_object = nullptr;
        // The other machine first, so that nobody is left to wait for; this
        // one's transport still needs its own machine's service.
        for (auto& peer : peers_)
            if (peer != nullptr && peer->transport != nullptr) peer.reset();
        end_network();
        peers_.clear();
        g_message_queue.records.clear();
        arena_.reset();
        g_packs_on = 0;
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

// A host whose one joiner never says a word, at the start of a match.
class session_start_test : public network_start_test {
protected:
    void SetUp() override {
        network_start_test::SetUp();
        melee_setup_object.character = {};
        g_net_transport = peers_[0]->transport.release();
        open_page();
        for (int32_t i = 0; i < 3; ++i) g_melee_loading_page.update();  // seeds, game, first record sent
        ASSERT_EQ(g_melee_loading_page.state, 3);
        ASSERT_EQ(g_melee_loading_page.target, nullptr)
            << (g_message_queue.records.count() > 0 ? g_message_queue.records[0].text.data() : "");
        ASSERT_NE(game_object, nullptr);
    }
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

// Two machines start a match, the hero against the hero: this one runs the
// loading page, the other is played by the test through its transport, as
// any peer could send. Table: this machine hosts, or joins.
class exchange_test : public network_start_test, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        network_start_test::SetUp();
        melee_setup_object.character = {3, 3, 0, 0};
        melee_setup_object.team = {0, 1, -1, -1};
        melee_setup_object.ready = {1, 1, 0, 0};
        const size_t own = GetParam() ? 0 : 1;
        other_ = peers_[1 - own].get();
        g_net_transport = peers_[own]->transport.release();
        settle();
        ASSERT_EQ(g_net_transport->session().player_count(), 2);
        ASSERT_EQ(other_->session().player_count(), 2);
        g_melee_loading_page.forget_early_startups();
    }
    void TearDown() override {
        other_ = nullptr;
        network_start_test::TearDown();
    }

    void settle() {
        for (int round = 0; round < 3; ++round) {
            uint8_t buffer[net_max_packet]{};
            int32_t from = -1;
            g_net_transport->receive(buffer, from, 0, 60.0f);
            while (other_->transport->receive(buffer, from, 0, 60.0f) != 0) {
            }
        }
    }
    int32_t own_slot() const { return g_net_transport->session().local_player(); }
    int32_t other_slot() const { return 1 - own_slot(); }
    // What the other machine's start-up record says: the program and packs
    // of this one, and a lag limit of its own.
    std::vector<uint8_t> other_startup(int32_t lag_limit) const {
        startup_record r = own_startup_record;
        r.lag_limit = lag_limit;
        const auto b = r.to_bytes();
        return {b.begin(), b.end()};
    }
    void send_from_other(const std::vector<uint8_t>& bytes) { other_->transport->send(bytes.data(), flag_set{}); }
    // Every message that reached the other machine, in order.
    std::vector<std::vector<uint8_t>> other_reads() {
        std::vector<std::vector<uint8_t>> got;
        uint8_t buffer[net_max_packet]{};
        int32_t from = -1;
        for (int32_t n; (n = other_->transport->receive(buffer, from, 0, 60.0f)) != 0;)
            got.emplace_back(buffer, buffer + n);
        return got;
    }
    // Frames of the page until it has sent its start-up record. The level
    // comes from the built sample set as loose files; remote play then
    // needs packs.
    void run_to_the_exchange() {
        for (int32_t i = 0; i < 2; ++i) g_melee_loading_page.update();
        g_packs_on = 1;
        g_melee_loading_page.update();
        ASSERT_EQ(g_melee_loading_page.state, 3);
        ASSERT_EQ(g_melee_loading_page.target, nullptr)
            << (g_message_queue.records.count() > 0 ? g_message_queue.records[0].text.data() : "");
        ASSERT_NE(game_object, nullptr);
    }

    test_support::net_peer* other_ = nullptr;
};

// The other player's custom moves 3 to 6 and its bindings drive its fighter
// here; this machine's hero sends its own; play keeps the host's lag limit.
TEST_P(exchange_test, each_players_moves_and_bindings_reach_its_fighter_on_the_other_machine) {
    open_page();
    ASSERT_NO_FATAL_FAILURE(run_to_the_exchange());
    auto* own_hero = dynamic_cast<fighter*>(game_object->cast.find_actor(own_slot()));
    auto* remote = dynamic_cast<fighter*>(game_object->cast.find_actor(other_slot()));
    ASSERT_NE(own_hero, nullptr);
    ASSERT_NE(remote, nullptr);
    ASSERT_NE(remote->move_scripts, nullptr);
    ASSERT_EQ(remote->brain->type, brain::network_type);
    // The other machine's moves: the hero's own, each with a strike frame of its own.
    std::vector<std::vector<uint8_t>> moves;
    for (int32_t k = 0; k < 4; ++k) {
        std::vector<uint8_t> record = own_hero->move_scripts[3 + k].write_record();
        record[8] = static_cast<uint8_t>(40 + k);
        record[9] = record[10] = record[11] = 0;
        moves.push_back(record);
    }
    control_binding_set keys = dynamic_cast<net_player_brain*>(remote->brain)->bindings;
    keys[7] = control_binding(input_code{device_joystick, 3});
    std::vector<uint8_t> bindings(control_bindings_size);
    encode_control_bindings(keys, bindings.data());

    send_from_other(other_startup(7));
    for (const auto& record : moves) other_->transport->send_large(record.data(), static_cast<int32_t>(record.size()));
    other_->transport->send_large(bindings.data(), static_cast<int32_t>(bindings.size()));
    std::vector<std::vector<uint8_t>> pieces;
    for (int32_t frame = 0; frame < 200 && g_melee_loading_page.target == nullptr; ++frame) {
        g_melee_loading_page.update();
        for (auto& m : other_reads())
            if (m[1] == net_kind_piece) pieces.push_back(m);
    }
    ASSERT_EQ(g_melee_loading_page.target, first_game_page());
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(remote->move_scripts[3 + k].write_record(), moves[static_cast<size_t>(k)]) << "move " << 3 + k;
    EXPECT_EQ(remote->move_scripts[3].strike_frame, 40);
    EXPECT_EQ(dynamic_cast<net_player_brain*>(remote->brain)->bindings[7].chords[0],
              key_binding(input_code{device_joystick, 3}));
    // This machine's hero sent its moves 3 to 6, then its bindings.
    std::vector<uint8_t> out(script_record_capacity);
    std::vector<std::vector<uint8_t>> sent;
    std::optional<large_buffer_reader> reader;
    reader.emplace(out.data(), out.size());
    for (const auto& piece : pieces) {
        reader->add(piece.data());
        if (!reader->complete()) continue;
        sent.emplace_back(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(reader->size()));
        reader.emplace(out.data(), out.size());
    }
    ASSERT_EQ(sent.size(), 5u);
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(sent[static_cast<size_t>(k)], own_hero->move_scripts[3 + k].write_record()) << "move " << 3 + k;
    EXPECT_EQ(sent[4].size(), control_bindings_size);
    // The host's lag limit: this machine's own when it hosts, else the other's.
    EXPECT_EQ(game_object->max_lag, GetParam() ? own_startup_record.lag_limit : 7);
}

// A lag limit that no setting gives is held to the limits a queue can take.
TEST(lag_limit_of, holds_a_peers_limit_to_two_to_nine_steps) {
    for (const auto& [sent, used] : std::vector<std::pair<int32_t, int32_t>>{{5, 5}, {2, 2}, {9, 9}, {1, 2}, {-4, 2}, {10, 9}, {1 << 30, 9}}) {
        startup_record r;
        r.lag_limit = sent;
        EXPECT_EQ(lag_limit_of(r), used) << sent;
    }
}

// The other player leaves during the start: its slot is no longer ready and
// its fighter leaves the cast.
TEST_P(exchange_test, a_player_who_leaves_during_the_start_takes_its_fighter_out_of_the_cast) {
    open_page();
    ASSERT_NO_FATAL_FAILURE(run_to_the_exchange());
    ASSERT_EQ(game_object->cast.actor_count, 2);
    send_from_other(other_startup(5));
    std::vector<uint8_t> leaving(8, 0);
    leaving[0] = 8;
    leaving[1] = 5;
    leaving[4] = static_cast<uint8_t>(other_slot());
    send_from_other(leaving);
    for (int32_t frame = 0; frame < 4; ++frame) g_melee_loading_page.update();
    EXPECT_EQ(melee_setup_object.ready[static_cast<size_t>(other_slot())], 0);
    EXPECT_EQ(game_object->cast.actor_count, 1);
    EXPECT_EQ(game_object->cast.find_actor(other_slot()), nullptr);
    EXPECT_NE(game_object->cast.find_actor(own_slot()), nullptr);
}

// Every machine leaves the arena page on its own as the ready flags reach
// it: a start-up record that came while this one was still there is kept
// for its start, and a frame input of a machine already in play for its
// first step.
TEST_P(exchange_test, what_comes_before_this_machine_is_there_waits_for_it) {
    // The other machine's record, as this one will find it compatible: the
    // same program and gore level.
    startup_record theirs;
    theirs.program_size =
        static_cast<uint32_t>(std::max<int64_t>(0, host::file_size(g_front_end_options.program_path)));
    theirs.gore_level = static_cast<uint8_t>(game_config_object.gore_level);
    theirs.lag_limit = 5;
    const auto record = theirs.to_bytes();
    setup_peers peers;
    peers.local_slot = own_slot();
    peers.active[static_cast<size_t>(other_slot())] = 1;
    // Still on the arena page here.
    EXPECT_EQ(take_setup_message(record.data(), static_cast<int32_t>(record.size()), other_slot(), peers), 0);
    open_page();
    ASSERT_NO_FATAL_FAILURE(run_to_the_exchange());
    EXPECT_EQ(g_melee_loading_page.decoded[static_cast<size_t>(other_slot())], 0)
        << "the early record counts; the other machine never sends it again";

    frame_input first;
    const auto input = first.to_bytes();
    send_from_other({input.begin(), input.end()});
    for (int32_t frame = 0; frame < 3; ++frame) g_melee_loading_page.update();
    EXPECT_EQ(game_object->early_input[static_cast<size_t>(other_slot())], 1);
    game_object->start_play();
    EXPECT_EQ(g_input_rings[static_cast<size_t>(other_slot())].count, 1) << "queued for the first step";
    EXPECT_EQ(g_next_input_number[static_cast<size_t>(other_slot())], 1u);
    g_link_up = link_up_wait{};
}

INSTANTIATE_TEST_SUITE_P(roles, exchange_test, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "hosting" : "joining"; });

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
