#pragma once
// Builds .atd packs: a count, one 88-byte record per entry (offset, size,
// 80-byte NUL-terminated name), then the entries' bytes in order.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace writers {

struct atd_writer_entry {
    std::string name;  // the path inside the pack, with backslashes
    std::vector<uint8_t> bytes;
};

class atd_writer {
public:
    // Entries keep the order they are added in; names must fit 79 characters
    // (std::length_error otherwise).
    void add(std::string name, std::vector<uint8_t> bytes);
    void add_text(std::string name, const std::string& text);
    std::vector<uint8_t> build() const;
    bool save(const std::filesystem::path& path) const;
    const std::vector<atd_writer_entry>& entries() const { return entries_; }

private:
    std::vector<atd_writer_entry> entries_;
};

// Packs every file under the folder (recursively, in name order) into one
// pack, named by their paths relative to the folder.
atd_writer pack_folder(const std::filesystem::path& folder);

}  // namespace writers
