/*
 * Reads, stores and applies the user's options. A setting_value pairs a row of settings_table with
 * an index into that row's names: from_row fills the index from the registry or, for Difficulty,
 * from the configuration, and apply writes the name back and pushes the index into the sound,
 * music, mouse, palette, score or configuration state. apply_settings_group runs that pair for a
 * whole group of rows, and setting_next_value runs it for one row after stepping the index.
 * Registry values are names, not numbers, so the text in the lists is part of the stored format.
 */
#include "game/settings_table.h"

#include <cstring>

#include "base/config/game_config.h"
#include "base/config/run_flags.h"
#include "base/registry_key.h"
#include "frontend/melee_setup.h"
#include "game/game.h"
#include "game/score_table.h"
#include "platform/mouse.h"
#include "platform/music.h"
#include "platform/sound_system.h"
#include "render/palette_manager.h"
#include "render/render_library.h"
#include "ui/page.h"

int32_t control_scheme_lock = 0;

namespace {

// In this and the lists below, the position of a name is the index that apply turns into a value,
// and the text is what the registry holds. Renaming an entry makes an already stored name unknown,
// which read_stored turns into index 0. The closing null is required: find_value and
// setting_value_count stop only there.
constexpr const char* sound_names[] = {"Sound 1", "Sound 2", "Sound 3", "Sound 4", "Sound 5",
                                       "Sound 6", "Sound 7", "Sound 8", nullptr};
constexpr const char* music_names[] = {"Music 1", "Music 2", "Music 3", "Music 4", "Music 5",
                                       "Music 6", "Music 7", "Music 8", nullptr};
constexpr const char* control_names[] = {"Keyboard: Arcade", "Keyboard: Q E L M", "Joystick: Arcade",
                                         "Joystick: Q E L M", "Mouse: Q E L M",    "Gamepad: Arcade",
                                         nullptr};
constexpr const char* mouse_names[] = {"Mouse 1", "Mouse 2", "Mouse 3", "Mouse 4", "Mouse 5",
                                       "Mouse 6", "Mouse 7", "Mouse 8", nullptr};
constexpr const char* yes_no_names[] = {"No", "Yes", nullptr};
constexpr const char* video_names[] = {"Normal Resolution", "High Resolution", nullptr};
constexpr const char* detail_names[] = {"None", "Low", "Normal", "High", "All", nullptr};
constexpr const char* gamma_names[] = {"Gamma 1", "Gamma 2", "Gamma 3", "Gamma 4", "Gamma 5",
                                       "Gamma 6", "Gamma 7", "Gamma 8", nullptr};
// One list for both lag rows.
constexpr const char* lag_names[] = {"Lag 1", "Lag 2", "Lag 3", "Lag 4", "Lag 5", "Lag 6", "Lag 7", "Lag 8", nullptr};
constexpr const char* difficulty_names[] = {"Squire", "Knight", "Champion", "Lord", nullptr};

// Difficulty is not stored under its own name.
constexpr const char* difficulty_value_name = "arena_difficulty";

// One factor for each gamma name, in the same order; the row's default index 5 gives 1.0.
constexpr std::array<float, 8> gamma_factors{0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f};

// Comes before each cast of a row to size_t, where -1 would become a huge array index.
bool valid_row(int32_t row) { return row >= 0 && row < setting_row_count; }

// The difficulty of the game being played.
// TODO: the game state's difficulty once the game object holds its state
// record; until then the configuration's stands for it.
int32_t game_difficulty() { return game_config_object.difficulty; }
void set_game_difficulty(int32_t index) { (void)index; }
// TODO: the game's quest_game flag.
bool quest_game() { return false; }

// Registry values are read into buffers of this size.
constexpr size_t value_buffer_size = 32;

// Handed to the music code as a callback by apply_settings_group. It reads the stored setting anew
// at each call, so a volume changed in between is picked up.
int32_t music_setting_index() { return setting_value::from_row(setting_rows::music_volume).index; }

// Each step up the list adds to the previous one. Index 1 has low detail with smooth shading,
// index 2 drops low detail, index 3 adds the hero's shadow, and index 4 adds the other actors'
// shadows where the device allows them.
void apply_detail(int32_t index) {
    game_config& c = game_config_object;
    c.low_detail = index <= 1 ? 1 : 0;
    c.smooth_shading = index >= 1 ? 1 : 0;
    c.hero_shadow = index >= 3 ? 2 : 0;
    // A 3D device other than a 3dfx one draws no second actor shadows.
    c.others_shadow = index >= 4 && !(render_3d_on != 0 && render_3dfx == 0) ? 2 : 0;
}

}  // namespace

// The row order must match the setting_rows constants, because rows are looked up by number. The
// columns are name, value names, default index, reset group and slider. The default index has to
// lie inside its list, since read_stored uses it without a check.
const std::array<setting_row, setting_row_count> settings_table{{
    {"Sound Volume", sound_names, 7, 0, 1},
    {"Music Volume", music_names, 4, 0, 1},
    {"Control", control_names, 0, 1, 0},
    {"Mouse Sensitivity", mouse_names, 3, 0, 1},
    {"QELM Invert Y", yes_no_names, 0, 1, 0},
    {"Video Mode", video_names, 0, 0, 0},
    {"Detail Level", detail_names, 2, 0, 0},
    {"Gamma", gamma_names, 5, 0, 1},
    {"Maximum Netplay Lag", lag_names, 3, 0, 1},
    {"Maximum IPX Lag", lag_names, 0, 0, 1},
    {"Difficulty", difficulty_names, 1, 1, 0},
}};

setting_value::setting_value(int32_t row_, const char* value_name_, int32_t make_valid) : row(row_) {
    find_value(value_name_, make_valid);
}

setting_value setting_value::from_row(int32_t row) {
    setting_value v;
    v.row = row;
    v.read_stored();
    return v;
}

setting_value setting_value::from_index(int32_t row, int32_t index) {
    setting_value v;
    v.row = row;
    v.index = index;
    return v;
}

setting_value setting_value::from_names(const char* setting_name, const char* value_name_, int32_t make_valid) {
    return setting_value(find_setting_row(setting_name), value_name_, make_valid);
}

// Compares exactly, case included: "Knight" in the Difficulty row gives 1, "knight" gives -1. With
// make_valid, a miss becomes 0 even when the row is invalid or the name is null.
int32_t setting_value::find_value(const char* value_name_, int32_t make_valid) {
    index = -1;
    if (valid_row(row) && value_name_ != nullptr) {
        const char* const* names = settings_table[static_cast<size_t>(row)].value_names;
        for (int32_t i = 0; names[i] != nullptr; ++i)
            if (std::strcmp(names[i], value_name_) == 0) {
                index = i;
                break;
            }
    }
    if (index == -1 && make_valid != 0) index = 0;
    return index;
}

int32_t setting_value::read_stored() {
    // Difficulty does not come from the registry here, so the value in force is returned even when
    // apply did not store it.
    if (row == setting_rows::difficulty) {
        index = game_object != nullptr ? game_difficulty() : game_config_object.difficulty;
        return index;
    }
    if (!valid_row(row)) {
        index = 0;
        return index;
    }
    const setting_row& r = settings_table[static_cast<size_t>(row)];
    char buffer[value_buffer_size] = {};
    // The buffer goes into get_string holding the default name and comes out holding the name to
    // look up. Copying at most 31 characters into the zeroed 32 bytes keeps it terminated.
    std::strncpy(buffer, r.value_names[r.default_index], value_buffer_size - 1);
    user_registry().get_string(r.name, buffer);
    // A stored name that is not in the list is the first value, not the default.
    find_value(buffer, 1);
    return index;
}

// Also serves as the validity test for apply: null means that the row or the index is out of
// range.
const char* setting_value::value_name() const {
    if (!valid_row(row) || index < 0 || index >= setting_value_count(row)) return nullptr;
    return settings_table[static_cast<size_t>(row)].value_names[index];
}

int32_t setting_value::is_slider() const { return valid_row(row) ? settings_table[static_cast<size_t>(row)].slider : 0; }

// For the mouse, index 3 gives 0.512 * 1.25 * 1.25 * 1.25 = 1.0. An index of 0 or less returns
// base unchanged.
float setting_value::scaled(float base, float factor) const {
    float result = base;
    for (int32_t i = 0; i < index; ++i) result *= factor;
    return result;
}

void setting_value::apply() const {
    const char* name = value_name();
    // Nothing is stored or applied without a name, so the cases below can rely on an index inside
    // the row's list.
    if (name == nullptr) return;
    if (row == setting_rows::difficulty) {
        // Difficulty is stored only from a running local game outside a tourney; the configuration
        // below receives it in any case.
        if (game_object != nullptr && network_running() == 0 && !quest_game() && melee_setup_object.tourney_round == -1)
            user_registry().set_string(difficulty_value_name, name);
    } else {
        user_registry().set_string(settings_table[static_cast<size_t>(row)].name, name);
    }
    switch (row) {
    case setting_rows::sound_volume:
        // Eight steps of an eighth starting at zero: index 0 is silent and index 7 gives 0.875, so
        // full volume is not reached.
        g_sound_volume = static_cast<float>(index) * 0.125f;
        break;
    case setting_rows::music_volume:
        set_music_volume(static_cast<float>(index) * 0.125f);
        break;
    case setting_rows::mouse_sensitivity:
        // Outside play the mouse keeps the game page's value.
        if (play_running != 0) g_mouse.scale = scaled(0.512f, 1.25f);
        break;
    case setting_rows::video_mode:
        game_config_object.set_video_mode(index);
        break;
    case setting_rows::detail_level:
        apply_detail(index);
        break;
    case setting_rows::gamma:
        palette_manager_object.luma_exponent = gamma_factors[static_cast<size_t>(index)];
        // The palette has to be recomputed with the new exponent before it is uploaded. Without a
        // game or a page the upload is left out and only the computed palette changes.
        palette_manager_object.recompute(0, 256);
        if (game_object != nullptr || current_page != nullptr) palette_manager_object.upload(0, 256);
        break;
    case setting_rows::difficulty:
        if (game_object != nullptr) {
            set_game_difficulty(index);
            // The score table keeps the lowest difficulty seen, so raising the difficulty again
            // does not raise the score factor.
            score_table_object.note_difficulty(index);
        }
        game_config_object.difficulty = index;
        break;
    default:
        // Control, invert, the lag rows: their readers ask for them.
        break;
    }
}

int32_t find_setting_row(const char* name) {
    if (name == nullptr) return -1;
    for (int32_t row = 0; row < setting_row_count; ++row)
        if (std::strcmp(settings_table[static_cast<size_t>(row)].name, name) == 0) return row;
    return -1;
}

void apply_settings_group(int32_t group) {
    // The music asks for its volume setting whenever it starts a track.
    set_music_setting_source(music_setting_index);
    // Applying also writes the name back, so an unknown name in the registry is replaced by the
    // first name of its list.
    for (int32_t row = 0; row < setting_row_count; ++row)
        if (settings_table[static_cast<size_t>(row)].reset_group == group) setting_value::from_row(row).apply();
}

// Counts up to the null entry, so a list can grow without a separate length to maintain.
int32_t setting_value_count(int32_t row) {
    if (!valid_row(row)) return 0;
    int32_t n = 0;
    while (settings_table[static_cast<size_t>(row)].value_names[n] != nullptr) ++n;
    return n;
}

const char* setting_next_value(int32_t row) {
    if (!valid_row(row)) return nullptr;
    setting_value v = setting_value::from_row(row);
    // The remainder wraps the last value to the first: Difficulty goes from 3 to (3 + 1) % 4 = 0.
    v.index = (v.index + 1) % setting_value_count(row);
    v.apply();
    return v.value_name();
}

const char* setting_row_name(int32_t row) { return valid_row(row) ? settings_table[static_cast<size_t>(row)].name : nullptr; }
