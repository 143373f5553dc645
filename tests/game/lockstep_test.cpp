// Lockstep play between processes: copies of this program, each one machine
// of a network match in the courtyard, exchange their frame inputs over real
// UDP on localhost (directly, or through a relay that loses, duplicates and
// reorders datagrams and goes silent for three seconds), every hero driven
// by a key stream of its own. Every machine must compute the same world at
// every step; a machine made to differ is caught.
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "actors/fighter.h"
#include "behaviour/brains/net_player_brain.h"
#include "behaviour/camera/camera.h"
#include "base/config/game_config.h"
#include "base/config/run_flags.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "base/global.h"
#include "base/registry_key.h"
#include "frontend/melee_setup.h"
#include "game/game.h"
#include "game/game_step.h"
#include "game/net_messages.h"
#include "host/files.h"
#include "host/net.h"
#include "platform/key_stream.h"
#include "platform/keyboard.h"
#include "platform/net_session.h"
#include "platform/net_transport.h"
#include "platform/speech.h"
#include "tests/support/child_process.h"
#include "tests/support/child_role.h"
#include "tests/support/data_fixture.h"
#include "tests/support/lossy_relay.h"
#include "tests/support/memory_devices.h"
#include "tests/support/play_state.h"
#include "tests/support/endless_match.h"

namespace {

using test_support::child_process;

// The runtime generator of every machine of a match starts alike.
constexpr uint32_t match_seed = 1234;

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool stdin_says_quit() {
    pollfd in{0, POLLIN, 0};
    if (::poll(&in, 1, 0) <= 0) return false;
    char buffer[64];
    const ssize_t n = ::read(0, buffer, sizeof buffer);
    return n <= 0 || std::string(buffer, static_cast<std::size_t>(n)).find("quit") != std::string::npos;
}

void use_data(const std::string& data_root) {
    pack_map().clear();
    host::clear_path_cache();
    set_data_root_only((data_root + "/").c_str());
    test_support::use_built_sample_data();
    take_pack_roots();
    g_packs_on = 0;
}

bool open_session(bool hosting, const std::string& address) {
    g_user_registry.set_string("net_port", "0");
    host::set_net_service_factory([](const host::net_settings& settings) {
        host::net_settings chosen = settings;
        chosen.search_this_machine_only = true;
        return host::make_udp_net_service(chosen);
    });
    std::vector<std::string> connections;
    create_direct_play(connections);
    int32_t index = 0;
    while (index < static_cast<int32_t>(connections.size()) && connections[static_cast<std::size_t>(index)] != "TCP/IP")
        ++index;
    g_net_transport = new net_transport(index, address.c_str(), nullptr, 0);
    if (g_net_transport->session().poll_state() == 4) return false;
    const auto quiet = [](int32_t) {};
    if (hosting) {
        g_net_transport->open(1, -1, quiet, quiet, "arena");
        say("port " + std::to_string(g_direct_play.service->session_port()));
        return true;
    }
    std::vector<std::string> sessions;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (sessions.empty() && std::chrono::steady_clock::now() < give_up) enum_net_sessions(sessions);
    if (sessions.empty()) return false;
    g_net_transport->open(0, -1, quiet, quiet, "arena");
    return true;
}

// One machine: <data root> host|join <address> <players> <steps> <key stream>
// <step to corrupt, or -1> [position|input].
// Says "port N" (host), "slot K", "step N CHECKSUM DIGEST" after each step,
// then "desync N", "stopped N" or "stalled N" when play ends early, and
// "done"; then keeps the transport going (resending what a peer lacks)
// until stdin says "quit".
int lockstep_peer(const std::vector<std::string>& a) {
    if (a.size() < 7) return 1;
    const bool hosting = a[1] == "host";
    const int32_t players = std::stoi(a[3]);
    const int32_t steps = std::stoi(a[4]);
    const int32_t corrupt_step = std::stoi(a[6]);
    const std::string corrupt_kind = a.size() > 7 ? a[7] : "";
    use_data(a[0]);
    test_support::memory_devices devices;
    try {
        if (!open_session(hosting, a[2])) {
            say("unavailable");
            return 2;
        }
        net_session& session = g_net_transport->session();
        const int32_t local = session.local_player();
        say("slot " + std::to_string(local));
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (session.player_count() < players && std::chrono::steady_clock::now() < give_up) {
            uint8_t buffer[net_max_packet]{};
            int32_t from = -1;
            while (g_net_transport->receive(buffer, from, 0, 0.05f) != 0) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (int32_t slot = 0; slot < 4; ++slot) melee_setup_object.ready[static_cast<size_t>(slot)] = slot < players;
        test_support::set_up_endless_match();
        g_quit_on_desync = 1;

        seed_runtime_rand(match_seed);
        g_key_stream = std::fopen(a[5].c_str(), "rb");
        g_key_stream_playback = 1;
        reset_key_stream_state();
        key_stream_exchange_seed(0);
        g_keyboard.poll();

        test_support::build_arena_match(players, local);
        game_object->start_play();
        // Or every machine has the hero's voice: each machine's hero is
        // another fighter, so each says lines of its own.
        if (corrupt_kind == "voice") g_hero_speaker = load_speech("hero", "misc\\speech.lst", nullptr, 0);
        int32_t last = 0;
        stop_request stop;
        char name[260]{};
        auto stall = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (g_frame_counter < steps) {
            if (run_game_frame(game_object, stop, name) != 0) {
                say((g_desync_detected != 0 ? "desync " : "stopped ") + std::to_string(g_frame_counter));
                break;
            }
            if (g_frame_counter == last) {
                if (std::chrono::steady_clock::now() > stall) {
                    say("stalled " + std::to_string(g_frame_counter));
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            last = g_frame_counter;
            stall = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            char line[96];
            std::snprintf(line, sizeof line, "step %d %08x %016llx", last,
                          g_state_checksums[static_cast<size_t>(last & 0xFF)],
                          static_cast<unsigned long long>(test_support::fighters_state_digest(*game_object)));
            say(line);
            // This machine's world is made to differ from the others': its
            // hero is put a unit aside, or its own packets turn it as well.
            if (last == corrupt_step && corrupt_kind == "position")
                game_object->cast.actors[static_cast<size_t>(local)]->position_.x += 1.0f;
            if (last == corrupt_step && corrupt_kind == "input")
                net_player_devices_of(local).keys.push(key_event{32, 0});
            // Or only its view changes: its camera becomes one that takes
            // the movement keys from the hero.
            if (last == corrupt_step && corrupt_kind == "scout") camera_object.make_current(camera::scout_index);
            // Or its player leaves the match: the game ends here, and tells the others.
            if (last == corrupt_step && corrupt_kind == "leave") {
                delete game_object;
                game_object = nullptr;
                say("left");
                break;
            }
        }
        if (game_object != nullptr) {
            std::string cast = "cast";
            for (const auto& f : game_object->cast.actors)
                if (f != nullptr) cast += " " + std::to_string(f->number);
            say(cast);
        }
        if (g_hero_speaker != nullptr) {
            int32_t said = 0;
            for (const speech_line& l : g_hero_speaker->lines) said += l.said != 0 ? 1 : 0;
            say("voice " + std::to_string(said));
        }
        say("done");
        while (!stdin_says_quit()) {
            uint8_t buffer[net_max_packet]{};
            int32_t from = -1;
            while (g_net_transport->receive(buffer, from, 0, 0.05f) != 0) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    } catch (const connection_error& e) {
        say(std::string("lost ") + e.what());
    }
    delete game_object;
    game_object = nullptr;
    while (!speech_set::speakers().empty()) speech_set::speakers().back()->destroy();
    if (g_key_stream != nullptr) std::fclose(g_key_stream);
    g_key_stream = nullptr;
    end_network();
    return 0;
}

const test_support::child_role peer_role("lockstep_peer", lockstep_peer);

// Generous: several processes build a level each on a machine that may be busy.
constexpr auto patience = std::chrono::seconds(240);
constexpr int32_t match_steps = test_support::key_script_steps;

class lockstep : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        test_support::use_built_sample_data();
        write_data("scenes/arena.scn", "scn 3\n0\ncourtyard\n-\n0\n1\n2\n");
        write_data("scenes/arena.evt", "");
        test_support::set_up_endless_match();
        // Two streams made by the keyboard's own recording: the walk and
        // attacks, and the walk and the weapon keys.
        streams_ = {folder_.path() / "arena.keys", folder_.path() / "qelm.keys"};
        test_support::record_key_stream(streams_[0], "scenes\\level1.scn", test_support::arena_key_script(),
                                        match_steps, 1);
        test_support::record_key_stream(streams_[1], "scenes\\level1.scn", test_support::qelm_key_script(),
                                        match_steps, 1);
        delete game_object;
        game_object = nullptr;
        game_config_object.real_time = 1;
        melee_list.clear();
        test_support::reset_play_counters();
    }

    std::unique_ptr<child_process> start(const std::string& label, const std::string& role,
                                         const std::string& address, int32_t players, int32_t slot_hint,
                                         int32_t corrupt_step, const std::string& corrupt_kind = "") {
        const std::filesystem::path home = folder_.path() / label;
        std::filesystem::create_directories(home / "run");
        std::filesystem::create_directories(home / "config");
        const std::vector<std::string> arguments = test_support::child_role_command(
            "lockstep_peer", {data_.string(), role, address, std::to_string(players), std::to_string(match_steps),
                              streams_[static_cast<size_t>(slot_hint % 2)].string(), std::to_string(corrupt_step),
                              corrupt_kind});
        return std::make_unique<child_process>(
            arguments,
            std::vector<std::string>{"XDG_RUNTIME_DIR=" + (home / "run").string(),
                                     "XDG_CONFIG_HOME=" + (home / "config").string(), "SDL_VIDEODRIVER=dummy",
                                     "SDL_AUDIODRIVER=dummy"},
            home / "stderr.txt");
    }

    // Starts the host and the joiners (through a relay with the plan when
    // one is given); false when the host gives no port.
    bool start_match(int32_t players, const test_support::relay_plan* plan, int32_t corrupt_slot = -1,
                     int32_t corrupt_step = -1, const std::string& corrupt_kind = "") {
        peers_.push_back(start("host", "host", "", players, 0, corrupt_slot == 0 ? corrupt_step : -1, corrupt_kind));
        std::string port;
        child_process::wait_until({peers_[0].get()}, [&] {
            for (const std::string& l : peers_[0]->lines())
                if (l.rfind("port ", 0) == 0) port = l.substr(5);
            return !port.empty();
        }, patience);
        if (port.empty() || port == "0") return false;
        if (plan != nullptr) {
            relay_ = std::make_unique<test_support::lossy_relay>(static_cast<uint16_t>(std::stoi(port)), *plan);
            port = std::to_string(relay_->port());
        }
        for (int32_t k = 1; k < players; ++k)
            peers_.push_back(start("peer" + std::to_string(k), "join", "127.0.0.1:" + port, players, k,
                                   corrupt_slot == k ? corrupt_step : -1, corrupt_kind));
        return true;
    }

    std::vector<child_process*> all() const {
        std::vector<child_process*> out;
        for (const auto& p : peers_) out.push_back(p.get());
        return out;
    }
    static bool said(const child_process& p, const std::string& word) {
        for (const std::string& l : p.lines())
            if (l.rfind(word, 0) == 0) return true;
        return false;
    }
    // Every peer has ended its play.
    bool wait_all_done() {
        return child_process::wait_until(all(), [&] {
            for (const auto& p : peers_)
                if (!said(*p, "done") && !said(*p, "unavailable") && !said(*p, "lost")) return false;
            return true;
        }, patience);
    }
    void quit_all() {
        for (const auto& p : peers_) p->write_line("quit");
        for (const auto& p : peers_) EXPECT_EQ(p->wait_exit(std::chrono::seconds(60)), 0);
    }
    // Step number to its "checksum digest" text, of one peer.
    static std::map<int32_t, std::string> steps_of(const child_process& p) {
        std::map<int32_t, std::string> out;
        for (const std::string& l : p.lines()) {
            if (l.rfind("step ", 0) != 0) continue;
            const std::size_t space = l.find(' ', 5);
            out[std::stoi(l.substr(5, space - 5))] = l.substr(space + 1);
        }
        return out;
    }
    void expect_equal_worlds() {
        const std::map<int32_t, std::string> first = steps_of(*peers_[0]);
        EXPECT_EQ(first.size(), static_cast<size_t>(match_steps)) << "every step was played";
        for (std::size_t k = 0; k < peers_.size(); ++k) {
            EXPECT_FALSE(said(*peers_[k], "desync")) << "peer " << k;
            EXPECT_FALSE(said(*peers_[k], "stalled")) << "peer " << k;
            EXPECT_EQ(steps_of(*peers_[k]), first) << "peer " << k << " computed another world";
        }
    }

    std::array<std::filesystem::path, 2> streams_;
    std::unique_ptr<test_support::lossy_relay> relay_;
    std::vector<std::unique_ptr<child_process>> peers_;
};

TEST_F(lockstep, two_processes_over_udp_compute_the_same_world_every_step) {
    ASSERT_TRUE(start_match(2, nullptr));
    ASSERT_TRUE(wait_all_done());
    expect_equal_worlds();
    const std::map<int32_t, std::string> steps = steps_of(*peers_[0]);
    ASSERT_FALSE(steps.empty());
    EXPECT_NE(steps.begin()->second, steps.rbegin()->second) << "the heroes moved";
    quit_all();
}

TEST_F(lockstep, four_processes_through_a_lossy_relay_compute_the_same_world_every_step) {
    test_support::relay_plan plan;
    plan.seed = 7;
    plan.loss_per_mille = 100;
    plan.duplicate_per_mille = 50;
    plan.delay_per_mille = 100;
    plan.max_delay_ms = 60;
    plan.outage_after = 600;
    plan.outage_ms = 3000;
    ASSERT_TRUE(start_match(4, &plan));
    ASSERT_TRUE(wait_all_done());
    expect_equal_worlds();
    const test_support::relay_figures f = relay_->figures();
    EXPECT_GT(f.lost, 0u);
    EXPECT_GT(f.duplicated, 0u);
    EXPECT_GT(f.delayed, 0u);
    EXPECT_GT(f.silenced, 0u) << "the outage happened during the match";
    quit_all();
}

// What one machine's camera does is its own: in a network game the hero's
// keys move the hero on every machine alike.
TEST_F(lockstep, a_machine_whose_camera_would_take_the_hero_keys_still_steps_the_same_world) {
    ASSERT_TRUE(start_match(2, nullptr, 1, 30, "scout"));
    ASSERT_TRUE(wait_all_done());
    expect_equal_worlds();
    quit_all();
}

// Three players, and the third leaves the match at step 40: the two others
// play on with a cast without its fighter, in the same world at every step.
TEST_F(lockstep, a_player_who_leaves_is_dropped_at_the_same_step_everywhere_and_the_others_play_on) {
    ASSERT_TRUE(start_match(3, nullptr, 2, 40, "leave"));
    ASSERT_TRUE(wait_all_done());
    EXPECT_TRUE(said(*peers_[2], "left"));
    const std::map<int32_t, std::string> host_steps = steps_of(*peers_[0]);
    EXPECT_EQ(host_steps.size(), static_cast<size_t>(match_steps)) << "the others played every step";
    EXPECT_EQ(steps_of(*peers_[1]), host_steps);
    for (const auto& [step, state] : steps_of(*peers_[2])) EXPECT_EQ(host_steps.at(step), state) << "step " << step;
    // The fighters of the two who stayed, by their slots, and the orc (3).
    const auto line_of = [](const child_process& p, const std::string& word) {
        for (const std::string& l : p.lines())
            if (l.rfind(word, 0) == 0) return l;
        return std::string();
    };
    const std::string left_slot = line_of(*peers_[2], "slot ").substr(5);
    const std::string stayed = left_slot == "1" ? "cast 0 2 3" : "cast 0 1 3";
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_FALSE(said(*peers_[k], "desync")) << k;
        EXPECT_FALSE(said(*peers_[k], "stopped")) << k;
        EXPECT_EQ(line_of(*peers_[k], "cast"), stayed) << k;
    }
    quit_all();
}

// Each machine's hero is another fighter, so each machine says lines of
// its own hero and draws from the shared random stream for them: from then
// on the stream differs between machines and so may the sounds it chooses,
// but nothing the fight computes hangs on it.
TEST_F(lockstep, heroes_who_speak_their_own_lines_on_each_machine_leave_the_worlds_alike) {
    ASSERT_TRUE(start_match(2, nullptr, -1, -1, "voice"));
    ASSERT_TRUE(wait_all_done());
    expect_equal_worlds();
    int32_t said = 0;
    for (const auto& p : peers_)
        for (const std::string& l : p->lines())
            if (l.rfind("voice ", 0) == 0) said += std::stoi(l.substr(6));
    EXPECT_GT(said, 0) << "a hero spoke";
    quit_all();
}

class lockstep_desync : public lockstep, public ::testing::WithParamInterface<const char*> {};

TEST_P(lockstep_desync, a_machine_whose_world_differs_is_caught_and_play_ends) {
    ASSERT_TRUE(start_match(2, nullptr, 1, 30, GetParam()));
    ASSERT_TRUE(wait_all_done());
    for (std::size_t k = 0; k < peers_.size(); ++k) {
        EXPECT_TRUE(said(*peers_[k], "desync")) << "peer " << k << " did not notice";
        EXPECT_LT(steps_of(*peers_[k]).size(), static_cast<size_t>(match_steps)) << "peer " << k;
    }
    // Up to the change the worlds agreed.
    const auto host_steps = steps_of(*peers_[0]);
    const auto peer_steps = steps_of(*peers_[1]);
    for (int32_t s = 1; s <= 30; ++s) EXPECT_EQ(host_steps.at(s), peer_steps.at(s)) << "step " << s;
    quit_all();
}

// A hero put aside, and a key event only one machine applies.
INSTANTIATE_TEST_SUITE_P(changes, lockstep_desync, ::testing::Values("position", "input"));

}  // namespace
