/*
 * The tests build small Targa files in memory, read them through targa_image and compare the held
 * pixels, which are three bytes each in blue, green, red order with the top row first. Hand-made
 * packets with letter pixels cover decoding, while a writer and fixture pictures cover whole
 * files. The remaining cases cover refused files, writing, and conversion to 16-bit and palette
 * colour. The shared read helper leaves its file in the data root, so a test can open the same
 * file again by name.
 */
#include "render/targa.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "base/errors.h"
#include "host/clock.h"
#include "render/animbmp.h"
#include "render/bitmap.h"
#include "render/palette.h"
#include "render/palette_manager.h"
#include "tests/support/data_fixture.h"
#include "tools/writers/le_writer.h"
#include "tools/writers/tga_writer.h"

namespace {

using bytes = std::vector<uint8_t>;

// The result is the 18-byte header with multi-byte fields low byte first. The damaged cases patch
// it by offset: 0 is the image id length, 1 the colour map type and 16 the bits per pixel.
bytes header(uint8_t type, uint16_t w, uint16_t h, uint8_t descriptor = 0) {
    writers::le_writer out;
    out.u8(0).u8(0).u8(type).u16(0).u16(0).u8(0).u16(0).u16(0).u16(w).u16(h).u8(24).u8(descriptor);
    return out.take();
}

// The first argument is taken by value, so nested calls can append to temporaries and leave named
// inputs unchanged.
bytes cat(bytes a, const bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Pixels named by one letter: blue = the letter, green 1, red 2.
bytes px(const char* letters) {
    bytes out;
    for (const char* c = letters; *c != '\0'; ++c) out.insert(out.end(), {static_cast<uint8_t>(*c), 1, 2});
    return out;
}

// The held picture as letters, row by row, top row first.
std::string letters(const targa_image& t) {
    std::string out;
    for (int32_t y = 0; y < t.height(); ++y) {
        if (y > 0) out += '/';
        // Only the blue byte is taken, at 3 * (y * width + x). This relies on rows held without
        // padding, which the golden test checks through row_bytes.
        for (int32_t x = 0; x < t.width(); ++x) out += static_cast<char>(t.pixels[static_cast<size_t>(3 * (y * t.width() + x))]);
    }
    return out;
}

class targa_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
    }
    // Each call overwrites the file of that name. A file_error from the read passes through to the
    // caller, which the damaged-file test relies on.
    targa_image read(const bytes& file, const char* name = "t.tga") {
        write_data(name, std::string(file.begin(), file.end()));
        targa_image t;
        t.read(name);
        return t;
    }
};

TEST_F(targa_test, golden_decodes_rows_bottom_up_and_packets_across_row_ends) {
    struct golden {
        const char* what;
        bytes file;
        const char* held;
    };
    // A packet's low 7 bits hold its count less one, and the top bit marks a run. In the 3 x 2
    // case 0x83 gives four A: three fill the bottom row and one starts the next, then 0x01 copies
    // B and C, so the picture is ABC over AAA.
    const std::vector<golden> cases = {
        {"plain rows: the file's first row is the bottom", cat(header(2, 2, 2), px("ABCD")), "CD/AB"},
        {"0x83 repeats one pixel 4 times, 0x03 copies 4",
         cat(header(10, 4, 2), cat(cat({0x83}, px("A")), cat({0x03}, px("BCDE")))), "BCDE/AAAA"},
        {"a run crosses from the bottom row into the next",
         cat(header(10, 3, 2), cat(cat({0x83}, px("A")), cat({0x01}, px("BC")))), "ABC/AAA"},
        {"a raw packet crosses a row end", cat(header(10, 3, 3), cat(cat({0x04}, px("ABCDE")), cat({0x83}, px("F")))),
         "FFF/DEF/ABC"},
        {"descriptor bit 5: the first row is the top", cat(header(10, 3, 2, 0x20), cat({0x85}, px("Q"))), "QQQ/QQQ"},
        {"top-left plain rows", cat(header(2, 2, 2, 0x20), px("ABCD")), "AB/CD"},
        {"bytes after the picture are ignored", cat(header(10, 1, 1), cat(cat({0x80}, px("Z")), px("JUNK"))), "Z"},
    };
    for (const golden& c : cases) {
        SCOPED_TRACE(c.what);
        const targa_image t = read(c.file);
        EXPECT_EQ(letters(t), c.held);
        EXPECT_EQ(t.row_bytes, 3 * t.width());
        EXPECT_STREQ(t.name.data(), "t.tga");
    }
}

TEST_F(targa_test, every_written_form_reads_back_the_same_picture) {
    writers::tga_picture p{13, 5, {}};
    // The first 30 pixels are equal: two whole rows of 13 and four of the third. After that the
    // value moves by 37 modulo 256, as in 86 then 123, so neighbours differ and form no runs.
    for (int32_t i = 0; i < 13 * 5; ++i) {
        // Runs of equal pixels that cross row ends, and single ones.
        const auto v = static_cast<uint8_t>(i < 30 ? 7 : i * 37);
        p.bgr.insert(p.bgr.end(), {v, static_cast<uint8_t>(v + 1), static_cast<uint8_t>(v ^ 0x55)});
    }
    // Layout 0 keeps the writer's defaults. Layouts 4 and 5 put an image id and a colour map ahead
    // of the pixels, which the reader has to step over to find the first one.
    std::vector<writers::tga_layout> layouts(6);
    layouts[1].type = 10;
    layouts[2].type = 10;
    layouts[2].packets_per_row = true;
    layouts[3].type = 10;
    layouts[3].top_left = true;
    layouts[4].image_id = "made by a paint program";
    layouts[5].type = 10;
    layouts[5].colour_map_entries = 4;
    for (size_t i = 0; i < layouts.size(); ++i) {
        SCOPED_TRACE(i);
        const targa_image t = read(writers::tga_bytes(p, layouts[i]));
        // The size checks must stop the test on failure, because the comparison below reads
        // p.bgr.size() bytes from the held pixels whatever size was read.
        ASSERT_EQ(t.width(), 13);
        ASSERT_EQ(t.height(), 5);
        EXPECT_EQ(bytes(t.pixels.get(), t.pixels.get() + p.bgr.size()), p.bgr);
    }
    // The run-length form of this picture has a packet that crosses a row.
    EXPECT_LT(writers::tga_bytes(p, layouts[1]).size(), writers::tga_bytes(p, layouts[2]).size());
}

// The 13 x 5 picture of the files under tests/fixtures/pictures, made from
// one PPM by other programs: netpbm's pamtotga (bottom row first, with an
// image id) and ImageMagick's convert -orient TopLeft (top row first). The
// two bottom rows are one colour, so run-length packets fill whole rows.
std::array<uint8_t, 3> fixture_rgb(int32_t x, int32_t y) {
    if (y >= 3) return {200, 40, 10};
    return {static_cast<uint8_t>(x * 19 % 256), static_cast<uint8_t>((y * 60 + 5) % 256),
            static_cast<uint8_t>((x * 7 + y * 31) % 256)};
}

TEST_F(targa_test, files_of_other_programs_in_both_types_and_origins_read_as_they_show) {
    for (const char* file : {"netpbm_plain_bottom_up_id.tga", "netpbm_rle_bottom_up_id.tga", "magick_plain_top_down.tga",
                             "magick_rle_top_down_id.tga"}) {
        SCOPED_TRACE(file);
        write_data(file, test_support::read_file(std::filesystem::path(TALVANE_SOURCE_DIR) / "tests/fixtures/pictures" / file));
        targa_image t;
        t.read(file);
        ASSERT_EQ(t.width(), 13);
        ASSERT_EQ(t.height(), 5);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 13; ++x) {
                const uint8_t* p = &t.pixels[static_cast<size_t>(3 * (y * 13 + x))];
                const auto rgb = fixture_rgb(x, y);
                // The held bytes are blue first and fixture_rgb gives red first, so the order is
                // turned round here.
                ASSERT_EQ((std::array<uint8_t, 3>{p[2], p[1], p[0]}), rgb) << x << "," << y;
            }
    }
}

TEST_F(targa_test, damaged_files_throw_naming_the_file_and_write_nothing_outside) {
    struct bad {
        const char* what;
        bytes file;
    };
    // The overruns are small: 0x84 asks for 5 pixels where 2 x 2 has 4, and 0x82 followed by 0x81
    // asks for 3 + 2. The 65535 x 65535 header would need over 12 GB, more than a 32-bit size can
    // count.
    const std::vector<bad> cases = {
        {"a run past the last pixel", cat(header(10, 2, 2), cat({0x84}, px("A")))},
        {"a raw packet past the last pixel", cat(header(10, 2, 1), cat({0x02}, px("ABC")))},
        {"a second packet past the end", cat(header(10, 2, 2), cat(cat({0x82}, px("A")), cat({0x81}, px("B"))))},
        {"a short header", bytes(10, 0)},
        {"plain rows cut short", cat(header(2, 4, 4), px("ABCDEFG"))},
        {"run-length data cut short", cat(header(10, 4, 4), cat({0x83}, px("A")))},
        {"a raw packet cut short", cat(header(10, 4, 1), cat({0x03}, px("AB")))},
        {"sizes the file cannot hold", cat(header(10, 65535, 65535), cat({0xFF}, px("A")))},
        {"32 bits per pixel", [] {
             // Four bytes are a full pixel at 32 bits, so the data is long enough and the depth
             // alone is the reason to refuse.
             bytes b = cat(header(2, 1, 1), bytes(4, 9));
             b[16] = 32;
             return b;
         }()},
        {"an unknown colour map type", [] {
             bytes b = cat(header(2, 1, 1), px("A"));
             b[1] = 2;
             return b;
         }()},
        {"an image id longer than the file", [] {
             bytes b = cat(header(2, 1, 1), px("A"));
             // The file has 18 + 3 = 21 bytes, so an id of 200 would end far past it.
             b[0] = 200;
             return b;
         }()},
    };
    for (const bad& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            read(c.file, "broken.tga");
            ADD_FAILURE() << "accepted";
        } catch (const file_error& e) {
            EXPECT_NE(std::string(e.what()).find("broken.tga"), std::string::npos) << e.what();
        }
    }
}

TEST_F(targa_test, other_image_types_stop_the_program_naming_the_file) {
    write_data("mapped.tga", [] {
        const bytes b = cat(header(1, 1, 1), px("A"));
        return std::string(b.begin(), b.end());
    }());
    // The clock setting is shared by the process, so it is put back after the check.
    host::use_virtual_clock(0);  // the fatal stop's wait
    // The statement runs in a child process, so its exit does not end the test run. The pattern is
    // matched against what the child prints to stderr.
    EXPECT_EXIT(
        {
            targa_image t;
            t.read("mapped.tga");
        },
        ::testing::ExitedWithCode(255), "\\(mapped.tga\\) Currently only true-color TARGAs are supported.");
    host::use_real_clock();
}

TEST_F(targa_test, write_puts_the_first_held_row_first_and_fails_quietly) {
    targa_image t;
    t.create(2, 2);
    // Row 0 holds 1 to 6 and row 1 holds 7 to 12.
    for (int32_t i = 0; i < 12; ++i) t.pixels[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1);
    const auto path = data_ / "capture.tga";
    ASSERT_TRUE(t.write(path.c_str()));
    const std::string file = test_support::read_file(path);
    ASSERT_EQ(file.size(), 18u + 12u);
    // The explicit length is needed because the literal contains zero bytes and would otherwise
    // end at the first.
    EXPECT_EQ(file.substr(0, 18), std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x02\0\x02\0\x18\0", 18));
    EXPECT_EQ(static_cast<uint8_t>(file[18]), 1);
    EXPECT_EQ(static_cast<uint8_t>(file[29]), 12);
    // Read back, the first held row is the bottom one.
    targa_image back;
    back.read("capture.tga");
    // The written descriptor is 0, so reading turns the rows over: 7 now starts row 0, and 1
    // starts row 1 at byte 6.
    EXPECT_EQ(back.pixels[0], 7);
    EXPECT_EQ(back.pixels[6], 1);
    EXPECT_FALSE(t.write((data_ / "no" / "such" / "folder.tga").c_str()));
}

TEST_F(targa_test, colours_convert_to_rgb555_and_to_the_nearest_palette_entry) {
    targa_image t = read(cat(header(2, 2, 1), bytes{255, 0, 0, 8, 16, 248}));
    std::vector<uint16_t> wide(2);
    t.to_rgb555(wide.data());
    EXPECT_EQ(wide[0], 31);
    // Each channel drops its low 3 bits: red 248 becomes 31, green 16 becomes 2 and blue 8 becomes
    // 1.
    EXPECT_EQ(wide[1], (31 << 10) | (2 << 5) | 1);

    rgb_palette palette;
    palette.clear();
    palette.set_color(0, 0, 0, 60);  // nearly the blue of pixel 0
    // Palette channels run from 0 to 63, a quarter of the 8-bit values. Blue 255 becomes 63 and
    // matches entry 5 exactly, beating the 60 of entry 0. The second pixel's red 248, green 16 and
    // blue 8 become 62, 4, 2, which is entry 6.
    palette.set_color(5, 0, 0, 63);
    palette.set_color(6, 62, 4, 2);
    init_color_matching();
    std::vector<uint8_t> out(2);
    t.to_palette(out.data(), palette, false);
    EXPECT_EQ(out, (bytes{5, 6}));
    // bitmap_imp opens a Targa through the same match; without a palette it cannot.
    bitmap_imp b;
    // This opens the file that read left behind at the start of the test.
    b.open("t.tga", &palette);
    ASSERT_EQ(b.width(), 2);
    EXPECT_EQ(b.stride, 2);
    EXPECT_EQ(b.pixels[0], 5);
    EXPECT_EQ(b.pixels[1], 6);
    EXPECT_THROW(b.open("t.tga", nullptr), file_error);
    // An animated bitmap opens one with the palette manager's palette.
    palette_manager_object.base = palette;
    // No palette is passed here, so the manager's base palette has to be set before this
    // constructor runs.
    const animbmp a("t.tga", -1, 0);
    EXPECT_EQ(a.frame_count, 1);
    EXPECT_EQ(a.pixels[1], 6);
}

}  // namespace
