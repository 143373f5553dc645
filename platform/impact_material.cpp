/*
 * Counts the users of each solid material and plays the sound of one striking another. A handle
 * holds just a row number into g_materials, and its constructors and release keep that row's user
 * count. Making a handle by name loads the row's samples while the count is still zero, and
 * release drops them when none is left. play_impact_sound picks a sample by striker and struck
 * material and sets its volume from the speed.
 */
#include "platform/impact_material.h"

#include <cstring>
#include <string>

#include "base/errors.h"
#include "base/global.h"
#include "base/name_compare.h"
#include "base/token_file.h"
#include "platform/positional_sound.h"

std::array<material_row, material_count> g_materials = {{
    {"rock", 1, 30, 2, 0},
    {"hammer", 1, 30, 2, 0},
    {"sword", 1, 30, 2, 0},
    {"spear", 1, 30, 0, 0},
    {"shield", 1, 30, 2, 0},
    {"flesh", 1, 30, 0, 0},
    {"armor", 0, 0, 1, 0},
    {"bone", 0, 0, 0, 0},
    {"straw", 0, 0, 0, 0},
}};
// The first index is the striker, the second the material struck. Both follow the row order of
// g_materials, so moving a row there changes which names and samples it gets.
std::array<std::array<std::array<char, impact_name_size>, material_count>, sounding_material_count> g_impact_names{};
std::array<std::array<sample_ref, material_count>, sounding_material_count> g_impact_samples{};
int32_t g_impact_list_unread = 1;

namespace {

constexpr int32_t straw = 8;

bool valid(int32_t index) { return index >= 0 && index < material_count; }

void read_impact_list() {
    token_file list(1);
    list.open("sounds\\sounds.lst");
    for (auto& row : g_impact_names) {
        for (auto& slot : row) {
            char token[token_file::name_size]{};
            list.next_token(token);
            // A slot has 8 bytes: 7 characters and the closing zero fit, an 8-character token does
            // not.
            if (std::strlen(token) >= impact_name_size)
                throw file_error(std::string("Sound name longer than 7 characters in ") + list.name.data());
            std::memcpy(slot.data(), token, std::strlen(token) + 1);
        }
    }
    // Reached only after all 54 names were read. A name that is too long throws before this, so
    // the next load by name starts the list again.
    g_impact_list_unread = 0;
}

void add_user(int32_t index) {
    if (valid(index)) ++g_materials[static_cast<std::size_t>(index)].users;
}

}  // namespace

int32_t impact_material::load_impact_sounds(const char* name) {
    if (g_impact_list_unread != 0) read_impact_list();
    int32_t found = -1;
    for (int32_t i = 0; i < material_count; ++i) {
        if (equal_no_case(g_materials[static_cast<std::size_t>(i)].name, name)) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        const std::string text = std::string("\nCorrupt material name: ") + name;
        fatal_error(text.c_str());
    }
    material_row& row = g_materials[static_cast<std::size_t>(found)];
    // The constructor adds its user only after this function returns, so a count of zero here
    // means the first user; counting earlier would skip the load.
    if (row.users == 0 && found < sounding_material_count) {
        for (int32_t struck = 0; struck < material_count; ++struck) {
            const std::string file =
                std::string(g_impact_names[static_cast<std::size_t>(found)][static_cast<std::size_t>(struck)].data()) +
                ".wav";
            g_impact_samples[static_cast<std::size_t>(found)][static_cast<std::size_t>(struck)] =
                find_or_load_sample(file.c_str(), 0, 0);
        }
    }
    return found;
}

impact_material::impact_material() : index(straw) { add_user(index); }

impact_material::impact_material(const char* name) : index(load_impact_sounds(name)) { add_user(index); }

impact_material::impact_material(int32_t value, by_index) : index(value) { add_user(index); }

impact_material::impact_material(const impact_material& other) : index(other.index) { add_user(index); }

impact_material& impact_material::operator=(const impact_material& other) {
    if (valid(index)) --g_materials[static_cast<std::size_t>(index)].users;
    index = other.index;
    add_user(index);
    return *this;
}

impact_material::~impact_material() { release(); }

impact_material impact_material::from_index(int32_t value) { return impact_material(value, by_index{}); }

// Gives up this handle's share once: index becomes -1, so a later call, or the destructor, returns
// at the first test.
void impact_material::release() {
    if (!valid(index)) return;
    material_row& row = g_materials[static_cast<std::size_t>(index)];
    if (row.users > 0) --row.users;
    if (row.users == 0 && index < sounding_material_count) {
        for (sample_ref& sample : g_impact_samples[static_cast<std::size_t>(index)]) sample.release();
    }
    index = -1;
}

// Rock against sword gives 2 * 2 = 4, armor against sword 1 * 2 = 2, and flesh, with hardness 0,
// gives 0 against anything.
int32_t impact_material::hardness_product(const impact_material& a, const impact_material& b) {
    if (!valid(a.index) || !valid(b.index)) return 0;
    return g_materials[static_cast<std::size_t>(a.index)].hardness * g_materials[static_cast<std::size_t>(b.index)].hardness;
}

void impact_material::play_impact_sound(const impact_material& other, const vec3& point, float speed) const {
    if (!valid(index)) return;
    const material_row& row = g_materials[static_cast<std::size_t>(index)];
    const int32_t t = row.speed_threshold;
    // Integer division: a threshold of 30 gives 1, so slower blows than 1 stay silent.
    if (static_cast<float>(t / 16) > speed) return;
    // Materials that do not sound, and struck values outside the table, have
    // no sample; the play still draws from the random stream as an empty one.
    sample_ref sample;
    if (index < sounding_material_count && valid(other.index))
        sample = g_impact_samples[static_cast<std::size_t>(index)][static_cast<std::size_t>(other.index)];
    positional_sound sound(sample, sound_position{point, -1}, near_curve);
    int32_t volume = 32767;
    if (row.speed_scaled != 0) {
        // Volume grows linearly up to the threshold and is full from there on: with threshold 30,
        // speed 15 gives 16383 and speed 45 gives 32767. The threshold is the divisor, so a row
        // with speed_scaled set needs a non-zero one.
        const float limited = speed < static_cast<float>(t) ? speed : static_cast<float>(t);
        volume = static_cast<int32_t>(limited / static_cast<float>(t) * 32767.0f);
    }
    sound.play(volume, 0, 1.0f, 0);
}
