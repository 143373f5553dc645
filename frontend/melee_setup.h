#pragma once
// The melee set-up: who fights in each of the four player slots, on which
// terrain, under which game type and tournament round, and the statistics of
// the fight. Also the two lists read at start-up, "misc\melees.lst" (the game
// types) and "misc\tourney.lst" (the tournament), the tournament save file
// and the registry names of the custom move slots.
#include <array>
#include <cstdint>
#include <string>

#include "base/static_array.h"

class data_file_ref;

inline constexpr int32_t melee_slot_count = 4;
// The teams a slot can be on: -1 (none) to 3.
inline constexpr int32_t least_team = -1;
inline constexpr int32_t most_team = 3;
inline constexpr int32_t melee_fighter_count = 40;
// The killer index of a death without a killer.
inline constexpr int32_t melee_no_killer = 40;

struct melee_stats {
    // [victim][killer]: victims are player slots, killers cast indices, 40 none.
    std::array<std::array<int32_t, melee_fighter_count + 1>, melee_fighter_count> kills{};
    std::array<int32_t, melee_fighter_count> severed_limb_count{};
    // Heads and necks among them.
    std::array<int32_t, melee_fighter_count> severed_head_count{};
    // Per slot: seconds of play at death; 0 while alive.
    std::array<int32_t, melee_fighter_count> survival_seconds{};
};

// One game type: a row of "misc\melees.lst".
struct melee_entry {
    // Reads one line of the list from the stream. Throws file_error naming
    // the stream's file for a line with a missing, extra or malformed field.
    melee_entry& read(data_file_ref& stream);

    std::array<char, 16> short_name{};
    std::array<char, 64> long_name{};
    int32_t clock = 0;
    // Seconds of play.
    int32_t time_limit = 0;
    int32_t kill_target = 0;
    int32_t reserved = 0;
    int32_t kill_margin = 0;
    int32_t respawn = 0;
};

// One tournament round: a row of "misc\tourney.lst".
struct tourney_entry {
    tourney_entry& read(data_file_ref& stream);

    int32_t terrain = 0;
    // Characters of slots 1 to 3; 0 = none.
    std::array<int32_t, 3> opponents{};
    int32_t alternate_script = 0;
    int32_t hanging_start = 0;
    int32_t last = 0;
};

inline constexpr int32_t melee_list_capacity = 32;
inline constexpr int32_t tourney_list_capacity = 64;
extern static_array<melee_entry> melee_list;
extern static_array<tourney_entry> tourney_list;

// The lists the start-up loader reads before the melee lists, owned by the
// shell, which points these at them: the characters' display names (entry 0
// "None") and the terrains' display names. Null: not loaded.
struct melee_name_lists {
    const static_array<std::string>* characters = nullptr;
    const static_array<std::string>* terrains = nullptr;
    // The characters' file names ("the_hero\the_hero.act") and base names
    // ("the_hero"), and the terrains' folders (their scene names).
    const static_array<std::string>* character_files = nullptr;
    const static_array<std::string>* character_bases = nullptr;
    const static_array<std::string>* terrain_files = nullptr;
};
// Entry i of a list, or "" when the list is missing or shorter.
const char* melee_list_text(const static_array<std::string>* list, int32_t i);
int32_t character_list_count();
int32_t terrain_list_count();
extern melee_name_lists g_melee_name_lists;

// "misc\melees.lst", then "misc\tourney.lst", each from its first line to its
// end (empty lines are skipped). A file that is missing, has a bad line or
// more rows than its list holds is a file_error naming the file; so is a
// tournament row naming a terrain or character the loaded lists lack.
void read_melee_lists();
// The same for one open list file, for the start-up loader and the tests.
void read_melee_list(data_file_ref& stream);
void read_tourney_list(data_file_ref& stream);

class melee_setup {
public:
    explicit melee_setup(const char* default_name);

    char* player_name(int32_t slot);
    // The text is cut to 63 characters.
    void set_player_name(const char* name, int32_t slot);
    // How many slots before this one hold the same character.
    int32_t count_same_team(int32_t slot) const;
    void count_kill(int32_t killer, int32_t victim);
    void count_severed_a(int32_t fighter);
    void count_severed_b(int32_t fighter);
    void set_stat(int32_t slot, int32_t seconds);
    // Kills scored by the fighter over the slots that hold a character.
    int32_t total_for(int32_t fighter) const;
    // Deaths of the slot's player, those without a killer included.
    int32_t player_sum(int32_t slot) const;
    void reset_stats();

    // Fields of the selected game type.
    int32_t character_field20() const;  // the clock flag
    int32_t character_field21() const;  // the time limit in seconds
    int32_t character_field22() const;  // the kill target
    int32_t character_field24() const;  // the kill margin
    // The respawn flag; 0 once the fight is decided.
    int32_t time_limit() const;

    void next_round();
    // Throws file_error "Unable to open tournament save file." or "Unable to
    // save tournament info.".
    void save_tourney();
    // 1 when a saved tournament continues; 0 when a new one begins.
    int32_t load_tourney();

    void player_ready(int32_t slot);
    void player_left(int32_t slot);

    std::array<int32_t, melee_slot_count> ready{};
    std::array<int32_t, melee_slot_count> character{};
    std::array<int32_t, melee_slot_count> team{};
    int32_t terrain = 0;
    int32_t tourney_round = -1;
    int32_t melee_index = 0;
    int32_t hanging_start = 0;
    int32_t alternate_script = 0;
    int32_t decided = 0;
    std::array<std::array<char, 64>, melee_slot_count> name{};
    std::array<char, 256> session_name{};
    std::array<int32_t, melee_slot_count> row_slot{};
    std::array<int32_t, melee_slot_count> slot_row{};
    int32_t last_man_standing = 0;
    melee_stats stats{};

private:
    const melee_entry* selected() const;
    void copy_opponent_names();
};

extern melee_setup melee_setup_object;

// The player's save folder: the data root with its last folder replaced by
// "saves", then the player's name. Empty when the name cannot be a folder
// name of its own (empty, "." or "..", or holding a separator or a control
// character): a name never steers a path elsewhere.
std::string player_save_folder(const char* player);
// The players' folder itself: "saves" beside the data folder.
std::string saves_folder();

// The registry name and the default of a custom move slot: mode 0 reads the
// value (a missing one, or one that is not a plain file name, is written
// with the default), mode 1 resets it to the default; out holds at least 32
// characters.
void move_default_name(const char* file, int32_t n, char* out, int32_t mode);
