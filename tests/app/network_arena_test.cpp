// Two copies of the real program on this machine set up a network arena
// match through the arena page's network set-up, one hosting and one joining
// by the typed address 127.0.0.1:<port>, each in a folder of its own with
// its own settings, headless. Each reads its keys from a named pipe that the
// test writes as it goes, so a copy's keys can wait for what the other copy
// has done (seen in its debugger output and picture list). A copy blocks on
// its pipe when it has read every record, so the test feeds it keys only as
// fast as it takes them: while the test waits, each copy whose pipe is empty
// gets one empty record (two polls) more, and a key written after an event
// lands a few polls after the poll the copy was at, however slow it runs.
// In the fight the keys are placed by frame input (the copy's step note
// tells which poll makes which input), and each copy takes its rounds of
// strikes as it empties its pipe, until both tell the same fighter left
// standing at the same step.
// The screenshots are kept in "network_arena/" of the build folder.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_run.h"

namespace fs = std::filesystem;

namespace {

using test_support::program_folder;
using test_support::run_result;

constexpr uint8_t k_escape = 1;
constexpr uint8_t k_enter = 28;
constexpr uint8_t k_down = 208;
constexpr uint8_t k_up = 200;
constexpr uint8_t k_shift = 42;
constexpr uint8_t k_sysrq = 183;
// The fighting keys of the keyboard set: W, A, D, and the numeric pad's 4,
// 5 and 6 for the three attacks.
constexpr uint8_t k_forward = 17;
constexpr uint8_t k_spin_left = 30;
constexpr uint8_t k_spin_right = 32;
constexpr std::array<uint8_t, 3> k_attacks{75, 76, 77};
// The release of a key nobody holds: a record that changes nothing.
constexpr uint8_t k_idle = 0x59;

constexpr int k_wait_ms = 180000;

const std::string k_arena = "mainmenu\\meleebak.bmp";
const std::string k_loading = "mainmenu\\loadingm.bmp";

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The scan codes that type a text of lower-case letters, digits, blanks,
// dots and colons.
std::vector<std::pair<uint8_t, bool>> typing(const std::string& text) {
    static const std::string top = "1234567890";
    static const std::string q = "qwertyuiop", a = "asdfghjkl", z = "zxcvbnm";
    std::vector<std::pair<uint8_t, bool>> keys;
    for (char c : text) {
        if (const size_t i = top.find(c); i != std::string::npos) keys.emplace_back(static_cast<uint8_t>(2 + i), false);
        else if (const size_t j = q.find(c); j != std::string::npos) keys.emplace_back(static_cast<uint8_t>(16 + j), false);
        else if (const size_t k = a.find(c); k != std::string::npos) keys.emplace_back(static_cast<uint8_t>(30 + k), false);
        else if (const size_t l = z.find(c); l != std::string::npos) keys.emplace_back(static_cast<uint8_t>(44 + l), false);
        else if (c == ' ') keys.emplace_back(57, false);
        else if (c == '.') keys.emplace_back(52, false);
        else if (c == ':') keys.emplace_back(39, true);
    }
    return keys;
}

// What a copy's "STEP.TXT" tells (written with the diagnostic files on): its
// last game step, its keyboard polls so far and the frame inputs it has
// sent. In play each poll makes the next input, and step n applies input
// n - 1 of every player: from one note the poll of any later input is
// known, so a key can be pressed and let go at given steps of the fight,
// the same in every run however slowly the copies go.
struct step_note {
    int32_t step = 0, poll = 0, sent = 0;
};

class player_run;
// The copies running now: every wait feeds them all, for a copy that waits
// for its keys sends and answers nothing on the network either.
std::vector<player_run*> g_running;

// Waits until the condition holds, feeding every running copy its empty
// records as it takes them; false after k_wait_ms.
bool wait_until(const std::function<bool()>& done);

// One copy of the program and the pipe its keys come through.
class player_run {
public:
    explicit player_run(const std::string& label) : folder_(label) {
        fs::create_directory_symlink(program_folder::data_folder(), folder_.path() / "data");
        std::string settings = folder_.read("config/talvane/registry.txt");
        // 640x480 play, and a session port the system picks: never a fixed one.
        folder_.write("config/talvane/registry.txt",
                      settings + "\"Video Mode\"=\"High Resolution\"\n\"net_port\"=\"0\"\n");
        pipe_ = folder_.path() / "keys.pipe";
        ::mkfifo(pipe_.c_str(), 0600);
    }
    ~player_run() {
        end_keys();
        run_result r;
        if (!folder_.finished(r)) {
            const int pid = std::atoi(folder_.read("pid.txt").c_str());
            if (pid > 0) ::kill(pid, SIGKILL);
            wait_for([&] { return folder_.finished(r); });
        }
    }
    player_run(const player_run&) = delete;
    player_run& operator=(const player_run&) = delete;

    // Starts the program and opens the pipe's writing end once it reads.
    bool start() {
        folder_.start("-window -norand -diagfiles -debug -cap1 -!keys.pipe -o" + (folder_.path() / "data").string(),
                      "ASAN_OPTIONS=detect_leaks=0");
        const bool opened = wait_for([&] {
            fd_ = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK);
            return fd_ >= 0;
        });
        if (!opened) return false;
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        g_running.push_back(this);
        return put(test_support::key_stream_bytes(1, {}));
    }

    // A key pressed now and released at the next poll; the next key comes
    // `wait` polls later.
    bool key(uint8_t scan, int32_t wait) {
        std::vector<test_support::key_record> records;
        test_support::add_tap(records, tick_, scan);
        tick_ += std::max(wait, 2);
        return put_records(records);
    }
    bool type(const std::string& text) {
        for (const auto& [scan, shifted] : typing(text)) {
            if (shifted) {
                if (!put_records({{tick_, k_shift, 0}})) return false;
                ++tick_;
            }
            if (!key(scan, 4)) return false;
            if (shifted) {
                if (!put_records({{tick_, k_shift, 1}})) return false;
                tick_ += 2;
            }
        }
        return true;
    }
    // Keys held together: each (scan, first poll, poll of its release)
    // counted from now; the next key comes `length` polls later.
    struct held_key {
        uint8_t scan;
        int32_t from, to;
    };
    bool hold(const std::vector<held_key>& keys, int32_t length) {
        std::vector<test_support::key_record> records;
        for (const held_key& k : keys) {
            records.push_back({tick_ + k.from, k.scan, 0});
            records.push_back({tick_ + k.to, k.scan, 1});
        }
        std::stable_sort(records.begin(), records.end(),
                         [](const auto& a, const auto& b) { return a.tick < b.tick; });
        tick_ += std::max(length, 2);
        return put_records(records);
    }
    // Keys held in the fight, by frame input: each (scan, the input that
    // presses it, the input that lets it go); the copy's own keys go on
    // from input `until`. False when an input named has already been made.
    bool hold_in_fight(const std::vector<held_key>& keys, int32_t until) {
        const step_note note = steps();
        if (note.step < 1) return false;
        const int32_t offset = note.poll - note.sent;
        std::vector<test_support::key_record> records;
        for (const held_key& k : keys) {
            records.push_back({offset + k.from, k.scan, 0});
            records.push_back({offset + k.to, k.scan, 1});
        }
        std::stable_sort(records.begin(), records.end(),
                         [](const auto& a, const auto& b) { return a.tick < b.tick; });
        if (records.empty() || records.front().tick < tick_ || offset + until <= records.back().tick) return false;
        tick_ = offset + until;
        return put_records(records);
    }
    // The copy's last step note; step 0 before its first step.
    step_note steps() const {
        step_note note;
        if (std::sscanf(folder_.read("STEP.TXT").c_str(), "step %d poll %d sent %d", &note.step, &note.poll,
                        &note.sent) != 3)
            return {};
        return note;
    }
    // Idle polls: the frames that a page's slides and fades take.
    bool idle(int32_t polls) {
        for (int32_t i = 0; i < polls; i += 2)
            if (!idle_record()) return false;
        return true;
    }
    // One empty record more once the copy has taken all it was given: the
    // pipe holds nothing it has not read.
    bool feed() {
        if (fd_ < 0) return true;
        int unread = 0;
        if (::ioctl(fd_, FIONREAD, &unread) != 0) return false;
        if (unread > 0) return true;
        if (!refill_) return idle_record();
        const std::vector<held_key> round = refill_(rounds_++);
        return hold(round, refill_length_);
    }
    // From now on the copy's empty pipe gets the keys of the next round of
    // `length` polls instead of an empty record: round n is refill(n).
    void repeat(std::function<std::vector<held_key>(int32_t)> refill, int32_t length) {
        refill_ = std::move(refill);
        refill_length_ = length;
        rounds_ = 0;
    }
    void stop_repeating() { refill_ = nullptr; }
    // A screenshot of what shows now, kept under the name.
    bool screenshot(const std::string& name) {
        std::error_code ec;
        fs::remove(folder_.path() / "CAPTURE0.BMP", ec);
        if (!key(k_sysrq, 10)) return false;
        const fs::path capture = folder_.path() / "CAPTURE0.BMP";
        if (!wait_until([&] { return fs::file_size(capture, ec) == 1078u + 640u * 480u; })) return false;
        const fs::path kept = fs::path(TALVANE_BINARY_DIR) / "network_arena";
        fs::create_directories(kept);
        fs::copy_file(capture, kept / (name + ".bmp"), fs::copy_options::overwrite_existing);
        return true;
    }
    // No more keys: the stream ends, and the copy runs on by itself.
    void end_keys() {
        g_running.erase(std::remove(g_running.begin(), g_running.end(), this), g_running.end());
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    bool says(const std::string& text) const { return folder_.read("stderr.txt").find(text) != std::string::npos; }
    // How often a page background was opened anew (each listed again only
    // after another).
    int opened(const std::string& background) const {
        std::string last;
        int count = 0;
        for (const std::string& line : folder_.lines("bitmaps.txt")) {
            if (line != k_arena && line != k_loading && line != "mainmenu\\copyright.bmp" &&
                line != "mainmenu\\questbak.bmp")
                continue;
            if (line != last && line == background) ++count;
            last = line;
        }
        return count;
    }
    std::string err() const { return folder_.read("stderr.txt"); }
    const program_folder& folder() const { return folder_; }

    template <class condition>
    static bool wait_for(condition done) {
        const int64_t give_up = now_ms() + k_wait_ms;
        while (!done()) {
            if (now_ms() > give_up) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    bool idle_record() {
        if (!put_records({{tick_, k_idle, 1}})) return false;
        tick_ += 2;
        return true;
    }
    bool put_records(const std::vector<test_support::key_record>& records) {
        const std::string bytes = test_support::key_stream_bytes(0, records).substr(4);
        return put(bytes);
    }
    bool put(const std::string& bytes) {
        if (fd_ < 0) return false;
        size_t at = 0;
        while (at < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + at, bytes.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            at += static_cast<size_t>(n);
        }
        return true;
    }

    program_folder folder_;
    std::function<std::vector<held_key>(int32_t)> refill_;
    int32_t refill_length_ = 2;
    int32_t rounds_ = 0;
    fs::path pipe_;
    int fd_ = -1;
    int32_t tick_ = 10;
};

bool wait_until(const std::function<bool()>& done) {
    return player_run::wait_for([&] {
        // A copy that ended (its pipe broken) is left alone: the condition
        // tells whether that was expected.
        for (player_run* p : g_running) (void)p->feed();
        return done();
    });
}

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

    // The host's session "Duel" with the joiner in it; the port it took.
    void set_up_session(player_run& host, player_run& joiner, bool shots) {
        ASSERT_TRUE(host.start()) << host.err();
        ASSERT_TRUE(to_arena_page(host, "ann lee")) << host.err();
        ASSERT_TRUE(to_address_dialog(host));
        ASSERT_TRUE(!shots || host.screenshot("1_address_dialog"));
        ASSERT_TRUE(host.key(k_enter, 120)) << "no address: this network is searched";
        ASSERT_TRUE(wait_until([&] { return host.says("The session list is lit"); })) << host.err();
        ASSERT_TRUE(!shots || host.screenshot("2_session_list_empty"));
        ASSERT_TRUE(host.key(k_enter, 60)) << "Host new game";
        ASSERT_TRUE(host.type("duel"));
        ASSERT_TRUE(host.key(k_enter, 10));
        ASSERT_TRUE(wait_until([&] { return host.says("Hosting Duel on port "); })) << host.err();
        const std::string err = host.err();
        const size_t at = err.find("Hosting Duel on port ") + std::string("Hosting Duel on port ").size();
        const int port = std::atoi(err.c_str() + at);
        ASSERT_GT(port, 0) << err;

        ASSERT_TRUE(joiner.start()) << joiner.err();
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
    ASSERT_TRUE(host.idle(120));
    ASSERT_TRUE(joiner.idle(120));
    ASSERT_TRUE(host.screenshot("8_host_statistics"));
    ASSERT_TRUE(joiner.screenshot("9_joiner_statistics"));
    // Both pages tell the same result: who fell, after how long, by whom.
    const fs::path kept = fs::path(TALVANE_BINARY_DIR) / "network_arena";
    EXPECT_TRUE(same_file_bytes(kept / "8_host_statistics.bmp", kept / "9_joiner_statistics.bmp"));
    // The fight's end, not a start that failed and went back to the arena.
    for (const player_run* p : {&host, &joiner}) {
        EXPECT_FALSE(p->says("Back to the arena: ")) << p->err();
        EXPECT_EQ(p->err().find("Exception"), std::string::npos) << p->err();
    }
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
