/*
 * Collects named blocks of bytes and lays them out as one pack in memory, table first and data
 * after it. Entries are only stored until the build, because the offset of the first block depends
 * on the final entry count.
 */
#include "tools/writers/atd_writer.h"

#include <algorithm>
#include <stdexcept>

#include "tools/writers/le_writer.h"

namespace writers {

namespace {
constexpr size_t record_size = 88;
constexpr size_t name_size = 80;
}  // namespace

void atd_writer::add(std::string name, std::vector<uint8_t> bytes) {
    // The limit leaves one byte of the 80 for the closing NUL.
    if (name.size() >= name_size) throw std::length_error("pack entry name too long: " + name);
    entries_.push_back({std::move(name), std::move(bytes)});
}

void atd_writer::add_text(std::string name, const std::string& text) {
    add(std::move(name), std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> atd_writer::build() const {
    le_writer out;
    out.u32(static_cast<uint32_t>(entries_.size()));
    // Data starts after the count and the table: two entries give 4 + 2 * 88 = 180, and if the
    // first holds 10 bytes, the second starts at 190.
    size_t offset = 4 + record_size * entries_.size();
    for (const atd_writer_entry& entry : entries_) {
        out.u32(static_cast<uint32_t>(offset)).u32(static_cast<uint32_t>(entry.bytes.size()));
        out.fixed_text(entry.name, name_size);
        offset += entry.bytes.size();
    }
    // Must run in the table's order, since the offsets were summed that way.
    for (const atd_writer_entry& entry : entries_) out.bytes(entry.bytes);
    return out.take();
}

bool atd_writer::save(const std::filesystem::path& path) const {
    const std::vector<uint8_t> bytes = build();
    return save_bytes(path, bytes.data(), bytes.size());
}

atd_writer pack_folder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
        if (item.is_regular_file()) files.push_back(item.path());
    // Directory iteration has no defined order; sorting keeps the pack repeatable.
    std::sort(files.begin(), files.end());
    atd_writer pack;
    for (const auto& file : files) {
        std::string name = std::filesystem::relative(file, folder).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        pack.add(std::move(name), load_bytes(file));
    }
    return pack;
}

}  // namespace writers
