// The sample terrain's textures load through the texture loader from the
// packs, as a level loads them: each with the reduced levels of its own
// files, the lava and the rippling water animated, the leather's colour
// variants found beside it.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/config/game_config.h"
#include "base/data_file.h"
#include "render/bitmap.h"
#include "render/texture.h"
#include "tests/support/data_fixture.h"

namespace {

// The number of names here has to agree with the cache count checked at the end of the terrain
// test, so a name added to one changes the other.
const std::array<const char*, 12> k_textures = {"stone", "brick", "flags", "planks",  "wood",  "grass",
                                                "dirt",  "water", "skin",  "leather", "metal", "grate"};

class texture_sample_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        const std::string root = std::string(TALVANE_BINARY_DIR) + "/data/";
        set_data_root_only(root.c_str());
        take_pack_roots();
        // The whole configuration is copied before the three fields below are overwritten, since
        // TearDown writes this copy back for later tests.
        saved_config_ = game_config_object;
        game_config_object.physical_memory = 64u << 20;
        game_config_object.low_memory = 0;
        game_config_object.antialias_mips = 0;
    }
    // Maps go before the textures, because a map points to its texture. The loop takes the last
    // map until the list is empty, so it relies on delete_tmap removing the map from tmap_list.
    void TearDown() override {
        while (tmap_list.count() > 0) delete_tmap(tmap_list[tmap_list.count() - 1]);
        free_all_textures();
        game_config_object = saved_config_;
        data_set_test::TearDown();
    }
    game_config saved_config_;
};

// Copies one level of the map's current frame. The length comes from the texture, as level_pixels
// holds bare pointers.
std::vector<uint8_t> level_of(const tmap& map, int32_t level) {
    const uint8_t* p = map.level_pixels[static_cast<size_t>(level)];
    return std::vector<uint8_t>(p, p + map.texture->level_size(level));
}

// The pixels are copied out because the bitmap is destroyed on return.
std::vector<uint8_t> picture_pixels(const std::string& name) {
    const bitmap_imp picture(name.c_str(), -1);
    return std::vector<uint8_t>(picture.pixels, picture.pixels + picture.width() * picture.height());
}

TEST_F(texture_sample_test, the_terrain_textures_load_with_the_levels_of_their_files) {
    for (const char* name : k_textures) {
        SCOPED_TRACE(name);
        const std::string base = std::string("arena1\\") + name;
        tmap* map = create_tmap_from_texture((base + ".bmp").c_str(), "");
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->texture->width, 64);
        EXPECT_EQ(map->texture->transparent, std::string(name) == "grate" ? 1 : 0);
        EXPECT_NE(map->texture->representative_colour, 0);
        // Level k comes from the file numbered k + 1: level 1 of stone must equal stone.bm2 and
        // level 3 stone.bm4.
        for (int32_t k = 1; k < 4; ++k) EXPECT_EQ(level_of(*map, k), picture_pixels(base + ".bm" + std::to_string(k + 1)));
    }
    EXPECT_EQ(texture_cache.count(), 12);
}

TEST_F(texture_sample_test, the_animated_textures_and_colour_variants_load) {
    tmap* lava = create_tmap_from_texture("arena1\\LVAFIRE.TXM", "");
    EXPECT_EQ(lava->texture->frame_count, 2);
    EXPECT_EQ(lava->texture->animation_kind, 3);

    tmap* ripple = create_tmap_from_texture("arena1\\ripple.bmp", "");
    EXPECT_EQ(ripple->texture->frame_count, 2);
    EXPECT_EQ(ripple->texture->animation_kind, 4);
    // Integer division: 18 / 4 gives 4 ticks.
    EXPECT_EQ(ripple->ticks_per_frame, 18 / 4);
    EXPECT_EQ(level_of(*ripple, 2), picture_pixels("arena1\\ripple0.bm3"));
    // Taking frame 1 must move the level pointers too, so the same level 2 now matches the second
    // frame's own .bm3 file.
    ripple->take_frame(1);
    EXPECT_EQ(level_of(*ripple, 2), picture_pixels("arena1\\ripple1.bm3"));
    EXPECT_EQ(animated_tmap_list.count(), 2);

    tmap* leather = create_tmap_from_texture("arena1\\leather.bmp", "");
    // A variant must have its own texture, not a recoloured view of the plain one, and its
    // full-size pixels must differ from the plain leather's.
    for (int32_t colour : {1, 2}) {
        tmap* variant = texture_color_variant(nullptr, leather, colour);
        EXPECT_NE(variant->texture, leather->texture);
        EXPECT_EQ(variant->texture->colour_variant, colour);
        EXPECT_NE(level_of(*variant, 0), level_of(*leather, 0));
    }
}

}  // namespace
