/*
 * Appends numbers, raw bytes and padded text to one growing byte vector, with numbers going in
 * lowest byte first whatever the machine's own order. The appending calls return the writer, so a
 * record can be chained in field order. A size known only later is written as a placeholder and
 * patched in place. The free functions read such numbers back and move whole byte blocks to and
 * from files.
 */
#include "tools/writers/le_writer.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace writers {

le_writer& le_writer::u8(uint8_t value) {
    data_.push_back(value);
    return *this;
}

le_writer& le_writer::u16(uint16_t value) {
    data_.push_back(static_cast<uint8_t>(value & 0xff));
    data_.push_back(static_cast<uint8_t>(value >> 8));
    return *this;
}

le_writer& le_writer::u32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) data_.push_back(static_cast<uint8_t>((value >> shift) & 0xff));
    return *this;
}

le_writer& le_writer::i16(int16_t value) { return u16(static_cast<uint16_t>(value)); }

le_writer& le_writer::i32(int32_t value) { return u32(static_cast<uint32_t>(value)); }

le_writer& le_writer::f32(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return u32(bits);
}

le_writer& le_writer::bytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    data_.insert(data_.end(), p, p + size);
    return *this;
}

le_writer& le_writer::zeros(size_t count) {
    data_.insert(data_.end(), count, 0);
    return *this;
}

le_writer& le_writer::fixed_text(std::string_view text, size_t width) {
    if (width == 0) return *this;
    // Width 8 keeps all 5 characters of "stone" and adds 3 zeros, but cuts an 8-character text to
    // 7 and adds 1. Width 0 has returned already, since width - 1 would wrap around.
    const size_t kept = text.size() < width ? text.size() : width - 1;
    bytes(text.data(), kept);
    return zeros(width - kept);
}

void le_writer::patch_u32(size_t at, uint32_t value) {
    // A field that would reach past the end is left unwritten, with no sign to the caller.
    if (at + 4 > data_.size()) return;
    for (int i = 0; i < 4; ++i) data_[at + static_cast<size_t>(i)] = static_cast<uint8_t>((value >> (8 * i)) & 0xff);
}

bool le_writer::save(const std::filesystem::path& path) const { return save_bytes(path, data_.data(), data_.size()); }

uint16_t read_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t read_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool save_bytes(const std::filesystem::path& path, const void* data, size_t size) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

std::vector<uint8_t> load_bytes(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty vector, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace writers
