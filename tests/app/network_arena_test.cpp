// Two copies of the real program on this machine set up a network arena
// match through the arena page's network set-up, one hosting and one joining
// by the typed address 127.0.0.1:<port>, each in a folder of its own with
// its own settings, headless or on one private X server. Each reads its keys
// from a named pipe that the test writes as it goes (piped_run), so a copy's
// keys can wait for what the other copy has done (seen in its debugger
// output and picture list).
// In the fight the keys are placed by frame input (the copy's step note
// tells which poll makes which input), and each copy takes its rounds of
// strikes as it empties its pipe, until both tell the same fighter left
// standing at the same step.
// The screenshots are kept in "network_arena/" of the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/lossy_relay.h"
#include "tests/support/piped_run.h"
#include "tests/support/program_run.h"
#include "tests/support/x_display.h"

namespace fs = std::filesystem;

namespace {

using test_support::program_folder;
using test_support::run_result;
using test_support::wait_until;

constexpr uint8_t k_escape = 1;
constexpr uint8_t k_enter = 28;
constexpr uint8_t k_down = 208;
constexpr uint8_t k_up = 200;
// The fighting keys of the keyboard set: W, A, D, and the numeric pad's 4,
// 5 and 6 for the three attacks.
constexpr uint8_t k_forward = 17;
constexpr uint8_t k_spin_left = 30;
constexpr uint8_t k_spin_right = 32;
constexpr std::array<uint8_t, 3> k_attacks{75, 76, 77};
const std::string k_arena = "mainmenu\\meleebak.bmp";
const std::string k_loading = "mainmenu\\loadingm.bmp";

// Each copy's own session port: the system picks a free one, never a fixed one.
const std::string k_net_settings = "\"net_port\"=\"0\"\n";

// One copy of the program and the pipe its keys come through; its
// screenshots are kept in the build folder's `kept`.
class player_run : public test_support::piped_run {
public:
    explicit player_run(const std::string& label, std::string kept = "network_arena")
        : piped_run(label, k_net_settings), kept_(std::move(kept)) {}
    bool screenshot(const std::string& name) { return piped_run::screenshot(name, kept_); }
    const std::string& kept() const { return kept_; }

private:
    std::string kept_;
};

// The line a copy writes when its fight is decided, empty before.
std::string fight_end(const player_run& p) {
    const std::string err = p.err();
    const size_t at = err.find(" stands ");
    if (at == std::string::npos) return {};
    const size_t from = err.rfind('\n', at);
    const size_t to = err.find('\n', at);
    if (to == std::string::npos) return {};
    return err.substr(from == std::string::npos ? 0 : from + 1, to - (from == std::string::npos ? 0 : from + 1));
}

bool same_file_bytes(const fs::path& a, const fs::path& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    const std::string first{std::istreambuf_iterator<char>(x), {}}, second{std::istreambuf_iterator<char>(y), {}};
    return !first.empty() && first == second;
}

// From the logos to the arena page, a new player named on the way.
bool to_arena_page(player_run& p, const std::string& name) {
    return p.key(k_escape, 60) && p.key(k_down, 10) && p.key(k_down, 10) && p.key(k_down, 10) &&
           p.key(k_enter, 120) && p.type(name) && p.key(k_enter, 180);
}

// From the arena page's menu to the address dialog: Multiplay, TCP/IP.
bool to_address_dialog(player_run& p) {
    return p.key(k_down, 10) && p.key(k_down, 10) && p.key(k_down, 10) && p.key(k_enter, 150) &&
           p.key(k_down, 10) && p.key(k_enter, 60);
}

class network_arena : public testing::Test {
protected:
    void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }

    // Before each copy's command: headless unless a test names a display.
    std::string environment_ = "ASAN_OPTIONS=detect_leaks=0";
    // The display both copies' windows are on, when they have one.
    const test_support::x_display* x_ = nullptr;

    // On one desktop only the copy with the focus runs its frames once the
    // network game is over: the player clicks the window to look at it.
    void look_at(const player_run& p) const {
        if (x_ == nullptr) return;
        const std::string pid = p.folder().read("pid.txt");
        x_->xdotool("search --onlyvisible --pid " + pid.substr(0, pid.find('\n')) + " windowraise windowfocus");
    }

    // The host's session "Duel" with the joiner in it; the port it took.
    void set_up_session(player_run& host, player_run& joiner, bool shots) {
        ASSERT_TRUE(host.start(environment_)) << host.err();
        ASSERT_TRUE(to_arena_page(host, "ann lee")) << host.err();
        ASSERT_TRUE(to_address_dialog(host));
        ASSERT_TRUE(!shots || host.screenshot("1_address_dialog"));
        ASSERT_TRUE(host.key(k_enter, 120)) << "no address: this network is searched";
        ASSERT_TRUE(wait_until([&] { return host.says("The session list is lit"); })) << host.err();
        ASSERT_TRUE(!shots || host.screenshot("2_session_list_empty"));
        ASSERT_TRUE(host.key(k_enter, 60)) << "Host new game";
        ASSERT_TRUE(!shots || host.screenshot("2_session_name_dialog"));
        ASSERT_TRUE(host.type("duel"));
        ASSERT_TRUE(host.key(k_enter, 10));
        ASSERT_TRUE(wait_until([&] { return host.says("Hosting Duel on port "); })) << host.err();
        const std::string err = host.err();
        const size_t at = err.find("Hosting Duel on port ") + std::string("Hosting Duel on port ").size();
        const int port = std::atoi(err.c_str() + at);
        ASSERT_GT(port, 0) << err;

        ASSERT_TRUE(joiner.start(environment_)) << joiner.err();
        ASSERT_TRUE(to_arena_page(joiner, "bo ray")) << joiner.err();
        ASSERT_TRUE(to_address_dialog(joiner));
        ASSERT_TRUE(joiner.type("127.0.0.1:" + std::to_string(port)));
        ASSERT_TRUE(!shots || joiner.screenshot("3_address_typed"));
        ASSERT_TRUE(joiner.key(k_enter, 120));
        ASSERT_TRUE(wait_until([&] { return joiner.says("The session list is lit"); })) << joiner.err();
        ASSERT_TRUE(!shots || joiner.screenshot("4_session_list"));
        ASSERT_TRUE(joiner.key(k_enter, 10)) << "the session Duel";
        ASSERT_TRUE(wait_until([&] { return joiner.says("Joined Duel as player 1"); })) << joiner.err();
        ASSERT_TRUE(wait_until([&] { return host.says("Player 1 joined the session"); })) << host.err();
        ASSERT_TRUE(joiner.idle(180));
        ASSERT_TRUE(host.idle(180));
        ASSERT_TRUE(!shots || host.screenshot("5_host_with_joiner"));
        ASSERT_TRUE(!shots || joiner.screenshot("6_joiner_in_session"));
    }

    // The session set up, both fight until one falls; both show the same
    // statistics.
    void fight_to_a_death(player_run& host, player_run& joiner) {
        ASSERT_NO_FATAL_FAILURE(start_the_fight(host, joiner));
        // They start facing the same way, the joiner ahead on the host's left.
        // The keys go by frame input, so each run plays the same fight. The
        // host turns toward the joiner and walks up to it; the joiner turns
        // round to face it. Then both strike in rounds, the three attacks in
        // turn, each round turning them a little further the same way: however
        // far the first turns went, sooner or later each faces the other.
        ASSERT_TRUE(host.hold_in_fight({{k_spin_left, 60, 70}, {k_forward, 72, 112}}, 116)) << "too late";
        ASSERT_TRUE(joiner.hold_in_fight({{k_spin_right, 60, 90}}, 94)) << "too late";
        const auto rounds = [](int32_t round) {
            return std::vector<player_run::held_key>{{k_attacks[static_cast<size_t>(round % 3)], 0, 2},
                                                     {k_spin_right, 4, 6}};
        };
        host.repeat(rounds, 12);
        joiner.repeat(rounds, 12);
        ASSERT_TRUE(wait_until([&] {
            bool both = true;
            for (player_run* p : {&host, &joiner}) {
                if (fight_end(*p).empty())
                    both = false;
                else
                    p->stop_repeating();
            }
            return both;
        })) << "nobody fell\n"
            << host.err() << joiner.err();
        // The fallen fighter, in the seconds before the statistics.
        ASSERT_TRUE(host.screenshot("7_host_fight"));
        // In step: both saw the same fighter left at the same step, in the same world.
        EXPECT_EQ(fight_end(host), fight_end(joiner));
        const std::string end = fight_end(host);
        EXPECT_TRUE(end.rfind("Player 0 stands alone", 0) == 0 || end.rfind("Player 1 stands alone", 0) == 0 ||
                    end.rfind("Nobody stands", 0) == 0)
            << end;
        const auto at_statistics = [](const player_run& p) { return p.opened(k_arena) >= 2; };
        ASSERT_TRUE(wait_until([&] { return at_statistics(joiner) && at_statistics(host); }))
            << host.err() << joiner.err();
        look_at(host);
        ASSERT_TRUE(host.idle(120));
        ASSERT_TRUE(host.screenshot("8_host_statistics"));
        look_at(joiner);
        ASSERT_TRUE(joiner.idle(120));
        ASSERT_TRUE(joiner.screenshot("9_joiner_statistics"));
        // Both pages tell the same result: who fell, after how long, by whom.
        const fs::path kept = fs::path(TALVANE_BINARY_DIR) / host.kept();
        EXPECT_TRUE(same_file_bytes(kept / "8_host_statistics.bmp", kept / "9_joiner_statistics.bmp"));
        // The fight's end, not a start that failed and went back to the arena.
        for (const player_run* p : {&host, &joiner}) {
            EXPECT_FALSE(p->says("Back to the arena: ")) << p->err();
            EXPECT_EQ(p->err().find("Exception"), std::string::npos) << p->err();
        }
    }

    // The session set up, both get ready (Enter Arena, the first item of
    // the menu) and go into the fight, until both have taken a step of it.
    void start_the_fight(player_run& host, player_run& joiner) {
        ASSERT_NO_FATAL_FAILURE(set_up_session(host, joiner, true));
        ASSERT_TRUE(joiner.key(k_down, 10) && joiner.key(k_enter, 10));
        ASSERT_TRUE(host.key(k_down, 10) && host.key(k_enter, 10));
        const auto in_fight = [](const player_run& p) { return p.says("Yeah Baby") && p.steps().step > 0; };
        ASSERT_TRUE(wait_until([&] { return in_fight(joiner) && in_fight(host); })) << host.err() << joiner.err();
    }
};

TEST_F(network_arena, two_copies_set_up_a_match_fight_it_and_both_reach_the_statistics) {
    player_run host("net_host");
    player_run joiner("net_join");
    ASSERT_NO_FATAL_FAILURE(start_the_fight(host, joiner));
    ASSERT_TRUE(host.idle(120));
    ASSERT_TRUE(joiner.idle(120));
    ASSERT_TRUE(host.screenshot("7_host_fight"));
    // The joiner leaves the fight by its in-game menu (its last item, Quit,
    // lit by the first Up): its fight is over, and so is the host's, left
    // with nobody to fight.
    ASSERT_TRUE(joiner.key(k_escape, 120) && joiner.key(k_up, 10) && joiner.key(k_enter, 120));
    const auto at_statistics = [](const player_run& p) { return p.opened(k_arena) >= 2; };
    ASSERT_TRUE(wait_until([&] { return at_statistics(joiner) && at_statistics(host); }))
        << host.err() << joiner.err();
    ASSERT_TRUE(host.idle(120));
    ASSERT_TRUE(host.screenshot("8_host_statistics"));
    ASSERT_TRUE(joiner.screenshot("9_joiner_statistics"));
    // The fight's end, not a start that failed and went back to the arena.
    for (const player_run* p : {&host, &joiner}) {
        EXPECT_FALSE(p->says("Back to the arena: ")) << p->err();
        EXPECT_EQ(p->err().find("Exception"), std::string::npos) << p->err();
    }
}

TEST_F(network_arena, two_copies_fight_to_a_death_and_both_tell_the_same_result) {
    player_run host("net_host");
    player_run joiner("net_join");
    fight_to_a_death(host, joiner);
}

// The same on one desktop: both copies' windows on one X server, through
// SDL's X11 driver. The copy without the focus (the pointer is over one of
// them, and without a window manager the keyboard follows the pointer) goes
// on answering its peer and stepping its fight.
TEST_F(network_arena, two_copies_on_one_x_display_fight_to_a_death_and_both_reach_the_statistics) {
    test_support::x_display x;
    if (!x.usable()) GTEST_SKIP() << "no X server (Xvfb): " << x.problem();
    environment_ = "SDL_VIDEODRIVER=x11 DISPLAY=" + x.name() + " ASAN_OPTIONS=detect_leaks=0";
    x_ = &x;
    player_run host("net_x_host", "network_arena_x11");
    player_run joiner("net_x_join", "network_arena_x11");
    fight_to_a_death(host, joiner);
}

}  // namespace

namespace {

// The joiner gets ready and then vanishes (its process killed) while the
// host is in the middle of the start: the host is back on the arena page,
// told why, and its menu answers keys again.
TEST_F(network_arena, a_joiner_that_vanishes_during_the_start_sends_the_host_back_with_a_message) {
    player_run host("net_host_left");
    player_run joiner("net_join_left");
    ASSERT_NO_FATAL_FAILURE(set_up_session(host, joiner, false));
    // The joiner's ready is the last key it gets: it reads on, and waits.
    ASSERT_TRUE(joiner.key(k_down, 10) && joiner.key(k_enter, 10));
    ASSERT_TRUE(host.key(k_down, 10) && host.key(k_enter, 10));
    ASSERT_TRUE(wait_until([&] { return host.opened(k_loading) >= 1; })) << host.err();
    const int pid = std::atoi(joiner.folder().read("pid.txt").c_str());
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
    joiner.end_keys();
    ASSERT_TRUE(wait_until([&] { return host.says("Back to the arena: "); })) << host.err();
    EXPECT_TRUE(host.says("Back to the arena: The other players stopped answering.") ||
                host.says("Back to the arena: The other players left the session."))
        << host.err();
    ASSERT_TRUE(wait_until([&] { return host.opened(k_arena) >= 2; })) << host.err();
    ASSERT_TRUE(host.idle(150));
    ASSERT_TRUE(host.screenshot("10_host_after_the_joiner_left"));
    // Not stuck: Escape asks whether to leave the arena.
    ASSERT_TRUE(host.key(k_escape, 60));
    ASSERT_TRUE(host.screenshot("11_host_quit_question"));
    EXPECT_EQ(host.err().find("Exception"), std::string::npos) << host.err();
}

}  // namespace

namespace {

// The per-step state checksums a copy wrote ("STEPS.TXT", with the
// diagnostic files on): step to checksum.
std::map<int32_t, std::string> steps_of(const player_run& p) {
    std::map<int32_t, std::string> out;
    for (const std::string& line : p.folder().lines("STEPS.TXT")) {
        int32_t step = 0;
        char sum[16]{};
        if (std::sscanf(line.c_str(), "step %d %15s", &step, sum) == 2) out[step] = sum;
    }
    return out;
}

const auto at_statistics = [](const player_run& p) { return p.opened(k_arena) >= 2; };

// A session of the host and joiners, each joiner through the relay when one
// is given (it is made once the host's port is known), everyone on the
// arena page with everyone else in the session.
class network_match : public testing::Test {
protected:
    void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }

    void host_session(player_run& host) {
        ASSERT_TRUE(host.start()) << host.err();
        ASSERT_TRUE(to_arena_page(host, "ann lee")) << host.err();
        ASSERT_TRUE(to_address_dialog(host));
        ASSERT_TRUE(host.key(k_enter, 120)) << "no address: this network is searched";
        ASSERT_TRUE(wait_until([&] { return host.says("The session list is lit"); })) << host.err();
        ASSERT_TRUE(host.key(k_enter, 60)) << "Host new game";
        ASSERT_TRUE(host.type("duel"));
        ASSERT_TRUE(host.key(k_enter, 10));
        ASSERT_TRUE(wait_until([&] { return host.says("Hosting Duel on port "); })) << host.err();
        const std::string err = host.err();
        port_ = std::atoi(err.c_str() + err.find("Hosting Duel on port ") + std::string("Hosting Duel on port ").size());
        ASSERT_GT(port_, 0) << err;
    }
    void join(player_run& host, player_run& joiner, const std::string& name, int32_t slot) {
        ASSERT_TRUE(joiner.start()) << joiner.err();
        ASSERT_TRUE(to_arena_page(joiner, name)) << joiner.err();
        ASSERT_TRUE(to_address_dialog(joiner));
        const int port = relay_ != nullptr ? relay_->port() : port_;
        ASSERT_TRUE(joiner.type("127.0.0.1:" + std::to_string(port)));
        ASSERT_TRUE(joiner.key(k_enter, 120));
        ASSERT_TRUE(wait_until([&] { return joiner.says("The session list is lit"); })) << joiner.err();
        ASSERT_TRUE(joiner.key(k_enter, 10)) << "the session Duel";
        const std::string joined = "Joined Duel as player " + std::to_string(slot);
        ASSERT_TRUE(wait_until([&] { return joiner.says(joined); })) << joiner.err();
        const std::string seen = "Player " + std::to_string(slot) + " joined the session";
        ASSERT_TRUE(wait_until([&] { return host.says(seen); })) << host.err();
    }
    // Everyone gets ready (Enter Arena, the first item), and every copy
    // plays a step of the fight.
    void start_the_fight(const std::vector<player_run*>& players) {
        for (player_run* p : players) ASSERT_TRUE(p->idle(180));
        for (auto it = players.rbegin(); it != players.rend(); ++it)
            ASSERT_TRUE((*it)->key(k_down, 10) && (*it)->key(k_enter, 10));
        const auto in_fight = [](const player_run& p) { return p.says("Yeah Baby") && p.steps().step > 0; };
        ASSERT_TRUE(wait_until([&] {
            for (player_run* p : players)
                if (!in_fight(*p)) return false;
            return true;
        })) << describe(players);
    }
    static std::string describe(const std::vector<player_run*>& players) {
        std::string out;
        for (player_run* p : players) out += "---- " + p->folder().path().string() + "\n" + p->err();
        return out;
    }
    // The player leaves the fight by its in-game menu (its last item, Quit,
    // lit by the first Up).
    static bool quit_the_fight(player_run& p) { return p.key(k_escape, 120) && p.key(k_up, 10) && p.key(k_enter, 120); }

    int port_ = 0;
    std::unique_ptr<test_support::lossy_relay> relay_;
};

// The relay's seed and loss (per mille): a test's own, or for a sweep those
// of TALVANE_RELAY_SEED and TALVANE_RELAY_LOSS.
uint32_t relay_setting(const char* name, uint32_t own) {
    const char* chosen = std::getenv(name);
    return chosen != nullptr ? static_cast<uint32_t>(std::strtoul(chosen, nullptr, 10)) : own;
}

class lossy_network_match : public network_match, public testing::WithParamInterface<int32_t> {};

// Three and four copies through a relay that loses, doubles and holds back
// datagrams and goes silent for three seconds: every copy gets through the
// whole start, the joiners then leave one after another, the last in the
// session first, until the host is left alone; every copy reaches the
// statistics, and all computed the same state at every step each played.
TEST_P(lossy_network_match, every_copy_starts_plays_and_ends_the_match_with_the_same_steps) {
    const int32_t players = GetParam();
    const std::array<const char*, 4> names{"ann lee", "bo ray", "cy dee", "di eve"};
    std::vector<std::unique_ptr<player_run>> runs;
    for (int32_t k = 0; k < players; ++k)
        runs.push_back(std::make_unique<player_run>("net_relay_" + std::to_string(players) + "_" + std::to_string(k)));
    std::vector<player_run*> all;
    for (auto& r : runs) all.push_back(r.get());
    ASSERT_NO_FATAL_FAILURE(host_session(*all[0]));
    test_support::relay_plan plan;
    plan.seed = relay_setting("TALVANE_RELAY_SEED", static_cast<uint32_t>(players) * 10 + 5);
    plan.loss_per_mille = relay_setting("TALVANE_RELAY_LOSS", 50);
    plan.duplicate_per_mille = 50;
    plan.delay_per_mille = 100;
    plan.max_delay_ms = 60;
    plan.outage_after = 300 + 300 * static_cast<uint64_t>(players);
    plan.outage_ms = 3000;
    // The joining is the set-up pages' own: the faults begin with the match.
    plan.faults_wait_for_start = true;
    relay_ = std::make_unique<test_support::lossy_relay>(static_cast<uint16_t>(port_), plan);
    ASSERT_NE(relay_->port(), 0);
    for (int32_t k = 1; k < players; ++k)
        ASSERT_NO_FATAL_FAILURE(join(*all[0], *all[static_cast<size_t>(k)], names[static_cast<size_t>(k)], k));
    relay_->start_faults();
    ASSERT_NO_FATAL_FAILURE(start_the_fight(all));
    for (int32_t k = players - 1; k >= 1; --k) {
        player_run& leaver = *all[static_cast<size_t>(k)];
        // The others play on a while first.
        const int32_t from = all[0]->steps().step;
        ASSERT_TRUE(wait_until([&] {
            for (int32_t j = 0; j <= k; ++j)
                if (all[static_cast<size_t>(j)]->steps().step < from + 60) return false;
            return true;
        })) << describe(all);
        ASSERT_TRUE(quit_the_fight(leaver));
        ASSERT_TRUE(wait_until([&] { return at_statistics(leaver); })) << describe(all);
    }
    ASSERT_TRUE(wait_until([&] { return at_statistics(*all[0]); })) << describe(all);
    const std::map<int32_t, std::string> host_steps = steps_of(*all[0]);
    for (int32_t k = 1; k < players; ++k) {
        const player_run& p = *all[static_cast<size_t>(k)];
        const std::map<int32_t, std::string> own = steps_of(p);
        ASSERT_GT(own.size(), 60u) << "copy " << k;
        // The host played on after each leave.
        EXPECT_GT(host_steps.rbegin()->first, own.rbegin()->first) << "copy " << k;
        int32_t compared = 0;
        for (const auto& [step, sum] : own) {
            const auto at = host_steps.find(step);
            if (at == host_steps.end()) continue;
            EXPECT_EQ(at->second, sum) << "copy " << k << " computed another world at step " << step;
            ++compared;
        }
        EXPECT_EQ(compared, static_cast<int32_t>(own.size())) << "copy " << k;
    }
    for (const player_run* p : all) {
        EXPECT_FALSE(p->says("Back to the arena: ")) << p->err();
        EXPECT_FALSE(p->says("Exception")) << p->err();
    }
    const test_support::relay_figures f = relay_->figures();
    EXPECT_GT(f.lost, 0u);
    EXPECT_GT(f.duplicated, 0u);
    EXPECT_GT(f.delayed, 0u);
    EXPECT_GT(f.silenced, 0u) << "the outage came while the copies played";
    std::printf("%d copies, relay seed %u, %u per mille lost: %llu datagrams passed, %llu lost, %llu doubled, %llu held back, %llu "
                "silenced; the host played %zu steps\n",
                players, plan.seed, plan.loss_per_mille, static_cast<unsigned long long>(f.passed), static_cast<unsigned long long>(f.lost),
                static_cast<unsigned long long>(f.duplicated), static_cast<unsigned long long>(f.delayed),
                static_cast<unsigned long long>(f.silenced), host_steps.size());
}

INSTANTIATE_TEST_SUITE_P(copies, lossy_network_match, testing::Values(3, 4),
                         [](const auto& info) { return std::to_string(info.param) + "_copies"; });

// A frame input of the joiner that the host cannot take (the relay makes it
// a message of no kind after step 200) ends play on both: the host says why
// in its debug output, and both reach the statistics.
TEST_F(network_match, a_message_that_cannot_be_taken_ends_play_on_every_copy) {
    player_run host("net_bad_host");
    player_run joiner("net_bad_join");
    ASSERT_NO_FATAL_FAILURE(host_session(host));
    test_support::relay_plan plan;
    plan.spoil_input_from = 200;
    relay_ = std::make_unique<test_support::lossy_relay>(static_cast<uint16_t>(port_), plan);
    ASSERT_NO_FATAL_FAILURE(join(host, joiner, "bo ray", 1));
    ASSERT_NO_FATAL_FAILURE(start_the_fight({&host, &joiner}));
    ASSERT_TRUE(wait_until([&] { return at_statistics(host) && at_statistics(joiner); }))
        << host.err() << joiner.err();
    EXPECT_EQ(relay_->figures().spoiled, 1u);
    EXPECT_TRUE(host.says("!!!: A game message (kind 77, 36 bytes) from player 1 was dropped: no message has its kind."))
        << host.err();
    // The joiner's inputs run up to the lag limit (5 here) ahead of the host's steps.
    EXPECT_GE(host.steps().step, 195);
    for (const player_run* p : {&host, &joiner}) {
        EXPECT_FALSE(p->says("Back to the arena: ")) << p->err();
        EXPECT_FALSE(p->says("Exception")) << p->err();
    }
}

// The host falls silent as play starts: its link-up message and everything
// after it never reach the joiner. The joiner tells who it waits for, and
// goes back to the arena page after the session's silence limit, or at once
// on Escape; and a joiner whose host dies in the fight says so and leaves on
// Escape.
struct silent_host_case {
    const char* name;
    bool in_fight;  // else in the link-up
    bool escape;
};

class silent_host : public network_match, public testing::WithParamInterface<silent_host_case> {};

TEST_P(silent_host, the_joiner_says_whom_it_waits_for_and_is_not_stuck) {
    const silent_host_case c = GetParam();
    player_run host(std::string("net_silent_host_") + c.name);
    player_run joiner(std::string("net_silent_join_") + c.name);
    ASSERT_NO_FATAL_FAILURE(host_session(host));
    test_support::relay_plan plan;
    plan.silence_host_at_link_up = !c.in_fight;
    relay_ = std::make_unique<test_support::lossy_relay>(static_cast<uint16_t>(port_), plan);
    ASSERT_NO_FATAL_FAILURE(join(host, joiner, "bo ray", 1));
    ASSERT_TRUE(host.idle(180) && joiner.idle(180));
    ASSERT_TRUE(joiner.key(k_down, 10) && joiner.key(k_enter, 10));
    ASSERT_TRUE(host.key(k_down, 10) && host.key(k_enter, 10));
    if (c.in_fight) {
        ASSERT_TRUE(wait_until([&] { return joiner.steps().step > 20 && host.steps().step > 20; }))
            << host.err() << joiner.err();
        const int pid = std::atoi(host.folder().read("pid.txt").c_str());
        ASSERT_GT(pid, 0);
        ::kill(pid, SIGKILL);
        host.end_keys();
    }
    ASSERT_TRUE(wait_until([&] { return joiner.says("Waiting for Ann Lee."); })) << joiner.err();
    if (!c.in_fight) {
        EXPECT_FALSE(joiner.steps().step > 0) << "no step before the link-up";
    }
    if (c.escape) {
        ASSERT_TRUE(joiner.key(k_escape, 60));
    }
    if (c.in_fight) {
        ASSERT_TRUE(wait_until([&] { return at_statistics(joiner); })) << joiner.err();
    } else {
        // Silence ends the wait, whichever notices it first: the link-up or
        // the session, both after the session's limit.
        const auto told = [&] {
            return c.escape ? joiner.says("Back to the arena: You left the start of the match.")
                            : joiner.says("Back to the arena: The other players stopped answering.") ||
                                  joiner.says("Back to the arena: DirectPlay session lost");
        };
        ASSERT_TRUE(wait_until(told)) << joiner.err();
        ASSERT_TRUE(wait_until([&] { return joiner.opened(k_arena) >= 2; })) << joiner.err();
    }
    EXPECT_FALSE(joiner.says("Exception")) << joiner.err();
}

INSTANTIATE_TEST_SUITE_P(cases, silent_host,
                         testing::Values(silent_host_case{"link_up_limit", false, false},
                                         silent_host_case{"link_up_escape", false, true},
                                         silent_host_case{"fight_escape", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
