/*
 * Keeps one log stream and a running byte total for the whole program; a load is noted only
 * between a successful open and the close.
 */
#include "behaviour/scripts/scripts_log.h"

#include <string>

#include "base/data_file.h"
#include "host/files.h"

namespace {

struct scripts_log {
    host::file_stream file;
    int32_t total = 0;
};

scripts_log& log_file() {
    static scripts_log log;
    return log;
}

}  // namespace

void open_scripts_log(const char* subdirectory) {
    scripts_log& log = log_file();
    // Closing and zeroing come before the flag test, so an earlier log ends even when no new one
    // starts.
    log.file.close();
    log.total = 0;
    if (g_diag_files == 0 || !log.file.open("SCRIPTS.TXT", "wt")) return;
    log.file.puts("Subdirectory: ");
    log.file.puts(subdirectory != nullptr ? subdirectory : "");
    log.file.puts("\n");
    log.file.flush();
}

void close_scripts_log() { log_file().file.close(); }

void note_script_load(const char* path, int32_t size) {
    scripts_log& log = log_file();
    if (g_diag_files == 0 || !log.file.is_open()) return;
    // Loads of 500 and then 300 log totals of 500 and 800; loads while the log is closed are not
    // counted.
    log.total += size;
    const std::string line = "script. size: " + std::to_string(size) + " total size: " + std::to_string(log.total) + " " +
                             (path != nullptr ? path : "") + "\n";
    log.file.puts(line.c_str());
    log.file.flush();
}
