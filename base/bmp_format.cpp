/*
 * Builds an 8-bit BMP header, fills its colour table and writes it with the pixel rows. The header
 * from make_bmp8_header() lacks the file size and colour counts, which write_bmp8() sets in its
 * own copy.
 */
#include "base/bmp_format.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Shifting out single bytes gives the low byte first on any host.
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr std::size_t k_table_at = 54;

}  // namespace

bmp8_header make_bmp8_header(int32_t width, int32_t height) {
    bmp8_header h{};
    h[0] = 'B';
    h[1] = 'M';
    put32(&h[10], 1078);
    put32(&h[14], 40);
    put32(&h[18], static_cast<uint32_t>(width));
    put32(&h[22], static_cast<uint32_t>(height));
    put16(&h[26], 1);
    put16(&h[28], 8);
    return h;
}

// Entries are stored blue, green, red, the reverse of the source. Multiplying by 4 takes the 6-bit
// maximum of 63 to 252.
void set_bmp8_colours(bmp8_header& header, const uint8_t* rgb6) {
    for (std::size_t i = 0; i < 256; ++i) {
        uint8_t* e = &header[k_table_at + 4 * i];
        e[0] = rgb6 != nullptr ? static_cast<uint8_t>(rgb6[3 * i + 2] * 4) : 0;
        e[1] = rgb6 != nullptr ? static_cast<uint8_t>(rgb6[3 * i + 1] * 4) : 0;
        e[2] = rgb6 != nullptr ? static_cast<uint8_t>(rgb6[3 * i] * 4) : 0;
    }
}

bool write_bmp8(std::FILE* file, bmp8_header header, const uint8_t* top_row, std::size_t row_bytes,
                int32_t height, std::ptrdiff_t stride) {
    if (file == nullptr) return false;
    const std::size_t rows = static_cast<std::size_t>(std::max(height, 0));
    // Rounds up to a multiple of four: 5 bytes become 8, and 8 stay 8.
    const std::size_t padded_row = (row_bytes + 3) / 4 * 4;
    put32(&header[2], static_cast<uint32_t>(rows * padded_row + bmp8_header_size));
    put32(&header[30], 0);
    put32(&header[46], 256);
    put32(&header[50], 256);
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) return false;
    // Starts zeroed, and the copies touch only row_bytes, so the padding is written as zeros.
    std::vector<uint8_t> padded(padded_row);
    // Counts down from the last row; a null top_row leaves just the header.
    for (std::size_t y = rows; y-- > 0 && top_row != nullptr;) {
        std::memcpy(padded.data(), top_row + stride * static_cast<std::ptrdiff_t>(y), row_bytes);
        if (std::fwrite(padded.data(), 1, padded_row, file) != padded_row) return false;
    }
    return true;
}

bool save_bmp8(const char* path, const bmp8_header& header, const uint8_t* top_row, std::size_t row_bytes,
               int32_t height, std::ptrdiff_t stride) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    const bool written = write_bmp8(file, header, top_row, row_bytes, height, stride);
    // fclose comes first so that the file is closed even after a failed write, and its own failure
    // counts too.
    return std::fclose(file) == 0 && written;
}
