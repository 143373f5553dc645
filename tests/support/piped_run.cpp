/*
 * Drives a copy of the game in its own folder by writing key records into a named pipe. The
 * constructor prepares the folder and the pipe, and start launches the copy and opens the writing
 * end. The key methods then stamp records from the running tick_ and send them through put. While
 * a test waits in wait_until, every copy in g_running is fed, until end or the destructor closes
 * its pipe and stops the process.
 */
#include "tests/support/piped_run.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace test_support {

namespace fs = std::filesystem;

namespace {

constexpr int k_wait_ms = 180000;
constexpr uint8_t k_shift = 42;
constexpr uint8_t k_sysrq = 183;
// The release of a key nobody holds: a record that changes nothing.
constexpr uint8_t k_idle = 0x59;

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The copies running now: every wait feeds them all.
std::vector<piped_run*> g_running;

// The scan codes that type a text (and whether Shift is held for it).
std::vector<std::pair<uint8_t, bool>> typing(const std::string& text) {
    // Scan codes run on along each keyboard row: '3' is 2 + 2 = 4 and 'e' is 16 + 2 = 18.
    // Characters outside these rows, the space, '.' and ':' are skipped, capitals included.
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

}  // namespace

piped_run::piped_run(const std::string& label, const std::string& settings) : folder_(label) {
    fs::create_directory_symlink(program_folder::data_folder(), folder_.path() / "data");
    // 640x480 play; a value the settings give replaces the run's own.
    std::string kept;
    for (const std::string& line : folder_.lines("config/talvane/registry.txt")) {
        // The name is compared with its quotes and equals sign, so a setting "Video Mode"= does
        // not remove a line named "Mode".
        const size_t name_end = line.find("\"=");
        if (line.rfind('"', 0) == 0 && name_end != std::string::npos &&
            settings.find(line.substr(0, name_end + 2)) != std::string::npos)
            continue;
        kept += line + "\n";
    }
    folder_.write("config/talvane/registry.txt", kept + "\"Video Mode\"=\"High Resolution\"\n" + settings);
    pipe_ = (folder_.path() / "keys.pipe").string();
    ::mkfifo(pipe_.c_str(), 0600);
}

piped_run::~piped_run() {
    end_keys();
    run_result r;
    if (!folder_.finished(r)) {
        const int pid = std::atoi(folder_.read("pid.txt").c_str());
        // The check on pid matters: atoi gives 0 for empty text, and kill with 0 would signal the
        // test's own process group.
        if (pid > 0) ::kill(pid, SIGKILL);
        wait_for([&] { return folder_.finished(r); });
    }
}

bool piped_run::start(const std::string& environment) {
    folder_.start("-window -norand -diagfiles -debug -cap1 -!keys.pipe -o" + (folder_.path() / "data").string(),
                  environment);
    // A non-blocking open for writing fails until a reader has the pipe open, so it is retried; a
    // blocking one could hang past the time limit. The flag is then cleared so that writes wait
    // for room.
    const bool opened = wait_for([&] {
        fd_ = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK);
        return fd_ >= 0;
    });
    if (!opened) return false;
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    g_running.push_back(this);
    return put(key_stream_bytes(1, {}));
}

bool piped_run::key(uint8_t scan, int32_t wait) {
    std::vector<key_record> records;
    add_tap(records, tick_, scan);
    tick_ += std::max(wait, 2);
    return put_records(records);
}

bool piped_run::type(const std::string& text) {
    for (const auto& [scan, shifted] : typing(text)) {
        // Shift goes down a tick before the key and comes up after it. For ':' at tick 100: Shift
        // down at 100, the key from 101, Shift up at 105, and the next key at 107.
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

// from and to count from the current tick_. length should reach past the last release, or later
// records would be stamped earlier than it.
bool piped_run::hold(const std::vector<held_key>& keys, int32_t length) {
    std::vector<key_record> records;
    for (const held_key& k : keys) {
        records.push_back({tick_ + k.from, k.scan, 0});
        records.push_back({tick_ + k.to, k.scan, 1});
    }
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
    tick_ += std::max(length, 2);
    return put_records(records);
}

bool piped_run::hold_in_fight(const std::vector<held_key>& keys, int32_t until) {
    const step_note note = steps();
    if (note.step < 1) return false;
    // Converts the caller's ticks, counted like sent, to the stream's poll count. With poll 500
    // and sent 120 the offset is 380, so from 130 becomes 510.
    const int32_t offset = note.poll - note.sent;
    std::vector<key_record> records;
    for (const held_key& k : keys) {
        records.push_back({offset + k.from, k.scan, 0});
        records.push_back({offset + k.to, k.scan, 1});
    }
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
    // Nothing is sent, and tick_ stays, when there are no keys, when the first record would lie
    // before tick_, or when until does not pass the last release.
    if (records.empty() || records.front().tick < tick_ || offset + until <= records.back().tick) return false;
    tick_ = offset + until;
    return put_records(records);
}

step_note piped_run::steps() const {
    step_note note;
    // Text that does not yield all three numbers, such as a half-written line, gives a default
    // note instead of a partial one.
    if (std::sscanf(folder_.read("STEP.TXT").c_str(), "step %d poll %d sent %d", &note.step, &note.poll, &note.sent) != 3)
        return {};
    return note;
}

bool piped_run::idle(int32_t polls) {
    // Each record covers two ticks, so an odd count rounds up: 5 polls send three records.
    for (int32_t i = 0; i < polls; i += 2)
        if (!idle_record()) return false;
    return true;
}

bool piped_run::feed() {
    if (fd_ < 0) return true;
    int unread = 0;
    if (::ioctl(fd_, FIONREAD, &unread) != 0) return false;
    // Adds nothing while bytes are unread, so records do not pile up however often a wait calls
    // this.
    if (unread > 0) return true;
    if (!refill_) return idle_record();
    const std::vector<held_key> round = refill_(rounds_++);
    return hold(round, refill_length_);
}

// Sends nothing itself: feed asks for the next round, numbered from 0, each time it finds the pipe
// empty.
void piped_run::repeat(std::function<std::vector<held_key>(int32_t)> refill, int32_t length) {
    refill_ = std::move(refill);
    refill_length_ = length;
    rounds_ = 0;
}

void piped_run::stop_repeating() { refill_ = nullptr; }

bool piped_run::screenshot(const std::string& name, const std::string& kept_folder) {
    std::error_code ec;
    // An earlier capture must go first, or its size would satisfy the wait below at once.
    fs::remove(folder_.path() / "CAPTURE0.BMP", ec);
    if (!key(k_sysrq, 10)) return false;
    const fs::path capture = folder_.path() / "CAPTURE0.BMP";
    // Waiting for the full 308278 bytes keeps a half-written picture from being copied.
    if (!wait_until([&] { return fs::file_size(capture, ec) == 1078u + 640u * 480u; })) return false;
    const fs::path kept = fs::path(TALVANE_BINARY_DIR) / kept_folder;
    fs::create_directories(kept);
    fs::copy_file(capture, kept / (name + ".bmp"), fs::copy_options::overwrite_existing);
    return true;
}

void piped_run::end_keys() {
    // Leaves the list before closing, so waits no longer feed this copy. A second call does no
    // harm, as the destructor makes one after end.
    g_running.erase(std::remove(g_running.begin(), g_running.end(), this), g_running.end());
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool piped_run::end() {
    end_keys();
    run_result r;
    if (folder_.finished(r)) return true;
    const int pid = std::atoi(folder_.read("pid.txt").c_str());
    if (pid <= 0) return false;
    ::kill(pid, SIGTERM);
    return wait_for([&] { return folder_.finished(r); });
}

bool piped_run::says(const std::string& text) const { return folder_.read("stderr.txt").find(text) != std::string::npos; }

int piped_run::opened(const std::string& background) const {
    std::string last;
    int count = 0;
    for (const std::string& line : folder_.lines("bitmaps.txt")) {
        if (line != "mainmenu\\meleebak.bmp" && line != "mainmenu\\loadingm.bmp" && line != "mainmenu\\copyright.bmp" &&
            line != "mainmenu\\questbak.bmp")
            continue;
        // Repeats in a row count once, and bitmaps other than these four do not break a row.
        // Melee, melee, loading, melee gives 2 for the melee background.
        if (line != last && line == background) ++count;
        last = line;
    }
    return count;
}

std::string piped_run::err() const { return folder_.read("stderr.txt"); }

// Feeds no copy, unlike wait_until, so it suits waits made before the pipe is open or after it is
// closed.
bool piped_run::wait_for(const std::function<bool()>& done) {
    const int64_t give_up = now_ms() + k_wait_ms;
    while (!done()) {
        if (now_ms() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool piped_run::idle_record() {
    if (!put_records({{tick_, k_idle, 1}})) return false;
    tick_ += 2;
    return true;
}

bool piped_run::put_records(const std::vector<key_record>& records) {
    // Drops the first four bytes, which start sends once at the head of the stream.
    return put(key_stream_bytes(0, records).substr(4));
}

bool piped_run::put(const std::string& bytes) {
    if (fd_ < 0) return false;
    size_t at = 0;
    while (at < bytes.size()) {
        // A pipe may take only part of the bytes, so the loop goes on from where the last write
        // ended.
        const ssize_t n = ::write(fd_, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

bool wait_until(const std::function<bool()>& done) {
    return piped_run::wait_for([&] {
        // A copy that ended (its pipe broken) is left alone: the condition
        // tells whether that was expected.
        for (piped_run* p : g_running) (void)p->feed();
        return done();
    });
}

}  // namespace test_support
