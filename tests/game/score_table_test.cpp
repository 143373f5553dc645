/*
 * Checks how score_table adds up a level, moves on to the next one and turns into a save record.
 * Entries are summed into the total for the current level, and advancing clears the working fields
 * while names and totals of earlier levels stay. Each test builds its own tables, so they can run
 * in any order. The last test fixes byte offsets, so a moved field fails here.
 */
#include "game/score_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(score_table, total_level_sums_used_slots_and_cuts_toward_zero) {
    // The factor applies to the score only: (3 + 4) x 1.5 is cut to 10, while possible stays 10 +
    // 10 = 20. The negative case tells cutting from rounding down, which would give -11.
    const struct {
        int32_t a, b;
        float factor;
        int32_t score, possible;
    } cases[] = {
        {3, 4, 1.5f, 10, 20},   // 10.5
        {-3, -4, 1.5f, -10, 20}, // -10.5
        {3, 4, 1.0f, 7, 20},
        {1, 0, 0.4f, 0, 20},
    };
    for (const auto& c : cases) {
        score_table t;
        t.set_entry(0, "Doors opened", c.a, 10);
        t.set_entry(1, "Orcs slain", c.b, 10);
        // An unused slot counts nothing, whatever its numbers say.
        t.set_entry(2, "", 100, 100);
        t.total_level(c.factor);
        EXPECT_EQ(t.level_totals[0].score, c.score) << c.a << " + " << c.b << " x " << c.factor;
        EXPECT_EQ(t.level_totals[0].possible, c.possible);
    }
}

TEST(score_table, clearing_keeps_earlier_levels_and_resets_the_difficulty_mark) {
    score_table t;
    EXPECT_EQ(t.lowest_difficulty, 3);
    EXPECT_EQ(t.difficulty_factors[2], 1.0f);
    std::strcpy(t.current_level_name().data(), "Gate");
    t.set_entry(0, "x", 5, 6);
    t.total_level(1.0f);
    t.note_difficulty(1);
    t.note_difficulty(2);
    EXPECT_EQ(t.lowest_difficulty, 1);
    t.kills = 3;
    t.advance_level();
    EXPECT_EQ(t.level, 1);
    EXPECT_EQ(t.entries[0].text[0], '\0');
    EXPECT_EQ(t.kills, 0);
    EXPECT_EQ(t.lowest_difficulty, 3);
    EXPECT_STREQ(t.level_names[0].data(), "Gate");
    EXPECT_EQ(t.level_totals[0].score, 5);
}

TEST(score_table, no_level_index_or_text_writes_past_its_field) {
    score_table t;
    t.max_kills = 12;
    // Twelve advances must stop at 7, the last of eight levels. In the record max_kills directly
    // follows the eight totals, so a ninth total would land on it.
    for (int i = 0; i < 12; ++i) t.advance_level();
    EXPECT_EQ(t.level, 7);
    t.set_entry(0, "x", 1, 1);
    t.total_level(1.0f);
    EXPECT_EQ(t.max_kills, 0) << "cleared by the last advance, not overwritten by a total";
    EXPECT_EQ(t.level_totals[7].score, 1);

    // Slots run from 0 to 15. Slot 16 would start at 16 x 128 = 2048, the record offset of level.
    t.set_entry(16, "past the slots", 1, 1);
    t.set_entry(-1, "before them", 1, 1);
    EXPECT_EQ(t.level, 7);
    const std::string long_text(300, 'a');
    t.set_entry(15, long_text.c_str(), 2, 3);
    // The text field holds 120 bytes, the last kept for the terminator.
    EXPECT_EQ(std::string(t.entries[15].text.data()), std::string(119, 'a'));
    EXPECT_EQ(t.entries[15].achieved, 2);
}

TEST(score_table, the_save_record_is_2304_bytes_and_reads_back_whole) {
    score_table t;
    t.set_entry(3, "Slot three", 7, 9);
    t.level = 2;
    std::strcpy(t.level_names[2].data(), "Crypt");
    t.level_totals[1] = {40, 50};
    t.max_kills = 6;
    t.kills = 4;
    t.difficulty_factors = {0.5f, 1.0f, 1.5f, 2.0f};
    t.lowest_difficulty = 1;
    const auto bytes = t.to_bytes();
    ASSERT_EQ(bytes.size(), 2304u);
    EXPECT_EQ(bytes[3 * 128], 'S');
    EXPECT_EQ(bytes[3 * 128 + 120], 7);
    EXPECT_EQ(bytes[2048], 2);
    EXPECT_EQ(bytes[2052 + 2 * 20], 'C');
    EXPECT_EQ(bytes[2212 + 8], 40);
    EXPECT_EQ(bytes[2276], 6);
    EXPECT_EQ(bytes[2280], 4);
    EXPECT_EQ(bytes[2284 + 4 * 2 + 3], 0x3F);  // 1.5f is 0x3FC00000
    EXPECT_EQ(bytes[2300], 1);

    score_table back;
    back.from_bytes(bytes);
    EXPECT_EQ(back.to_bytes(), bytes);
    EXPECT_EQ(back.lowest_difficulty_factor(), 1.0f);

    // A damaged record: an unending text, a level and a difficulty past their arrays.
    auto bad = bytes;
    // Filling all 120 bytes leaves no terminator, so reading must supply one.
    for (int i = 0; i < 120; ++i) bad[static_cast<size_t>(i)] = 'z';
    bad[2048] = 200;
    bad[2300] = 9;
    back.from_bytes(bad);
    EXPECT_EQ(std::string(back.entries[0].text.data()).size(), 119u);
    EXPECT_EQ(back.level, 7);
    EXPECT_EQ(back.lowest_difficulty, 3);
}

}  // namespace
