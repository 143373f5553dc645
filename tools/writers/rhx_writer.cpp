/*
 * Encodes RHX movies: segments gathered into chunks, palettes, 8 by 8 block video and delta sound.
 * rhx_writer collects segments in a pending chunk and moves it to the output when the chunk is
 * closed. rhx_block_encoder keeps two picture buffers as a decoder would hold them and describes
 * each new frame by what they already contain, without loss. rhx_sample_movie drives both over the
 * sample frames and records beside the bytes the pictures and sound that decoding should give.
 * Frames must be encoded in playing order, because each one builds on the buffers the last one
 * left.
 */
#include "tools/writers/rhx_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <stdexcept>

#include "platform/rhx/rhx_sound.h"
#include "platform/rhx/rhx_video.h"

namespace writers {

namespace {

using bytes = std::vector<uint8_t>;
using block = std::array<uint8_t, 64>;
using kind = rhx_block_kind;

// Low byte first; anything above 16 bits is dropped.
void put16(bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

uint8_t at(const block& b, int32_t x, int32_t y) { return b[static_cast<size_t>(y * 8 + x)]; }

// The set leaves each colour once and in rising order, and two_colours relies on that order to
// tell the smaller from the larger.
std::vector<uint8_t> colours_of(const block& b, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    std::set<uint8_t> s;
    for (int32_t y = y0; y < y0 + h; ++y)
        for (int32_t x = x0; x < x0 + w; ++x) s.insert(at(b, x, y));
    return {s.begin(), s.end()};
}

// Every pixel equals its neighbour at (x ^ xs, y ^ ys) steps of the grid.
bool structured(const block& b, int32_t cell_w, int32_t cell_h) {
    // Each pixel is held against the top left pixel of its cell: with cells of 2 by 2, pixel (5,
    // 3) is compared with (4, 2).
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            if (at(b, x, y) != at(b, x / cell_w * cell_w, y / cell_h * cell_h)) return false;
    return true;
}

// Two colours for an area: P0 and P1 with the order asked for (strictly
// greater when `descending`); one colour is paired with a smaller filler.
std::optional<std::array<uint8_t, 2>> two_colours(const std::vector<uint8_t>& c, bool descending) {
    if (c.size() > 2) return std::nullopt;
    if (c.size() == 2) return descending ? std::array<uint8_t, 2>{c[1], c[0]} : std::array<uint8_t, 2>{c[0], c[1]};
    // A lone colour is simply doubled here, since the rising order admits equal values. Callers
    // must then write zero pattern bits, because every pixel would match the second colour as well
    // as the first.
    if (!descending) return std::array<uint8_t, 2>{c[0], c[0]};
    // Nothing is smaller than 0, so a falling pair cannot be made from it. Any other lone colour
    // gets the value below it: 9 becomes the pair 9, 8, and as no pixel is 8 all its pattern bits
    // stay clear.
    if (c[0] == 0) return std::nullopt;
    return std::array<uint8_t, 2>{c[0], static_cast<uint8_t>(c[0] - 1)};
}

// Four colours with P0 against P1 and P2 against P3 in the orders asked for.
std::optional<std::array<uint8_t, 4>> four_colours(const std::vector<uint8_t>& c, bool first_descending,
                                                   bool second_descending) {
    if (c.size() > 4) return std::nullopt;
    std::vector<uint8_t> pool = c;
    // Fillers complete the four when the area has fewer colours, and give a falling pair something
    // larger or smaller to stand beside. The pool holds at most nine values, which bounds the
    // search below at 9^4 combinations.
    for (uint8_t filler : {uint8_t{0}, uint8_t{1}, uint8_t{2}, uint8_t{254}, uint8_t{255}})
        if (std::find(pool.begin(), pool.end(), filler) == pool.end()) pool.push_back(filler);
    // A rising pair may hold equal values, a falling one may not.
    auto ordered = [](uint8_t a, uint8_t b, bool descending) { return descending ? a > b : a <= b; };
    for (uint8_t p0 : pool)
        for (uint8_t p1 : pool) {
            if (!ordered(p0, p1, first_descending)) continue;
            for (uint8_t p2 : pool)
                for (uint8_t p3 : pool) {
                    if (!ordered(p2, p3, second_descending)) continue;
                    bool covered = true;
                    // The first set in the right orders that holds every colour of the area is
                    // taken. Colours 3, 5, 7, 9 with both pairs falling give 5, 3, 9, 7.
                    for (uint8_t v : c) covered = covered && (v == p0 || v == p1 || v == p2 || v == p3);
                    if (covered) return std::array<uint8_t, 4>{p0, p1, p2, p3};
                }
        }
    return std::nullopt;
}

// When a colour stands twice among the four, the lower index is used. The sets passed in come from
// four_colours for the same area, so every pixel finds its match.
uint8_t field_of(const std::array<uint8_t, 4>& p, uint8_t v) {
    for (uint8_t i = 0; i < 4; ++i)
        if (p[i] == v) return i;
    return 0;
}

// Pattern bytes of a two-colour area: bits for `count` pixels from (x0, y)
// rightwards, set where the pixel is the second colour.
uint8_t bits(const block& b, int32_t x0, int32_t y, int32_t count, uint8_t second, int32_t step = 1) {
    // The leftmost pixel is the lowest bit: 5 7 7 5 with 7 as second colour gives 6. A step of 2
    // reads one pixel from each cell two pixels wide.
    uint8_t v = 0;
    for (int32_t k = 0; k < count; ++k)
        if (at(b, x0 + k * step, y) == second) v = static_cast<uint8_t>(v | (1 << k));
    return v;
}

uint8_t fields(const block& b, int32_t x0, int32_t y, const std::array<uint8_t, 4>& p, int32_t step = 1) {
    // Two bits a pixel, leftmost lowest, so four pixels with the indices 0, 1, 2, 3 give 0 + 4 +
    // 32 + 192 = 228.
    uint8_t v = 0;
    for (int32_t k = 0; k < 4; ++k) v = static_cast<uint8_t>(v | (field_of(p, at(b, x0 + k * step, y)) << (2 * k)));
    return v;
}

// Pairs of x and y that go down the left side first, then down the right. The plain quadrants
// coding goes across instead, top left, top right, bottom left, bottom right.
constexpr std::array<std::array<int32_t, 2>, 4> k_quadrant_order = {{{0, 0}, {0, 4}, {4, 0}, {4, 4}}};

// Gives the operand bytes of one coding, or nothing when the block cannot be written exactly that
// way. Several codings share a mode number, and what tells them apart is whether their colour
// pairs rise or fall. The orders asked of two_colours and four_colours are therefore part of the
// format, and swapping a pair would select another layout.
std::optional<bytes> pattern_coding(kind k, const block& t) {
    bytes out;
    switch (k) {
        case kind::fill: {
            if (colours_of(t, 0, 0, 8, 8).size() != 1) return std::nullopt;
            return bytes{t[0]};
        }
        case kind::checkerboard: {
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 8; ++x)
                    if (at(t, x, y) != t[static_cast<size_t>((x + y) & 1)]) return std::nullopt;
            return bytes{t[0], t[1]};
        }
        case kind::quadrants:
            if (!structured(t, 4, 4)) return std::nullopt;
            return bytes{at(t, 0, 0), at(t, 4, 0), at(t, 0, 4), at(t, 4, 4)};
        case kind::squares:
            if (!structured(t, 2, 2)) return std::nullopt;
            for (int32_t y = 0; y < 8; y += 2)
                for (int32_t x = 0; x < 8; x += 2) out.push_back(at(t, x, y));
            return out;
        case kind::raw: return bytes(t.begin(), t.end());
        case kind::two_rows: {
            auto p = two_colours(colours_of(t, 0, 0, 8, 8), false);
            if (!p) return std::nullopt;
            out = {(*p)[0], (*p)[1]};
            // Ten bytes in all, two colours and a pattern byte for each row.
            for (int32_t y = 0; y < 8; ++y) out.push_back((*p)[0] == (*p)[1] ? 0 : bits(t, 0, y, 8, (*p)[1]));
            return out;
        }
        case kind::two_squares: {
            if (!structured(t, 2, 2)) return std::nullopt;
            // The falling pair marks the version with 2 by 2 squares, as two_rows uses a rising
            // one. Sixteen squares need 16 bits, so the coding is four bytes long.
            auto p = two_colours(colours_of(t, 0, 0, 8, 8), true);
            if (!p) return std::nullopt;
            out = {(*p)[0], (*p)[1]};
            uint8_t nib[4];
            for (int32_t band = 0; band < 4; ++band) nib[band] = bits(t, 0, 2 * band, 4, (*p)[1], 2);
            // Each nibble is one band of four squares, with the upper band of the two in the low
            // half.
            out.push_back(static_cast<uint8_t>(nib[0] | (nib[1] << 4)));
            out.push_back(static_cast<uint8_t>(nib[2] | (nib[3] << 4)));
            return out;
        }
        case kind::two_quadrants: {
            for (const auto& q : k_quadrant_order) {
                // Four bytes a quadrant, 16 in all. The rising pair at the start keeps it apart
                // from the two half codings, whose first pair falls.
                auto p = two_colours(colours_of(t, q[0], q[1], 4, 4), false);
                if (!p) return std::nullopt;
                out.push_back((*p)[0]);
                out.push_back((*p)[1]);
                for (int32_t j = 0; j < 2; ++j) {
                    const uint8_t lo = bits(t, q[0], q[1] + 2 * j, 4, (*p)[1]);
                    const uint8_t hi = bits(t, q[0], q[1] + 2 * j + 1, 4, (*p)[1]);
                    out.push_back(static_cast<uint8_t>(((*p)[0] == (*p)[1] ? 0 : lo) | (((*p)[0] == (*p)[1] ? 0 : hi) << 4)));
                }
            }
            return out;
        }
        case kind::two_halves_lr:
        case kind::two_halves_tb: {
            const bool lr = k == kind::two_halves_lr;
            for (int32_t h = 0; h < 2; ++h) {
                const int32_t x0 = lr ? 4 * h : 0;
                const int32_t y0 = lr ? 0 : 4 * h;
                // The first half is reversed; the second half's order names the layout.
                const bool descending = h == 0 ? true : !lr;
                auto p = two_colours(colours_of(t, x0, y0, lr ? 4 : 8, lr ? 8 : 4), descending);
                if (!p) return std::nullopt;
                out.push_back((*p)[0]);
                out.push_back((*p)[1]);
                const bool one = (*p)[0] == (*p)[1];
                if (lr) {
                    for (int32_t j = 0; j < 4; ++j) {
                        const uint8_t lo = one ? 0 : bits(t, x0, 2 * j, 4, (*p)[1]);
                        const uint8_t hi = one ? 0 : bits(t, x0, 2 * j + 1, 4, (*p)[1]);
                        out.push_back(static_cast<uint8_t>(lo | (hi << 4)));
                    }
                } else {
                    // No test for equal colours is needed here, because both pairs of a top and
                    // bottom split fall strictly.
                    for (int32_t r = 0; r < 4; ++r) out.push_back(bits(t, 0, y0 + r, 8, (*p)[1]));
                }
            }
            return out;
        }
        case kind::four_pixels:
        case kind::four_squares:
        case kind::four_pairs:
        case kind::four_columns: {
            // Four layouts from two orders: both pairs rising is one field for each pixel, only
            // the second falling is 2 by 2 squares, only the first falling is pairs two pixels
            // wide, and both falling is pairs two pixels high. With the four colours they take 20,
            // 8, 12 and 12 bytes.
            const bool first = k == kind::four_pairs || k == kind::four_columns;
            const bool second = k == kind::four_squares || k == kind::four_columns;
            if (k == kind::four_squares && !structured(t, 2, 2)) return std::nullopt;
            if (k == kind::four_pairs && !structured(t, 2, 1)) return std::nullopt;
            if (k == kind::four_columns && !structured(t, 1, 2)) return std::nullopt;
            auto p = four_colours(colours_of(t, 0, 0, 8, 8), first, second);
            if (!p) return std::nullopt;
            out.assign(p->begin(), p->end());
            if (k == kind::four_pixels) {
                for (int32_t y = 0; y < 8; ++y) {
                    out.push_back(fields(t, 0, y, *p));
                    out.push_back(fields(t, 4, y, *p));
                }
            } else if (k == kind::four_squares) {
                for (int32_t band = 0; band < 4; ++band) out.push_back(fields(t, 0, 2 * band, *p, 2));
            } else if (k == kind::four_pairs) {
                for (int32_t y = 0; y < 8; ++y) out.push_back(fields(t, 0, y, *p, 2));
            } else {
                for (int32_t band = 0; band < 4; ++band) {
                    out.push_back(fields(t, 0, 2 * band, *p));
                    out.push_back(fields(t, 4, 2 * band, *p));
                }
            }
            return out;
        }
        case kind::four_quadrants: {
            for (const auto& q : k_quadrant_order) {
                // Four colours and four pattern bytes a quadrant make 32 bytes, half of a raw
                // block. Here too the rising first pair names the quadrant layout.
                auto p = four_colours(colours_of(t, q[0], q[1], 4, 4), false, false);
                if (!p) return std::nullopt;
                out.insert(out.end(), p->begin(), p->end());
                for (int32_t r = 0; r < 4; ++r) out.push_back(fields(t, q[0], q[1] + r, *p));
            }
            return out;
        }
        case kind::four_halves_lr:
        case kind::four_halves_tb: {
            const bool lr = k == kind::four_halves_lr;
            for (int32_t h = 0; h < 2; ++h) {
                const int32_t x0 = lr ? 4 * h : 0;
                const int32_t y0 = lr ? 0 : 4 * h;
                const bool descending = h == 0 ? true : !lr;
                // Only the first pair of each half carries the layout, as in the two-colour
                // halves; the second pair is always rising. Each half is 12 bytes, so the coding
                // takes 24.
                auto p = four_colours(colours_of(t, x0, y0, lr ? 4 : 8, lr ? 8 : 4), descending, false);
                if (!p) return std::nullopt;
                out.insert(out.end(), p->begin(), p->end());
                if (lr) {
                    for (int32_t r = 0; r < 8; ++r) out.push_back(fields(t, x0, r, *p));
                } else {
                    for (int32_t r = 0; r < 4; ++r) {
                        out.push_back(fields(t, 0, y0 + r, *p));
                        out.push_back(fields(t, 4, y0 + r, *p));
                    }
                }
            }
            return out;
        }
        // The codings that copy from a buffer end here; encode_block tries those itself.
        default: return std::nullopt;
    }
}

// The number has to fit half a map byte. 6 is missing because a skip covers whole pairs of blocks
// and is written directly by encode_coded.
int32_t mode_of(kind k) {
    switch (k) {
        case kind::same_in_b: return 0;
        case kind::unchanged: return 1;
        case kind::near_ahead: return 2;
        case kind::near_behind: return 3;
        case kind::far_in_b: return 4;
        case kind::vector_in_b: return 5;
        case kind::two_rows:
        case kind::two_squares: return 7;
        case kind::two_quadrants:
        case kind::two_halves_lr:
        case kind::two_halves_tb: return 8;
        case kind::four_pixels:
        case kind::four_squares:
        case kind::four_pairs:
        case kind::four_columns: return 9;
        case kind::four_quadrants:
        case kind::four_halves_lr:
        case kind::four_halves_tb: return 10;
        case kind::raw: return 11;
        case kind::squares: return 12;
        case kind::quadrants: return 13;
        case kind::fill: return 14;
        case kind::checkerboard: return 15;
        default: return -1;
    }
}

// Cheapest first: the coding taken when the showcase does not pick one.
constexpr std::array<kind, 23> k_cost_order = {
    kind::same_in_b,     kind::fill,          kind::far_in_b,       kind::near_ahead,    kind::near_behind,
    kind::checkerboard,  kind::vector_in_b,   kind::quadrants,      kind::two_squares,   kind::four_squares,
    kind::two_rows,      kind::two_halves_lr, kind::two_halves_tb,  kind::four_pairs,    kind::four_columns,
    kind::squares,       kind::two_quadrants, kind::four_pixels,    kind::four_halves_lr, kind::four_halves_tb,
    kind::four_quadrants, kind::raw,          kind::unchanged};

}  // namespace

// The 18 is the length of the text, so its terminating zero is not written with it; the zero byte
// after 0x1A is put there separately.
std::vector<uint8_t> rhx_header(uint16_t size, uint16_t version, uint16_t check) {
    le_writer w;
    w.bytes("Quorvanta RHX File", 18).u8(0x1A).u8(0x00).u16(size).u16(version).u16(check);
    return w.take();
}

rhx_writer::rhx_writer() : rhx_writer(rhx_header()) {}

rhx_writer::rhx_writer(std::vector<uint8_t> header) { out_.bytes(header); }

// The length counts the data alone, not the four bytes of length, opcode and version before it. An
// empty segment still takes those four bytes. Nothing reaches the output before the chunk is
// closed.
void rhx_writer::segment(uint8_t opcode, uint8_t version, const std::vector<uint8_t>& data) {
    if (data.size() > 0xFFFF) throw std::runtime_error("RHX segment too long");
    put16(chunk_, static_cast<uint32_t>(data.size()));
    chunk_.push_back(opcode);
    chunk_.push_back(version);
    chunk_.insert(chunk_.end(), data.begin(), data.end());
}

// The 16-bit limit covers all segments of the chunk with their four-byte heads, so segments that
// each fit can still be too much together. Clearing the buffer is what starts the next chunk.
void rhx_writer::close_chunk_raw(uint16_t type) {
    if (chunk_.size() > 0xFFFF) throw std::runtime_error("RHX chunk too long");
    out_.u16(static_cast<uint16_t>(chunk_.size())).u16(type).bytes(chunk_);
    chunk_.clear();
}

// The segment with opcode 1 has to be the last of its chunk, so it is added here and callers do
// not write it themselves.
void rhx_writer::end_chunk(uint16_t type) {
    segment(1, 0, {});
    close_chunk_raw(type);
}

// The last chunk ends with opcode 0 in place of 1, and a chunk head with length and type zero
// follows it. Call it instead of end_chunk for the final chunk, not after it.
std::vector<uint8_t> rhx_writer::finish(uint16_t type) {
    segment(0, 0, {});
    close_chunk_raw(type);
    out_.u16(0).u16(0);
    return out_.take();
}

std::vector<uint8_t> rhx_timer_data(uint32_t rate, uint16_t subdivision) {
    le_writer w;
    w.u32(rate).u16(subdivision);
    return w.take();
}

std::vector<uint8_t> rhx_sound_setup_data(uint16_t flags, uint16_t rate, uint32_t minimum_length) {
    le_writer w;
    w.u16(0).u16(flags).u16(rate).u32(minimum_length);
    return w.take();
}

std::vector<uint8_t> rhx_video_buffers_data(uint16_t blocks_w, uint16_t blocks_h, uint16_t fields, uint16_t hicolour) {
    le_writer w;
    w.u16(blocks_w).u16(blocks_h).u16(fields).u16(hicolour);
    return w.take();
}

std::vector<uint8_t> rhx_show_data(uint16_t first, uint16_t count, uint16_t flags) {
    le_writer w;
    w.u16(first).u16(count).u16(flags);
    return w.take();
}

// Position and size count blocks of 8 pixels, not pixels: the sample movie passes its width
// divided by 8.
std::vector<uint8_t> rhx_video_data(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t flags,
                                    const std::vector<uint8_t>& coded) {
    le_writer o;
    o.u16(0).u16(0).u16(x).u16(y).u16(w).u16(h).u16(flags).bytes(coded);
    return o.take();
}

std::vector<uint8_t> rhx_sound_data(uint16_t track_mask, uint16_t length, const std::vector<uint8_t>& data) {
    le_writer w;
    w.u16(0).u16(track_mask).u16(length).bytes(data);
    return w.take();
}

// The pointer must lead to three bytes for each of the count entries, beginning with the entry
// numbered first.
std::vector<uint8_t> rhx_palette_entries_data(uint16_t first, uint16_t count, const uint8_t* rgb) {
    le_writer w;
    w.u16(first).u16(count).bytes(rgb, 3 * static_cast<size_t>(count));
    return w.take();
}

// Writes 32 groups of eight entries, each as a mask byte followed by the colours of the entries
// that changed. A group without a change is a single zero byte, so equal palettes give 32 bytes.
// If entry 49 alone differs, group 6 gets the mask 2 and three colour bytes, and the result is 35
// bytes long.
std::vector<uint8_t> rhx_palette_update_data(const std::array<uint8_t, 768>& before,
                                             const std::array<uint8_t, 768>& now) {
    bytes out;
    for (size_t group = 0; group < 32; ++group) {
        uint8_t mask = 0;
        bytes entries;
        for (size_t bit = 0; bit < 8; ++bit) {
            const size_t e = 3 * (8 * group + bit);
            if (std::equal(now.begin() + static_cast<ptrdiff_t>(e), now.begin() + static_cast<ptrdiff_t>(e + 3),
                           before.begin() + static_cast<ptrdiff_t>(e)))
                continue;
            mask = static_cast<uint8_t>(mask | (1 << bit));
            entries.insert(entries.end(), now.begin() + static_cast<ptrdiff_t>(e),
                           now.begin() + static_cast<ptrdiff_t>(e + 3));
        }
        out.push_back(mask);
        out.insert(out.end(), entries.begin(), entries.end());
    }
    return out;
}

rhx_block_encoder::rhx_block_encoder(int32_t width, int32_t height)
    : width_(width),
      height_(height),
      a_(static_cast<size_t>(width) * static_cast<size_t>(height)),
      b_(static_cast<size_t>(width) * static_cast<size_t>(height)) {}

// The last byte needed is the eighth pixel of the eighth row, so at a width of 320 a block takes
// in 7 * 320 + 8 = 2248 bytes from its start. Only this range is tested, and a source may run over
// the right edge into the next row.
bool rhx_block_encoder::fits(int64_t offset) const {
    return offset >= 0 && offset + 7 * static_cast<int64_t>(width_) + 8 <= static_cast<int64_t>(a_.size());
}

// Does no range check, so an offset that comes from a vector must pass fits() first.
rhx_block_encoder::block rhx_block_encoder::read(const std::vector<uint8_t>& buffer, int64_t offset) const {
    block b{};
    for (int32_t r = 0; r < 8; ++r)
        std::memcpy(b.data() + 8 * r, buffer.data() + offset + static_cast<int64_t>(r) * width_, 8);
    return b;
}

void rhx_block_encoder::write_block(std::vector<uint8_t>& buffer, int64_t offset, const block& b) const {
    for (int32_t r = 0; r < 8; ++r)
        std::memcpy(buffer.data() + offset + static_cast<int64_t>(r) * width_, b.data() + 8 * r, 8);
}

// Finds a coding for one block, appends its operands to the output and sets the mode for the map.
// At this moment a_ holds the finished blocks of the new frame and older content in the rest,
// while b_ holds the frame before. The block itself is not stored in a_; the caller does that
// afterwards.
bool rhx_block_encoder::encode_block(const block& target, int64_t offset, int32_t& mode, std::vector<uint8_t>& out) {
    auto attempt = [&](kind k, bytes& coded) -> bool {
        switch (k) {
            case kind::unchanged: return read(a_, offset) == target;
            case kind::same_in_b: return read(b_, offset) == target;
            case kind::near_ahead:
            case kind::near_behind:
            case kind::far_in_b:
                // All 256 codes are tried and the first whose source equals the block wins. The
                // two near codings read a_, one with the vector as it is and the other with it
                // negated; the far coding reads b_.
                for (int32_t code = 0; code < 256; ++code) {
                    rhx_vector v = k == kind::far_in_b ? rhx_far_vector(static_cast<uint8_t>(code))
                                                       : rhx_near_vector(static_cast<uint8_t>(code));
                    if (k == kind::near_behind) v = {-v.dx, -v.dy};
                    const int64_t from = offset + static_cast<int64_t>(v.dy) * width_ + v.dx;
                    if (!fits(from)) continue;
                    if (read(k == kind::far_in_b ? b_ : a_, from) != target) continue;
                    coded = {static_cast<uint8_t>(code)};
                    return true;
                }
                return false;
            case kind::vector_in_b: {
                std::vector<std::array<int32_t, 2>> tries;
                // Content that moved by (dx, dy) is found at (-dx, -dy) in the previous frame, so
                // the known motions are tried negated and first. A window of 21 by 5 small vectors
                // follows.
                for (const auto& m : motions) tries.push_back({-m[0], -m[1]});
                for (int32_t dy = -2; dy <= 2; ++dy)
                    for (int32_t dx = -10; dx <= 10; ++dx) tries.push_back({dx, dy});
                for (const auto& v : tries) {
                    // Each part of the vector is stored as one signed byte.
                    if (v[0] < -128 || v[0] > 127 || v[1] < -128 || v[1] > 127) continue;
                    const int64_t from = offset + static_cast<int64_t>(v[1]) * width_ + v[0];
                    if (!fits(from) || read(b_, from) != target) continue;
                    coded = {static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1])};
                    return true;
                }
                return false;
            }
            default: {
                auto p = pattern_coding(k, target);
                if (!p) return false;
                coded = *p;
                return true;
            }
        }
    };
    bytes coded;
    kind chosen = kind::raw;
    bool found = false;
    if (showcase) {
        // The codings in turn, each where it fits, from the cost order's second.
        for (size_t tries = 0; tries < k_cost_order.size() - 1 && !found; ++tries) {
            // turn_ carries on from block to block, so each block starts with the coding after the
            // one last tried and all of them come into use. The modulus leaves out the last entry,
            // the unchanged block, which encode_coded handles before it calls here.
            const kind k = k_cost_order[static_cast<size_t>(turn_++) % (k_cost_order.size() - 1)];
            if (attempt(k, coded)) {
                chosen = k;
                found = true;
            }
        }
    }
    // Reached with nothing found only when showcase is off, since the turn above goes through
    // every coding but the last and raw fits any block.
    for (size_t i = 0; i < k_cost_order.size() && !found; ++i)
        if (attempt(k_cost_order[i], coded)) {
            chosen = k_cost_order[i];
            found = true;
        }
    mode = mode_of(chosen);
    out.insert(out.end(), coded.begin(), coded.end());
    ++usage[static_cast<size_t>(chosen)];
    return found;
}

// Codes a band of block rows and returns one map byte for each pair of neighbouring blocks, plus
// the operands of all blocks in the same order. With exchange set, b_ becomes the frame coded last
// and a_ the one before it, which is then brought up to date block by block. A frame split into
// bands must exchange on its first band only.
rhx_block_encoder::coded rhx_block_encoder::encode_coded(const std::vector<uint8_t>& frame, int32_t block_y,
                                                         int32_t block_h, bool exchange) {
    if (exchange) std::swap(a_, b_);
    coded out;
    // A pair is 16 pixels wide, so the width has to be a multiple of 16 for every column to be
    // coded.
    const int32_t pairs_per_row = width_ / 16;
    const int32_t total = pairs_per_row * block_h;
    auto offset_of = [&](int32_t pair, int32_t side) {
        // At a width of 320 there are 20 pairs in a row. From block row 0, pair 21 with side 1 is
        // block row 1 and column 3, offset 8 * 320 + 24 = 2584.
        const int32_t by = block_y + pair / pairs_per_row;
        const int32_t bx = 2 * (pair % pairs_per_row) + side;
        return static_cast<int64_t>(8 * by) * width_ + 8 * bx;
    };
    auto target_at = [&](int64_t offset) { return read(frame, offset); };
    auto unchanged = [&](int32_t pair) {
        return read(a_, offset_of(pair, 0)) == target_at(offset_of(pair, 0)) &&
               read(a_, offset_of(pair, 1)) == target_at(offset_of(pair, 1));
    };
    int32_t p = 0;
    while (p < total) {
        int32_t run = 0;
        while (p + run < total && run < 17 && unchanged(p + run)) ++run;
        // The run length less two goes in the high half of the byte, so one byte covers 2 to 17
        // pairs; five pairs give 0x36. A single unchanged pair goes on below and becomes 0x11.
        if (run >= 2) {
            const int32_t k = run - 2;
            out.map.push_back(static_cast<uint8_t>(6 | (k << 4)));
            ++usage[static_cast<size_t>(kind::skip)];
            p += run;
            continue;
        }
        int32_t modes[2] = {};
        for (int32_t side = 0; side < 2; ++side) {
            const int64_t at = offset_of(p, side);
            const block t = target_at(at);
            // Tested before the search because this mode needs no operand bytes at all.
            if (read(a_, at) == t) {
                modes[side] = 1;
                ++usage[static_cast<size_t>(kind::unchanged)];
                continue;
            }
            encode_block(t, at, modes[side], out.data);
            // The new block must be in a_ before the next one is coded: the near codings may copy
            // from it, and the next frame finds the finished picture here.
            write_block(a_, at, t);
        }
        // The left block's mode is in the low half, the right block's in the high half.
        out.map.push_back(static_cast<uint8_t>(modes[0] | (modes[1] << 4)));
        ++p;
    }
    return out;
}

// Codes the whole frame as one 16-bit word a block, with raw pixels for blocks that have no
// source. In the masked form an unchanged block has only a clear bit in the mask and no word in
// the map, so words and blocks no longer run in step.
rhx_block_encoder::block_copy rhx_block_encoder::encode_block_copy(const std::vector<uint8_t>& frame, bool masked,
                                                                    bool exchange) {
    if (exchange) std::swap(a_, b_);
    block_copy out;
    const int32_t blocks_w = width_ / 8;
    const int32_t blocks_h = height_ / 8;
    // Filled block by block, so that copies within the frame see the new pixels of earlier blocks
    // while a_ keeps the old picture until the end.
    std::vector<uint8_t> after = a_;  // A once this frame is decoded
    uint32_t mask_word = 0;
    int32_t mask_bits = 0;
    auto push_bit = [&](bool changed) {
        // Bits run downwards from bit 15, and 15 blocks fill a word whose lowest bit is the end
        // marker. A first block that changed sets 0x8000.
        mask_word |= (changed ? 1u : 0u) << (15 - mask_bits);
        if (++mask_bits == 15) {
            mask_word |= 1;  // the end marker
            put16(out.mask, mask_word);
            mask_word = 0;
            mask_bits = 0;
        }
    };
    for (int32_t by = 0; by < blocks_h; ++by)
        for (int32_t bx = 0; bx < blocks_w; ++bx) {
            const int64_t at = static_cast<int64_t>(8 * by) * width_ + 8 * bx;
            const block t = read(frame, at);
            const bool same = read(a_, at) == t;
            if (masked && same) {
                push_bit(false);
                ++usage[static_cast<size_t>(kind::mask_unchanged)];
                continue;
            }
            if (masked) push_bit(true);
            uint32_t word = 0;
            if (same) {
                // The word for offset zero in the block's own buffer, by the same formula as
                // below: (0 + 0x8000) / 2.
                word = 0x4000;
                ++usage[static_cast<size_t>(kind::copy_from_a)];
            } else {
                // From the previous frame where the content moved, or from a
                // block of this frame already done.
                std::vector<int64_t> from_b = {0};
                // Where the moved content was in the previous frame, as one linear offset. Motion
                // (-2, 1) at a width of 320 gives -320 + 2 = -318.
                for (const auto& m : motions) from_b.push_back(-static_cast<int64_t>(m[1]) * width_ - m[0]);
                for (int64_t off : from_b) {
                    // The word stores half the offset, so an odd one cannot be written and a
                    // motion of (3, 0) is passed over. The limits keep the result within 0x8000 to
                    // 0xFFFF, where the top bit says that the source is the previous frame.
                    if (off % 2 != 0 || off < -0x8000 || off > 0x7FFE || !fits(at + off)) continue;
                    if (read(b_, at + off) != t) continue;
                    // Offset -318 becomes 16225 + 32768 = 48993, or 0xBF61.
                    word = static_cast<uint32_t>((off + 0x8000) / 2 + 0x8000);
                    ++usage[static_cast<size_t>(kind::copy_from_b)];
                    break;
                }
                if (word == 0) {
                    // The block to the left or above: blocks before this one hold
                    // their final pixels when the copies run.
                    const bool left = bx > 0;
                    const bool above = by > 0;
                    for (int64_t off : {int64_t{-8}, -8 * static_cast<int64_t>(width_)}) {
                        // The first column has no block on its left and the first row none above.
                        if ((off == -8 && !left) || (off != -8 && !above)) continue;
                        if (read(after, at + off) != t) continue;
                        // Without the top bit the source is the frame being built: the block to
                        // the left, offset -8, is 0x3FFC.
                        word = static_cast<uint32_t>((off + 0x8000) / 2);
                        ++usage[static_cast<size_t>(kind::copy_from_a)];
                        break;
                    }
                }
            }
            // A zero word means that the block's 64 pixels follow in the pixel data, so zero
            // serves both as "no source found" here and as the mark in the map.
            if (word == 0) {
                out.pixels.insert(out.pixels.end(), t.begin(), t.end());
                ++usage[static_cast<size_t>(kind::copy_raw)];
            }
            put16(out.map, word);
            write_block(after, at, t);
        }
    // The marker goes right behind the last bit used: after three bits it is bit 12. When the
    // blocks filled the last word exactly, that word already has its marker and nothing is added.
    if (masked && mask_bits > 0) {
        mask_word |= 1u << (15 - mask_bits);
        put16(out.mask, mask_word);
    }
    a_ = frame;
    return out;
}

// The first sample of each channel is stored whole in 16 bits and each later one as a single byte,
// the index of a step in the delta table. Stereo samples alternate, and any channel count other
// than 2 is treated as mono.
std::vector<uint8_t> rhx_delta_encode(const std::vector<int16_t>& samples, int32_t channels) {
    bytes out;
    if (samples.empty()) return out;
    const size_t c = channels == 2 ? 2 : 1;
    int32_t current[2] = {};
    for (size_t i = 0; i < c && i < samples.size(); ++i) {
        current[i] = samples[i];
        put16(out, static_cast<uint16_t>(samples[i]));
    }
    for (size_t i = c; i < samples.size(); ++i) {
        // Holds what the decoder will have reached, not the true sample. Choosing each step from
        // there lets the next one make up for the error of the last, so errors do not add up.
        int32_t& s = current[i % c];
        int32_t best = 0;
        int32_t best_error = INT32_MAX;
        for (int32_t b = 0; b < 256; ++b) {
            const int32_t next = s + rhx_delta_table[static_cast<size_t>(b)];
            // The decoder wraps in 16 bits; never lean on it.
            if (next < -32768 || next > 32767) continue;
            const int32_t error = std::abs(next - samples[i]);
            // Only a smaller error replaces the best so far, so of two equally good steps the
            // lower index is taken.
            if (error < best_error) {
                best_error = error;
                best = b;
            }
        }
        s += rhx_delta_table[static_cast<size_t>(best)];
        out.push_back(static_cast<uint8_t>(best));
    }
    return out;
}

// Writes the whole movie frame by frame: setup and palette, picture, sound, then the segments that
// finish and show the frame. The frames kept in the result are the originals, because the block
// coding loses nothing, while the sound kept is the decoded one, because the delta coding is only
// close.
rhx_encoded_movie rhx_sample_movie(const rhx_movie_plan& plan) {
    const int32_t width = plan.width;
    const int32_t height = plan.height;
    rhx_encoded_movie movie;
    rhx_writer w;
    rhx_block_encoder encoder(width, height);
    encoder.motions = sample_movie_motions();
    encoder.showcase = true;
    auto segment = [&](uint8_t opcode, uint8_t version, const bytes& data) {
        w.segment(opcode, version, data);
        // Opcodes from 18 upwards share the last counter, so the unknown segment 20 is counted
        // there.
        ++movie.opcodes[std::min<size_t>(opcode, 18)];
    };
    // The writer adds the closing segment by itself and past the counting function above, so it is
    // counted by hand.
    auto end_chunk = [&](uint16_t type) {
        w.end_chunk(type);
        ++movie.opcodes[1];
    };

    // The product is taken in 64 bits: 22050 samples a second times 100000 microseconds is
    // 2205000000, beyond a signed 32-bit number, though the result is only 2205.
    const int32_t samples_per_frame =
        static_cast<int32_t>(static_cast<int64_t>(plan.sample_rate) * plan.period_us / 1000000);
    const std::vector<int16_t> tone = sample_movie_tone(plan.sample_rate, samples_per_frame * plan.frames, 440);
    std::array<uint8_t, 768> shown_palette{};

    for (int32_t k = 0; k < plan.frames; ++k) {
        movie_frame f = sample_movie_frame(k, width, height);
        if (k == 0) {
            segment(2, 0, rhx_timer_data(plan.period_us, 1));
            segment(10, 0, {0, 0, 0, 0, 0x13, 0});
            segment(20, 0, {1, 2, 3});  // not ours: skipped
            if (plan.sound)
                segment(3, 1, rhx_sound_setup_data(0x6, static_cast<uint16_t>(plan.sample_rate),
                                                   static_cast<uint32_t>(2 * samples_per_frame * 8)));
            segment(5, 2, rhx_video_buffers_data(static_cast<uint16_t>(width / 8), static_cast<uint16_t>(height / 8), 1, 0));
            // Two blocks of 4 by 4 entries, the red one first. They must agree with the calls of
            // rhx_gradient_block in sample_movie_frame, or the decoded colours would differ from
            // the kept frames.
            segment(11, 0, {static_cast<uint8_t>(movie_gradient_first), 4, 4,
                            static_cast<uint8_t>(movie_gradient_first + 16), 4, 4});
            std::array<uint8_t, 768> rest = f.palette;
            // Entries 16 to 47 come from the gradients.
            segment(12, 0, rhx_palette_entries_data(0, 16, rest.data()));
            segment(12, 0, rhx_palette_entries_data(48, 208, rest.data() + 3 * 48));
        } else if (f.palette != shown_palette) {
            // Sent only when something changed. The title colour moves on every third frame, so
            // frame 3 sends an update for entry 48 alone and frames 1 and 2 send none.
            segment(13, 0, rhx_palette_update_data(shown_palette, f.palette));
        }
        int32_t first = 0;
        int32_t count = 0;
        if (k == 0) {
            count = 256;
        } else {
            // Finds the lowest and highest changed entry, and everything between them is shown
            // again. When nothing changed, hi stays below lo and the count stays 0. Frame 3 gives
            // first 48 and count 1.
            int32_t lo = 256;
            int32_t hi = -1;
            for (int32_t i = 0; i < 256; ++i)
                if (!std::equal(f.palette.begin() + 3 * i, f.palette.begin() + 3 * i + 3, shown_palette.begin() + 3 * i)) {
                    lo = std::min(lo, i);
                    hi = i;
                }
            if (hi >= lo) {
                first = lo;
                count = hi - lo + 1;
            }
        }

        // Most frames are coded blocks; two are block copies, one with a change mask.
        if (k == 4 || k == 9) {
            const bool masked = k == 9;
            // Exchanges the buffers just as the coded frames do, so the two kinds can follow each
            // other.
            const rhx_block_encoder::block_copy c = encoder.encode_block_copy(f.pixels, masked, true);
            if (masked) {
                segment(14, 0, c.mask);
                segment(15, 0, c.map);
                segment(16, 0, rhx_video_data(0, 0, static_cast<uint16_t>(width / 8), static_cast<uint16_t>(height / 8), 1, c.pixels));
            } else {
                // Without a mask the map and the raw pixels travel in one segment, map first; the
                // masked form gives mask, map and pixels a segment each.
                bytes data = c.map;
                data.insert(data.end(), c.pixels.begin(), c.pixels.end());
                segment(6, 0, rhx_video_data(0, 0, static_cast<uint16_t>(width / 8), static_cast<uint16_t>(height / 8), 1, data));
            }
        } else {
            // In bands when a frame would not fit one chunk.
            int32_t bands = 1;
            for (;;) {
                // The trial works on a copy, since coding changes the buffers, the usage counts
                // and the turn of the showcase. The real pass below then starts from the same
                // state and gives the sizes measured here.
                rhx_block_encoder trial = encoder;
                const int32_t rows = height / 8;
                size_t largest = 0;
                for (int32_t b = 0; b < bands; ++b) {
                    // Multiplying before dividing leaves no gap or overlap: 30 rows in four bands
                    // start at 0, 7, 15 and 22, and the last ends at 30.
                    const int32_t y0 = rows * b / bands;
                    const int32_t y1 = rows * (b + 1) / bands;
                    const auto c = trial.encode_coded(f.pixels, y0, y1 - y0, b == 0);
                    largest = std::max(largest, c.map.size() + c.data.size());
                }
                // Well under the 65535 bytes a chunk can hold, which leaves room for the sound and
                // the other segments of the same chunk.
                if (largest < 40000) break;
                bands *= 2;
            }
            const int32_t rows = height / 8;
            for (int32_t b = 0; b < bands; ++b) {
                const int32_t y0 = rows * b / bands;
                const int32_t y1 = rows * (b + 1) / bands;
                const auto c = encoder.encode_coded(f.pixels, y0, y1 - y0, b == 0);
                segment(15, 0, c.map);
                // The flag is 1 on the first band only, in step with the exchange passed to
                // encode_coded.
                segment(17, 3, rhx_video_data(0, static_cast<uint16_t>(y0), static_cast<uint16_t>(width / 8),
                                              static_cast<uint16_t>(y1 - y0), b == 0 ? 1 : 0, c.data));
                // The last band's chunk stays open for the sound and the show segment.
                if (b + 1 < bands) end_chunk(0x1000);
            }
        }
        if (plan.sound) {
            // The sound runs ahead of the picture by a few frames: the first
            // chunk carries them, and the last frames carry none.
            const int32_t first_sound = k == 0 ? 0 : k + rhx_sound_lead;
            // Near the end the first part lies beyond the last frame, and the loop below does not
            // run.
            const int32_t last_sound = std::min(k + rhx_sound_lead, plan.frames - 1);
            const uint16_t length = static_cast<uint16_t>(2 * samples_per_frame);
            for (int32_t j = first_sound; j <= last_sound; ++j) {
                // Two parts go out as silence, a length without data. As many zeros go into the
                // expected sound so that later parts keep their place in it.
                if (j == 20 || j == 21) {
                    segment(9, 0, rhx_sound_data(1, length, {}));
                    movie.sound.insert(movie.sound.end(), static_cast<size_t>(samples_per_frame), 0);
                    continue;
                }
                std::vector<int16_t> part(tone.begin() + static_cast<ptrdiff_t>(j) * samples_per_frame,
                                          tone.begin() + static_cast<ptrdiff_t>(j + 1) * samples_per_frame);
                // Each part is coded by itself and begins with a whole sample, so no part depends
                // on the one before. It must hold at least one sample, because the first two bytes
                // are read back below.
                const bytes coded = rhx_delta_encode(part, 1);
                segment(8, 0, rhx_sound_data(1, length, coded));
                // What the decoder makes of it.
                int16_t sample = static_cast<int16_t>(coded[0] | (coded[1] << 8));
                movie.sound.push_back(sample);
                for (size_t i = 2; i < coded.size(); ++i) {
                    // Added as unsigned 16-bit numbers, which wrap instead of overflowing.
                    sample = static_cast<int16_t>(static_cast<uint16_t>(sample) +
                                                  static_cast<uint16_t>(rhx_delta_table[coded[i]]));
                    movie.sound.push_back(sample);
                }
            }
            if (k == 2) segment(8, 0, rhx_sound_data(2, 4, {1, 2, 3, 4}));  // another track: not played
        }
        segment(4, 0, {});
        segment(7, 1, rhx_show_data(static_cast<uint16_t>(first), static_cast<uint16_t>(count)));
        // Set only after the comparisons above, so the next frame is measured against the palette
        // just sent.
        shown_palette = f.palette;
        movie.frames.push_back(f);
        movie.masked.push_back(k == 9);
        // The last frame's chunk is left open for finish(), which closes it with the end segment.
        if (k + 1 < plan.frames) end_chunk(static_cast<uint16_t>(k));
    }
    movie.usage = encoder.usage;
    movie.bytes = w.finish(0xFFFF);
    // finish() wrote the end segment without the counting function, so it is added here.
    ++movie.opcodes[0];
    return movie;
}

}  // namespace writers
