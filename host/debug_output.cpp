#include "host/debug_output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace host {
namespace {

// What is held before the program decides whether its notes are shown; past
// this the rest is dropped.
constexpr size_t k_held_limit = 64 * 1024;

enum class shown_state { undecided, shown, dropped };

std::mutex g_lock;
std::string* g_sink = nullptr;
std::string* g_player_sink = nullptr;
shown_state g_shown = shown_state::undecided;
std::string g_held;
// The last character written to stderr was not a line end: a note written
// in pieces is still open, and a player's line must not run into it.
bool g_mid_line = false;

void write_stderr(const char* text, size_t length) {
    if (length == 0) return;
    std::fwrite(text, 1, length, stderr);
    std::fflush(stderr);
    g_mid_line = text[length - 1] != '\n';
}

}  // namespace

void debug_output(const char* text) {
    if (text == nullptr) return;
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_sink != nullptr) {
        g_sink->append(text);
        return;
    }
    switch (g_shown) {
    case shown_state::shown:
        write_stderr(text, std::strlen(text));
        break;
    case shown_state::undecided:
        if (g_held.size() < k_held_limit) g_held.append(text, std::min(std::strlen(text), k_held_limit - g_held.size()));
        break;
    case shown_state::dropped:
        break;
    }
}

void show_debug_output(bool on) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_shown = on ? shown_state::shown : shown_state::dropped;
    if (on && g_sink == nullptr) write_stderr(g_held.data(), g_held.size());
    std::string().swap(g_held);
}

bool debug_output_shown() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_shown == shown_state::shown;
}

void capture_debug_output(std::string* sink) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_sink = sink;
}

void tell_player(const char* text) {
    if (text == nullptr || text[0] == '\0') return;
    std::string line = text;
    if (line.back() != '\n') line += '\n';
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_player_sink != nullptr) {
        g_player_sink->append(line);
        return;
    }
    if (g_mid_line) line.insert(line.begin(), '\n');
    write_stderr(line.data(), line.size());
}

void capture_player_output(std::string* sink) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_player_sink = sink;
}

}  // namespace host
