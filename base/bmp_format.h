#pragma once
// The byte layout of an uncompressed 8-bit BMP: a 1078-byte header (file
// header, 40-byte info header, 256-entry colour table) and rows stored bottom
// up, each padded to four bytes. Shared by the screen's captures and the
// picture writer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

inline constexpr std::size_t bmp8_header_size = 1078;
using bmp8_header = std::array<uint8_t, bmp8_header_size>;

// "BM", offset 1078, info size 40, one plane, 8 bits, no compression.
bmp8_header make_bmp8_header(int32_t width, int32_t height);
// Colour table from 256 entries of 6-bit red, green, blue (null: black);
// the reserved bytes stay as they are.
void set_bmp8_colours(bmp8_header& header, const uint8_t* rgb6);
// Writes the header with its file size, used and important colour counts set
// for `height` rows of `row_bytes`, then the rows: `top_row` is the picture's
// top row and `stride` the distance between rows. False on a short write.
bool write_bmp8(std::FILE* file, bmp8_header header, const uint8_t* top_row, std::size_t row_bytes,
                int32_t height, std::ptrdiff_t stride);
// The same into a new OS file; false when it cannot be created or written.
bool save_bmp8(const char* path, const bmp8_header& header, const uint8_t* top_row, std::size_t row_bytes,
               int32_t height, std::ptrdiff_t stride);
