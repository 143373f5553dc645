/*
 * Loads an 8-bit IFF picture, turning its bit planes into one byte per pixel and keeping its
 * palette. read opens the file and pulls chunks from next_chunk until the BMHD header, then on to
 * the BODY, which decode_body unpacks. next_chunk relies on depth, remaining and size_width, which
 * read resets first. Damaged data mostly raises picture_error, and pixels are replaced only once a
 * whole picture has been decoded. apply_palette and copy_pixels then hand out the result.
 */
#include "render/iff.h"

#include <algorithm>
#include <cstring>

#include "base/global.h"
#include "render/bitmap_file.h"
#include "render/palette_manager.h"

namespace {

constexpr const char* k_reader = "iff_image::read()";
// One byte-run pair (control byte and value) makes at most 128 bytes.
constexpr uint64_t k_best_byte_run_ratio = 64;
// BMHD: width, height, x, y (16 bits each), planes, masking, compression.
constexpr size_t k_bmhd_size = 11;
// Masking 1: every row carries one more plane, the mask.
constexpr int32_t k_mask_plane = 1;

// Big-endian, for at most four bytes: 01 40 gives 320.
uint32_t be(const uint8_t* p, int32_t bytes) {
    uint32_t v = 0;
    for (int32_t i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

bool tag_is(const iff_chunk& chunk, const char* tag) { return std::memcmp(chunk.tag.data(), tag, 4) == 0; }

}  // namespace

// Presents nested FORMs as one flat sequence: a FORM is returned with just its form type as data,
// and the following calls return the chunks inside it. False means the file ended exactly between
// two chunks.
bool iff_image::next_chunk(iff_chunk& chunk) {
    const char* file_name = full_name_.c_str();
    uint8_t head[4]{};
    const size_t got = data_file_ref::read(head, 4);
    if (got == 0) return false;
    if (got < 4) throw picture_error(k_reader, "truncated chunk", file_name);
    std::memcpy(chunk.tag.data(), head, 4);
    chunk.tag[4] = '\0';
    // The width of the size field belongs to the enclosing level.
    const int32_t field = size_width[static_cast<size_t>(depth)] == 4 ? 4 : 2;
    uint8_t size_bytes[4]{};
    if (data_file_ref::read(size_bytes, static_cast<size_t>(field)) != static_cast<size_t>(field))
        throw picture_error(k_reader, "truncated chunk", file_name);
    const uint32_t size = be(size_bytes, field);

    // Bytes read count against every open FORM, since an inner chunk also uses up the outer ones.
    // Level 0 is the file itself and is not counted.
    auto take_off = [this](int64_t consumed) {
        for (int32_t level = 1; level <= depth; ++level) {
            const int64_t now = remaining[static_cast<size_t>(level)] - consumed;
            remaining[static_cast<size_t>(level)] = static_cast<int32_t>(std::max<int64_t>(now, INT32_MIN));
        }
    };
    // A loop in effect, because one chunk can end several nested FORMs at once.
    auto close_finished = [this] {
        while (depth >= 1 && remaining[static_cast<size_t>(depth)] <= 0) --depth;
    };

    if (tag_is(chunk, "FORM")) {
        // depth indexes remaining and size_width, so it must be checked before it grows.
        if (depth >= max_depth) throw picture_error(k_reader, "FORMs nested too deep", file_name);
        chunk.data.assign(4, 0);
        if (data_file_ref::read(chunk.data.data(), 4) != 4) throw picture_error(k_reader, "truncated chunk", file_name);
        chunk.size = static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX));
        // Charged before depth grows: the enclosing FORMs pay for the header and form type, 12
        // bytes with a 4-byte size, and the new FORM does not pay for its own header.
        take_off(4 + field + 4);
        ++depth;
        // The FORM's size counts its form type, which is read already.
        remaining[static_cast<size_t>(depth)] = static_cast<int32_t>(std::min<int64_t>(int64_t{size} - 4, INT32_MAX));
        size_width[static_cast<size_t>(depth)] = 4;
        // A FORM of size 4 holds only its type and closes at once.
        close_finished();
        return true;
    }
    // Checked before the buffer is allocated, so that a damaged size cannot ask for gigabytes. The
    // call is qualified because the array remaining has the same name.
    if (size > static_cast<uint32_t>(std::max(0, data_file_ref::remaining())))
        throw picture_error(k_reader, "chunk larger than the file", file_name);
    chunk.size = static_cast<int32_t>(size);
    chunk.data.assign(size, 0);
    if (data_file_ref::read(chunk.data.data(), size) != size) throw picture_error(k_reader, "truncated chunk", file_name);
    // 64 bits, so that a size near the int32_t limit plus the header cannot overflow.
    int64_t consumed = 4 + field + int64_t{size};
    // Most writers pad an odd chunk to an even length with a zero byte; no
    // tag starts with one, so a zero here is the pad.
    if ((size & 1u) != 0 && file() != nullptr) {
        const int c = data_file_ref::getc();
        // The pad counts as consumed: 5 data bytes with a 4-byte size field make 14 in all. Any
        // other byte starts the next tag and is put back; -1 is the end of the file.
        if (c == 0)
            ++consumed;
        else if (c != -1)
            file()->unget();
    }
    take_off(consumed);
    close_finished();
    return true;
}

// A null name is treated as an empty one. Chunks that are not needed, FORM included, are passed
// over by their tags.
void iff_image::read(const char* file_name) {
    full_name_ = file_name != nullptr ? file_name : "";
    const char* n = full_name_.c_str();
    // One list for every picture reader: a first-use note of its own would
    // start the list afresh at the first level palette and lose the pages
    // opened before it.
    if (g_diag_files != 0) list_opened_bitmap(n);
    open_retry(n, 0);
    name.fill('\0');
    // One byte less than the array, which was zeroed above, so a long name is cut but stays
    // terminated.
    std::strncpy(name.data(), n, name.size() - 1);
    colour_count = 0;
    depth = 0;
    remaining[0] = 0;
    size_width[0] = 4;

    iff_chunk chunk;
    do {
        if (!next_chunk(chunk)) throw picture_error(k_reader, "no BMHD", n);
    } while (!tag_is(chunk, "BMHD"));
    // Must come before h[10] is read below.
    if (chunk.data.size() < k_bmhd_size) throw picture_error(k_reader, "short BMHD", n);
    const uint8_t* h = chunk.data.data();
    // decode_body gathers exactly eight planes into each pixel, so no other count can be accepted.
    if (h[8] != 8) fatal_error(picture_text("\n%s is not an 8-bit (256 color) image.", n).c_str());
    if (h[10] > 1) throw picture_error(k_reader, "unknown compression", n);
    planes_ = h[8];
    masking_ = h[9];
    compression_ = h[10];
    // Width and height are the first two 16-bit fields, so neither exceeds 65535.
    const int32_t w = static_cast<int32_t>(be(h, 2));
    const int32_t ht = static_cast<int32_t>(be(h + 2, 2));

    // A CMAP is optional but counts only before the BODY, where reading stops. If there are
    // several, the last one sets the count.
    for (;;) {
        if (!next_chunk(chunk)) throw picture_error(k_reader, "no BODY", n);
        if (tag_is(chunk, "CMAP")) {
            if (chunk.data.size() > cmap_capacity) throw picture_error(k_reader, "CMAP over 768 bytes", n);
            // Whole triples only: 768 bytes make 256 colours, and 50 bytes make 16.
            colour_count = static_cast<int32_t>(chunk.data.size() / 3);
            std::memcpy(cmap.data(), chunk.data.data(), chunk.data.size());
        } else if (tag_is(chunk, "BODY")) {
            // decode_body takes the dimensions from these members, so they are set before the
            // call.
            width = w;
            height = ht;
            decode_body(chunk);
            return;
        }
    }
}

void iff_image::decode_body(const iff_chunk& body) {
    const char* n = full_name_.c_str();
    // Each plane row is padded to an even number of bytes; the planes of a
    // row follow one another p bytes apart, compressed or not.
    const size_t p = ((static_cast<size_t>(width) + 7) / 8 + 1) / 2 * 2;
    // The mask plane is unpacked and stepped over like the others, but does not enter the pixels.
    const size_t planes = static_cast<size_t>(planes_) + (masking_ == k_mask_plane ? 1 : 0);
    // At width 20 a plane row needs 3 bytes, padded to 4, so a row takes 32 bytes, or 36 with a
    // mask.
    const size_t row_in = planes * p;
    const uint64_t needed = uint64_t{row_in} * static_cast<uint64_t>(height);
    const uint64_t have = body.data.size();
    // Refuses hopeless data before allocating. For compressed data this is only a lower bound: 320
    // x 200 without a mask needs 64000 bytes unpacked, so at least 1000 packed. The loop below
    // still checks each read.
    if (compression_ == 0 ? needed > have : needed > have * k_best_byte_run_ratio)
        throw picture_error(k_reader, "BODY shorter than the picture", n);

    const size_t w = static_cast<size_t>(width);
    // Held locally until every row is done, so an exception leaves the old pixels in place.
    auto out = std::make_unique<uint8_t[]>(w * static_cast<size_t>(height));
    std::vector<uint8_t> row(row_in);
    const uint8_t* in = body.data.data();
    size_t at = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = nullptr;
        if (compression_ == 1) {
            for (size_t k = 0; k < planes; ++k) {
                uint8_t* plane = row.data() + k * p;
                size_t filled = 0;
                while (filled < p) {
                    if (at >= have) throw picture_error(k_reader, "BODY shorter than the picture", n);
                    const uint8_t control = in[at++];
                    if (control == 128) continue;
                    // 0 to 127 copies the next control + 1 bytes; 129 to 255 repeats one byte 257
                    // - control times, so 254 makes 3. 128 does nothing and was skipped above.
                    const size_t count = control < 128 ? control + 1u : 257u - control;
                    // A run must end within its own plane row; the test comes before the write.
                    if (count > p - filled) throw picture_error(k_reader, "byte-run data overruns a plane row", n);
                    if (control < 128) {
                        if (have - at < count) throw picture_error(k_reader, "BODY shorter than the picture", n);
                        std::memcpy(plane + filled, in + at, count);
                        at += count;
                    } else {
                        if (at >= have) throw picture_error(k_reader, "BODY shorter than the picture", n);
                        std::memset(plane + filled, in[at++], count);
                    }
                    filled += count;
                }
            }
            src = row.data();
        } else {
            // Uncompressed rows are read in place; the size test above already covers all of them.
            src = in + static_cast<size_t>(y) * row_in;
        }
        uint8_t* to = out.get() + static_cast<size_t>(y) * w;
        for (size_t x = 0; x < w; ++x) {
            const size_t byte = x >> 3;
            // The leftmost pixel is the top bit: x = 10 is in byte 1, shifted down by 5.
            const int shift = 7 - static_cast<int>(x & 7);
            uint8_t v = 0;
            // Plane k supplies bit k of the colour index, so a pixel set only in planes 0 and 2
            // gets index 5.
            for (size_t k = 0; k < 8; ++k) v = static_cast<uint8_t>(v | (((src[k * p + byte] >> shift) & 1) << k));
            to[x] = v;
        }
    }
    pixels = std::move(out);
}

void iff_image::apply_palette(palette_manager& manager) const {
    for (int32_t i = 0; i < colour_count && i < 256; ++i) {
        // The file holds 8 bits per component and the palette manager is given 6, so 255 becomes
        // 63. Entries from colour_count on keep their colours.
        const uint8_t* c = &cmap[static_cast<size_t>(3 * i)];
        manager.set_color(static_cast<uint8_t>(c[0] >> 2), static_cast<uint8_t>(c[1] >> 2),
                          static_cast<uint8_t>(c[2] >> 2), i);
    }
}

// out must have room for width x height bytes. Rows are packed without padding, and nothing is
// written when no picture has been read.
void iff_image::copy_pixels(uint8_t* out) const {
    if (out == nullptr || !pixels) return;
    std::memcpy(out, pixels.get(), static_cast<size_t>(width) * static_cast<size_t>(height));
}
