#pragma once
// The development logs of a level, kept with the option "diagfiles": the
// terrain load opens them anew, each headed with the terrain's folder, and
// the loaders of textures, fixtures, move scripts and animations add to
// them as the level is built.
class token_file;

// "MALLOC.TXT", the diagnostic log, once a terrain was loaded with the
// diagnostic files on; null otherwise.
extern token_file* g_diag_log;

// "TMAPS.TXT", "FIXTURES.TXT", "MALLOC.TXT", "SCRIPTS.TXT" and "ANIMS.TXT",
// in this order, with their totals back at 0; nothing without the
// diagnostic files.
void open_level_logs(const char* subdirectory);
// One line of the diagnostic log, when it is open and the files are on.
void write_diag_log_line(const char* line);
// What the loaders wrote so far onto the disk: a level's logs are whole
// once it is loaded, also when play later stops the program.
void flush_level_logs();
