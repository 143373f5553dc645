/*
 * Builds a Targa picture in memory and saves it in one go. The header comes first, then the pixels
 * are gathered into one stream in file row order, and that stream is written raw or cut into
 * run-length packets. Only type 10 is packed; other type values get raw pixels.
 */
#include "tools/writers/tga_writer.h"

#include <cstring>

#include "tools/writers/le_writer.h"

namespace writers {

namespace {

bool same(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, 3) == 0; }

}  // namespace

std::vector<uint8_t> tga_packets(const uint8_t* bgr, size_t count) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < count) {
        // Packets hold 1 to 128 pixels because the count is stored less one in seven bits; the top
        // bit marks a run.
        size_t run = 1;
        while (i + run < count && run < 128 && same(bgr + 3 * i, bgr + 3 * (i + run))) ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), bgr + 3 * i, bgr + 3 * i + 3);
            i += run;
            continue;
        }
        // Raw pixels up to the next pair of equal ones.
        size_t raw = 1;
        // Pixel i is known to differ from its neighbour or to be the last. For A B B this stops at
        // raw = 1, giving bytes 0x00 A, then 0x81 B.
        while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(bgr + 3 * (i + raw), bgr + 3 * (i + raw + 1))))
            ++raw;
        out.push_back(static_cast<uint8_t>(raw - 1));
        out.insert(out.end(), bgr + 3 * i, bgr + 3 * (i + raw));
        i += raw;
    }
    return out;
}

std::vector<uint8_t> tga_bytes(const tga_picture& picture, const tga_layout& layout) {
    le_writer out;
    out.u8(static_cast<uint8_t>(layout.image_id.size()));
    out.u8(layout.colour_map_entries > 0 ? 1 : 0);
    out.u8(layout.type);
    out.u16(0).u16(layout.colour_map_entries).u8(layout.colour_map_entries > 0 ? 24 : 0);
    out.u16(0).u16(0);
    out.u16(static_cast<uint16_t>(picture.width)).u16(static_cast<uint16_t>(picture.height));
    out.u8(layout.bits).u8(layout.top_left ? 0x20 : 0);
    out.bytes(layout.image_id.data(), layout.image_id.size());
    out.zeros(3u * layout.colour_map_entries);
    // The pixel stream in file order.
    const auto w = static_cast<size_t>(picture.width);
    const auto h = static_cast<size_t>(picture.height);
    std::vector<uint8_t> stream;
    stream.reserve(3 * w * h);
    for (size_t i = 0; i < h; ++i) {
        // Bottom-up files start with the last row: with h = 3, i = 0 takes row 2.
        const size_t row = layout.top_left ? i : h - 1 - i;
        for (size_t x = 0; x < 3 * w; ++x) {
            const size_t at = row * 3 * w + x;
            // A pixel array that is too short is filled up with black.
            stream.push_back(at < picture.bgr.size() ? picture.bgr[at] : 0);
        }
    }
    if (layout.type != 10) {
        out.bytes(stream);
    } else if (!layout.packets_per_row) {
        out.bytes(tga_packets(stream.data(), w * h));
    } else {
        // Packing each row by itself keeps packets from crossing a row end.
        for (size_t i = 0; i < h; ++i) out.bytes(tga_packets(stream.data() + 3 * w * i, w));
    }
    return out.take();
}

bool write_tga_file(const std::filesystem::path& path, const tga_picture& picture, const tga_layout& layout) {
    const std::vector<uint8_t> bytes = tga_bytes(picture, layout);
    return save_bytes(path, bytes.data(), bytes.size());
}

}  // namespace writers
