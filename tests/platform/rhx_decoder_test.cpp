// The RHX video decoders on small buffers: the block modes, the vector
// tables, block copies with and without a change mask, and data that would
// take them outside their buffers.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/rhx/rhx.h"
#include "platform/rhx/rhx_video.h"

namespace {

// Two buffers of w x h pixels; A starts as 0xAA, B as its position pattern.
struct buffers {
    // The pattern in B steps by 7 modulo 256, so neighbouring pixels differ and a copy from the
    // wrong place shows up.
    buffers(int32_t w, int32_t h, int32_t fields = 1) : a(static_cast<size_t>(w * h), 0xAA), b(static_cast<size_t>(w * h)) {
        for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
        // The view points into the two vectors, so they must not be resized, and a copy of this
        // struct would still point at the original's pixels.
        view = {a.data(), b.data(), w, h, fields};
    }
    uint8_t at(int32_t x, int32_t y) const { return a[static_cast<size_t>(y * view.width + x)]; }
    uint8_t in_b(int32_t x, int32_t y) const { return b[static_cast<size_t>(y * view.width + x)]; }
    std::vector<uint8_t> a, b;
    rhx_buffers view;
};

// The rectangle is given in blocks of 8 x 8 pixels, not in pixels. Map and data are taken by value
// so that tests can pass brace lists.
int32_t decode(buffers& bufs, std::vector<uint8_t> map, std::vector<uint8_t> data, int32_t x, int32_t y, int32_t w,
               int32_t h, bool half = false) {
    rhx_rect changed;
    return rhx_decode_coded_blocks(bufs.view, map.data(), map.size(), data.data(), data.size(), x, y, w, h, half,
                                   changed);
}

// The 8 x 8 block at block column bx of the first block row.
std::array<uint8_t, 64> block_of(const buffers& bufs, int32_t bx, int32_t by = 0) {
    std::array<uint8_t, 64> out{};
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) out[static_cast<size_t>(y * 8 + x)] = bufs.at(8 * bx + x, 8 * by + y);
    return out;
}

TEST(rhx_vectors, near_and_far_tables) {
    struct row {
        uint8_t code;
        int32_t dx, dy;
    };
    // Codes below 56 count through rows of 7 to the right of the block: 55 is 7 * 7 + 6, giving (8
    // + 6, 7). From 56 on the rows are 29 wide and start at (-14, 8): 255 - 56 = 199 = 6 * 29 +
    // 25, giving (-14 + 25, 8 + 6) = (11, 14).
    for (const row& r : std::vector<row>{{0, 8, 0}, {55, 14, 7}, {56, -14, 8}, {84, 14, 8}, {255, 11, 14}}) {
        const rhx_vector v = rhx_near_vector(r.code);
        EXPECT_EQ(v.dx, r.dx) << int{r.code};
        EXPECT_EQ(v.dy, r.dy) << int{r.code};
    }
    // The low nibble less 8 is dx and the high nibble less 8 is dy: 0x1F gives 15 - 8 = 7 and 1 -
    // 8 = -7.
    for (const row& r : std::vector<row>{{0x88, 0, 0}, {0x00, -8, -8}, {0xFF, 7, 7}, {0x1F, 7, -7}}) {
        const rhx_vector v = rhx_far_vector(r.code);
        EXPECT_EQ(v.dx, r.dx) << int{r.code};
        EXPECT_EQ(v.dy, r.dy) << int{r.code};
    }
}

TEST(rhx_coded_blocks, copies_and_skips) {
    {
        // 0x10: the left block from B at the same place, the right one unchanged.
        buffers bufs(16, 8);
        ASSERT_EQ(decode(bufs, {0x10}, {}, 0, 0, 2, 1), RHX_OK);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(bufs.at(x, y), x < 8 ? bufs.in_b(x, y) : 0xAA);
    }
    {
        // Mode 4 with 0x88 is the block of B at the same place; mode 2 with 0
        // is the block 8 pixels to the right in A.
        buffers bufs(32, 8);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 16; x < 24; ++x) bufs.a[static_cast<size_t>(y * 32 + x)] = static_cast<uint8_t>(x + y);
        // Each map byte holds two blocks, low nibble first, so 0x24 is mode 4 and then mode 2.
        // Near vector 0 is (8, 0), which takes the second block from x 16 to 23, the pixels
        // written above; 0x11 leaves that source alone.
        ASSERT_EQ(decode(bufs, {0x24, 0x11}, {0x88, 0}, 0, 0, 4, 1), RHX_OK);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                EXPECT_EQ(bufs.at(x, y), bufs.in_b(x, y));
                EXPECT_EQ(bufs.at(8 + x, y), 16 + x + y);
            }
    }
    {
        // 0x06 leaves four blocks alone; the next map byte decodes the fifth.
        buffers bufs(48, 8);
        // A 6 in the low nibble claims the whole byte: its high 0 is not mode 0 for the right
        // block, which would have copied B. 0x1E then fills block 4, x 32 to 39, and leaves block
        // 5.
        ASSERT_EQ(decode(bufs, {0x06, 0x1E}, {0x2A}, 0, 0, 6, 1), RHX_OK);
        for (int32_t x = 0; x < 48; ++x) EXPECT_EQ(bufs.at(x, 3), x >= 32 && x < 40 ? 0x2A : 0xAA) << x;
    }
    {
        // A skip carries on into the next block row.
        buffers bufs(16, 24);
        // Four skipped blocks are two whole rows here, so 0xEE fills both blocks of the third row,
        // taking one data byte for each.
        ASSERT_EQ(decode(bufs, {0x06, 0xEE}, {1, 2}, 0, 0, 2, 3), RHX_OK);
        EXPECT_EQ(bufs.at(0, 0), 0xAA);
        EXPECT_EQ(bufs.at(0, 8), 0xAA);
        EXPECT_EQ(bufs.at(0, 16), 1);
        EXPECT_EQ(bufs.at(8, 16), 2);
    }
}

// One block decoded from `data` against the pixel rule.
struct pattern_case {
    // Becomes part of the generated test name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    uint8_t mode;
    std::vector<uint8_t> data;
    // A plain function pointer: the lambdas below can't capture, so each spells out its expected
    // colours.
    uint8_t (*pixel)(int32_t x, int32_t y);
};

class rhx_pattern_modes : public ::testing::TestWithParam<pattern_case> {};

TEST_P(rhx_pattern_modes, draw_the_block_and_take_their_bytes) {
    const pattern_case& c = GetParam();
    buffers bufs(16, 8);
    std::vector<uint8_t> data = c.data;
    data.push_back(0x77);  // the next block's fill colour: shows every byte was taken
    // The high nibble 0xE makes the right block a fill. Its colour is read straight after the left
    // block's data, so taking too many or too few bytes would change it.
    ASSERT_EQ(decode(bufs, {static_cast<uint8_t>(c.mode | 0xE0)}, data, 0, 0, 2, 1), RHX_OK);
    const auto b = block_of(bufs, 0);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(b[static_cast<size_t>(y * 8 + x)], c.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(bufs.at(8, 0), 0x77);
    // One byte short is refused.
    buffers again(16, 8);
    std::vector<uint8_t> short_data = c.data;
    short_data.pop_back();
    // Here the high nibble is 0, a copy from B that needs no data, so the missing byte of the left
    // block is the only reason to fail.
    EXPECT_EQ(decode(again, {c.mode}, short_data, 0, 0, 2, 1), RHX_ERR_BADFMT);
}

// In modes 7 to 10 the order of the colours picks the layout: 0x10, 0x20 in mode 7 means one bit
// per pixel, 0x20, 0x10 one bit per 2 x 2 square. Masks are read from the lowest bit, left to
// right and top to bottom; a set bit takes the second colour. Mode 13 lists its quadrants row by
// row, unlike modes 8 and 10, which go down the left side first.
INSTANTIATE_TEST_SUITE_P(
    all, rhx_pattern_modes,
    ::testing::Values(
        pattern_case{"fill", 14, {0x2A}, [](int32_t, int32_t) -> uint8_t { return 0x2A; }},
        pattern_case{"checker", 15, {1, 2}, [](int32_t x, int32_t y) -> uint8_t { return (x + y) % 2 == 0 ? 1 : 2; }},
        pattern_case{"two_rows", 7, {0x10, 0x20, 1, 1, 1, 1, 1, 1, 1, 1},
                     [](int32_t x, int32_t) -> uint8_t { return x == 0 ? 0x20 : 0x10; }},
        pattern_case{"two_squares", 7, {0x20, 0x10, 0x01, 0x00},
                     [](int32_t x, int32_t y) -> uint8_t { return x < 2 && y < 2 ? 0x10 : 0x20; }},
        pattern_case{"two_quadrants", 8, {1, 2, 0x0F, 0x00, 3, 4, 0x00, 0xF0, 5, 6, 0x00, 0x00, 7, 8, 0x21, 0x00},
                     [](int32_t x, int32_t y) -> uint8_t {
                         // Quadrants top-left, bottom-left, top-right, bottom-right.
                         if (x < 4 && y < 4) return y == 0 ? 2 : 1;
                         // 0xF0 in the second mask byte is bits 12 to 15, the quadrant's fourth
                         // row, which is y 7 of the block.
                         if (x < 4) return y == 7 ? 4 : 3;
                         if (y < 4) return 5;
                         // 0x21 sets bits 0 and 5. At four bits a row these are (0, 0) and (1, 1)
                         // within the quadrant, so (4, 4) and (5, 5) in the block.
                         return (y == 4 && x == 4) || (y == 5 && x == 5) ? 8 : 7;
                     }},
        pattern_case{"two_halves_left_right", 8, {9, 2, 0x01, 0, 0, 0, 3, 4, 0, 0, 0, 0x80},
                     [](int32_t x, int32_t y) -> uint8_t {
                         // The first pair, 9 and 2, descends, which means halves; the second pair,
                         // 3 and 4, ascends, which puts them side by side.
                         if (x < 4) return x == 0 && y == 0 ? 2 : 9;
                         // Bit 31 of the half's mask is row 7, column 3, so x is 4 + 3 = 7.
                         return x == 7 && y == 7 ? 4 : 3;
                     }},
        pattern_case{"two_halves_top_bottom", 8, {9, 2, 0x81, 0, 0, 0, 6, 5, 0, 0, 0, 0xFF},
                     [](int32_t x, int32_t y) -> uint8_t {
                         // Both pairs descend, so the halves lie one above the other and a mask
                         // byte covers a full row of 8: 0x81 marks its two ends.
                         if (y < 4) return y == 0 && (x == 0 || x == 7) ? 2 : 9;
                         return y == 7 ? 5 : 6;
                     }},
        pattern_case{"four_pixels", 9, {1, 2, 3, 4, 0xE4, 0xE4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03},
                     [](int32_t x, int32_t y) -> uint8_t {
                         // With four colours each pixel takes two bits, lowest first: 0xE4 reads
                         // as 0, 1, 2, 3. Both pairs ascend, so every pixel has its own index, two
                         // bytes to a row.
                         if (y == 0) return static_cast<uint8_t>(1 + x % 4);
                         // The last byte covers x 4 to 7 of row 7, and 0x03 sets its first index
                         // to 3.
                         return y == 7 && x == 4 ? 4 : 1;
                     }},
        pattern_case{"four_squares", 9, {1, 2, 4, 3, 0xE4, 0, 0, 0xC0},
                     [](int32_t x, int32_t y) -> uint8_t {
                         // First pair up, second pair down: one index per 2 x 2 square, so four
                         // bytes cover the block.
                         if (y < 2) return std::array<uint8_t, 4>{1, 2, 4, 3}[x / 2];
                         return y >= 6 && x >= 6 ? 3 : 1;
                     }},
        pattern_case{"four_pairs", 9, {2, 1, 3, 4, 0xE4, 0, 0, 0, 0, 0, 0, 0x1B},
                     [](int32_t x, int32_t y) -> uint8_t {
                         // First pair down, second pair up: one index per two pixels side by side,
                         // one byte to a row.
                         if (y == 0) return std::array<uint8_t, 4>{2, 1, 3, 4}[x / 2];
                         // 0x1B holds the indexes of 0xE4 in reverse: 3, 2, 1, 0.
                         if (y == 7) return std::array<uint8_t, 4>{2, 1, 3, 4}[3 - x / 2];
                         return 2;
                     }},
        pattern_case{"four_columns", 9, {2, 1, 4, 3, 0xE4, 0x1B, 0, 0, 0, 0, 0, 0},
                     [](int32_t x, int32_t y) -> uint8_t {
                         // Both pairs descend: an index covers two pixels one above the other, so
                         // two bytes serve two rows.
                         if (y < 2) return x < 4 ? std::array<uint8_t, 4>{2, 1, 4, 3}[x] : std::array<uint8_t, 4>{2, 1, 4, 3}[7 - x];
                         return 2;
                     }},
        pattern_case{"four_quadrants", 10,
                     {1, 2, 3, 4, 0xE4, 0, 0, 0, 5, 6, 7, 8, 0, 0, 0, 0xFF, 9, 9, 9, 9, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0},
                     [](int32_t x, int32_t y) -> uint8_t {
                         if (x < 4 && y < 4) return y == 0 ? static_cast<uint8_t>(1 + x) : 1;
                         // The second group of eight bytes is the bottom-left quadrant; its last
                         // byte, 0xFF, gives index 3 to all of y 7.
                         if (x < 4) return y == 7 ? 8 : 5;
                         return x >= 4 && y < 4 ? 9 : 1;
                     }},
        pattern_case{"four_halves_left_right", 10,
                     {4, 3, 2, 1, 0xE4, 0, 0, 0, 0, 0, 0, 0, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0xFF},
                     [](int32_t x, int32_t y) -> uint8_t {
                         // Descending colours in the first group mean halves, and ascending ones
                         // in the second put them left and right.
                         if (x < 4) return y == 0 ? static_cast<uint8_t>(4 - x) : 4;
                         return y == 7 ? 8 : 5;
                     }},
        pattern_case{"four_halves_top_bottom", 10,
                     {4, 3, 2, 1, 0xE4, 0xE4, 0, 0, 0, 0, 0, 0, 8, 7, 6, 5, 0, 0, 0, 0, 0, 0, 0, 0xFF},
                     [](int32_t x, int32_t y) -> uint8_t {
                         if (y < 4) return y == 0 ? static_cast<uint8_t>(4 - x % 4) : 4;
                         // Both groups descend, so the halves are top and bottom with two bytes to
                         // a row; the final 0xFF reaches only x 4 to 7.
                         return y == 7 && x >= 4 ? 5 : 8;
                     }},
        pattern_case{"raw", 11, [] {
                         std::vector<uint8_t> v(64);
                         for (size_t i = 0; i < 64; ++i) v[i] = static_cast<uint8_t>(i);
                         return v;
                     }(),
                     [](int32_t x, int32_t y) -> uint8_t { return static_cast<uint8_t>(8 * y + x); }},
        pattern_case{"squares", 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                     [](int32_t x, int32_t y) -> uint8_t { return static_cast<uint8_t>(4 * (y / 2) + x / 2); }},
        pattern_case{"quadrants", 13, {1, 2, 3, 4},
                     [](int32_t x, int32_t y) -> uint8_t { return static_cast<uint8_t>(1 + x / 4 + 2 * (y / 4)); }}),
    [](const ::testing::TestParamInfo<pattern_case>& info) { return std::string(info.param.name); });

TEST(rhx_coded_blocks, half_height_draws_even_rows_and_halves_vectors) {
    // Blocks 4 lines tall from the even rows: a raw block, then B at the same
    // place beside it; the second block row stays.
    buffers bufs(16, 8);
    std::vector<uint8_t> raw(64);
    for (size_t i = 0; i < 64; ++i) raw[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(decode(bufs, {0x0B, 0x11}, raw, 0, 0, 2, 2, true), RHX_OK);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            // Row y comes from raw row 2 * y, so the value is 8 * 2y + x = 16y + x. All 64 bytes
            // are supplied although only 32 are drawn.
            EXPECT_EQ(bufs.at(x, y), y < 4 ? 16 * y + x : 0xAA) << x << "," << y;
            EXPECT_EQ(bufs.at(8 + x, y), y < 4 ? bufs.in_b(8 + x, y) : 0xAA) << x << "," << y;
        }
    // dy 1 becomes 0 and dy -3 becomes -1: toward zero.
    buffers tall(16, 8);
    rhx_rect changed;
    // Mode 5 takes a signed dx and dy from the data and copies from B. In the first row it is the
    // right block, with (0, 1); in the second the left one, with (0, -3).
    const std::vector<uint8_t> map = {0x50, 0x15};
    const std::vector<uint8_t> data = {0, 1, 0, static_cast<uint8_t>(-3)};
    ASSERT_EQ(rhx_decode_coded_blocks(tall.view, map.data(), map.size(), data.data(), data.size(), 0, 0, 2, 2, true,
                                      changed),
              RHX_OK);
    // The changed rectangle is in pixels: two block rows of 4 lines each.
    EXPECT_EQ(changed.height, 8);
    for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(tall.at(8, y), tall.in_b(8, y)) << y;
    // -3 / 2 is -1, one line up. An arithmetic shift would give -2 and fetch the wrong line.
    for (int32_t y = 4; y < 8; ++y) EXPECT_EQ(tall.at(0, y), tall.in_b(0, y - 1)) << y;
}

TEST(rhx_coded_blocks, refuses_what_leaves_the_buffers) {
    struct bad {
        const char* name;
        std::vector<uint8_t> map;
        std::vector<uint8_t> data;
        int32_t x, y, w, h;
    };
    // 32 x 16 buffers: 4 x 2 blocks.
    const std::vector<bad> cases = {
        {"vector above the top", {0x05}, {0, static_cast<uint8_t>(-1)}, 0, 0, 2, 1},
        {"vector past the end", {0x15}, {0, 9}, 0, 1, 2, 1},
        {"near vector past the end", {0x12}, {55}, 2, 1, 2, 1},
        {"far vector before the start", {0x14}, {0x00}, 0, 0, 2, 1},
        {"skip past the rectangle", {0x16}, {}, 0, 0, 4, 1},
        {"odd width", {0x11}, {}, 0, 0, 1, 1},
        {"rectangle outside", {0x11}, {}, 3, 0, 2, 1},
        {"rectangle too low", {0x11, 0x11}, {}, 0, 1, 2, 2},
        {"map too short", {0x11}, {}, 0, 0, 4, 1},
        {"map ends after a skip", {0x06}, {}, 0, 0, 4, 2},
        {"data runs out", {0xEE}, {1}, 0, 0, 2, 1},
        {"skip code as a right block", {0x61}, {}, 0, 0, 2, 1},
    };
    for (const bad& c : cases) {
        buffers bufs(32, 16);
        EXPECT_EQ(decode(bufs, c.map, c.data, c.x, c.y, c.w, c.h), RHX_ERR_BADFMT) << c.name;
    }
    // The same map and size would leave both blocks unchanged in a one-field buffer, so the field
    // count alone causes the refusal.
    buffers two_fields(32, 16, 2);
    EXPECT_EQ(decode(two_fields, {0x11}, {}, 0, 0, 2, 1), RHX_ERR_BADFMT) << "two fields";
}

// A null mask means that every block is coded. The changed rectangle goes to the caller's variable
// if one is given, otherwise to a local that is dropped.
int32_t copy(buffers& bufs, const std::vector<uint8_t>* mask, std::vector<uint8_t> map, std::vector<uint8_t> pixels,
             int32_t x, int32_t y, int32_t w, int32_t h, rhx_rect* changed = nullptr) {
    rhx_rect r;
    const int32_t result =
        rhx_decode_block_copy(bufs.view, mask ? mask->data() : nullptr, mask ? mask->size() : 0, map.data(), map.size(),
                              pixels.data(), pixels.size(), x, y, w, h, changed ? *changed : r);
    return result;
}

TEST(rhx_block_copy, offsets_into_either_buffer) {
    // 64 pixels wide, so block row 64 starts 0x8000 bytes in: word 0x8000
    // copies B from 0x8000 bytes before; 0x4000 copies A onto itself.
    buffers bufs(64, 520);
    bufs.b[0] = 0x5A;
    // Map words are stored low byte first. The top bit selects B; the other 15 bits less 0x4000,
    // times 2, are the byte offset: 0x8000 gives -0x4000 * 2 = -0x8000, and 0x4000 gives 0.
    ASSERT_EQ(copy(bufs, nullptr, {0x00, 0x80, 0x00, 0x40}, {}, 0, 64, 2, 1), RHX_OK);
    EXPECT_EQ(bufs.at(0, 512), 0x5A);
    EXPECT_EQ(bufs.at(1, 513), bufs.in_b(1, 1));
    EXPECT_EQ(bufs.at(8, 512), 0xAA);
}

TEST(rhx_block_copy, raw_blocks_come_before_copies) {
    // The left block copies the right one, which is raw and comes later.
    buffers bufs(16, 8);
    const std::vector<uint8_t> raw(64, 0x33);
    // 0x4004 is A at 4 * 2 = 8 bytes ahead, the right block, and word 0 marks a raw block. Decoded
    // in map order, the left block would pick up the old 0xAA.
    ASSERT_EQ(copy(bufs, nullptr, {0x04, 0x40, 0x00, 0x00}, raw, 0, 0, 2, 1), RHX_OK);
    for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(bufs.at(x, 7), 0x33) << x;
}

TEST(rhx_block_copy, change_mask_words) {
    struct mask_case {
        uint16_t word;
        std::vector<bool> changed;  // of the blocks it carries
    };
    // Blocks are read from the top bit down, 1 for changed, and the lowest set bit only marks the
    // end. 0xA000 is 1, 0 and then the marker: one changed block, one unchanged. 0x8000 is a
    // marker alone and carries no block, while 0x0001 carries the full 15.
    for (const mask_case& c : std::vector<mask_case>{{0x8000, {}}, {0x4000, {false}}, {0xA000, {true, false}},
                                                     {0x0001, std::vector<bool>(15, false)}}) {
        // A row of as many blocks as the word carries, then a word of one changed block.
        const int32_t w = static_cast<int32_t>(c.changed.size()) + 1;
        buffers bufs(8 * w, 8);
        // The second word, 0xC000, is one changed block and its marker. It shows that reading
        // moves on to the next word exactly where the first one ends.
        std::vector<uint8_t> mask = {static_cast<uint8_t>(c.word & 0xFF), static_cast<uint8_t>(c.word >> 8), 0x00, 0xC0};
        std::vector<uint8_t> map;
        for (int32_t i = 0; i < w; ++i) map.insert(map.end(), {0x00, 0xC0});  // B at the same place
        ASSERT_EQ(copy(bufs, &mask, map, {}, 0, 0, w, 1), RHX_OK) << c.word;
        for (int32_t i = 0; i < w; ++i) {
            const bool changed = i < static_cast<int32_t>(c.changed.size()) ? c.changed[static_cast<size_t>(i)] : true;
            EXPECT_EQ(bufs.at(8 * i + 2, 3), changed ? bufs.in_b(8 * i + 2, 3) : 0xAA) << c.word << " block " << i;
        }
    }
}

TEST(rhx_block_copy, two_fields_interleave_lines) {
    // One block row in each of two fields fills 16 lines: field 0 on the
    // even lines, field 1 on the odd ones.
    buffers bufs(8, 16, 2);
    // Each field has its own block with its own map word, so two raw blocks of 64 bytes are needed
    // for a rectangle of one.
    std::vector<uint8_t> raw(64, 1);
    raw.insert(raw.end(), 64, 2);
    rhx_rect changed;
    ASSERT_EQ(copy(bufs, nullptr, {0, 0, 0, 0}, raw, 0, 0, 1, 1, &changed), RHX_OK);
    for (int32_t y = 0; y < 16; ++y) EXPECT_EQ(bufs.at(3, y), y % 2 == 0 ? 1 : 2) << y;
    EXPECT_EQ(changed.height, 16);
}

TEST(rhx_block_copy, refuses_what_leaves_the_buffers) {
    const uint16_t far_up = 0x0001;  // A, 0x7FFE bytes before
    // Carries a single block, so a rectangle two blocks wide exhausts it. The cases keep its
    // address, so it must outlive them.
    std::vector<uint8_t> one_mask = {0x00, 0xC0};
    struct bad {
        const char* name;
        const std::vector<uint8_t>* mask;
        std::vector<uint8_t> map;
        std::vector<uint8_t> pixels;
        int32_t w;
    };
    // The buffers hold 16 * 8 = 128 bytes. Word 0x0001 points 0x7FFE bytes back and 0x7FFF the
    // same distance ahead, both far outside. 63 pixels are one short of a raw block, and three
    // blocks don't fit in a width of 16.
    const std::vector<bad> cases = {
        {"source before the buffer", nullptr, {static_cast<uint8_t>(far_up), 0}, {}, 1},
        {"source past the buffer", nullptr, {0xFF, 0x7F}, {}, 1},
        {"map runs out", nullptr, {0x00}, {}, 1},
        {"pixels run out", nullptr, {0, 0}, std::vector<uint8_t>(63), 1},
        {"mask runs out", &one_mask, {0x00, 0xC0, 0x00, 0xC0}, {}, 2},
        {"rectangle outside", nullptr, {0, 0xC0, 0, 0xC0, 0, 0xC0}, {}, 3},
    };
    for (const bad& c : cases) {
        buffers bufs(16, 8);
        EXPECT_EQ(copy(bufs, c.mask, c.map, c.pixels, 0, 0, c.w, 1), RHX_ERR_BADFMT) << c.name;
    }
}

}  // namespace
