#pragma once
// What the frame render of play keeps between frames: the frame capture and
// the debug switches the console and the development keys set.
#include <cstdint>
#include <string>

// Frame capture: on, frames still to write (-1: until switched off) and the
// interval in rendered frames.
extern int32_t g_capture_on;
extern int32_t g_capture_frames_left;
extern int32_t g_capture_interval;

extern int32_t g_debug_info;
extern int32_t g_show_collisions;
extern int32_t g_debug_path_actor;
// show_brains (the AI's target line and state label) lives with the AI brain.
extern int32_t g_show_blades;
// The shade-table view's pick in its candidate list; -1 until it picks.
extern int32_t g_tmap_view_pick;

// The file a capture of that render counter goes to: "<data root>Movies/"
// with the prefix and the counter, ".TGA" from the 3D library, else ".BMP".
std::string capture_file_name(int32_t render_counter, bool targa);
