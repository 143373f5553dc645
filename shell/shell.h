#pragma once
// The program's entry, its one window and the message loop that steps the
// current page once per pass; and the small window services used elsewhere.
#include <array>
#include <cstdint>
#include <string>

#include "base/config/run_flags.h"

namespace host {
struct window_event;
}

// Total physical memory in bytes, recorded once at start-up.
extern uint64_t g_physical_memory;
// The input box's text: at most 79 characters and the terminator.
extern std::array<char, 80> g_input_box_text;

// The entry: args[0] is the program, the others the words of the command
// line. Returns the exit code: 0 also after an error shown in the
// "Exception" box, and at once when another copy is running.
int WinMain(int count, char** args);
// 0 when another copy of the program runs (or the lock cannot be taken).
int32_t register_window_class();
int32_t create_main_window(int32_t show_command);
// What the window procedure did with activation, close and repaint.
void handle_window_event(const host::window_event& event);
// Destroys the main window; its destruction posts the quit (code 0).
void destroy_main_window();
int32_t run_message_loop();
// 1 when the loop runs a frame now: while the program is active or a
// network game needs its frames, and without them once for a page made
// current since `drawn_page` (the page whose frame ran last) was drawn.
class page;
int32_t frame_due(const page* drawn_page);
int32_t run_application_frame(uint32_t main_window);
// 1 to go on, 0 to end the program.
int32_t step_current_page();
int32_t is_windows_nt();
// Asks for one line; copies at most size - 1 characters into buffer.
// Returns 1 when the buffer is not empty.
int32_t show_input_box(char* buffer, int32_t size);
bool ask_ok(const char* text, const char* caption);
void debug_print(const char* text);
uint64_t available_physical_memory();
// Re-styles the main window for windowed play; only while windowed.
void apply_window_mode();
// The folder above the data path with its trailing separator, computed once.
const char* get_install_root();
// The same for a given data path: "F:\tav\data\" gives "F:\tav\".
std::string install_root_of(const std::string& data_path);
