#pragma once
// Walks a directory tree depth first: the contents of each subdirectory come
// before the subdirectory itself, so a caller can delete as it goes. Every
// entry is reported, "." and ".." included; the top directory is not.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/directory.h"

class dir_walker {
public:
    // Longest path a level keeps or reports, in characters.
    static constexpr size_t max_path = 259;

    explicit dir_walker(const char* directory);
    ~dir_walker();
    dir_walker(const dir_walker&) = delete;
    dir_walker& operator=(const dir_walker&) = delete;

    // Writes "path\name" of the next entry to out and returns 1 for a
    // directory. A joined path longer than max_path or than size - 1 is not
    // written: out is left empty, so nothing acts on a cut-off name.
    int32_t next(char* out, size_t size);
    void close();
    void descend();

    std::unique_ptr<dir_walker> child;
    host::directory_entry entry{};
    std::unique_ptr<host::directory_listing> handle;  // null: the listing failed or is closed
    int32_t done = 0;
    std::string path;
};
