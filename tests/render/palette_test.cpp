#include "render/palette.h"

#include <gtest/gtest.h>

#include "base/data_file.h"
#include "base/errors.h"
#include "base/config/game_config.h"
#include "host/clock.h"
#include "host/video.h"
#include "platform/screen.h"
#include "render/color_lookup.h"
#include "render/palette_manager.h"
#include "tests/support/data_fixture.h"

namespace {

rgb_palette ramp() {
    rgb_palette p;
    for (int32_t i = 0; i < 256; ++i)
        p.set_color(i, static_cast<uint8_t>(i % 64), static_cast<uint8_t>((i / 64) * 20), static_cast<uint8_t>(i / 4 % 64));
    return p;
}

TEST(nearest_color, exact_later_duplicate_wins_and_skip0) {
    rgb_palette p;
    p.set_color(7, 10, 20, 30);
    EXPECT_EQ(p.nearest_color(10, 20, 30, false), 7);
    p.set_color(9, 10, 20, 30);
    EXPECT_EQ(p.nearest_color(10, 20, 30, false), 7);  // the first exact match after the start
    EXPECT_EQ(p.nearest_color(0, 0, 0, false), 1);  // 0 matches exactly, but so does 1
    p.set_color(0, 5, 5, 5);
    EXPECT_NE(p.nearest_color(5, 5, 5, true), 0);
}

TEST(nearest_color, fourth_powers_weigh_one_big_miss_over_three_small) {
    rgb_palette p;
    p.clear();
    for (int32_t i = 0; i < 256; ++i) p.set_color(i, 63, 63, 63);
    p.set_color(1, 12, 10, 10);  // off by 2 in one component: 16
    p.set_color(2, 11, 11, 11);  // off by 1 in three: 3
    EXPECT_EQ(p.nearest_color(10, 10, 10, true), 2);
}

TEST(color_lookup, build_find_and_file_length) {
    color_lookup lookup;
    EXPECT_EQ(lookup.find(63, 63, 63, false), 0);
    const rgb_palette p = ramp();
    lookup.build(p);
    EXPECT_EQ(lookup.find(63, 63, 63, false), lookup.table[32767]);
    EXPECT_EQ(lookup.table[(5 << 10) + (0 << 5) + 2], p.nearest_color(10, 0, 4, false));
    std::string bytes = lookup.to_bytes();
    ASSERT_EQ(bytes.size(), 32772u);
    color_lookup back;
    EXPECT_TRUE(back.from_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(back.table, lookup.table);
    EXPECT_EQ(back.fallback, lookup.fallback);
    color_lookup short_one;
    EXPECT_FALSE(short_one.from_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() - 1));
    EXPECT_EQ(short_one.loaded, 0);
    back.table[0] = 0;
    back.fallback = 77;
    EXPECT_EQ(back.find(0, 0, 0, true), 77);
}

class color_lookup_file_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
    }
};

TEST_F(color_lookup_file_test, load_reads_table_and_fallback_and_refuses_a_file_of_another_length) {
    color_lookup made;
    made.table[5] = 9;
    made.fallback = 200;
    made.loaded = 1;
    const std::string bytes = made.to_bytes();
    struct length_case { std::string file; bool loads; };
    for (const length_case& c : {length_case{bytes, true}, length_case{bytes + "extra", false},
                                 length_case{bytes.substr(0, 32771), false},
                                 length_case{bytes.substr(0, 32768), false}}) {
        write_data("misc/rgblook.bin", c.file);
        color_lookup lookup;
        if (c.loads) {
            EXPECT_EQ(lookup.load("misc\\rgblook.bin"), 1) << c.file.size();
            EXPECT_EQ(lookup.table[5], 9);
            EXPECT_EQ(lookup.fallback, 200);
        } else {
            EXPECT_THROW(lookup.load("misc\\rgblook.bin"), file_error) << c.file.size();
            EXPECT_EQ(lookup.loaded, 0);
        }
    }
    color_lookup missing;
    EXPECT_EQ(missing.load("misc\\none.bin"), 0);
    EXPECT_EQ(missing.loaded, 0);
}

class display_palette_test : public ::testing::Test {
protected:
    void SetUp() override {
        host::use_virtual_clock(100);
        host::use_memory_video();
        g_screen.set_mode(640, 480, 1, 0);
    }
    void TearDown() override {
        g_screen.close();
        host::use_real_clock();
    }
    std::array<uint8_t, 768> shown() {
        std::array<uint8_t, 768> rgb{};
        g_screen.display->get_palette(rgb.data(), 0, 256);
        return rgb;
    }
};

TEST_F(display_palette_test, tint_by_percentage_leaves_the_palette) {
    rgb_palette p;
    p.set_color(3, 63, 10, 0);
    const rgb_palette before = p;
    struct tint_case { int32_t percent, r, expect_red, expect_green; };
    for (const tint_case& c : {tint_case{50, 0, 31, 5}, tint_case{100, 0, 63, 10}, tint_case{0, 40, 40, 0},
                               tint_case{50, 63, 62, 5}}) {
        p.tint(c.percent, 0, 256, c.r, 0, 0);
        EXPECT_EQ(shown()[9], c.expect_red) << c.percent;
        EXPECT_EQ(shown()[10], c.expect_green) << c.percent;
    }
    EXPECT_EQ(p, before);
    p.fade_to_black(4);
    EXPECT_EQ(shown()[9], 0);
}

TEST(palette_manager, standard_colours_tables_and_16_bit) {
    init_color_matching();
    game_config_object.true_gamma = 0;  // per component: 62 stays 62
    palette_manager m;
    m.base = ramp();
    m.base.set_color(200, 62, 62, 62);
    m.recompute(0, 256);
    EXPECT_EQ(m.colour16[200], (31 << 10) | (31 << 5) | 31);  // 62 >> 1, not 62 >> 3
    EXPECT_EQ(m.colour16_keyed[0] & 0x8000, 0);
    EXPECT_NE(m.colour16_keyed[5] & 0x8000, 0);
    m.build_shade_tables();
    m.find_standard_colours();
    EXPECT_EQ(colour_white, 200);
    for (const auto& row : m.shade_table) EXPECT_EQ(row[0], 0);
    EXPECT_EQ(m.highlight_table[31][17], 200);
    m.mark_dirty(30, 40);
    m.mark_dirty(10, 20);
    EXPECT_EQ(m.dirty_first, 0);  // recompute left the whole range
    m.update_frame();
    m.mark_dirty(30, 40);
    m.mark_dirty(10, 20);
    EXPECT_EQ(m.dirty_first, 10);
    EXPECT_EQ(m.dirty_end, 40);
    EXPECT_EQ(m.average_colour(5, 0, 0, 0, false), 0);
    game_config_object.true_gamma = 1;
}

TEST(palette_manager, tables_file_must_be_exact) {
    palette_manager m;
    const std::string bytes = m.tables_to_bytes();
    ASSERT_EQ(bytes.size(), 213016u);
    EXPECT_TRUE(m.tables_from_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(translucency_factor[1], 0.25f);
    EXPECT_FALSE(m.tables_from_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() - 1));
}

}  // namespace
