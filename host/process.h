#pragma once
// The process: its program file, the machine's memory, the working folder and
// the lock that keeps a second copy of the program from running.
#include <cstdint>
#include <string>

namespace host {

// Full path of the program file; empty when it cannot be found.
std::string program_path();
uint64_t total_physical_memory();
uint64_t available_physical_memory();
bool set_current_directory(const std::string& folder);

// True when this process now holds the program's single-instance lock (or
// already held it); false when another copy holds it or it cannot be taken.
bool acquire_single_instance();
void release_single_instance();

// Memory back end for tests: nothing touches the process; values come from
// this record, and the folder changes and lock requests are recorded in it.
struct memory_process {
    std::string program_path = "/talvane/talvane";
    uint64_t total_memory = 64ull * 1024 * 1024;
    uint64_t available_memory = 32ull * 1024 * 1024;
    bool other_instance_running = false;  // the lock is held elsewhere
    bool fail_set_directory = false;
    std::string current_directory;
    bool instance_held = false;
};
void use_memory_process(bool on);
memory_process& memory_process_state();

}  // namespace host
