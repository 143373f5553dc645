#pragma once
// The keyboard and the mouse on the host's input service: creation, the
// buffered reads of each frame, loss and re-acquisition, and the fatal
// report of every unexpected answer.
#include <cstdint>

#include "host/input.h"

// "sharemouse": the mouse is not taken exclusively.
extern int32_t g_share_mouse;

// The input object, made on first need.
extern bool g_direct_input;
void create_direct_input();
void release_direct_input();

// A success answer returns at once; any other ends the program with
// "DirectInput failure: %s on line %d". place is the calling source line.
void report_direct_input_failure(int32_t place, host::input_result code);
const char* direct_input_failure_text(host::input_result code);

// Success, or the beta-version answer that is taken as success.
bool direct_input_succeeded(host::input_result code);

// Whether the application is active; nothing is read while it is not.
bool input_application_active();
