// The palette effects' work on a range of entries: what a pulse writes into
// the shown palette from the adjusted one, and how a rotation turns it.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "base/math/oscillator.h"
#include "render/palette_manager.h"

namespace {

struct pulse {
    const char* what;
    float offset;                     // the wave's value: a flat wave
    std::array<uint8_t, 3> adjusted;  // entry 20's colour
    std::array<uint8_t, 3> shown;
};

TEST(palette_pulse, scales_the_range_and_keeps_each_hue) {
    const pulse cases[] = {
        {"a wave of 1 copies the colours", 1.0f, {40, 20, 10}, {40, 20, 10}},
        {"half", 0.5f, {40, 21, 10}, {20, 11, 5}},
        // 80, 40, 20 is scaled down by 63 / 80 as a whole.
        {"past 63 the colour is scaled, not clipped", 2.0f, {40, 20, 10}, {63, 32, 16}},
        {"green past 63 scales too", 4.0f, {10, 20, 5}, {32, 63, 16}},
        {"below 0 is black", -1.0f, {40, 20, 10}, {0, 0, 0}},
    };
    for (const pulse& c : cases) {
        palette_manager pm;
        for (int32_t i = 0; i < 256; ++i)
            for (int32_t k = 0; k < 3; ++k) {
                pm.adjusted.entries[static_cast<size_t>(3 * i + k)] = 7;
                pm.shown.entries[static_cast<size_t>(3 * i + k)] = 9;
            }
        for (int32_t i = 20; i <= 23; ++i)
            for (size_t k = 0; k < 3; ++k) pm.adjusted.entries[static_cast<size_t>(3 * i) + k] = c.adjusted[k];
        pm.dirty = 0;
        pm.dirty_first = 256;
        pm.dirty_end = -1;
        const oscillator flat(0.0f, 1.0f, 0.0f, c.offset, 0.0f);
        pulse_palette_range(pm, 20, 23, flat);
        for (int32_t i = 20; i <= 23; ++i)
            EXPECT_EQ((std::array<uint8_t, 3>{pm.shown.red(i), pm.shown.green(i), pm.shown.blue(i)}), c.shown)
                << c.what << ", entry " << i;
        EXPECT_EQ(pm.shown.red(19), 9) << c.what << ": outside the range nothing changes";
        EXPECT_EQ(pm.shown.red(24), 9) << c.what;
        EXPECT_EQ(pm.dirty, 1);
        EXPECT_EQ(pm.dirty_first, 20);
        EXPECT_EQ(pm.dirty_end, 24);
    }
}

TEST(palette_pulse, the_wave_travels_along_the_range_and_with_time) {
    palette_manager pm;
    for (int32_t i = 0; i < 256; ++i)
        for (int32_t k = 0; k < 3; ++k) pm.adjusted.entries[static_cast<size_t>(3 * i + k)] = 40;
    // One cycle along the four entries, sampled at 1/8, 3/8, 5/8 and 7/8.
    oscillator wave(1.0f, 1.0f, 0.5f, 1.0f, 0.0f);
    pulse_palette_range(pm, 100, 103, wave);
    const std::array<uint8_t, 4> first{pm.shown.red(100), pm.shown.red(101), pm.shown.red(102), pm.shown.red(103)};
    EXPECT_GT(first[0], 40);
    EXPECT_GT(first[1], 40);
    EXPECT_LT(first[2], 40);
    EXPECT_LT(first[3], 40);
    // Half a period later the wave has moved on by half its length.
    wave.advance(0.5f);
    pulse_palette_range(pm, 100, 103, wave);
    EXPECT_EQ(pm.shown.red(100), first[2]);
    EXPECT_EQ(pm.shown.red(102), first[0]);
    // A child wave adds to it.
    wave.append_child(std::make_unique<oscillator_free>(0.0f, 0.0f, -0.5f, 0.0f));
    wave.advance(0.5f);
    pulse_palette_range(pm, 100, 103, wave);
    EXPECT_EQ(pm.shown.red(100), first[0] - 20);
}

TEST(palette_rotation, turns_the_range_either_way_and_leaves_the_rest) {
    struct turn {
        int32_t places;
        std::array<uint8_t, 4> reds;  // entries 10..13 afterwards
        bool dirty;
    };
    const turn cases[] = {{1, {2, 3, 4, 1}, true}, {-1, {4, 1, 2, 3}, true}, {5, {2, 3, 4, 1}, true},
                          {4, {1, 2, 3, 4}, false}, {0, {1, 2, 3, 4}, false}};
    for (const turn& c : cases) {
        palette_manager pm;
        for (int32_t i = 0; i < 4; ++i) pm.shown.entries[static_cast<size_t>(3 * (10 + i))] = static_cast<uint8_t>(i + 1);
        pm.shown.entries[3 * 14] = 9;
        rotate_palette_range(pm, 10, 13, c.places);
        EXPECT_EQ((std::array<uint8_t, 4>{pm.shown.red(10), pm.shown.red(11), pm.shown.red(12), pm.shown.red(13)}),
                  c.reds)
            << c.places;
        EXPECT_EQ(pm.shown.red(14), 9) << c.places;
        EXPECT_EQ(pm.dirty != 0, c.dirty) << c.places;
    }
}

}  // namespace
