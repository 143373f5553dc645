#pragma once
// True-colour Targa files as the picture reader takes them: type 2 (plain)
// or type 10 (run-length), 24 bits, rows bottom-up unless asked otherwise.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace writers {

struct tga_picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bgr;  // top row first, blue, green, red per pixel
};

// Variations a few test files need; the defaults write a plain file.
struct tga_layout {
    uint8_t type = 2;             // 2 plain, 10 run-length
    bool packets_per_row = false; // run-length packets end at every row end
    bool top_left = false;        // descriptor bit 5: the first row is the top
    std::string image_id;
    uint16_t colour_map_entries = 0;  // a 24-bit colour map of that many zeros
    uint8_t bits = 24;
};

std::vector<uint8_t> tga_bytes(const tga_picture& picture, const tga_layout& layout = {});
bool write_tga_file(const std::filesystem::path& path, const tga_picture& picture, const tga_layout& layout = {});
// The run-length packets of pixels (3 bytes each, in the order given).
std::vector<uint8_t> tga_packets(const uint8_t* bgr, size_t count);

}  // namespace writers
