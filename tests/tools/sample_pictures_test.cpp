// The generated sample pictures open through the game's own readers, from
// the packs as the game reads them, and hold what the level and page code
// expect of them.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "render/animbmp.h"
#include "render/bitmap.h"
#include "render/iff.h"
#include "render/palette.h"
#include "render/targa.h"
#include "render/txm_file.h"
#include "tests/support/data_fixture.h"

namespace {

// Base names only: the test puts the arena1 folder before each and an extension after it for the
// level wanted.
const std::array<const char*, 12> k_textures = {"stone", "brick", "flags", "planks",  "wood",  "grass",
                                                "dirt",  "water", "skin",  "leather", "metal", "grate"};

class sample_pictures_test : public test_support::data_set_test {
protected:
    // The base set-up runs first, so the generated data root set here is the one in force when the
    // pack roots are taken and the tests open their pictures.
    void SetUp() override {
        data_set_test::SetUp();
        const std::string root = std::string(TALVANE_BINARY_DIR) + "/data/";
        set_data_root_only(root.c_str());
        take_pack_roots();
    }
};

TEST_F(sample_pictures_test, textures_and_their_levels_share_the_terrain_palette) {
    iff_image palette_picture;
    palette_picture.read("arena1\\palette.iff");
    // The colour checks below index cmap by entry up to 255, so a shorter palette has to stop the
    // test here.
    ASSERT_EQ(palette_picture.colour_count, 256);
    iff_image plain;
    plain.read("arena1\\palraw.iff");
    ASSERT_EQ(plain.width, palette_picture.width);
    // copy_pixels is given no buffer size, so both buffers are sized for the whole picture
    // beforehand; b takes its size from a, declared just before it.
    std::vector<uint8_t> a(static_cast<size_t>(plain.width * plain.height)), b(a.size());
    palette_picture.copy_pixels(a.data());
    plain.copy_pixels(b.data());
    EXPECT_EQ(a, b);
    EXPECT_EQ(plain.cmap, palette_picture.cmap);
    // In rows of 128 pixels this is index 16383, column 127 of row 127.
    EXPECT_EQ(a[static_cast<size_t>(127 * 128 + 127)], 255);

    for (const char* name : k_textures) {
        SCOPED_TRACE(name);
        const std::string base = std::string("arena1\\") + name;
        for (int32_t level = 0; level < 4; ++level) {
            // Level 0 is stone.bmp, then stone.bm2 to stone.bm4 for levels 1 to 3; each halves the
            // side, giving 64, 32, 16 and 8.
            bitmap_imp picture((base + (level == 0 ? ".bmp" : ".bm" + std::to_string(level + 1))).c_str(), -1);
            ASSERT_EQ(picture.width(), 64 >> level);
            ASSERT_EQ(picture.height(), 64 >> level);
            // Entry 0 is transparent in textures: only the grate has holes.
            int32_t holes = 0;
            for (int32_t i = 0; i < picture.width() * picture.height(); ++i) holes += picture.pixels[i] == 0;
            if (std::string(name) == "grate")
                EXPECT_GT(holes, 0);
            else
                EXPECT_EQ(holes, 0);
            for (int32_t i = 0; i < 256; ++i) {
                const uint32_t e = picture.get_palette_entry(i);
                // Entries keep only the top six bits of a colour byte, so 255 becomes 63 * 4 = 252
                // and 7 becomes 4.
                ASSERT_EQ(e & 0xFF, (palette_picture.cmap[3 * i] >> 2) * 4u) << i;
                ASSERT_EQ((e >> 8) & 0xFF, (palette_picture.cmap[3 * i + 1] >> 2) * 4u) << i;
            }
        }
    }
}

TEST_F(sample_pictures_test, targa_lava_and_page_background_open) {
    for (const char* name : {"arena1\\stone.tga", "arena1\\metal.tga"}) {
        targa_image t;
        t.read(name);
        EXPECT_EQ(t.width(), 64) << name;
        EXPECT_EQ(t.height(), 64) << name;
    }
    txm_file lava;
    lava.open("arena1\\lvafire.txm");
    EXPECT_EQ(lava.description.frame_count, 2);
    EXPECT_EQ(lava.description.levels, 1);
    EXPECT_EQ(lava.description.animation_kind, 3);

    animbmp background("mainmenu\\torchbg.ban", -1, 0);
    EXPECT_EQ(background.frame_count, 2);
    EXPECT_EQ(background.width(), 640);
    EXPECT_EQ(background.height(), 480);
    EXPECT_EQ(background.rate, 6);
    // At one byte a pixel a frame is 307200 bytes; two equal frames would show no movement.
    EXPECT_NE(std::vector<uint8_t>(background.frames[0].get(), background.frames[0].get() + 640 * 480),
              std::vector<uint8_t>(background.frames[1].get(), background.frames[1].get() + 640 * 480));
}

}  // namespace
