// Block-copy video: raw blocks first, then copies by byte offset from either
// buffer, over every field of an interleaved picture. With a change mask only
// the marked blocks take a map word.
#include <cstring>

#include "platform/rhx/rhx.h"
#include "platform/rhx/rhx_video.h"

namespace {

// Low byte first, put together from single bytes, so a mask or map may start at an odd address.
inline uint16_t word_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The four bytes are loaded before they are stored, so an overlap matters between calls but not
// within one.
inline void copy4(uint8_t* to, const uint8_t* from) {
    uint32_t v;
    std::memcpy(&v, from, 4);
    std::memcpy(to, &v, 4);
}

// Bits from the top of each word; the lowest set bit only ends the word.
class mask_walker {
public:
    mask_walker(const uint8_t* words, size_t size) : words_(words), count_(size / 2) {}

    // 1 changed, 0 unchanged, -1 when the mask has run out.
    int next() {
        // The loop drops the ending bit and goes on to the next word. 0xA000, binary 101 followed
        // by zeros, gives 1 and then 0; its third bit leaves nothing after the shift, so it is not
        // returned. A word therefore carries at most 15 flags, and a zero word carries none.
        for (;;) {
            if (!loaded_) {
                if (index_ >= count_) return -1;
                bits_ = word_at(words_ + 2 * index_++);
                loaded_ = true;
            }
            const int bit = bits_ >> 15;
            bits_ = static_cast<uint16_t>(bits_ << 1);
            if (bits_ == 0) {
                loaded_ = false;
                continue;
            }
            return bit;
        }
    }

private:
    const uint8_t* words_ = nullptr;
    size_t count_ = 0;
    size_t index_ = 0;
    uint16_t bits_ = 0;
    bool loaded_ = false;
};

}  // namespace

int32_t rhx_decode_block_copy(const rhx_buffers& buffers, const uint8_t* mask, size_t mask_size,
                              const uint8_t* map, size_t map_size, const uint8_t* pixels,
                              size_t pixels_size, int32_t x, int32_t y, int32_t w, int32_t h,
                              rhx_rect& changed) {
    const int32_t n = buffers.fields;
    changed = {8 * x, 8 * y * n, 8 * w, 8 * h * n};
    if (buffers.a == nullptr || buffers.b == nullptr || n < 1) return RHX_ERR_BADFMT;
    if (static_cast<int64_t>(x + w) * 8 > buffers.width ||
        static_cast<int64_t>(y + h) * 8 * n > buffers.height)
        return RHX_ERR_BADFMT;
    const size_t width = static_cast<size_t>(buffers.width);
    // Fields are interleaved line by line, so the next row of the same field lies n lines down.
    const size_t line_step = width * static_cast<size_t>(n);
    const int64_t size = static_cast<int64_t>(width) * buffers.height;

    // Pass 0 stores the raw blocks and pass 1 makes the copies, so a copy may read a raw block
    // that comes later in the map. Both passes must start the mask, map and block order afresh and
    // consume words alike, or words would go to the wrong blocks.
    for (int pass = 0; pass < 2; ++pass) {
        mask_walker walker(mask, mask_size);
        size_t word = 0;
        size_t raw = 0;
        for (int32_t field = 0; field < n; ++field)
            for (int32_t by = 0; by < h; ++by)
                for (int32_t bx = 0; bx < w; ++bx) {
                    if (mask != nullptr) {
                        const int bit = walker.next();
                        if (bit < 0) return RHX_ERR_BADFMT;
                        if (bit == 0) continue;
                    }
                    if (2 * word + 2 > map_size) return RHX_ERR_BADFMT;
                    const uint16_t v = word_at(map + 2 * word++);
                    const size_t line = static_cast<size_t>(field) +
                                        8 * static_cast<size_t>(n) * (static_cast<size_t>(y) + by);
                    const size_t at = line * width + 8 * (static_cast<size_t>(x) + bx);
                    uint8_t* d = buffers.a + at;
                    if (pass == 0) {
                        if (v != 0) continue;
                        if (raw + 64 > pixels_size) return RHX_ERR_BADFMT;
                        for (size_t r = 0; r < 8; ++r) std::memcpy(d + r * line_step, pixels + raw + 8 * r, 8);
                        raw += 64;
                        continue;
                    }
                    if (v == 0) continue;
                    const uint8_t* source_buffer = v < 0x8000 ? buffers.a : buffers.b;
                    // The low 15 bits count two-byte steps around the block's own position: 0x4000
                    // is offset 0 in A, 0xC000 offset 0 in B, and 0x4001 is 2 bytes further on in
                    // A.
                    const int64_t offset = v < 0x8000 ? 2 * int64_t{v} - 0x8000 : 2 * (int64_t{v} - 0x8000) - 0x8000;
                    const int64_t from = static_cast<int64_t>(at) + offset;
                    // The block's last source row must end inside the buffer as well as its first
                    // row begin there.
                    if (from < 0 || from + 7 * static_cast<int64_t>(line_step) + 8 > size) return RHX_ERR_BADFMT;
                    const uint8_t* s = source_buffer + from;
                    for (size_t r = 0; r < 8; ++r, d += line_step, s += line_step) {
                        copy4(d, s);
                        copy4(d + 4, s + 4);
                    }
                }
    }
    return RHX_OK;
}
