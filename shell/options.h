#pragma once
// The command line: fixes the data paths and the language and applies the
// development, test and network-role options.
#include <cstdint>
#include <string>

// g_log_speech ("logspeech") belongs to the speech lines.
#include "platform/speech.h"

// Runs first in the entry function. Unknown options and arguments without a
// dash are ignored. May end the program through fatal_error (key stream).
void parse_command_line(int count, char** args);

// The runtime's error record for a floating-point domain or range error.
// The C library here has no hook of this kind (glibc dropped matherr, and its
// maths functions only set errno), and trapping floating-point exceptions
// would stop on ordinary infinities too, so nothing calls the handler yet.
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

