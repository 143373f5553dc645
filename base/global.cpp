#include "base/global.h"

#include "base/config/run_flags.h"
#include "base/mono_screen.h"
#include "host/clock.h"
#include "host/debug_output.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

float g_zero = 0.0f;
float g_one = 0.0f;
float g_minus_one = 0.0f;
float g_two = 0.0f;
float g_three = 0.0f;
float g_four = 0.0f;
float g_five = 0.0f;
vec3 g_x_axis;
vec3 g_y_axis;
vec3 g_z_axis;
vec3 g_zero_vector;

namespace {

// Function pointers only: the table is filled before any static constructor
// runs, so an owner built early can still register.
std::array<fatal_closing_hook, 4> g_closing_hooks{};

void run_closing_step(fatal_closing_step step) {
    const fatal_closing_hook hook = g_closing_hooks[static_cast<std::size_t>(step)];
    if (hook != nullptr) hook();
}

// The closing steps that fatal_error and fatal_stop share.
[[noreturn]] void close_and_exit(const char* text) {
    // The player hears at once why the program stops, not after the wait.
    host::tell_player(text);
    run_closing_step(fatal_closing_step::release_keyboard);
    // Restores the desktop video mode.
    run_closing_step(fatal_closing_step::close_screen);
    host::sleep_ms(4000);
    host::debug_output(text);
    run_closing_step(fatal_closing_step::stop_sound);
    run_closing_step(fatal_closing_step::close_network);
    std::exit(-1);
}

}  // namespace

void set_fatal_closing_hook(fatal_closing_step step, fatal_closing_hook hook) {
    const auto index = static_cast<std::size_t>(step);
    if (index < g_closing_hooks.size()) g_closing_hooks[index] = hook;
}

void fatal_stop(const char* text) {
    close_and_exit(text != nullptr ? text : "");
}

void fatal_error(const char* text) {
    if (text == nullptr) text = "";
    g_mono.write("\n").write(text).write("\n");
    close_and_exit(text);
}

namespace {

struct random_stream {
    int32_t seed = 0;
    int32_t seeded = 0;
};
std::array<random_stream, 4> g_streams{};

// The runtime generator keeps its state like the C library's: seed 1 until seeded.
uint32_t g_runtime_seed = 1;

}  // namespace

int32_t safe_random(int stream) {
    random_stream& s = g_streams[static_cast<std::size_t>(stream & 3)];
    if (!s.seeded) {
        s.seed = 1763;
        s.seeded = 1;
    }
    // Signed 32-bit arithmetic: a product past 2^31 wraps instead of overflowing.
    const auto product = static_cast<int32_t>(static_cast<uint32_t>(s.seed) * 131u);
    s.seed = product % 32761;
    return (s.seed - 1) % 16834;
}

void seed_safe_random(int32_t seed, int stream) {
    random_stream& s = g_streams[static_cast<std::size_t>(stream & 3)];
    s.seed = seed;
    s.seeded = 1;
}

void reset_safe_random() { g_streams.fill(random_stream{}); }

int32_t runtime_rand() {
    g_runtime_seed = g_runtime_seed * 1103515245u + 12345u;
    return static_cast<int32_t>((g_runtime_seed / 65536u) % 32768u);
}

void seed_runtime_rand(uint32_t seed) { g_runtime_seed = seed; }

const char* article_for(const char* word) {
    if (word == nullptr || word[0] == '\0' || std::strchr("aeiouAEIOU", word[0]) != nullptr) return "an";
    return "a";
}

void init_math_constants() {
    g_zero = 0.0f;
    g_one = 1.0f;
    g_minus_one = -1.0f;
    g_two = 2.0f;
    g_three = 3.0f;
    g_four = 4.0f;
    g_five = 5.0f;
    g_x_axis = {1.0f, 0.0f, 0.0f};
    g_y_axis = {0.0f, 1.0f, 0.0f};
    g_z_axis = {0.0f, 0.0f, 1.0f};
    g_zero_vector = {0.0f, 0.0f, 0.0f};
    g_in_game_drawing = 0;
}
