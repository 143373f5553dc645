#pragma once
// The sounds the menu controls ask for: a button's click, the slide of a
// panel, a full text box. Every request is kept (the newest few hundred) so
// that what the menus asked for can be seen.
#include <cstddef>
#include <deque>
#include <string>

// Plays a shared sample at full volume, centred, at its own rate.
void play_menu_sound(const char* sample_name);

inline constexpr size_t menu_sound_requests_kept = 256;
// Oldest first.
std::deque<std::string>& menu_sound_requests();
