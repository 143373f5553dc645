#pragma once
// 8-bit BMP files as the program reads them: a 1078-byte header with a
// 256-entry colour table, rows bottom-up, each padded to 4 bytes.
#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace writers {

struct bmp_picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;          // top row first, width bytes a row
    std::array<uint8_t, 768> palette{};   // 6-bit red, green, blue per entry
};

// Variations a few test files need; the defaults write a normal file.
struct bmp_layout {
    bool unpadded_rows = false;  // rows of exactly width bytes, file size saying so
    uint16_t bits = 8;
    uint32_t compression = 0;
    uint32_t header_size = 40;
    bool top_down = false;       // a negative height
    uint32_t data_offset = 1078;
};

std::vector<uint8_t> bmp_bytes(const bmp_picture& picture, const bmp_layout& layout = {});
bool write_bmp_file(const std::filesystem::path& path, const bmp_picture& picture);

}  // namespace writers
