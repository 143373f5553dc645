// Coded-block video: every 8x8 block copies from the previous frame or from
// elsewhere in this one, or is painted from a few colours with bit patterns,
// or is stored raw. Pattern blocks are built in a small block and stored
// whole; copies move four bytes at a time, top row first, as the format's
// own decoder did, so overlapping sources smear the same way.
#include <array>
#include <cstring>

#include "platform/rhx/rhx.h"
#include "platform/rhx/rhx_video.h"

namespace {

// For each pattern byte: 0 or 0xFF for each of its bits, lowest first.
std::array<std::array<uint8_t, 8>, 256> g_bit_select{};
// For each pattern byte: its four 2-bit fields, lowest first.
std::array<std::array<uint8_t, 4>, 256> g_field_select{};
// Lets rhx_prepare_pattern_tables be called before each use at almost no cost.
bool g_tables_ready = false;

using block = std::array<uint8_t, 64>;

// Chooses without a branch: select 0 leaves p0, and 0xFF cancels p0 and leaves p1. Other select
// values would mix the bits of the two colours, so the table holds just these two.
inline uint8_t pick(uint8_t p0, uint8_t p1, uint8_t select) {
    return static_cast<uint8_t>(p0 ^ ((p0 ^ p1) & select));
}

inline void copy4(uint8_t* to, const uint8_t* from) {
    uint32_t v;
    std::memcpy(&v, from, 4);
    std::memcpy(to, &v, 4);
}

struct decoder {
    const rhx_buffers& buffers;
    bool half = false;
    int32_t rows = 8;
    size_t size = 0;
    const uint8_t* data = nullptr;
    size_t remaining = 0;

    // Hands out the next n bytes and moves past them. When fewer are left it changes nothing and
    // the caller gives up the segment.
    bool take(size_t n, const uint8_t*& at) {
        if (remaining < n) return false;
        at = data;
        data += n;
        remaining -= n;
        return true;
    }

    // Blocks are rows_per_block lines of 8 pixels, rows `width` apart.
    void store(uint8_t* to, const block& b) const {
        const int32_t w = buffers.width;
        const int32_t step = half ? 2 : 1;
        for (int32_t r = 0; r < rows; ++r)
            std::memcpy(to + static_cast<ptrdiff_t>(r) * w, b.data() + 8 * r * step, 8);
    }

    // Copies a block to byte offset `to` of A from the place dx, dy away in A or B. At half height
    // a dy of 3 becomes 1 and a dy of -3 becomes -1.
    bool copy(size_t to, const uint8_t* source_buffer, int32_t dx, int32_t dy) const {
        const int32_t w = buffers.width;
        // Half-height blocks take half the vertical offset, toward zero.
        if (half) dy = dy < 0 ? (dy + 1) >> 1 : dy >> 1;
        const int64_t from = static_cast<int64_t>(to) + static_cast<int64_t>(dy) * w + dx;
        // One past the last byte read. The test guards the two ends of the buffer, not the sides
        // of a row: a source reaching past the right edge goes on in the next line.
        const int64_t last = from + static_cast<int64_t>(rows - 1) * w + 8;
        if (from < 0 || last > static_cast<int64_t>(size)) return false;
        uint8_t* d = buffers.a + to;
        const uint8_t* s = source_buffer + from;
        for (int32_t r = 0; r < rows; ++r, d += w, s += w) {
            copy4(d, s);
            copy4(d + 4, s + 4);
        }
        return true;
    }

    // Quadrant or half of `width` columns from (x0, y0): `bytes` pattern bytes
    // give two rows each (low nibble the upper row) or one row each.
    static void two_colour_nibbles(block& b, int32_t x0, int32_t y0, uint8_t p0, uint8_t p1,
                                   const uint8_t* pattern, int32_t count) {
        // A count of 2 fills a 4x4 quadrant and a count of 4 a half of 4x8. With y0 = 4, pattern
        // byte 1 paints rows 6 and 7.
        for (int32_t j = 0; j < count; ++j) {
            const auto& sel = g_bit_select[pattern[j]];
            for (int32_t half_row = 0; half_row < 2; ++half_row)
                for (int32_t k = 0; k < 4; ++k)
                    b[static_cast<size_t>((y0 + 2 * j + half_row) * 8 + x0 + k)] =
                        pick(p0, p1, sel[static_cast<size_t>(4 * half_row + k)]);
        }
    }

    // Two colours, whose order also selects the layout. Rising or equal, 8 pattern bytes follow
    // with one bit per pixel, 10 bytes in all; falling, 2 pattern bytes follow with one bit per
    // 2x2 cell, 4 bytes in all.
    bool mode7(block& b) {
        const uint8_t* d = nullptr;
        // The colours are looked at before anything is taken, since their order decides how many
        // bytes belong to the block.
        if (remaining < 2) return false;
        if (data[0] <= data[1]) {
            if (!take(10, d)) return false;
            for (int32_t r = 0; r < 8; ++r) {
                const auto& sel = g_bit_select[d[2 + r]];
                for (int32_t c = 0; c < 8; ++c)
                    b[static_cast<size_t>(r * 8 + c)] = pick(d[0], d[1], sel[static_cast<size_t>(c)]);
            }
            return true;
        }
        if (!take(4, d)) return false;
        for (int32_t band = 0; band < 4; ++band) {
            // Bands 0 and 1 use the low and high nibble of d[2], bands 2 and 3 those of d[3]. As a
            // table index a nibble fills the first four selectors, one for each cell across.
            const uint8_t nibble = static_cast<uint8_t>((d[2 + band / 2] >> (4 * (band & 1))) & 15);
            const auto& sel = g_bit_select[nibble];
            for (int32_t k = 0; k < 4; ++k) {
                const uint8_t c = pick(d[0], d[1], sel[static_cast<size_t>(k)]);
                for (int32_t r = 2 * band; r < 2 * band + 2; ++r) {
                    b[static_cast<size_t>(r * 8 + 2 * k)] = c;
                    b[static_cast<size_t>(r * 8 + 2 * k + 1)] = c;
                }
            }
        }
        return true;
    }

    // Two colours for each part of the block. If the first pair rises or is equal there are four
    // quadrants of 4 bytes, 16 in all; otherwise two halves of 6 bytes, 12 in all.
    bool mode8(block& b) {
        const uint8_t* d = nullptr;
        if (remaining < 2) return false;
        if (data[0] <= data[1]) {
            if (!take(16, d)) return false;
            // Top-left, bottom-left, top-right, bottom-right.
            static constexpr int32_t qx[4] = {0, 0, 4, 4};
            static constexpr int32_t qy[4] = {0, 4, 0, 4};
            for (int32_t q = 0; q < 4; ++q) {
                const uint8_t* s = d + 4 * q;
                two_colour_nibbles(b, qx[q], qy[q], s[0], s[1], s + 2, 2);
            }
            return true;
        }
        if (!take(12, d)) return false;
        // The second half's colour order says how the block is split: rising or equal means left
        // and right halves, falling means top and bottom.
        if (d[6] <= d[7]) {
            two_colour_nibbles(b, 0, 0, d[0], d[1], d + 2, 4);
            two_colour_nibbles(b, 4, 0, d[6], d[7], d + 8, 4);
            return true;
        }
        for (int32_t h = 0; h < 2; ++h) {
            const uint8_t* s = d + 6 * h;
            for (int32_t r = 0; r < 4; ++r) {
                const auto& sel = g_bit_select[s[2 + r]];
                for (int32_t c = 0; c < 8; ++c)
                    b[static_cast<size_t>((4 * h + r) * 8 + c)] = pick(s[0], s[1], sel[static_cast<size_t>(c)]);
            }
        }
        return true;
    }

    // Four colours chosen by 2-bit fields. The order within each of the two colour pairs gives
    // four layouts: single pixels, 2x2 cells, cells two pixels wide, and cells two pixels high.
    bool mode9(block& b) {
        const uint8_t* d = nullptr;
        if (remaining < 4) return false;
        const bool first = data[0] <= data[1];
        const bool second = data[2] <= data[3];
        // The 4 colours plus 16 pattern bytes for single pixels, 4 for 2x2 cells, or 8 for either
        // kind of two-pixel cell.
        const size_t need = first && second ? 20 : (first ? 8 : 12);
        if (!take(need, d)) return false;
        const uint8_t* p = d;
        // Pattern byte 0xE4 gives fields 0, 1, 2, 3 from left to right.
        auto field = [](uint8_t byte, int32_t k) { return g_field_select[byte][static_cast<size_t>(k)]; };
        if (first && second) {
            for (int32_t r = 0; r < 8; ++r)
                for (int32_t c = 0; c < 8; ++c)
                    b[static_cast<size_t>(r * 8 + c)] = p[field(d[4 + 2 * r + c / 4], c & 3)];
        } else if (first) {
            for (int32_t band = 0; band < 4; ++band)
                for (int32_t k = 0; k < 4; ++k) {
                    const uint8_t c = p[field(d[4 + band], k)];
                    for (int32_t r = 2 * band; r < 2 * band + 2; ++r) {
                        b[static_cast<size_t>(r * 8 + 2 * k)] = c;
                        b[static_cast<size_t>(r * 8 + 2 * k + 1)] = c;
                    }
                }
        } else if (second) {
            for (int32_t r = 0; r < 8; ++r)
                for (int32_t k = 0; k < 4; ++k) {
                    const uint8_t c = p[field(d[4 + r], k)];
                    b[static_cast<size_t>(r * 8 + 2 * k)] = c;
                    b[static_cast<size_t>(r * 8 + 2 * k + 1)] = c;
                }
        } else {
            for (int32_t band = 0; band < 4; ++band)
                for (int32_t c = 0; c < 8; ++c) {
                    const uint8_t colour = p[field(d[4 + 2 * band + c / 4], c & 3)];
                    b[static_cast<size_t>(2 * band * 8 + c)] = colour;
                    b[static_cast<size_t>((2 * band + 1) * 8 + c)] = colour;
                }
        }
        return true;
    }

    // Four colours for each part of the block. A rising or equal first pair means four quadrants
    // of 4 colours and 4 pattern bytes, 32 in all; otherwise two halves of 4 colours and 8 pattern
    // bytes, 24 in all.
    bool mode10(block& b) {
        const uint8_t* d = nullptr;
        if (remaining < 2) return false;
        auto field = [](uint8_t byte, int32_t k) { return g_field_select[byte][static_cast<size_t>(k)]; };
        if (data[0] <= data[1]) {
            if (!take(32, d)) return false;
            static constexpr int32_t qx[4] = {0, 0, 4, 4};
            static constexpr int32_t qy[4] = {0, 4, 0, 4};
            for (int32_t q = 0; q < 4; ++q) {
                const uint8_t* s = d + 8 * q;
                for (int32_t r = 0; r < 4; ++r)
                    for (int32_t k = 0; k < 4; ++k)
                        b[static_cast<size_t>((qy[q] + r) * 8 + qx[q] + k)] = s[field(s[4 + r], k)];
            }
            return true;
        }
        if (!take(24, d)) return false;
        // The first two colours of the second half choose between left and right halves and top
        // and bottom halves, as in mode8.
        if (d[12] <= d[13]) {
            for (int32_t h = 0; h < 2; ++h) {
                const uint8_t* s = d + 12 * h;
                for (int32_t r = 0; r < 8; ++r)
                    for (int32_t k = 0; k < 4; ++k)
                        b[static_cast<size_t>(r * 8 + 4 * h + k)] = s[field(s[4 + r], k)];
            }
            return true;
        }
        for (int32_t h = 0; h < 2; ++h) {
            const uint8_t* s = d + 12 * h;
            for (int32_t r = 0; r < 4; ++r)
                for (int32_t c = 0; c < 8; ++c)
                    b[static_cast<size_t>((4 * h + r) * 8 + c)] = s[field(s[4 + 2 * r + c / 4], c & 3)];
        }
        return true;
    }

    // One block of the given mode at buffer offset `to`.
    bool run(int32_t mode, size_t to) {
        block b{};
        const uint8_t* d = nullptr;
        switch (mode) {
            // Mode 0 brings over the same place from B, while mode 1 leaves what A already holds
            // and uses no data.
            case 0: return copy(to, buffers.b, 0, 0);
            case 1: return true;
            case 2:
            case 3: {
                if (!take(1, d)) return false;
                const rhx_vector v = rhx_near_vector(d[0]);
                // Near vectors point right or down, so mode 2 reads pixels of A that this pass has
                // not reached yet. Mode 3 turns the same vector round and reads what was drawn
                // before this block.
                return mode == 2 ? copy(to, buffers.a, v.dx, v.dy) : copy(to, buffers.a, -v.dx, -v.dy);
            }
            case 4: {
                if (!take(1, d)) return false;
                const rhx_vector v = rhx_far_vector(d[0]);
                return copy(to, buffers.b, v.dx, v.dy);
            }
            case 5:
                if (!take(2, d)) return false;
                // Two signed bytes, so the source may lie from -128 to 127 pixels away in both
                // directions.
                return copy(to, buffers.b, static_cast<int8_t>(d[0]), static_cast<int8_t>(d[1]));
            case 7:
                if (!mode7(b)) return false;
                break;
            case 8:
                if (!mode8(b)) return false;
                break;
            case 9:
                if (!mode9(b)) return false;
                break;
            case 10:
                if (!mode10(b)) return false;
                break;
            case 11:
                if (!take(64, d)) return false;
                std::memcpy(b.data(), d, 64);
                break;
            case 12:
                if (!take(16, d)) return false;
                // Each byte paints a 2x2 cell: row 5, column 3 takes d[4 * 2 + 1], which is d[9].
                for (int32_t r = 0; r < 8; ++r)
                    for (int32_t c = 0; c < 8; ++c) b[static_cast<size_t>(r * 8 + c)] = d[4 * (r / 2) + c / 2];
                break;
            case 13:
                if (!take(4, d)) return false;
                // Top-left, top-right, bottom-left, bottom-right.
                for (int32_t r = 0; r < 8; ++r)
                    for (int32_t c = 0; c < 8; ++c) b[static_cast<size_t>(r * 8 + c)] = d[2 * (r / 4) + c / 4];
                break;
            case 14:
                if (!take(1, d)) return false;
                b.fill(d[0]);
                break;
            case 15:
                if (!take(2, d)) return false;
                // A checkerboard starting with d[0] at the top left. At half height the kept rows
                // are the even ones, so they all start with d[0].
                for (int32_t r = 0; r < 8; ++r)
                    for (int32_t c = 0; c < 8; ++c) b[static_cast<size_t>(r * 8 + c)] = d[(r + c) & 1];
                break;
            default:  // a skip code where a block mode belongs
                return false;
        }
        // Reached by the painted and raw modes; the copy modes have written to A and returned by
        // now.
        store(buffers.a + to, b);
        return true;
    }
};

}  // namespace

// Must run before a pattern block is decoded. Value 5 gets 0xFF at bits 0 and 2, and the fields 1,
// 1, 0, 0.
void rhx_prepare_pattern_tables() {
    if (g_tables_ready) return;
    for (size_t v = 0; v < 256; ++v) {
        for (size_t bit = 0; bit < 8; ++bit)
            g_bit_select[v][bit] = static_cast<uint8_t>((v >> bit) & 1 ? 0xFF : 0x00);
        for (size_t k = 0; k < 4; ++k) g_field_select[v][k] = static_cast<uint8_t>((v >> (2 * k)) & 3);
    }
    g_tables_ready = true;
}

// Codes 0 to 55 reach 8 to 14 pixels right and 0 to 7 down. The others reach -14 to 14 across and
// 8 to 14 down, so 56 gives (-14, 8) and 255 gives (11, 14). No vector overlaps an 8x8 block with
// itself.
rhx_vector rhx_near_vector(uint8_t code) {
    if (code < 56) return {8 + code % 7, code / 7};
    return {-14 + (code - 56) % 29, 8 + (code - 56) / 29};
}

// The low nibble is dx and the high one dy, both from -8 to 7; 0x88 is no movement.
rhx_vector rhx_far_vector(uint8_t code) { return {(code & 15) - 8, (code >> 4) - 8}; }

// Each map byte holds the modes of two neighbouring blocks, the left one in the low nibble, which
// is why w must be even. Blocks painted before an error stay in A.
int32_t rhx_decode_coded_blocks(const rhx_buffers& buffers, const uint8_t* map, size_t map_size,
                                const uint8_t* data, size_t data_size, int32_t x, int32_t y, int32_t w,
                                int32_t h, bool half_height, rhx_rect& changed) {
    rhx_prepare_pattern_tables();
    const int32_t block_lines = half_height ? 4 : 8;
    changed = {8 * x, block_lines * y, 8 * w, block_lines * h};
    if (buffers.a == nullptr || buffers.b == nullptr || buffers.fields != 1 || (w & 1) != 0) return RHX_ERR_BADFMT;
    if (static_cast<int64_t>(x + w) * 8 > buffers.width || static_cast<int64_t>(y + h) * block_lines > buffers.height)
        return RHX_ERR_BADFMT;
    const size_t pairs_per_row = static_cast<size_t>(w / 2);
    const size_t total = pairs_per_row * static_cast<size_t>(h);
    // An empty area needs no map and decodes to nothing.
    if (map == nullptr && total > 0) return RHX_ERR_BADFMT;

    decoder run{buffers, half_height, block_lines,
                static_cast<size_t>(buffers.width) * static_cast<size_t>(buffers.height), data, data_size};
    const size_t width = static_cast<size_t>(buffers.width);
    // A skip takes one map byte for all the pairs it covers.
    size_t next = 0;
    // Counts block pairs over the whole area, row after row.
    size_t p = 0;
    while (p < total) {
        if (next >= map_size) return RHX_ERR_BADFMT;
        const uint8_t code = map[next++];
        const int32_t low = code & 15;
        const int32_t high = code >> 4;
        // Since p runs on from row to row, a skip may cross the end of a row. Code 0x36 at p = 10
        // moves p to 15.
        if (low == 6) {
            // This pair and the next `high` + 1 stay as they are.
            const size_t end = p + static_cast<size_t>(high) + 2;
            if (end > total) return RHX_ERR_BADFMT;
            p = end;
            continue;
        }
        const size_t by = p / pairs_per_row;
        const size_t bx = 2 * (p % pairs_per_row);
        // With w = 40 there are 20 pairs to a row, so p = 23 is block row 1, block 6. At x = y =
        // 0, full height and a width of 320 that is byte 8 * 320 + 48 = 2608.
        const size_t at = (static_cast<size_t>(block_lines) * (static_cast<size_t>(y) + by)) * width +
                          8 * (static_cast<size_t>(x) + bx);
        // The left block goes first: its data comes first in the stream, and the right block may
        // copy from it.
        if (!run.run(low, at) || !run.run(high, at + 8)) return RHX_ERR_BADFMT;
        ++p;
    }
    return RHX_OK;
}
