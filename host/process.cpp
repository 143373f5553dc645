/*
 * Answers questions about the process and the machine through Linux calls, and holds a file lock
 * as the single-instance mark. While g_memory is set, each operation works on g_memory_state
 * instead and leaves the system alone.
 */
#include "host/process.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

namespace host {
namespace {

bool g_memory = false;
memory_process g_memory_state{};
int g_lock_fd = -1;

// A relative XDG_RUNTIME_DIR is ignored. The fallback in the shared /tmp carries the user id, so
// different users get different lock files.
std::string lock_file_path() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/talvane.lock";
    return "/tmp/talvane-" + std::to_string(static_cast<unsigned long>(getuid())) + ".lock";
}

}  // namespace

std::string program_path() {
    if (g_memory) return g_memory_state.program_path;
    std::array<char, 4096> buffer{};
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    // readlink adds no terminator, so its return value sets the length.
    if (n <= 0) return std::string();
    return std::string(buffer.data(), static_cast<size_t>(n));
}

uint64_t total_physical_memory() {
    if (g_memory) return g_memory_state.total_memory;
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 0;
    return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

uint64_t available_physical_memory() {
    if (g_memory) return g_memory_state.available_memory;
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 0;
    return static_cast<uint64_t>(info.freeram) * info.mem_unit;
}

bool set_current_directory(const std::string& folder) {
    if (g_memory) {
        if (g_memory_state.fail_set_directory) return false;
        g_memory_state.current_directory = folder;
        return true;
    }
    return !folder.empty() && chdir(folder.c_str()) == 0;
}

bool acquire_single_instance() {
    if (g_memory) {
        if (g_memory_state.other_instance_running) return false;
        g_memory_state.instance_held = true;
        return true;
    }
    // Opening the file again would give a separate lock owner, and flock would then refuse this
    // process because of its own lock.
    if (g_lock_fd >= 0) return true;
    // O_CLOEXEC keeps a program started from here from inheriting the descriptor, and the lock
    // with it. O_NOFOLLOW makes the open fail when the path is a symbolic link.
    int fd = open(lock_file_path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    g_lock_fd = fd;
    return true;
}

void release_single_instance() {
    if (g_memory) {
        g_memory_state.instance_held = false;
        return;
    }
    if (g_lock_fd < 0) return;
    flock(g_lock_fd, LOCK_UN);
    close(g_lock_fd);
    g_lock_fd = -1;
}

void use_memory_process(bool on) { g_memory = on; }

memory_process& memory_process_state() { return g_memory_state; }

}  // namespace host
