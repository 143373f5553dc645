#pragma once
// Two outputs. The debugger output takes the program's notes for its
// developer: it is shown on stderr only when asked for (`show_debug_output`,
// the options "debug" and "mono"); what comes before the answer is held and
// then shown or dropped. What a player must know (an error, a missing
// display, a second copy, no sound) goes to stderr always, as whole lines.
// Tests capture either output in a string.
#include <string>

namespace host {

void debug_output(const char* text);
// Shows the debugger output on stderr from now on (and what was held), or
// drops it.
void show_debug_output(bool on);
bool debug_output_shown();
// Tests: send the output into the string (appended) instead of stderr;
// a null pointer restores stderr.
void capture_debug_output(std::string* sink);

// One message for the player, ended with a line end if it has none.
void tell_player(const char* text);
// Tests: the player's messages go into the string (appended); null: stderr.
void capture_player_output(std::string* sink);

}  // namespace host
