#pragma once
// Directory listing. Every entry is listed, "." and ".." included, in the
// order the file system gives; symbolic links are reported as what they are
// and never followed. A backslash in a path is taken as a separator.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

constexpr uint32_t attribute_directory = 0x10;

struct directory_entry {
    uint32_t attributes = 0;
    int64_t creation_time = 0;  // seconds since 1970
    int64_t access_time = 0;
    int64_t write_time = 0;
    uint64_t size = 0;
    std::string name;
};

class directory_listing {
public:
    virtual ~directory_listing() = default;
    // False when no entry is left.
    virtual bool next(directory_entry& out) = 0;
};

// Null when the directory cannot be listed.
std::unique_ptr<directory_listing> open_directory_listing(const std::string& path);

// Memory back end for tests: listings come from the table below, keyed by the
// path as given; a path without an entry in the table cannot be listed.
void use_memory_directories(bool on);
void memory_directory_set(const std::string& path, std::vector<directory_entry> entries);
void memory_directories_clear();

}  // namespace host
