#pragma once
// The command line: fixes the data paths and the language and applies the
// development, test and network-role options.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

// Runs first in the entry function. Unknown options and arguments without a
// dash are ignored. May end the program through fatal_error (key stream).
void parse_command_line(int count, char** args);

// The runtime's error record for a floating-point domain or range error.
struct math_error {
    int32_t type = 0;
    const char* name = nullptr;
    double arg1 = 0.0;
    double arg2 = 0.0;
    double retval = 0.0;
};
[[noreturn]] void math_error_handler(const math_error& error);

// A copy of argument 0.
extern std::string g_program_path;
// 0 after "n3dfx": no 3D library probe at start-up.
extern int32_t g_3d_allowed;
// "norand": fixed seeds for the runtime generator and the game's streams.
extern int32_t g_norand;

// Texts of the data layer: at most 255 characters, ending in a backslash.
inline constexpr int data_path_size = 256;

// Owned by data files (core/data_file); moves there when it exists.
extern std::array<char, data_path_size> g_data_path;
extern std::array<char, data_path_size> g_source_data_root;
extern int32_t g_packs_on;
extern int32_t g_diag_files;

// Owned by the display (platform/display); moves there when it exists.
extern int32_t threaded_flip;

// Owned by the screen (platform/screen); moves there when it exists.
extern int32_t double_low_res;
extern int32_t g_capture_ring_size;
extern int32_t colour_mode_16;

// Owned by the DirectInput keyboard and mouse (platform/direct_input); moves there when it exists.
extern std::FILE* g_key_stream;
extern int32_t g_key_stream_playback;
extern int32_t g_share_mouse;

// Owned by the start-up loader (start-up flag bits 0 and 1); moves there when it exists.
extern int32_t g_kill_audio;
extern int32_t g_no_sound_cache;

// Owned by the speech lines (platform/speech); moves there when it exists.
extern int32_t g_log_speech;

// Owned by the actors' hit damage (subsystem 5); moves there when it exists.
extern int32_t g_squared_damage;
