#include "render/iff.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "base/errors.h"
#include "host/clock.h"
#include "render/bitmap_file.h"
#include "render/palette_manager.h"
#include "tests/support/data_fixture.h"
#include "tools/writers/iff_writer.h"

namespace {

using bytes = std::vector<uint8_t>;

writers::iff_picture picture(int32_t w, int32_t h) {
    writers::iff_picture p;
    p.width = w;
    p.height = h;
    for (int32_t i = 0; i < w * h; ++i) p.pixels.push_back(static_cast<uint8_t>(i * 53 + (i / 7) * 11));
    // A few runs so that the byte-run body packs.
    for (int32_t x = 0; x < w && x < 12; ++x) p.pixels[static_cast<size_t>(x)] = 0xF0;
    for (int32_t i = 0; i < 256; ++i) p.cmap.insert(p.cmap.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7});
    return p;
}

void be32(bytes& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void chunk(bytes& out, const char* tag, const bytes& data) {
    out.insert(out.end(), tag, tag + 4);
    be32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

bytes bmhd(uint16_t w, uint16_t h, uint8_t planes, uint8_t compression) {
    return {static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w), static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h), 0, 0, 0, 0,
            planes, 0, compression, 0, 0, 0, 10, 11, 0, 0, 0, 0};
}

bytes form(const bytes& contents) {
    bytes out{'F', 'O', 'R', 'M'};
    be32(out, static_cast<uint32_t>(contents.size() + 4));
    out.insert(out.end(), {'I', 'L', 'B', 'M'});
    out.insert(out.end(), contents.begin(), contents.end());
    return out;
}

class iff_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
    }
    void read(iff_image& image, const bytes& file, const char* name = "p.iff") {
        write_data(name, std::string(file.begin(), file.end()));
        image.read(name);
    }
};

TEST_F(iff_test, packed_and_plain_bodies_of_every_layout_give_the_same_picture) {
    struct form_case {
        const char* what;
        int32_t width;
        writers::iff_layout layout;
    };
    std::vector<form_case> cases;
    for (int32_t w : {32, 13, 1}) {
        for (bool packed : {true, false}) {
            writers::iff_layout l;
            l.byte_run = packed;
            cases.push_back({packed ? "byte-run" : "plain", w, l});
        }
    }
    writers::iff_layout mask;
    mask.mask_plane = true;
    cases.push_back({"a mask plane in every row", 24, mask});
    writers::iff_layout odd_padded;
    odd_padded.before_cmap = {{"ANNO", {'o', 'd', 'd'}}};
    cases.push_back({"an odd chunk with its pad byte", 16, odd_padded});
    writers::iff_layout odd_unpadded = odd_padded;
    odd_unpadded.pad_odd_chunks = false;
    cases.push_back({"an odd chunk without a pad byte", 16, odd_unpadded});
    writers::iff_layout nested;
    nested.outer_forms = iff_image::max_depth - 1;
    cases.push_back({"ten FORMs deep", 16, nested});

    for (const form_case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " width " + std::to_string(c.width));
        const writers::iff_picture p = picture(c.width, 3);
        iff_image image;
        read(image, writers::iff_bytes(p, c.layout));
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, 3);
        bytes out(p.pixels.size());
        image.copy_pixels(out.data());
        EXPECT_EQ(out, p.pixels);
        EXPECT_EQ(image.colour_count, 256);
        EXPECT_EQ(image.cmap[3 * 200 + 1], 55);
        EXPECT_STREQ(image.name.data(), "p.iff");
    }
}

// netpbm's ppmtoilbm -fixplanes 8, packed and -nocompress, of a 13 x 5
// picture of 40 colours: plane rows of 2 bytes packed each on its own, a
// CMAP of 40 entries and an odd BODY with its pad byte.
TEST_F(iff_test, files_of_another_program_packed_and_plain_read_as_they_show) {
    auto rgb = [](int32_t x, int32_t y) -> std::array<uint8_t, 3> {
        if (y >= 3) return {200, 40, 10};
        return {static_cast<uint8_t>(x * 19 % 256), static_cast<uint8_t>((y * 60 + 5) % 256),
                static_cast<uint8_t>((x * 7 + y * 31) % 256)};
    };
    for (const char* file : {"netpbm_byte_run_13x5.iff", "netpbm_plain_13x5.iff"}) {
        SCOPED_TRACE(file);
        write_data(file, test_support::read_file(std::filesystem::path(TALVANE_SOURCE_DIR) / "tests/fixtures/pictures" / file));
        iff_image image;
        image.read(file);
        ASSERT_EQ(image.width, 13);
        ASSERT_EQ(image.height, 5);
        EXPECT_EQ(image.colour_count, 40);
        bytes out(13 * 5);
        image.copy_pixels(out.data());
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 13; ++x) {
                const uint8_t i = out[static_cast<size_t>(y * 13 + x)];
                ASSERT_LT(i, 40);
                const uint8_t* c = &image.cmap[3u * i];
                ASSERT_EQ((std::array<uint8_t, 3>{c[0], c[1], c[2]}), rgb(x, y)) << x << "," << y;
            }
    }
}

TEST_F(iff_test, golden_byte_run_decode_with_a_no_op_control_byte) {
    // 16 pixels: plane 0 is 0x80 (no-op), a repeat of 0xAA twice; plane 1 a
    // literal 0x12 0x34; the other planes zero.
    bytes body{0x80, 0xFF, 0xAA, 0x01, 0x12, 0x34};
    for (int k = 2; k < 8; ++k) body.insert(body.end(), {0xFF, 0x00});
    bytes contents;
    chunk(contents, "BMHD", bmhd(16, 1, 8, 1));
    chunk(contents, "BODY", body);
    iff_image image;
    read(image, form(contents));
    bytes out(16);
    image.copy_pixels(out.data());
    EXPECT_EQ(out, (bytes{1, 0, 1, 2, 1, 0, 3, 0, 1, 0, 3, 2, 1, 2, 1, 0}));
    EXPECT_EQ(image.colour_count, 0);
}

TEST_F(iff_test, a_cmap_of_16_colours_sets_entries_0_to_15_only) {
    writers::iff_picture p = picture(16, 1);
    p.cmap.resize(48);
    iff_image image;
    read(image, writers::iff_bytes(p));
    EXPECT_EQ(image.colour_count, 16);
    palette_manager manager;
    manager.base.clear();
    manager.base.set_color(16, 9, 9, 9);
    image.apply_palette(manager);
    EXPECT_EQ(manager.base.red(15), 15 >> 2);
    EXPECT_EQ(manager.base.green(15), (255 - 15) >> 2);
    EXPECT_EQ(manager.base.blue(15), 7 >> 2);
    EXPECT_EQ(manager.base.red(16), 9);
}

TEST_F(iff_test, damaged_files_throw_naming_the_file) {
    const writers::iff_picture p = picture(16, 2);
    auto with = [&](auto change) {
        writers::iff_layout l;
        writers::iff_picture q = p;
        change(l, q);
        return writers::iff_bytes(q, l);
    };
    auto body_only = [](const bytes& body, uint8_t compression) {
        bytes contents;
        chunk(contents, "BMHD", bmhd(16, 2, 8, compression));
        chunk(contents, "BODY", body);
        return form(contents);
    };
    struct bad {
        const char* what;
        bytes file;
    };
    const std::vector<bad> cases = {
        {"a CMAP over 768 bytes", with([](writers::iff_layout&, writers::iff_picture& q) { q.cmap.resize(771, 1); })},
        {"eleven FORMs deep", with([](writers::iff_layout& l, writers::iff_picture&) { l.outer_forms = iff_image::max_depth; })},
        {"a literal run past a plane row", body_only(bytes(200, 0x7F), 1)},
        {"a repeat past a plane row", body_only({0x01, 0, 0, 0xFD, 0}, 1)},
        {"packed data ending inside a row", body_only({0x01, 0, 0, 0xFF}, 1)},
        {"a plain body too short", body_only(bytes(16 * 2 - 1, 0), 0)},
        {"an unknown compression", body_only(bytes(32, 0), 2)},
        {"no BODY", [] {
             bytes contents;
             chunk(contents, "BMHD", bmhd(16, 2, 8, 0));
             return form(contents);
         }()},
        {"no BMHD", form({'C', 'M', 'A', 'P', 0, 0, 0, 0})},
        {"a short BMHD", [] {
             bytes contents;
             chunk(contents, "BMHD", {0, 16, 0, 2, 0});
             return form(contents);
         }()},
        {"a chunk larger than the file", [&] {
             bytes b = writers::iff_bytes(p);
             b[12 + 4] = 0x7F;  // BMHD's size
             return b;
         }()},
        {"a cut chunk header", bytes{'F', 'O', 'R', 'M', 0, 0, 0, 20, 'I', 'L', 'B', 'M', 'B', 'M'}},
    };
    for (const bad& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            iff_image image;
            read(image, c.file, "broken.iff");
            ADD_FAILURE() << "accepted";
        } catch (const file_error& e) {
            EXPECT_NE(std::string(e.what()).find("broken.iff"), std::string::npos) << e.what();
        }
    }
}

TEST_F(iff_test, other_than_8_planes_stops_the_program_naming_the_file) {
    writers::iff_layout l;
    l.planes = 5;
    const bytes b = writers::iff_bytes(picture(16, 1), l);
    write_data("five.iff", std::string(b.begin(), b.end()));
    host::use_virtual_clock(0);
    EXPECT_EXIT(
        {
            iff_image image;
            image.read("five.iff");
        },
        ::testing::ExitedWithCode(255), "five.iff is not an 8-bit \\(256 color\\) image.");
    host::use_real_clock();
}

TEST_F(iff_test, diagnostic_files_list_the_pictures_of_every_reader_in_one_list) {
    // The list goes to the working folder: this test's own.
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
    g_diag_files = 1;
    list_opened_bitmap("mainmenu\\copyright.bmp");
    iff_image image;
    read(image, writers::iff_bytes(picture(4, 2), {}));
    g_diag_files = 0;
    std::filesystem::current_path(cwd);
    EXPECT_EQ(test_support::read_file(folder_.path() / "bitmaps.txt"), "mainmenu\\copyright.bmp\np.iff\n");
}

}  // namespace
