#pragma once
// "SCRIPTS.TXT": while the diagnostic files are on, the terrain loader opens
// it, and every move file loaded afterwards adds a line with its size and the
// running total.
#include <cstdint>

// Writes "Subdirectory: " and the level's subdirectory and sets the total to
// 0; nothing unless the diagnostic files are on.
void open_scripts_log(const char* subdirectory);
void close_scripts_log();
// "script. size: %d total size: %d %s" for one load, when the log is open.
void note_script_load(const char* path, int32_t size);
