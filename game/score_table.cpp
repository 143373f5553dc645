/*
 * Holds the score sheet of the level being played together with names and totals kept per level,
 * and turns the whole into a fixed 2304-byte record and back. Rows are filled by index, summed
 * into the current level's total, then cleared when the level advances, so total_level has to run
 * before advance_level or there is nothing left to sum. The current name and total are both picked
 * by the level number, held within the table's range. One global table is shared by its users.
 */
#include "game/score_table.h"

#include <algorithm>
#include <cstring>

#include "game/record_bytes.h"

score_table score_table_object;

namespace {

// Offsets of the save record.
constexpr int32_t entry_size = 128;
constexpr int32_t level_offset = 2048;
constexpr int32_t names_offset = 2052;
constexpr int32_t totals_offset = 2212;
constexpr int32_t max_kills_offset = 2276;
constexpr int32_t kills_offset = 2280;
constexpr int32_t factors_offset = 2284;
constexpr int32_t lowest_offset = 2300;
// These tie the offsets to level_count: 2052 + 8 * 20 = 2212 and 2212 + 8 * 8 = 2276. The row
// count is not covered: 16 rows of 128 bytes end exactly at level_offset, and a further row would
// overlap the level number.
static_assert(lowest_offset + 4 == score_table::record_size);
static_assert(names_offset + score_table::level_count * 20 == totals_offset);
static_assert(totals_offset + score_table::level_count * 8 == max_kills_offset);

int32_t clamp_level(int32_t level) { return std::clamp(level, 0, score_table::level_count - 1); }

// A damaged save must not leave a text without its end; a text that has one
// keeps the bytes after it as they are.
template <size_t n>
void end_text(std::array<char, n>& text) {
    if (std::memchr(text.data(), '\0', n) == nullptr) text[n - 1] = '\0';
}

}  // namespace

score_table::score_table() { reset(); }

// The level goes to 0 first because clear_entries blanks the name of whichever level is current.
void score_table::reset() {
    level = 0;
    clear_entries();
    difficulty_factors.fill(1.0f);
}

// An empty text is what marks a row as unused, so the numbers in it may stay stale. The lowest
// difficulty restarts at 3, the top index, so that note_difficulty can only bring it down.
void score_table::clear_entries() {
    for (score_entry& e : entries) e.text[0] = '\0';
    max_kills = 0;
    kills = 0;
    current_level_name()[0] = '\0';
    lowest_difficulty = 3;
}

// An index out of range is ignored. Text is cut at max_text_length, and a null or empty one leaves
// the row unused, whatever its numbers.
void score_table::set_entry(int32_t index, const char* text, int32_t achieved, int32_t possible) {
    if (index < 0 || index >= entry_count) return;
    score_entry& e = entries[static_cast<size_t>(index)];
    const size_t length = text == nullptr ? 0 : std::min(std::strlen(text), static_cast<size_t>(max_text_length));
    if (length > 0) std::memcpy(e.text.data(), text, length);
    e.text[length] = '\0';
    e.achieved = achieved;
    e.possible = possible;
}

void score_table::total_level(float factor) {
    int32_t achieved = 0;
    int32_t possible = 0;
    for (const score_entry& e : entries) {
        if (e.text[0] == '\0') continue;
        achieved += e.achieved;
        possible += e.possible;
    }
    level_total& total = current_level_total();
    // Only the achieved sum is scaled, and the cast drops the fraction: 150 at 0.75 gives 112. The
    // possible sum stays unscaled.
    total.score = static_cast<int32_t>(static_cast<float>(achieved) * factor);
    total.possible = possible;
}

// On the last level the number stays put, but the rows, kills and that level's name are still
// cleared.
void score_table::advance_level() {
    if (level < level_count - 1) ++level;
    clear_entries();
}

void score_table::note_difficulty(int32_t difficulty) {
    if (difficulty < lowest_difficulty) lowest_difficulty = difficulty;
}

std::array<char, 20>& score_table::current_level_name() {
    return level_names[static_cast<size_t>(clamp_level(level))];
}

level_total& score_table::current_level_total() { return level_totals[static_cast<size_t>(clamp_level(level))]; }

std::array<uint8_t, score_table::record_size> score_table::to_bytes() const {
    using namespace record_bytes;
    std::array<uint8_t, record_size> out{};
    for (int32_t i = 0; i < entry_count; ++i) {
        const score_entry& e = entries[static_cast<size_t>(i)];
        uint8_t* p = out.data() + i * entry_size;
        // The whole text array is copied, including bytes after the terminator, so a record read
        // and written again keeps them.
        std::memcpy(p, e.text.data(), e.text.size());
        put_i32(p + 120, e.achieved);
        put_i32(p + 124, e.possible);
    }
    put_i32(out.data() + level_offset, level);
    for (int32_t i = 0; i < level_count; ++i) {
        std::memcpy(out.data() + names_offset + i * 20, level_names[static_cast<size_t>(i)].data(), 20);
        put_i32(out.data() + totals_offset + i * 8, level_totals[static_cast<size_t>(i)].score);
        put_i32(out.data() + totals_offset + i * 8 + 4, level_totals[static_cast<size_t>(i)].possible);
    }
    put_i32(out.data() + max_kills_offset, max_kills);
    put_i32(out.data() + kills_offset, kills);
    for (int32_t i = 0; i < 4; ++i) put_f32(out.data() + factors_offset + 4 * i, difficulty_factors[static_cast<size_t>(i)]);
    put_i32(out.data() + lowest_offset, lowest_difficulty);
    return out;
}

void score_table::from_bytes(const std::array<uint8_t, record_size>& bytes) {
    using namespace record_bytes;
    for (int32_t i = 0; i < entry_count; ++i) {
        score_entry& e = entries[static_cast<size_t>(i)];
        const uint8_t* p = bytes.data() + i * entry_size;
        std::memcpy(e.text.data(), p, e.text.size());
        end_text(e.text);
        e.achieved = get_i32(p + 120);
        e.possible = get_i32(p + 124);
    }
    // Clamped on the way in, so a stored 9 becomes 7, the last level.
    level = clamp_level(get_i32(bytes.data() + level_offset));
    for (int32_t i = 0; i < level_count; ++i) {
        std::memcpy(level_names[static_cast<size_t>(i)].data(), bytes.data() + names_offset + i * 20, 20);
        end_text(level_names[static_cast<size_t>(i)]);
        level_totals[static_cast<size_t>(i)].score = get_i32(bytes.data() + totals_offset + i * 8);
        level_totals[static_cast<size_t>(i)].possible = get_i32(bytes.data() + totals_offset + i * 8 + 4);
    }
    max_kills = get_i32(bytes.data() + max_kills_offset);
    kills = get_i32(bytes.data() + kills_offset);
    for (int32_t i = 0; i < 4; ++i)
        difficulty_factors[static_cast<size_t>(i)] = get_f32(bytes.data() + factors_offset + 4 * i);
    // It indexes the multipliers on the score sheet.
    lowest_difficulty = std::clamp(get_i32(bytes.data() + lowest_offset), 0, 3);
}

float score_table::lowest_difficulty_factor() const {
    // Clamped here as well, since note_difficulty takes any smaller number, even a negative one;
    // -1 would use factor 0.
    return difficulty_factors[static_cast<size_t>(std::clamp(lowest_difficulty, 0, 3))];
}
