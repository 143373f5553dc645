/*
 * Reads one entry ahead at each level and keeps a child walker for the subdirectory that entry
 * names. next drains the child first and reports the level's own entry afterwards; done turns 1 in
 * the same call that returns the last entry.
 */
#include "base/directory_walker.h"

#include <cstring>

namespace {
bool is_subdirectory(const host::directory_entry& e) { return (e.attributes & host::attribute_directory) != 0; }
}  // namespace

dir_walker::dir_walker(const char* directory) {
    path = directory != nullptr ? directory : "";
    if (path.size() > max_path) {
        done = 1;
        return;
    }
    handle = host::open_directory_listing(path);
    if (!handle || !handle->next(entry)) {
        handle.reset();
        done = 1;
        return;
    }
    descend();
}

dir_walker::~dir_walker() { close(); }

void dir_walker::close() {
    child.reset();
    handle.reset();
}

void dir_walker::descend() {
    // A leading dot excludes "." and "..", which would recurse without end, and other dot-named
    // directories too; their own entries are still reported.
    if (!is_subdirectory(entry) || entry.name.empty() || entry.name[0] == '.') return;
    std::string joined = path + "\\" + entry.name;
    child = std::make_unique<dir_walker>(joined.c_str());
    if (child->done != 0) child.reset();
}

int32_t dir_walker::next(char* out, size_t size) {
    if (child) {
        int32_t result = child->next(out, size);
        // The child sets done while handing back its last entry, so dropping it now lets the next
        // call report the directory itself.
        if (child->done != 0) child.reset();
        return result;
    }
    std::string joined = path + "\\" + entry.name;
    if (out != nullptr && size > 0) {
        if (joined.size() <= max_path && joined.size() < size)
            std::memcpy(out, joined.c_str(), joined.size() + 1);
        else
            out[0] = '\0';
    }
    int32_t result = is_subdirectory(entry) ? 1 : 0;
    if (!handle || !handle->next(entry)) {
        done = 1;
        return result;
    }
    descend();
    return result;
}
