#pragma once
// The score table: the current level's score slots, the kill count against
// its target, every level's name and total, the per-difficulty multipliers
// and the lowest difficulty played. Saved games store it as one 2304-byte
// record, so its layout is a file format (see to_bytes).
#include <array>
#include <cstdint>

struct score_entry {
    // A first byte of 0 marks the slot unused; bytes after the terminator are
    // kept as they are, and saves carry them.
    std::array<char, 120> text{};
    int32_t achieved = 0;
    int32_t possible = 0;
};

struct level_total {
    int32_t score = 0;
    int32_t possible = 0;
};

class score_table {
public:
    static constexpr int32_t entry_count = 16;
    static constexpr int32_t level_count = 8;
    static constexpr int32_t record_size = 2304;
    static constexpr int32_t max_text_length = 119;
    static constexpr int32_t max_level_name_length = 19;

    score_table();

    // Level 0, empty slots, multipliers 1.0.
    void reset();
    // Empties the slots, the kill counts and the current level's name; the
    // lowest difficulty goes back to 3. Other levels' names and totals stay.
    void clear_entries();
    // An index outside 0..15 is refused and a text is cut to 119 characters,
    // so that no caller can write into the fields after the slots.
    void set_entry(int32_t index, const char* text, int32_t achieved, int32_t possible);
    // Sums the used slots into the current level's total; the score is cut
    // toward zero after the factor.
    void total_level(float factor);
    // The sheet's step to the next level. The record holds eight levels: past
    // the last one the last slot keeps accumulating rather than writing into
    // the kill counts.
    void advance_level();
    // Lowers lowest_difficulty to the difficulty when that is smaller.
    void note_difficulty(int32_t difficulty);

    // The 2304-byte little-endian record of the save file, field by field.
    std::array<uint8_t, record_size> to_bytes() const;
    // Replaces every field from the record; a level outside 0..7 or a lowest
    // difficulty outside 0..3 is taken as the nearest one, since each indexes
    // an array.
    void from_bytes(const std::array<uint8_t, record_size>& bytes);

    std::array<score_entry, entry_count> entries{};
    int32_t level = 0;
    std::array<std::array<char, 20>, level_count> level_names{};
    std::array<level_total, level_count> level_totals{};
    int32_t max_kills = 0;
    int32_t kills = 0;
    std::array<float, 4> difficulty_factors{};
    int32_t lowest_difficulty = 3;

    // The multiplier of the lowest difficulty played (the score sheet's factor).
    float lowest_difficulty_factor() const;

    // The current level's name slot, or the last one when level is out of range.
    std::array<char, 20>& current_level_name();
    level_total& current_level_total();
};

extern score_table score_table_object;
