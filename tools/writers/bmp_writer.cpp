/*
 * Lays out the whole picture in memory (file header, colour table, rows) and saves it in one go.
 * The header_size and data_offset of a layout change those header fields alone: the bytes written
 * still put the pixels at 1078.
 */
#include "tools/writers/bmp_writer.h"

#include "tools/writers/le_writer.h"

namespace writers {

std::vector<uint8_t> bmp_bytes(const bmp_picture& picture, const bmp_layout& layout) {
    const auto w = static_cast<uint32_t>(picture.width);
    const auto h = static_cast<uint32_t>(picture.height);
    // Rounds up to a multiple of 4: width 5 gives (5 + 3) / 4 * 4 = 8, so three zeros follow the
    // five pixels.
    const uint32_t row = layout.unpadded_rows ? w : (w + 3) / 4 * 4;
    le_writer out;
    out.u8('B').u8('M').u32(1078 + row * h).u32(0).u32(layout.data_offset);
    out.u32(layout.header_size).i32(picture.width);
    out.i32(layout.top_down ? -picture.height : picture.height);
    out.u16(1).u16(layout.bits).u32(layout.compression).u32(0).u32(0).u32(0).u32(256).u32(256);
    for (size_t i = 0; i < 256; ++i) {
        // Entries are stored blue first, and 63 becomes 252.
        out.u8(static_cast<uint8_t>(picture.palette[3 * i + 2] * 4));
        out.u8(static_cast<uint8_t>(picture.palette[3 * i + 1] * 4));
        out.u8(static_cast<uint8_t>(picture.palette[3 * i] * 4));
        out.u8(0);
    }
    for (uint32_t i = 0; i < h; ++i) {
        const uint32_t y = layout.top_down ? i : h - 1 - i;
        const size_t at = static_cast<size_t>(y) * w;
        // Pixels missing from a short array are written as 0.
        for (uint32_t x = 0; x < w; ++x) out.u8(at + x < picture.pixels.size() ? picture.pixels[at + x] : 0);
        out.zeros(row - w);
    }
    return out.take();
}

bool write_bmp_file(const std::filesystem::path& path, const bmp_picture& picture) {
    le_writer out;
    out.bytes(bmp_bytes(picture));
    return out.save(path);
}

}  // namespace writers
