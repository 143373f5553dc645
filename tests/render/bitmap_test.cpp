/*
 * Checks 8-bit pictures: reading and saving .bmp data, refusing malformed headers, drawing one
 * picture into another, and who owns the pixels after a copy. The file tests build their input in
 * memory from numbered pixels, so a row or column out of place shows up at once. The drawing tests
 * share a 6 x 4 target and a 4 x 2 source, both zeroed, and index the target as y * 6 + x. Plain
 * blits skip the global key colour, while the recoloured and remapped ones skip the source's own.
 */
#include "render/bitmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/errors.h"
#include "tools/writers/bmp_writer.h"
#include "tests/support/data_fixture.h"

namespace {

// Pixels count up from 10 in reading order. Components are stored at a quarter of what is read
// back: 63 in entry 10 gives 252 and 21 in entry 11 gives 84.
writers::bmp_picture small_picture(int32_t w, int32_t h) {
    writers::bmp_picture p;
    p.width = w;
    p.height = h;
    for (int32_t i = 0; i < w * h; ++i) p.pixels.push_back(static_cast<uint8_t>(10 + i));
    p.palette[3 * 10] = 63;
    p.palette[3 * 11 + 1] = 21;
    return p;
}

bitmap_imp read(const std::vector<uint8_t>& bytes) {
    bitmap_imp b;
    b.read_bmp_bytes(bytes.data(), bytes.size(), "mainmenu\\test.bmp");
    return b;
}

TEST(bitmap_file, odd_widths_read_top_row_first_padded_or_not) {
    for (bool unpadded : {false, true}) {
        writers::bmp_layout layout;
        // A row of 3 pixels takes 4 bytes in a padded file and 3 in an unpadded one. Both must
        // come out with a stride of 3 and the same pixels.
        layout.unpadded_rows = unpadded;
        const bitmap_imp b = read(writers::bmp_bytes(small_picture(3, 2), layout));
        ASSERT_EQ(b.width(), 3);
        ASSERT_EQ(b.height(), 2);
        EXPECT_EQ(b.stride, 3);
        const std::vector<uint8_t> got(b.pixels, b.pixels + 6);
        EXPECT_EQ(got, (std::vector<uint8_t>{10, 11, 12, 13, 14, 15})) << unpadded;
        EXPECT_EQ(b.get_palette_entry(10), 252u);
        EXPECT_EQ(b.get_palette_entry(11), 84u << 8);
    }
}

TEST(bitmap_file, write_then_read_round_trips) {
    const test_support::temp_folder folder;
    const auto& dir = folder.path();
    const auto path = dir / "round.bmp";
    bitmap_imp source = read(writers::bmp_bytes(small_picture(3, 5)));
    rgb_palette palette;
    palette.from_bitmap(source);
    // The palette starts at byte 54 with four bytes an entry, so this is the fourth byte of entry
    // 11. Saving must carry it over although the palette passed in has no place for it.
    source.header[54 + 4 * 11 + 3] = 7;  // entry 11's reserved byte, kept as read
    ASSERT_TRUE(source.save(path.c_str(), palette));
    // 1078 is the 54 bytes of headers plus 256 * 4 of palette. Each of the 5 rows of 3 pixels is
    // padded to 4 bytes.
    EXPECT_EQ(std::filesystem::file_size(path), 1078u + 4u * 5u);
    const std::string file = test_support::read_file(path);
    EXPECT_EQ(file[54 + 4 * 11 + 3], 7);
    EXPECT_EQ(file[54 + 4 * 10 + 3], 0);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    bitmap_imp back;
    back.read_bmp(f);
    std::fclose(f);
    // Read from an open file the rows keep their padding, so the comparison steps by 4 here and by
    // 3 in the source.
    EXPECT_EQ(back.stride, 4);
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(back.pixels[y * 4 + x], source.pixels[y * 3 + x]);
        EXPECT_EQ(back.pixels[y * 4 + 3], 0);  // the padding byte
    }
    EXPECT_EQ(back.get_palette_entry(10), source.get_palette_entry(10));
    // A folder that does not exist makes save() return false; it does not throw.
    EXPECT_FALSE(source.save((dir / "missing" / "x.bmp").c_str(), palette));
}

TEST(bitmap_file, hostile_headers_throw_naming_the_file) {
    const writers::bmp_picture p = small_picture(3, 2);
    std::vector<std::vector<uint8_t>> bad;
    // The plus turns each lambda into a plain function pointer, which gives the list a single
    // type. Of the two offsets, 5000 lies past the end of the data and 54 points into the palette.
    for (auto change : {+[](writers::bmp_layout& l) { l.bits = 4; }, +[](writers::bmp_layout& l) { l.compression = 1; },
                        +[](writers::bmp_layout& l) { l.header_size = 12; }, +[](writers::bmp_layout& l) { l.top_down = true; },
                        +[](writers::bmp_layout& l) { l.data_offset = 5000; }, +[](writers::bmp_layout& l) { l.data_offset = 54; }}) {
        writers::bmp_layout layout;
        change(layout);
        bad.push_back(writers::bmp_bytes(p, layout));
    }
    std::vector<uint8_t> short_rows = writers::bmp_bytes(p);
    // One byte less cuts the last row short while the header still promises all of it.
    short_rows.resize(short_rows.size() - 1);
    bad.push_back(short_rows);
    bad.push_back(std::vector<uint8_t>(100, 'B'));
    std::vector<uint8_t> huge = writers::bmp_bytes(p);
    // Bytes 18 to 20 are the low three of the little-endian width, which becomes 0xFFFFFF, or
    // 16777215, with only a few bytes of pixels behind it.
    huge[18] = huge[19] = huge[20] = 0xFF;  // width 16 M
    bad.push_back(huge);
    for (size_t i = 0; i < bad.size(); ++i) {
        try {
            read(bad[i]);
            ADD_FAILURE() << "case " << i << " was accepted";
        } catch (const file_error& e) {
            EXPECT_NE(std::string(e.what()).find("mainmenu\\test.bmp"), std::string::npos) << e.what();
        }
    }
}

TEST(bitmap_file, unsupported_extension_and_bm_family) {
    try {
        bitmap_imp b("a.gif", -1);
        ADD_FAILURE();
    } catch (const file_error& e) {
        EXPECT_STREQ(e.what(), "bitmap_imp::open(): unsupported file type: a.gif");
    }
    // These kinds are read: with no such file, the error is the missing file's.
    for (const char* name : {"A.BMP", "a.bm3"}) {
        try {
            bitmap_imp b(name, -1);
            ADD_FAILURE() << name << ": no file, and no error";
        } catch (const file_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Couldn't open ") + name) << e.what();
        }
    }
}

class blit_test : public ::testing::Test {
protected:
    // The key colour is a global, set for these tests and put back to 0 afterwards.
    void SetUp() override { g_key_colour = 7; }
    void TearDown() override { g_key_colour = 0; }
    bitmap_imp target{6, 4, -1, 1};
    bitmap_imp source{4, 2, 0, 1};
};

TEST_F(blit_test, keyed_blit_skips_the_global_key_and_clips_left) {
    const uint8_t s[8] = {1, 7, 3, 4, 5, 6, 7, 0};
    std::copy(s, s + 8, source.pixels);
    // Starting at x = -1 drops source column 0, so 7, 3, 4 fall on columns 0 to 2. The 7 is the
    // global key and leaves the 0 beneath it.
    target.blit(source, -1, 3, 0, 0, 4, 2);
    // Column 0 of the source is cut, row 1 falls below the picture, key 7 skipped.
    const std::vector<uint8_t> row3(target.pixels + 18, target.pixels + 24);
    EXPECT_EQ(row3, (std::vector<uint8_t>{0, 3, 4, 0, 0, 0}));
    // A source with transparent at -1 has no key at all, so its 7 is now copied.
    source.transparent = -1;
    target.blit(source, 4, 0, 0, 0, 4, 2);
    EXPECT_EQ(target.pixels[4], 1);
    EXPECT_EQ(target.pixels[5], 7);
}

TEST_F(blit_test, recoloured_and_remapped_use_the_source_own_key) {
    const uint8_t s[8] = {1, 2, 0, 4, 0, 0, 0, 0};
    std::copy(s, s + 8, source.pixels);
    source.recolour_index = 2;
    target.fill_rect(0, 0, 6, 4, 9);
    // The source row 1, 2, 0, 4 becomes 1, 50, untouched, 4: index 2 takes the new colour and 0 is
    // the source's own key.
    target.blit_recoloured(source, 0, 0, 0, 0, 4, 1, 50);
    EXPECT_EQ(target.pixels[0], 1);
    EXPECT_EQ(target.pixels[1], 50);
    EXPECT_EQ(target.pixels[2], 9);
    std::array<uint8_t, 256> table{};
    // The table is looked up with the target's pixel, not the source's: where the source is not
    // key, the 9 underneath becomes 3. Under the key at column 2 it stays 9.
    table[9] = 3;
    target.blit_remapped(source, 0, 1, 0, 0, 4, 1, table.data());
    EXPECT_EQ(target.pixels[6], 3);
    EXPECT_EQ(target.pixels[8], 9);
}

TEST_F(blit_test, source_rectangle_past_the_source_is_cut) {
    std::fill(source.pixels, source.pixels + 8, 1);
    source.transparent = -1;
    // Only 2 columns and 2 rows of the source remain from column 2, so target column 2 and row 2
    // stay 0 despite the 40 x 40 asked for.
    target.blit(source, 0, 0, 2, 0, 40, 40);
    EXPECT_EQ(target.pixels[1], 1);
    EXPECT_EQ(target.pixels[2], 0);
    EXPECT_EQ(target.pixels[12], 0);
}

TEST_F(blit_test, frame_and_clip) {
    target.draw_frame(0, 0, 4, 3, 5);
    const std::vector<uint8_t> got(target.pixels, target.pixels + 24);
    EXPECT_EQ(got, (std::vector<uint8_t>{5, 5, 5, 5, 0, 0, 5, 0, 0, 5, 0, 0, 5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The right edge is exclusive: columns 1 and 2 are filled and column 3 is not. The bottom edge
    // of 9 lies below the picture, and filling ends with its last row.
    target.set_clip(rect{1, 1, 3, 9});
    target.fill_rect(0, 0, 6, 4, 8);
    EXPECT_EQ(target.pixels[6], 5);
    EXPECT_EQ(target.pixels[7], 8);
    EXPECT_EQ(target.pixels[20], 8);
    EXPECT_EQ(target.pixels[21], 0);
}

TEST(bitmap_copy, wrapped_pixels_are_shared_owned_ones_copied) {
    std::array<uint8_t, 4> foreign{1, 2, 3, 4};
    bitmap_imp wrap(foreign.data(), 2, 2, 2);
    bitmap_imp copy = wrap;
    // A picture wrapped around someone else's pixels does not own them, so its copy points at the
    // same array, which must outlive both.
    EXPECT_EQ(copy.pixels, foreign.data());
    bitmap_imp owned(2, 2, -1, 1);
    bitmap_imp copy2 = owned;
    EXPECT_NE(copy2.pixels, owned.pixels);
    // An owning picture of size 0 gives copies without pixels.
    const bitmap_imp none(0, 0, -1, 1);
    const bitmap_imp copy3 = none;
    EXPECT_EQ(copy3.pixels, nullptr);
    // Assigning an empty picture must also drop the pixels copy2 already had.
    copy2 = none;
    EXPECT_EQ(copy2.pixels, nullptr);
}

}  // namespace
