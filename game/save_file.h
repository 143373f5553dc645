#pragma once
// Saved games (".dbs"): fifteen sections of fixed little-endian records. The
// first five (description, recorded files, screen picture, state record,
// score table) are read by whoever starts a restore; game::restore reads the
// rest against the level rebuilt from the saved scene.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "actors/attributes.h"
#include "game/game.h"

namespace host {
class file_stream;
}

namespace save_file {

inline constexpr size_t description_size = 32;
inline constexpr size_t block_size = 2120;
inline constexpr size_t picture_header_size = 1078;
inline constexpr int32_t picture_width = 160;
inline constexpr int32_t picture_height = 100;
inline constexpr size_t state_size = 1264;
inline constexpr size_t attribute_size = 8652;
inline constexpr size_t actor_record_size = 112;
inline constexpr size_t limb_record_size = 60;
inline constexpr size_t camera_size = 64;
inline constexpr size_t thread_size = 24;
inline constexpr size_t trigger_size = 16;
inline constexpr size_t trigger_set_size = 60;
inline constexpr size_t moving_object_size = 164;
inline constexpr size_t sprite_size = moving_object_size + 56;
inline constexpr size_t free_weapon_size = 96;
inline constexpr size_t weapon_size = 40;
inline constexpr size_t lock_size = 124;
inline constexpr int32_t lock_capacity = 32;

// The picture of the next save: 160 by 100 palette indices, top row first,
// or empty (0 by 0) when none was taken since the last save.
struct thumbnail {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
    void clear() { *this = thumbnail{}; }
};
extern thumbnail g_thumbnail;

// Every second (320 wide) or fourth pixel of every second or fourth row of
// the 8-bit frame, from the top left; the transparent index stays 0.
void take_thumbnail(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, int32_t key);

// Through the 3D library: the 640x480 frame read back, every fourth pixel
// of every fourth row from row 40 up, each colour matched in the menu
// palette through its lookup table.
void take_thumbnail_3d();

// The whole BMP image of section 3 with the palette given (6-bit entries).
std::vector<uint8_t> picture_bytes(const thumbnail& picture, const uint8_t* palette_768);

// The OS path of a save of the player (the folder "saves" beside the data
// folder, then the player's folder; no folder of its own for a player not
// named yet). Names that would leave that folder (a separator, "..") and an
// empty file name give none.
std::optional<std::string> save_path(const char* player, const char* file_name);

std::array<uint8_t, state_size> state_bytes(const game_state& state);

// The hero's pouch travels in its attribute record: its rows are left out
// of the saved world items (empty in the copy written)...
void free_pouch_rows(const pouch& p, game_state& state);
// ...and, once the record is back, its row copies join the world items again
// in the first free rows and the pouch is refilled with those rows. A copy
// that finds no free row is dropped from the pouch.
void rebuild_pouch(pouch& p, game_state& state);
void read_state(game_state& state, std::span<const uint8_t, state_size> bytes);

// Sections 1 to 5 as they were read.
struct head {
    std::array<char, description_size> description{};
    game::saved_block_type block{};
    thumbnail picture;
    std::array<uint8_t, state_size> state{};
    std::array<uint8_t, 2304> scores{};
};
// Reads sections 1 to 5 from the stream's position. A short read throws
// file_error "Restore file corrupt." ("Bitmap file read error" inside the
// picture); a picture other than 160 by 100 at 8 bits or the empty one is
// corrupt too, and so are include entries outside 1 to 8.
head read_head(host::file_stream& file);
// The same over bytes in memory; `used` is set to the bytes the head took.
head read_head(std::span<const uint8_t> bytes, size_t& used);

// What the level rebuilt for a restore holds, which sections 6 to 15 must fit.
struct level_shape {
    int32_t fixtures = 0;
    int32_t rooms = 0;
    int32_t events = 0;
    int32_t thread_room = 0;
    int32_t textures = 0;
    std::vector<int32_t> actor_limbs;
    std::vector<int32_t> set_triggers;
    // The ids the level's events answer to, ascending: a saved trigger may
    // launch one of them or none (-1).
    std::vector<int32_t> event_ids;
};
// The shape of the game's level as it stands, for the first `actors` actors
// of its cast.
level_shape shape_of(game& g, size_t actors);
// Walks sections 6 to 15 without changing anything. Each length, count and
// index is checked; a fault throws file_error with the text its section
// gives a short read there. Returns the bytes the sections take.
size_t check_sections(std::span<const uint8_t> bytes, const level_shape& shape);

}  // namespace save_file
