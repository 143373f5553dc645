/*
 * Holds who fights in the four player slots and what the fight counted, reads the game-type and
 * tournament lists, and keeps a tournament's progress on disk. List text passes line by line
 * through read_line, split_fields and a row parser into the two global lists, and a bad row
 * surfaces as a file_error. next_round copies a tournament row into the set-up, and load_tourney
 * restores saved numbers and then calls it to move on. Names and range checks go through
 * g_melee_name_lists, so those lists must be loaded before the tournament list is read for its
 * rows to be checked. In a network session player_ready also moves the arena page on.
 */
#include "frontend/melee_setup.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/config/game_config.h"
#include "base/config/game_mode.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "base/registry_key.h"
#include "frontend/arena_page.h"
#include "frontend/tourney_pages.h"
#include "host/files.h"
#include "platform/net_transport.h"
#include "ui/menu_sound.h"

static_array<melee_entry> melee_list(melee_list_capacity);
static_array<tourney_entry> tourney_list(tourney_list_capacity);
melee_name_lists g_melee_name_lists;
// The constructor looks up opponents' names through g_melee_name_lists, whose pointers start out
// null; a name that cannot be looked up stays empty until copy_opponent_names runs with the lists
// loaded.
melee_setup melee_setup_object("Dovan");

namespace {

constexpr const char* melees_file = "misc\\melees.lst";
constexpr const char* tourney_file = "misc\\tourney.lst";
constexpr const char* tourney_save_file = "tourney.dbt";
// The hero's character.
constexpr int32_t hero_character = 3;
// Longer lines are not lines of these lists.
constexpr size_t max_line_length = 255;

int32_t list_count(const static_array<std::string>* list) { return list != nullptr ? list->count() : 0; }

// One line of a list without its line end; false at the end of the file.
// Throws file_error for a line too long to be one of ours.
bool read_line(data_file_ref& stream, std::string& line) {
    line.clear();
    int c = stream.getc();
    // End of file counts only before the first character, so a last line without a line end is
    // still delivered, and an empty line returns true with empty text.
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = stream.getc()) {
        // A line of exactly 255 characters passes and the 256th throws. A carriage return before
        // the line end counts towards the limit, since it is only dropped later, in split_fields.
        if (line.size() == max_line_length) throw file_error("a line is longer than 255 characters");
        line.push_back(static_cast<char>(c));
    }
    return true;
}

// Blanks at either end or in a row yield no empty fields, so the parsers may read the first
// character of any field they were given. The strchr test also matches a zero byte, because it
// finds the terminator of the separator string, so such a byte separates fields too.
std::vector<std::string> split_fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && std::strchr(" \t\r\f\v", line[at]) != nullptr) ++at;
        const size_t start = at;
        while (at < line.size() && std::strchr(" \t\r\f\v", line[at]) == nullptr) ++at;
        // Trailing blanks leave start at the end of the line; without this test they would add an
        // empty field.
        if (at > start) fields.push_back(line.substr(start, at - start));
    }
    return fields;
}

// Reads the next non-empty line's fields; false at the end of the file.
bool read_fields(data_file_ref& stream, std::vector<std::string>& fields) {
    std::string line;
    while (read_line(stream, line)) {
        fields = split_fields(line);
        if (!fields.empty()) return true;
    }
    return false;
}

// The row parsers call this before they index the fields, which keeps every index in range.
void expect_field_count(const std::vector<std::string>& fields, size_t wanted, const char* layout) {
    if (fields.size() == wanted) return;
    char text[200];
    // With too few fields the text starts "only 7 fields"; with too many the first part is empty
    // and the text starts with a blank, which the throw below skips.
    std::snprintf(text, sizeof text, "%s %zu fields (%s) where %zu belong", fields.size() < wanted ? "only" : "",
                  fields.size(), layout, wanted);
    throw file_error(text[0] == ' ' ? text + 1 : text);
}

// Accepts a whole decimal field only: "12" passes, "12x" and "x" throw.
int32_t number_field(const std::string& field, const char* what) {
    // strtol reports overflow only through errno and never clears it, so an old error would
    // otherwise condemn a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(field.c_str(), &end, 10);
    // Where long has 64 bits a value can fit it and still not fit the 32-bit result, hence the
    // range test beside errno.
    if (end == field.c_str() || *end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX)
        throw file_error(std::string("the ") + what + " \"" + field + "\" is not a number");
    return static_cast<int32_t>(value);
}

// An underscore in a name stands for a blank.
template <size_t n>
void name_field(const std::string& field, std::array<char, n>& out, const char* what) {
    // One place is kept for the terminator: a 16-character array takes names of up to 15
    // characters.
    if (field.size() >= n)
        throw file_error(std::string("the ") + what + " \"" + field + "\" is longer than " + std::to_string(n - 1) +
                         " characters");
    out.fill('\0');
    // Fields are split at blanks, so a list has to write "Last_Man" for the name "Last Man".
    for (size_t i = 0; i < field.size(); ++i) out[i] = field[i] == '_' ? ' ' : field[i];
}

using fields = std::vector<std::string>;

// May leave the entry partly filled when a later field throws; read_list drops such an entry,
// because it adds a row only after parsing it.
void parse_melee(const fields& f, melee_entry& e) {
    expect_field_count(f, 8, "short name, long name, clock, time limit, kill target, reserved, kill margin, letter");
    name_field(f[0], e.short_name, "short name");
    name_field(f[1], e.long_name, "long name");
    e.clock = number_field(f[2], "clock");
    e.time_limit = number_field(f[3], "time limit");
    e.kill_target = number_field(f[4], "kill target");
    e.reserved = number_field(f[5], "reserved number");
    e.kill_margin = number_field(f[6], "kill margin");
    // Only the first letter is looked at: a lower-case 'i' sets the flag and anything else clears
    // it.
    e.respawn = f[7][0] == 'i' ? 1 : 0;
}

// Checks form only. Whether the terrain and the opponents exist is left to check_tourney_rows,
// which runs once the whole list is in.
void parse_tourney(const fields& f, tourney_entry& e) {
    expect_field_count(f, 7, "terrain, three opponents, two letters, a number");
    e.terrain = number_field(f[0], "terrain");
    for (size_t i = 0; i < 3; ++i) e.opponents[i] = number_field(f[1 + i], "opponent");
    e.alternate_script = f[4][0] == 't' ? 1 : 0;
    e.hanging_start = f[5][0] == 'h' ? 1 : 0;
    e.last = number_field(f[6], "last number");
}

// Reads a single row for the entries' own read methods. The end of the file is an error here,
// while read_list takes it as the normal end.
template <typename entry>
void read_row(data_file_ref& stream, entry& e, void (*parse)(const fields&, entry&)) {
    fields f;
    if (!read_fields(stream, f)) throw file_error("the list ends before this row");
    parse(f, e);
}

// Reads every row of the stream into the list; file_error naming the file and
// the row for a bad line or one row too many.
template <typename entry>
void read_list(data_file_ref& stream, const char* name, static_array<entry>& list, const char* rows,
               void (*parse)(const fields&, entry&)) {
    // The old rows go before the first new one is read, so after an error the list holds just the
    // rows that preceded the bad one.
    list.clear();
    fields f;
    // Counts rows, not lines of the file: read_fields skips empty lines, so "row 3" in an error is
    // the third line that has content.
    for (int32_t row = 1;; ++row) {
        // A fresh entry for each row keeps values of the previous row from showing through.
        entry e;
        try {
            if (!read_fields(stream, f)) return;
            parse(f, e);
        } catch (const file_error& error) {
            throw file_error(std::string(name) + ", row " + std::to_string(row) + ": " + error.what());
        }
        if (!list.add(e))
            throw file_error(std::string(name) + " holds more than " + std::to_string(list.capacity()) + " " + rows);
    }
}

// The upper bound is exclusive: with 5 entries and a lowest of 0, the values 0 to 4 pass and 5
// throws.
void check_index(int32_t value, int32_t count, const char* what, int32_t lowest) {
    if (count == 0) return;  // the list is not loaded: nothing to check against
    if (value < lowest || value >= count)
        throw file_error(std::string("the ") + what + " " + std::to_string(value) + " is not in its list (" +
                         std::to_string(lowest) + " to " + std::to_string(count - 1) + ")");
}

void check_tourney_rows() {
    const int32_t characters = list_count(g_melee_name_lists.characters);
    const int32_t terrains = list_count(g_melee_name_lists.terrains);
    for (int32_t row = 0; row < tourney_list.count(); ++row) {
        const tourney_entry& t = tourney_list[row];
        try {
            check_index(t.terrain, terrains, "terrain", 0);
            // Opponent 0 passes, as it is the entry that stands for an empty slot.
            for (int32_t c : t.opponents) check_index(c, characters, "character", 0);
        } catch (const file_error& error) {
            throw file_error(std::string(tourney_file) + ", row " + std::to_string(row + 1) + ": " + error.what());
        }
    }
}

void empty_name(std::array<char, 64>& name) { name.fill('\0'); }

// Leaves the name empty when the list is missing or the character lies outside it; a longer name
// is cut to 63 characters.
void copy_character_name(std::array<char, 64>& out, int32_t character) {
    empty_name(out);
    const static_array<std::string>* names = g_melee_name_lists.characters;
    if (names == nullptr || character < 0 || character >= names->count()) return;
    std::snprintf(out.data(), out.size(), "%s", (*names)[character].c_str());
}

bool characters_loaded() { return list_count(g_melee_name_lists.characters) > 0; }

// The folder follows the name in slot 0, so renaming the local player leads to another save file.
// The result is empty when that name cannot serve as a folder name.
std::string tourney_save_path(const melee_setup& setup) {
    const std::string folder = player_save_folder(setup.name[0].data());
    return folder.empty() ? std::string() : folder + "/" + tourney_save_file;
}

// The save folder and the folder that holds it.
void make_save_folders(const std::string& player_folder) {
    // The outer folder is made first, as the inner one needs it: for "game/saves/Dovan" that is
    // "game/saves", then the full path.
    const size_t cut = player_folder.find_last_of('/');
    if (cut != std::string::npos) host::make_folder(player_folder.substr(0, cut));
    host::make_folder(player_folder);
}

}  // namespace

const char* melee_list_text(const static_array<std::string>* list, int32_t i) {
    if (list == nullptr || i < 0 || i >= list->count()) return "";
    return (*list)[i].c_str();
}

int32_t character_list_count() { return list_count(g_melee_name_lists.characters); }
int32_t terrain_list_count() { return list_count(g_melee_name_lists.terrains); }

melee_entry& melee_entry::read(data_file_ref& stream) {
    read_row(stream, *this, parse_melee);
    return *this;
}

tourney_entry& tourney_entry::read(data_file_ref& stream) {
    read_row(stream, *this, parse_tourney);
    return *this;
}

void read_melee_list(data_file_ref& stream) { read_list(stream, melees_file, melee_list, "game types", parse_melee); }

void read_tourney_list(data_file_ref& stream) {
    read_list(stream, tourney_file, tourney_list, "rounds", parse_tourney);
    check_tourney_rows();
}

// The inner block ends the first file's reference before the second file is opened. The character
// and terrain lists should be in place by now, since check_index lets everything pass against an
// empty list.
void read_melee_lists() {
    {
        data_file_ref file;
        file.open(melees_file, 0);
        read_melee_list(file);
    }
    data_file_ref file;
    file.open(tourney_file, 0);
    read_tourney_list(file);
}

// Game modes 4 and 5 only choose the characters and leave all names empty; the other modes name
// slot 0 after the given text and the rest after their characters.
melee_setup::melee_setup(const char* default_name) {
    if (game_mode::type == 4) {
        character = {4, 3, 0, 0};
    } else if (game_mode::type == 5) {
        character = {3, 4, 0, 0};
    } else {
        character = {hero_character, 1, 0, 0};
        set_player_name(default_name, 0);
        for (int32_t slot = 1; slot < melee_slot_count; ++slot)
            copy_character_name(name[static_cast<size_t>(slot)], character[static_cast<size_t>(slot)]);
    }
    team = {0, -1, -1, -1};
    // Both maps start as the identity, so each row shows the slot of the same number.
    row_slot = {0, 1, 2, 3};
    slot_row = {0, 1, 2, 3};
}

// The mask wraps the slot into 0 to 3 (5 gives slot 1), so this always returns a valid buffer,
// whereas set_player_name ignores a slot out of range.
char* melee_setup::player_name(int32_t slot) { return name[static_cast<size_t>(slot & 3)].data(); }

void melee_setup::set_player_name(const char* text, int32_t slot) {
    if (slot < 0 || slot >= melee_slot_count) return;
    std::array<char, 64>& out = name[static_cast<size_t>(slot)];
    // Cleared before the copy, so the text must not point into this slot's own buffer. A null text
    // just empties the name.
    empty_name(out);
    if (text != nullptr) std::snprintf(out.data(), out.size(), "%s", text);
}

// Compares characters, not the team array. With characters {3, 1, 1, 1}, slot 3 gives 2 and slot 1
// gives 0.
int32_t melee_setup::count_same_team(int32_t slot) const {
    const int32_t end = std::clamp(slot, 0, melee_slot_count - 1);
    int32_t same = 0;
    for (int32_t i = 0; i < end; ++i)
        if (character[static_cast<size_t>(i)] == character[static_cast<size_t>(end)]) ++same;
    return same;
}

void melee_setup::count_kill(int32_t killer, int32_t victim) {
    if (victim < 0 || victim >= melee_fighter_count) return;
    // A killer outside the cast is booked as no killer rather than dropped, so player_sum still
    // counts the death.
    if (killer < 0 || killer > melee_no_killer) killer = melee_no_killer;
    ++stats.kills[static_cast<size_t>(victim)][static_cast<size_t>(killer)];
}

void melee_setup::count_severed_a(int32_t fighter) {
    if (fighter >= 0 && fighter < melee_fighter_count) ++stats.severed_limb_count[static_cast<size_t>(fighter)];
}

void melee_setup::count_severed_b(int32_t fighter) {
    if (fighter >= 0 && fighter < melee_fighter_count) ++stats.severed_head_count[static_cast<size_t>(fighter)];
}

void melee_setup::set_stat(int32_t slot, int32_t seconds) {
    if (slot >= 0 && slot < melee_fighter_count) stats.survival_seconds[static_cast<size_t>(slot)] = seconds;
}

// Index 40 is accepted as well and gives the deaths without a killer. A fighter's kill of itself
// counts like any other.
int32_t melee_setup::total_for(int32_t fighter) const {
    if (fighter < 0 || fighter > melee_no_killer) return 0;
    int32_t total = 0;
    for (int32_t victim = 0; victim < melee_slot_count; ++victim)
        if (character[static_cast<size_t>(victim)] != 0)
            total += stats.kills[static_cast<size_t>(victim)][static_cast<size_t>(fighter)];
    return total;
}

int32_t melee_setup::player_sum(int32_t slot) const {
    if (slot < 0 || slot >= melee_fighter_count) return 0;
    int32_t deaths = 0;
    // Each element is a number of deaths, not a killer's index; the row's 41 columns include the
    // one for no killer.
    for (int32_t killer : stats.kills[static_cast<size_t>(slot)]) deaths += killer;
    return deaths;
}

void melee_setup::reset_stats() { stats = melee_stats{}; }

// Null for an index outside the list, which the accessors below turn into 0, so an unloaded list
// reads as a game type with nothing set.
const melee_entry* melee_setup::selected() const {
    if (melee_index < 0 || melee_index >= melee_list.count()) return nullptr;
    return &melee_list[melee_index];
}

int32_t melee_setup::character_field20() const { return selected() != nullptr ? selected()->clock : 0; }
int32_t melee_setup::character_field21() const { return selected() != nullptr ? selected()->time_limit : 0; }
int32_t melee_setup::character_field22() const { return selected() != nullptr ? selected()->kill_target : 0; }
int32_t melee_setup::character_field24() const { return selected() != nullptr ? selected()->kill_margin : 0; }

// Yields a flag, not a time; the seconds come from character_field21.
int32_t melee_setup::time_limit() const {
    if (decided != 0) return 0;
    return selected() != nullptr ? selected()->respawn : 0;
}

void melee_setup::copy_opponent_names() {
    if (!characters_loaded()) {
        for (std::array<char, 64>& n : name) empty_name(n);
        return;
    }
    // Slot 0 is left out because it carries the local player's own name.
    for (int32_t slot = 1; slot < melee_slot_count; ++slot)
        copy_character_name(name[static_cast<size_t>(slot)], character[static_cast<size_t>(slot)]);
}

void melee_setup::next_round() {
    reset_stats();
    if (tourney_list.count() == 0) return;  // no rounds to play
    // With three rounds the index goes -1, 0, 1, 2 and then stays at 2. The clamp below brings an
    // index from outside the list back into it before it is used.
    if (tourney_round + 1 < tourney_list.count()) ++tourney_round;
    tourney_round = std::clamp(tourney_round, 0, tourney_list.count() - 1);
    const tourney_entry& row = tourney_list[tourney_round];
    // Row opponents fill slots 1 to 3; slot 0 keeps the player's character.
    for (size_t i = 0; i < 3; ++i) character[i + 1] = row.opponents[i];
    terrain = row.terrain;
    hanging_start = row.hanging_start;
    alternate_script = row.alternate_script;
    copy_opponent_names();
}

void melee_setup::save_tourney() {
    const std::string path = tourney_save_path(*this);
    host::file_stream file;
    if (path.empty()) throw file_error("Unable to open tournament save file.");
    make_save_folders(path.substr(0, path.find_last_of('/')));
    if (!file.open(path, "wb")) throw file_error("Unable to open tournament save file.");
    char line[64];
    // The line holds character, round and difficulty, such as "3 2 1", in the order load_tourney
    // scans them. The round is the current one, and loading steps past it.
    const int n = std::snprintf(line, sizeof line, "%d %d %d", character[0], tourney_round, game_config_object.difficulty);
    const bool written = file.write(line, static_cast<size_t>(n)) == static_cast<size_t>(n);
    // Flushing before the verdict lets a failure to write out buffered data count as a failed save
    // too.
    if (!file.flush() || !written) throw file_error("Unable to save tournament info.");
    file.close();
}

int32_t melee_setup::load_tourney() {
    const std::string path = tourney_save_path(*this);
    if (!path.empty()) {
        make_save_folders(path.substr(0, path.find_last_of('/')));
        host::file_stream file;
        if (file.open(path, "rb")) {
            std::array<char, 64> text{};
            // One byte less than the array is read, so the zero-filled text stays terminated for
            // sscanf.
            file.read(text.data(), text.size() - 1);
            file.close();
            int hero = 0, round = 0, difficulty = 0;
            const int32_t characters = list_count(g_melee_name_lists.characters);
            // A saved round or character outside the lists starts a new
            // tournament, as a missing file does.
            if (std::sscanf(text.data(), "%d %d %d", &hero, &round, &difficulty) == 3 && round >= -1 &&
                round < tourney_list.count() && hero >= 1 && (characters == 0 || hero < characters) &&
                difficulty >= 0 && difficulty <= 3) {
                character[0] = hero;
                tourney_round = round;
                game_config_object.difficulty = difficulty;
                // In a list of 10 rounds a saved 4 resumes at 5, while a saved 9 means the last
                // round was reached and a new tournament starts below. The saved character and
                // difficulty are kept in both cases.
                if (tourney_round != tourney_list.count() - 1) {
                    next_round();
                    return 1;
                }
            }
        }
    }
    // next_round adds one first, so starting from -1 lands on round 0.
    tourney_round = -1;
    next_round();
    return 0;
}

void melee_setup::player_ready(int32_t slot) {
    if (slot < 0 || slot >= melee_slot_count) return;
    // The flag is tested before it is set, so a repeated ready for the same slot stays silent.
    if (ready[static_cast<size_t>(slot)] == 0) play_menu_sound("s_hourglass.wav");
    ready[static_cast<size_t>(slot)] = 1;
    if (g_net_transport == nullptr || !g_net_transport->has_session()) return;
    net_session& session = g_net_transport->session();
    // Only slots the session reports as local or active are waited for; an empty slot does not
    // hold up the start.
    for (int32_t s = 0; s < melee_slot_count; ++s)
        if (session.is_local_or_active(s) != 0 && ready[static_cast<size_t>(s)] == 0) return;
    if (session.is_host() != 0) session.close_to_joiners();
    // Every machine gets here on its own, as the others' ready flags arrive,
    // and builds the fight; the fight's statistics lead back to the arena.
    g_battle_stats_page.next = &g_arena_page;
    g_battle_stats_page.escape_page = &g_arena_page;
    // Ready flags can arrive after this machine has left the arena page, and the test keeps them
    // from turning the page again.
    if (get_current_page() == &g_arena_page) g_arena_page.go_to(g_arena_page.next);
}

void melee_setup::player_left(int32_t slot) {
    // With the flag cleared, player_ready waits for this slot again if it becomes active.
    if (slot >= 0 && slot < melee_slot_count) ready[static_cast<size_t>(slot)] = 0;
}

namespace {

// A name that can only be one file or folder of its own: not empty, not "."
// or "..", without a separator, a drive colon or a control character.
bool is_plain_name(const char* name) {
    if (name == nullptr || name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    // The cast matters where char is signed: accented letters would be negative there and be
    // refused as control characters.
    for (const char* c = name; *c != '\0'; ++c)
        if (*c == '/' || *c == '\\' || *c == ':' || static_cast<unsigned char>(*c) < 32) return false;
    return true;
}

}  // namespace

std::string player_save_folder(const char* player) {
    if (!is_plain_name(player)) return {};
    return saves_folder() + "/" + player;
}

// For a data root of "C:\game\data\" the trailing separator goes, the others become '/', and the
// last folder is replaced, giving "C:/game/saves". A root without a separator gives plain "saves".
std::string saves_folder() {
    std::string root = g_data_root;
    while (!root.empty() && (root.back() == '/' || root.back() == '\\')) root.pop_back();
    for (char& c : root)
        if (c == '\\') c = '/';
    const size_t cut = root.find_last_of('/');
    root = cut == std::string::npos ? std::string() : root.substr(0, cut + 1);
    return root + "saves";
}

// For "moves\hero" and 4 the registry value is "moves\heromove 4" and the default name
// "hero_default4": the value keeps the path, the default drops it.
void move_default_name(const char* file, int32_t n, char* out, int32_t mode) {
    if (file == nullptr || out == nullptr) return;
    char value_name[300];
    std::snprintf(value_name, sizeof value_name, "%smove %d", file, n);
    const char* base = std::strrchr(file, '\\');
    base = base != nullptr ? base + 1 : file;
    // Move names are at most 31 characters, the registry buffer's size.
    std::snprintf(out, 32, "%s_default%d", base, n);
    char default_name[32];
    // The default is set aside because the registry read below writes into the same buffer.
    std::memcpy(default_name, out, sizeof default_name);
    if (mode == 1) {
        user_registry().set_string(value_name, out);
        return;
    }
    user_registry().get_string(value_name, out, 32);
    // The name becomes a file name in the moves folder: a stored value that
    // would reach another folder is put back to the default.
    if (!is_plain_name(out)) {
        std::memcpy(out, default_name, sizeof default_name);
        user_registry().set_string(value_name, out);
    }
}
