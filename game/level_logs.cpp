/*
 * Keeps four log files in one object that lives as long as the program, so the pointers handed to
 * the loaders stay valid from level to level. Each terrain load reopens the same files, and
 * without g_diag_files nothing is opened or written.
 */
#include "game/level_logs.h"

#include "base/data_file.h"
#include "base/token_file.h"
#include "behaviour/scripts/scripts_log.h"
#include "game/game.h"
#include "host/files.h"
#include "render/texture.h"

token_file* g_diag_log = nullptr;

namespace {

struct level_log_files {
    token_file textures{-1};
    token_file fixtures{-1};
    token_file memory{-1};
    token_file animations{-1};
};

level_log_files& files() {
    static level_log_files logs;
    return logs;
}

// A log with no open file or stream is passed over.
void flush(token_file& log) {
    if (data_file* f = log.file.file())
        if (host::file_stream* stream = f->stream()) stream->flush();
}

void open_headed(token_file& log, const char* name, const char* subdirectory) {
    // The object still holds the last level's file, so it is closed before "w" starts the file
    // empty.
    log.close();
    log.open_mode(name, "w");
    log.write_token("Subdirectory: ");
    log.write_token(subdirectory);
    log.end_line();
    flush(log);
}

}  // namespace

void open_level_logs(const char* subdirectory) {
    if (g_diag_files == 0) return;
    level_log_files& logs = files();
    open_headed(logs.textures, "TMAPS.TXT", subdirectory);
    set_texture_log(&logs.textures);
    fixtures_log_total = 0;
    open_headed(logs.fixtures, "FIXTURES.TXT", subdirectory);
    fixtures_log = &logs.fixtures;
    open_headed(logs.memory, "MALLOC.TXT", subdirectory);
    g_diag_log = &logs.memory;
    open_scripts_log(subdirectory);
    open_headed(logs.animations, "ANIMS.TXT", subdirectory);
}

void write_diag_log_line(const char* line) {
    if (g_diag_files == 0 || g_diag_log == nullptr) return;
    g_diag_log->write_line(line);
    // Flushed after each line, so the lines written before a crash have already left the program's
    // buffer.
    flush(*g_diag_log);
}

void flush_level_logs() {
    if (g_diag_files == 0) return;
    level_log_files& logs = files();
    // The scripts log is opened through its own function and is not among these.
    for (token_file* log : {&logs.textures, &logs.fixtures, &logs.memory, &logs.animations})
        if (log->open_flag != 0) flush(*log);
}
