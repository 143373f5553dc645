#pragma once
// What runs between the window's creation and the message loop, and the
// release of everything when the program ends.
#include <cstdint>
#include <string>

#include <array>

#include "base/static_array.h"
#include "platform/sound_system.h"

// "killaudio": no sound (start-up flag bit 0); "nosoundcache": no sound
// cache (bit 1).
extern int32_t g_kill_audio;
extern int32_t g_no_sound_cache;

// The lists the front end offers, read at start-up. The three actor lists run
// in parallel and begin with "None".
inline constexpr int32_t start_up_list_capacity = 128;
extern static_array<std::string> terrain_folders;
extern static_array<std::string> terrain_titles;
extern static_array<std::string> actor_entries;
extern static_array<std::string> actor_folders;
extern static_array<std::string> actor_titles;

// Ten sounds held for the whole run: the severing sounds z_limb0..5, then
// s_snikt, s_blades, one the front end sets (8) and z_ropcut.
inline constexpr int shared_sound_count = 10;
extern std::array<sample_ref, shared_sound_count> shared_sounds;

// Decides whether frames go to the 3D rendering library.
void detect_3d_hardware();
// Brings every service into its starting state and reads the lists the front
// end offers; throws what its steps throw (a missing list is a file_error).
void start_up();
// Releases everything in a fixed order; runs once, when no page is left or
// the window is closed.
void shut_down();

// "misc\terrains.lst" into the two terrain lists.
void read_terrain_list();
// "None", then "misc\ACTORS.LST", into the three actor lists.
void read_actor_list();
// Empties the actor lists, then the terrain lists.
void free_start_up_lists();
