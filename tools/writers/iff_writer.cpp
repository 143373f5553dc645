/*
 * Builds an IFF picture from the inside out: pixels are split into bit planes, the planes form the
 * BODY, and the chunks are wrapped in a FORM. Sizes are written ahead of their data, so every
 * level is finished in its own buffer before it is copied into the next. All numbers are stored
 * high byte first.
 */
#include "tools/writers/iff_writer.h"

#include <algorithm>

#include "tools/writers/le_writer.h"

namespace writers {

namespace {

void be16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
void be32(std::vector<uint8_t>& out, uint32_t v) {
    be16(out, v >> 16);
    be16(out, v & 0xFFFF);
}

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) out.push_back(b);
}

// Shorter tags are filled with spaces and longer ones cut, so a tag always takes four bytes.
void tag4(std::vector<uint8_t>& out, const std::string& tag) {
    for (size_t i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(i < tag.size() ? tag[i] : ' '));
}

void chunk(std::vector<uint8_t>& out, const std::string& tag, const std::vector<uint8_t>& data, bool pad) {
    tag4(out, tag);
    // The size leaves out the pad byte, so a reader has to round odd sizes up to find the next
    // chunk.
    be32(out, static_cast<uint32_t>(data.size()));
    append(out, data);
    if (pad && (data.size() & 1) != 0) out.push_back(0);
}

std::vector<uint8_t> form(const std::string& type, const std::vector<uint8_t>& contents) {
    std::vector<uint8_t> out;
    tag4(out, "FORM");
    // The size also covers the four bytes of the type.
    be32(out, static_cast<uint32_t>(contents.size() + 4));
    tag4(out, type);
    append(out, contents);
    return out;
}

}  // namespace

// Rows are whole 16-bit words: width 17 needs 3 bytes and gets 4.
size_t ilbm_plane_row_bytes(int32_t width) { return ((static_cast<size_t>(width) + 7) / 8 + 1) / 2 * 2; }

// A control byte of 129 to 255 repeats the next byte 257 - n times; 0 to 127 copies the next n + 1
// bytes; 128 is never produced. For example 7 7 7 1 2 becomes FE 07 01 01 02.
std::vector<uint8_t> byte_run_pack(const uint8_t* bytes, size_t count) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < count) {
        size_t run = 1;
        while (i + run < count && run < 128 && bytes[i + run] == bytes[i]) ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(257 - run));
            out.push_back(bytes[i]);
            i += run;
            continue;
        }
        size_t literal = 1;
        // Literals stop before the next equal pair, which then starts a run.
        while (i + literal < count && literal < 128 &&
               !(i + literal + 1 < count && bytes[i + literal] == bytes[i + literal + 1]))
            ++literal;
        out.push_back(static_cast<uint8_t>(literal - 1));
        out.insert(out.end(), bytes + i, bytes + i + literal);
        i += literal;
    }
    return out;
}

std::vector<uint8_t> ilbm_body(const iff_picture& picture, const iff_layout& layout) {
    const size_t p = ilbm_plane_row_bytes(picture.width);
    const auto w = static_cast<size_t>(picture.width);
    std::vector<uint8_t> body;
    std::vector<uint8_t> plane(p);
    for (int32_t y = 0; y < picture.height; ++y) {
        const size_t planes = layout.planes + (layout.mask_plane ? 1u : 0u);
        for (size_t k = 0; k < planes; ++k) {
            // The buffer is reused for each plane and bits are only ever set below, so old ones
            // must be cleared first.
            std::fill(plane.begin(), plane.end(), 0);
            for (size_t x = 0; x < w; ++x) {
                const size_t at = static_cast<size_t>(y) * w + x;
                const uint8_t v = at < picture.pixels.size() ? picture.pixels[at] : 0;
                // Plane k holds bit k of the pixels: value 5 sets planes 0 and 2. The mask plane
                // comes last and is set across the full width.
                const bool set = k < layout.planes ? ((v >> k) & 1) != 0 : true;
                if (set) plane[x / 8] = static_cast<uint8_t>(plane[x / 8] | (0x80 >> (x % 8)));
            }
            if (layout.byte_run) {
                // Packed a plane row at a time, so no run crosses into the next row.
                append(body, byte_run_pack(plane.data(), p));
            } else {
                append(body, plane);
            }
        }
    }
    return body;
}

std::vector<uint8_t> iff_bytes(const iff_picture& picture, const iff_layout& layout) {
    std::vector<uint8_t> bmhd;
    be16(bmhd, static_cast<uint32_t>(picture.width));
    be16(bmhd, static_cast<uint32_t>(picture.height));
    be16(bmhd, 0);
    be16(bmhd, 0);
    bmhd.push_back(layout.planes);
    bmhd.push_back(layout.mask_plane ? 1 : 0);
    bmhd.push_back(layout.byte_run ? 1 : 0);
    bmhd.push_back(0);
    be16(bmhd, 0);  // transparent colour
    bmhd.push_back(10);
    bmhd.push_back(11);  // aspect
    be16(bmhd, static_cast<uint32_t>(picture.width));
    be16(bmhd, static_cast<uint32_t>(picture.height));

    std::vector<uint8_t> contents;
    chunk(contents, "BMHD", bmhd, layout.pad_odd_chunks);
    for (const iff_extra_chunk& extra : layout.before_cmap) chunk(contents, extra.tag, extra.data, layout.pad_odd_chunks);
    chunk(contents, "CMAP", picture.cmap, layout.pad_odd_chunks);
    chunk(contents, "BODY", ilbm_body(picture, layout), layout.pad_odd_chunks);
    std::vector<uint8_t> out = form("ILBM", contents);
    // Each pass wraps the previous result and adds 12 bytes, leaving the picture innermost.
    for (int32_t i = 0; i < layout.outer_forms; ++i) out = form("TEST", out);
    return out;
}

bool write_iff_file(const std::filesystem::path& path, const iff_picture& picture, const iff_layout& layout) {
    const std::vector<uint8_t> bytes = iff_bytes(picture, layout);
    return save_bytes(path, bytes.data(), bytes.size());
}

}  // namespace writers
