#pragma once
// Little-endian byte writing and reading for the binary formats, one field at
// a time.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace writers {

class le_writer {
public:
    le_writer& u8(uint8_t value);
    le_writer& u16(uint16_t value);
    le_writer& u32(uint32_t value);
    le_writer& i16(int16_t value);
    le_writer& i32(int32_t value);
    // The float's bits, as it lies in memory on the original machine.
    le_writer& f32(float value);
    le_writer& bytes(const void* data, size_t size);
    le_writer& bytes(const std::vector<uint8_t>& data) { return bytes(data.data(), data.size()); }
    le_writer& zeros(size_t count);
    // The text in a field of width bytes, NUL-padded; at most width - 1
    // characters are kept so the field always ends in a NUL.
    le_writer& fixed_text(std::string_view text, size_t width);
    // Overwrites a field written earlier (sizes and offsets known later).
    void patch_u32(size_t at, uint32_t value);

    size_t size() const { return data_.size(); }
    const std::vector<uint8_t>& data() const { return data_; }
    std::vector<uint8_t> take() { return std::move(data_); }
    // Writes the bytes to a file, creating its folders; false on failure.
    bool save(const std::filesystem::path& path) const;

private:
    std::vector<uint8_t> data_;
};

uint16_t read_le16(const uint8_t* p);
uint32_t read_le32(const uint8_t* p);
bool save_bytes(const std::filesystem::path& path, const void* data, size_t size);
std::vector<uint8_t> load_bytes(const std::filesystem::path& path);

}  // namespace writers
