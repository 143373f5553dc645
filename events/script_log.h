#pragma once
// The script log: the trace of the event scripts (each event entered, each
// thread begun or killed, each launch by a trigger), written with stream-style
// output into the second console of the development layout.
#include <cstdint>
#include <string>

#include "render/system_text.h"

class script_log_stream {
public:
    script_log_stream& operator<<(const char* text);
    script_log_stream& operator<<(const std::string& text) { return *this << text.c_str(); }
    // "%d"
    script_log_stream& operator<<(int32_t value);
    // "%f"
    script_log_stream& operator<<(double value);

    // Where the lines are shown: an empty rectangle, which shows nothing,
    // unless the development layout places it at (0, 240)-(639, 479).
    // TODO: game_config::set_layout places it once the consoles move up to
    // where the layout can reach them.
    text_console console;
    // When set, everything written is appended here as well (tests, tools).
    std::string* copy = nullptr;

    // Whether anything is kept: with neither a console nor a copy, lines are
    // not even formatted (scripts write one for nearly every event).
    bool kept() const { return copy != nullptr || !console.cells.empty(); }
};

extern script_log_stream script_log;
