// The RHX writer against the file format itself rather than against our
// decoder: segment and chunk layouts, the block encoder's map and data bytes
// for every block mode, block-copy words and change masks, and the delta
// coding of sound. Every expected byte here is worked out by hand from the
// format's tables, so that an encoder and a decoder that shared one misreading
// would not pass together. Last, the sample movie is walked segment by
// segment and held to what a player of the format relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tools/writers/movie_content.h"
#include "tools/writers/rhx_writer.h"

namespace {

using bytes = std::vector<uint8_t>;

uint16_t u16(const bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

TEST(rhx_writer, segments_and_chunks_are_laid_out_as_the_format_says) {
    // The 18 characters, 0x1A, 0x00, then size 26, version 0x0100, check 0x1133.
    bytes header = {'Q', 'u', 'o', 'r', 'v', 'a', 'n', 't', 'a', ' ', 'R', 'H', 'X', ' ', 'F', 'i', 'l', 'e',
                    0x1A, 0x00, 26, 0, 0x00, 0x01, 0x33, 0x11};
    EXPECT_EQ(writers::rhx_header(), header);

    // A chunk: body length and type, then segments of length, opcode, version
    // and data; the last chunk is followed by the header the reader takes with it.
    writers::rhx_writer w;
    w.segment(11, 0, {1, 2, 3, 4, 5, 6});
    w.end_chunk(0x1234);
    w.segment(4, 0, {});
    const bytes movie = w.finish(7);
    bytes expected = header;
    expected.insert(expected.end(), {14, 0, 0x34, 0x12, 6, 0, 11, 0, 1, 2, 3, 4, 5, 6, 0, 0, 1, 0});
    expected.insert(expected.end(), {8, 0, 7, 0, 0, 0, 4, 0, 0, 0, 0, 0});
    expected.insert(expected.end(), {0, 0, 0, 0});
    EXPECT_EQ(movie, expected);

    struct layout {
        const char* name;
        bytes got;
        bytes expected;
    };
    const uint8_t rgb[6] = {1, 2, 3, 61, 62, 63};
    std::array<uint8_t, 768> before{};
    std::array<uint8_t, 768> now{};
    now[3 * 8] = 9;                      // entry 8: group 1, bit 0
    now[3 * 15 + 2] = 7;                 // entry 15: group 1, bit 7
    now[3 * 255 + 1] = 5;                // entry 255: group 31, bit 7
    bytes update(32, 0);
    update[1] = 0x81;
    update.insert(update.begin() + 2, {9, 0, 0, 0, 0, 7});
    update.back() = 0x80;
    update.insert(update.end(), {0, 5, 0});
    const std::vector<layout> layouts = {
        // u32 rate, u16 subdivision.
        {"timer", writers::rhx_timer_data(66667, 1), {0x6B, 0x04, 0x01, 0x00, 0x01, 0x00}},
        // u16 not read, u16 flags, u16 rate, u32 minimum length (layout 1).
        {"sound set-up", writers::rhx_sound_setup_data(6, 22050, 5880), {0, 0, 6, 0, 0x22, 0x56, 0xF8, 0x16, 0, 0}},
        // Width and height in blocks, fields, hi-colour (layout 2).
        {"video buffers", writers::rhx_video_buffers_data(40, 30, 1, 0), {40, 0, 30, 0, 1, 0, 0, 0}},
        // First index, count, show flags (layout 1).
        {"show", writers::rhx_show_data(3, 300, 1), {3, 0, 0x2C, 0x01, 1, 0}},
        // Two words not read, x, y, w, h in blocks, flags, then the coded data.
        {"video", writers::rhx_video_data(1, 2, 4, 6, 1, {9, 8}), {0, 0, 0, 0, 1, 0, 2, 0, 4, 0, 6, 0, 1, 0, 9, 8}},
        // Not read, track mask, length of the sound, then its data.
        {"sound data", writers::rhx_sound_data(1, 10, {7, 7}), {0, 0, 1, 0, 10, 0, 7, 7}},
        {"palette entries", writers::rhx_palette_entries_data(254, 2, rgb), {254, 0, 2, 0, 1, 2, 3, 61, 62, 63}},
        // 32 groups: a mask byte, then red, green, blue for each set bit.
        {"palette update", writers::rhx_palette_update_data(before, now), update},
    };
    for (const layout& l : layouts) EXPECT_EQ(l.got, l.expected) << l.name;
}

// An 8 x 8 block from its pixel rule.
using pixel_rule = std::function<uint8_t(int32_t x, int32_t y)>;

void put_block(bytes& frame, int32_t width, int32_t bx, int32_t by, const pixel_rule& pixel) {
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            frame[static_cast<size_t>((8 * by + y) * width + 8 * bx + x)] = pixel(x, y);
}

bytes rows_of(const pixel_rule& pixel) {
    bytes out;
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) out.push_back(pixel(x, y));
    return out;
}

// Pixels without a pattern: no coding but the raw one fits them.
uint8_t noise(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^ seed * 83492791u;
    h *= 2654435761u;
    return static_cast<uint8_t>(1 + (h >> 24) % 250);
}

struct coding_case {
    const char* name;
    pixel_rule pixel;
    uint8_t mode;
    bytes data;
};

TEST(rhx_block_encoder, pattern_blocks_byte_by_byte) {
    // Colours are picked so that only the intended layout fits the block (the
    // encoder takes the first coding in its order that does) and the colour
    // order the layout asks for is the one the encoder finds first.
    const std::vector<coding_case> cases = {
        {"fill", [](int32_t, int32_t) -> uint8_t { return 0x2A; }, 14, {0x2A}},
        {"checkerboard", [](int32_t x, int32_t y) -> uint8_t { return (x + y) % 2 == 0 ? 3 : 7; }, 15, {3, 7}},
        // Top-left, top-right, bottom-left, bottom-right.
        {"quadrants", [](int32_t x, int32_t y) -> uint8_t { return static_cast<uint8_t>(1 + x / 4 + 2 * (y / 4)); },
         13, {1, 2, 3, 4}},
        // P0 > P1: a nibble per two rows, bit k for columns 2k, 2k + 1 in P1.
        {"two colours in squares", [](int32_t x, int32_t y) -> uint8_t { return x / 2 == y / 2 ? 5 : 9; }, 7,
         {9, 5, 0x21, 0x84}},
        // P0 <= P1, P2 > P3: a byte per two-row band, field k for square k.
        {"four colours in squares",
         [](int32_t x, int32_t y) -> uint8_t { return static_cast<uint8_t>(1 + (x / 2 + 2 * (y / 2)) % 4); }, 9,
         {1, 2, 4, 3, 0xB4, 0x4B, 0xB4, 0x4B}},
        // P0 <= P1: a byte per row, bit x set for P1.
        {"two colours in rows", [](int32_t x, int32_t y) -> uint8_t { return x == y ? 6 : 2; }, 7,
         {2, 6, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}},
        // P0 > P1, bytes 6 <= 7: left and right halves, a nibble a row.
        {"two colours in left and right halves",
         [](int32_t x, int32_t y) -> uint8_t {
             return x < 4 ? (x == y % 4 ? 20 : 10) : (x - 4 == (y + 1) % 4 ? 40 : 30);
         },
         8, {20, 10, 0xDE, 0x7B, 0xDE, 0x7B, 30, 40, 0x42, 0x18, 0x42, 0x18}},
        // P0 > P1, bytes 6 > 7: top and bottom halves, a byte a row.
        {"two colours in top and bottom halves",
         [](int32_t x, int32_t y) -> uint8_t {
             return y < 4 ? ((x + y) % 4 == 0 ? 20 : 10) : ((x + y) % 3 == 0 ? 40 : 30);
         },
         8, {20, 10, 0xEE, 0x77, 0xBB, 0xDD, 40, 30, 0xDB, 0x6D, 0xB6, 0xDB}},
        // P0 > P1, P2 <= P3: a byte per row, field k for pixels 2k, 2k + 1.
        {"four colours in pairs",
         [](int32_t x, int32_t y) -> uint8_t { return static_cast<uint8_t>(1 + (x / 2 + y) % 4); }, 9,
         {2, 1, 3, 4, 0xE1, 0x78, 0x1E, 0x87, 0xE1, 0x78, 0x1E, 0x87}},
        // P0 > P1, P2 > P3: two bytes per two-row band, field k for column k.
        {"four colours in columns",
         [](int32_t x, int32_t y) -> uint8_t { return static_cast<uint8_t>(1 + (x + y / 2) % 4); }, 9,
         {2, 1, 4, 3, 0xB1, 0xB1, 0x6C, 0x6C, 0x1B, 0x1B, 0xC6, 0xC6}},
        // Byte 4(y div 2) + (x div 2).
        {"squares", [](int32_t x, int32_t y) -> uint8_t { return static_cast<uint8_t>(100 + x / 2 + 4 * (y / 2)); },
         12, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115}},
        // P0 <= P1: quadrants top-left, bottom-left, top-right, bottom-right,
        // each two colours and a nibble a row.
        {"two colours in quadrants",
         [](int32_t x, int32_t y) -> uint8_t {
             const uint8_t base = static_cast<uint8_t>(1 + 2 * (y / 4) + 4 * (x / 4));
             return (x % 4 + y % 4) % 3 == 0 ? static_cast<uint8_t>(base + 1) : base;
         },
         8, {1, 2, 0x49, 0x92, 3, 4, 0x49, 0x92, 5, 6, 0x49, 0x92, 7, 8, 0x49, 0x92}},
        // Both pairs ordered: two bytes a row.
        {"four colours in pixels",
         [](int32_t x, int32_t y) -> uint8_t { return static_cast<uint8_t>(1 + (x + 2 * y) % 4); }, 9,
         {1, 2, 3, 4, 0xE4, 0xE4, 0x4E, 0x4E, 0xE4, 0xE4, 0x4E, 0x4E, 0xE4, 0xE4, 0x4E, 0x4E, 0xE4, 0xE4, 0x4E, 0x4E}},
        // P0 > P1, bytes 12 <= 13: left and right halves, a byte a row.
        {"four colours in left and right halves",
         [](int32_t x, int32_t y) -> uint8_t {
             return x < 4 ? static_cast<uint8_t>(1 + (x + y) % 4) : static_cast<uint8_t>(5 + (x - 4 + 2 * y) % 4);
         },
         10, {2, 1, 3, 4, 0xE1, 0x78, 0x1E, 0x87, 0xE1, 0x78, 0x1E, 0x87,
              5, 6, 7, 8, 0xE4, 0x4E, 0xE4, 0x4E, 0xE4, 0x4E, 0xE4, 0x4E}},
        // P0 > P1, bytes 12 > 13: top and bottom halves, two bytes a row.
        {"four colours in top and bottom halves",
         [](int32_t x, int32_t y) -> uint8_t {
             return y < 4 ? static_cast<uint8_t>(1 + (x + y) % 4) : static_cast<uint8_t>(5 + (x + 3 * y) % 4);
         },
         10, {2, 1, 3, 4, 0xE1, 0xE1, 0x78, 0x78, 0x1E, 0x1E, 0x87, 0x87,
              6, 5, 7, 8, 0xE1, 0xE1, 0x87, 0x87, 0x1E, 0x1E, 0x78, 0x78}},
        // P0 <= P1: quadrants in the same order, four colours and a byte a row.
        {"four colours in quadrants",
         [](int32_t x, int32_t y) -> uint8_t {
             return static_cast<uint8_t>(1 + 4 * (y / 4) + 8 * (x / 4) + (x % 4 + y % 4) % 4);
         },
         10, {1, 2, 3, 4, 0xE4, 0x39, 0x4E, 0x93, 5, 6, 7, 8, 0xE4, 0x39, 0x4E, 0x93,
              9, 10, 11, 12, 0xE4, 0x39, 0x4E, 0x93, 13, 14, 15, 16, 0xE4, 0x39, 0x4E, 0x93}},
        // Rows top first.
        {"raw", [](int32_t x, int32_t y) -> uint8_t { return noise(x, y, 5); }, 11,
         rows_of([](int32_t x, int32_t y) -> uint8_t { return noise(x, y, 5); })},
    };
    // One block row per case: the block, and beside it an empty one that the
    // buffers already hold (mode 1).
    const int32_t width = 16;
    const auto rows = static_cast<int32_t>(cases.size());
    bytes frame(static_cast<size_t>(width * 8 * rows), 0);
    for (int32_t r = 0; r < rows; ++r) put_block(frame, width, 0, r, cases[static_cast<size_t>(r)].pixel);
    writers::rhx_block_encoder encoder(width, 8 * rows);
    const auto coded = encoder.encode_coded(frame, 0, rows, false);
    ASSERT_EQ(coded.map.size(), cases.size());
    size_t at = 0;
    for (size_t r = 0; r < cases.size(); ++r) {
        const coding_case& c = cases[r];
        EXPECT_EQ(coded.map[r], c.mode | 0x10) << c.name;
        ASSERT_LE(at + c.data.size(), coded.data.size()) << c.name;
        EXPECT_EQ(bytes(coded.data.begin() + static_cast<ptrdiff_t>(at),
                        coded.data.begin() + static_cast<ptrdiff_t>(at + c.data.size())),
                  c.data)
            << c.name;
        at += c.data.size();
    }
    EXPECT_EQ(at, coded.data.size());
}

TEST(rhx_block_encoder, copies_and_skips_byte_by_byte) {
    // 4 x 2 blocks. Frame 0 and frame 1 are noise; frame 2 is decoded after an
    // exchange, so A still holds frame 0 where frame 2 is not drawn yet and B
    // holds frame 1.
    const int32_t width = 32;
    const int32_t height = 16;
    auto noise_frame = [&](uint32_t seed) {
        bytes f(static_cast<size_t>(width * height));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) f[static_cast<size_t>(y * width + x)] = noise(x, y, seed);
        return f;
    };
    const bytes f0 = noise_frame(1);
    const bytes f1 = noise_frame(2);
    auto from = [&](const bytes& f, int32_t x0, int32_t y0) -> pixel_rule {
        return [&f, x0, y0, width](int32_t x, int32_t y) { return f[static_cast<size_t>((y0 + y) * width + x0 + x)]; };
    };
    const pixel_rule fresh = [](int32_t x, int32_t y) -> uint8_t { return noise(x, y, 3); };
    bytes f2(f1.size(), 0);
    put_block(f2, width, 0, 0, from(f1, 0, 0));    // mode 0: B at the same place
    put_block(f2, width, 1, 0, from(f1, 5, 2));    // mode 4: B at (-3, 2)
    put_block(f2, width, 2, 0, from(f1, 6, 1));    // mode 5: B at (-10, 1)
    put_block(f2, width, 3, 0, fresh);             // mode 11
    put_block(f2, width, 0, 1, from(f0, 8, 8));    // mode 2: A 8 to the right, not drawn yet
    put_block(f2, width, 1, 1, from(f0, 8, 8));    // mode 1: what A holds there
    put_block(f2, width, 2, 1, fresh);             // mode 3: A at (8, -8), drawn already
    put_block(f2, width, 3, 1, [](int32_t x, int32_t y) -> uint8_t { return (x + y) % 2 == 0 ? 3 : 7; });

    writers::rhx_block_encoder encoder(width, height);
    encoder.encode_coded(f0, 0, 2, false);
    encoder.encode_coded(f1, 0, 2, true);
    const auto coded = encoder.encode_coded(f2, 0, 2, true);
    // Low nibble the left block of a pair.
    EXPECT_EQ(coded.map, (bytes{0x40, 0xB5, 0x12, 0xF3}));
    bytes data = {0xA5, 0xF6, 0x01};  // far code (dx + 8) + 16 (dy + 8); dx and dy as signed bytes
    const bytes raw = rows_of(fresh);
    data.insert(data.end(), raw.begin(), raw.end());
    // Near code 0 is (8, 0); 62 is (-8, 8), taken backwards by mode 3.
    data.insert(data.end(), {0x00, 62, 3, 7});
    EXPECT_EQ(coded.data, data);

    // Nothing changed: one skip byte for all four pairs, count 4 - 2.
    const auto same = encoder.encode_coded(f2, 0, 2, false);
    EXPECT_EQ(same.map, (bytes{0x26}));
    EXPECT_TRUE(same.data.empty());
}

TEST(rhx_block_encoder, block_copy_words_and_change_masks) {
    const int32_t width = 32;
    auto block_of = [](uint32_t seed) -> pixel_rule {
        return [seed](int32_t x, int32_t y) { return noise(x, y, seed); };
    };
    bytes f0(static_cast<size_t>(width * 16), 0);
    put_block(f0, width, 0, 0, block_of(1));
    put_block(f0, width, 1, 0, block_of(1));  // the block to its left
    put_block(f0, width, 3, 0, block_of(2));
    put_block(f0, width, 0, 1, block_of(1));  // the block above
    put_block(f0, width, 1, 1, block_of(3));
    put_block(f0, width, 3, 1, block_of(2));
    writers::rhx_block_encoder encoder(width, 16);
    const auto plain = encoder.encode_block_copy(f0, false, false);
    // 0: raw; 1 to 0x7FFF: A at 2v - 0x8000 bytes (-8 and -256 here; 0 for an
    // unchanged block).
    bytes words;
    for (uint16_t v : {0x0000, 0x3FFC, 0x4000, 0x0000, 0x3F80, 0x0000, 0x4000, 0x3F80})
        words.insert(words.end(), {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)});
    EXPECT_EQ(plain.map, words);
    bytes pixels;
    for (uint32_t seed : {1u, 2u, 3u}) {
        const bytes r = rows_of(block_of(seed));
        pixels.insert(pixels.end(), r.begin(), r.end());
    }
    EXPECT_EQ(plain.pixels, pixels);
    EXPECT_TRUE(plain.mask.empty());

    // After an exchange B holds frame 0 and A the empty frame before it.
    bytes f1(f0.size(), 0);
    put_block(f1, width, 1, 0, block_of(1));  // B at the same place: 0x8000 + (0 + 0x8000) / 2
    put_block(f1, width, 3, 0, block_of(4));
    const auto masked = encoder.encode_block_copy(f1, true, true);
    // Bits from the top: 0 1 0 1 0 0 0 0, then the end marker.
    EXPECT_EQ(masked.mask, (bytes{0x80, 0x50}));
    EXPECT_EQ(masked.map, (bytes{0x00, 0xC0, 0x00, 0x00}));
    EXPECT_EQ(masked.pixels, rows_of(block_of(4)));

    // Fifteen blocks fill a word, whose end marker is then its lowest bit.
    writers::rhx_block_encoder wide(128, 8);
    bytes row(128 * 8, 0);
    put_block(row, 128, 15, 0, block_of(6));
    const auto full = wide.encode_block_copy(row, true, false);
    EXPECT_EQ(full.mask, (bytes{0x01, 0x00, 0x00, 0xC0}));
    EXPECT_EQ(full.map, (bytes{0x00, 0x00}));
}

TEST(rhx_delta_encode, first_sample_whole_then_a_table_byte_each) {
    // +1 is entry 1; +47 entry 44; -1 entry 127 (65535 as stored, the first
    // entry that gives it); -47 entry 212.
    EXPECT_EQ(writers::rhx_delta_encode({1000, 1001, 1048, 1047, 1000}, 1), (bytes{0xE8, 0x03, 1, 44, 127, 212}));
    // Stereo: the first pair whole, then left and right in turn.
    EXPECT_EQ(writers::rhx_delta_encode({-2, 300, -1, 300, -1, 253}, 2), (bytes{0xFE, 0xFF, 0x2C, 0x01, 1, 0, 0, 212}));
}

// What a player of the format relies on, segment by segment.
TEST(rhx_sample_movie, every_segment_is_what_the_format_asks) {
    const writers::rhx_encoded_movie movie = writers::rhx_sample_movie();
    const bytes& b = movie.bytes;
    ASSERT_GE(b.size(), 30u);
    EXPECT_EQ(bytes(b.begin(), b.begin() + 26), writers::rhx_header());
    size_t at = 26;
    size_t next_length = u16(b, at);
    at += 4;
    int32_t shows = 0;
    int32_t videos_since_show = 0;
    bool compressed = false;
    bool stereo = false;
    bool ended = false;
    while (!ended) {
        ASSERT_LE(at + next_length + 4, b.size()) << "chunk at " << at;
        const size_t end = at + next_length;
        bool seen_map = false;
        bool seen_mask = false;
        bool chunk_closed = false;
        while (!chunk_closed) {
            ASSERT_LE(at + 4, end) << "a chunk must end with opcode 0 or 1";
            const size_t length = u16(b, at);
            const uint8_t opcode = b[at + 2];
            const uint8_t version = b[at + 3];
            ASSERT_LE(at + 4 + length, end) << "segment at " << at;
            const bytes d(b.begin() + static_cast<ptrdiff_t>(at + 4),
                          b.begin() + static_cast<ptrdiff_t>(at + 4 + length));
            at += 4 + length;
            switch (opcode) {
                case 0: ended = chunk_closed = true; break;
                case 1: chunk_closed = true; break;
                case 3:
                    ASSERT_EQ(version, 1);
                    ASSERT_EQ(length, 10u);
                    stereo = (u16(d, 2) & 1) != 0;
                    compressed = (u16(d, 2) & 4) != 0;
                    break;
                case 8:
                case 9:
                    if ((u16(d, 2) & 1) == 0) break;
                    if (opcode == 9) {
                        EXPECT_EQ(length, 6u);
                        break;
                    }
                    ASSERT_TRUE(compressed && !stereo);
                    // 2 + (N - 2) / 2 bytes make N bytes of 16-bit sound.
                    ASSERT_EQ(length - 6, 2u + (u16(d, 4) - 2u) / 2u);
                    break;
                case 14: seen_mask = true; break;
                case 15: seen_map = true; break;
                case 6:
                case 16:
                case 17:
                    ASSERT_GE(length, 14u);
                    if (opcode == 17) {
                        EXPECT_GE(version, 3);
                        EXPECT_TRUE(seen_map);
                    }
                    if (opcode == 16) {
                        EXPECT_TRUE(seen_mask && seen_map);
                    }
                    // The whole 40 x 30 picture in one segment: a player that
                    // shows the last decoded rectangle shows all of the frame.
                    EXPECT_EQ((std::array<uint16_t, 4>{u16(d, 4), u16(d, 6), u16(d, 8), u16(d, 10)}),
                              (std::array<uint16_t, 4>{0, 0, 40, 30}))
                        << "frame " << shows;
                    ++videos_since_show;
                    break;
                case 7:
                    EXPECT_EQ(videos_since_show, 1) << "frame " << shows;
                    videos_since_show = 0;
                    ++shows;
                    break;
                default: break;
            }
        }
        ASSERT_EQ(at, end) << "nothing after a chunk's last segment";
        next_length = u16(b, at);
        at += 4;
    }
    EXPECT_EQ(at, b.size());
    EXPECT_EQ(shows, static_cast<int32_t>(movie.frames.size()));
    // The coded sound follows the tone it was made from (9000 at its peak;
    // the sample movie comes within about 50).
    writers::rhx_movie_plan plan;
    const int32_t per_frame = static_cast<int32_t>(int64_t{plan.sample_rate} * plan.period_us / 1000000);
    const std::vector<int16_t> tone = writers::sample_movie_tone(plan.sample_rate, per_frame * plan.frames, 440);
    ASSERT_EQ(movie.sound.size(), tone.size());
    int32_t worst = 0;
    for (size_t i = 0; i < tone.size(); ++i) {
        const bool silent_frame = i / static_cast<size_t>(per_frame) == 20 || i / static_cast<size_t>(per_frame) == 21;
        if (!silent_frame) worst = std::max(worst, std::abs(movie.sound[i] - tone[i]));
    }
    EXPECT_LE(worst, 100);
}

}  // namespace
