#pragma once
// The game's palette, the one every terrain of the sample set shows: sixteen
// ramps of sixteen entries, each from dark to bright in one material's hue,
// so that the shade tables find darker steps of the same colour. Entry 0 is
// black, the colour textures leave out (it is transparent there).
#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace sample {

inline constexpr int ramp_size = 16;

enum ramp_id : uint8_t {
    grey,
    stone,
    slate,
    wood,
    mahogany,
    grass,
    moss,
    water,
    teal,
    skin,
    leather,
    steel,
    gold,
    blood,
    earth,
    fire,
    ramp_count
};

struct rgb {
    float r = 0, g = 0, b = 0;  // 0..255
};

// 256 entries of 6-bit red, green, blue.
std::array<uint8_t, 768> game_palette6();
// 256 entries of 8-bit red, green, blue, as an IFF CMAP holds them.
std::vector<uint8_t> game_palette8();
class ramp_picture;
// Writes the picture as an 8-bit BMP on the game's palette; throws when the
// file cannot be written.
void write_picture(const std::filesystem::path& file, const ramp_picture& picture);
// The colour of a ramp at t (0 dark .. 1 bright), between its entries.
rgb ramp_colour(ramp_id ramp, float t);
// The palette entry of a ramp nearest to t, never entry 0.
uint8_t ramp_entry(ramp_id ramp, float t);

// Matches colours to the entries of a few ramps (steps 1 to 15).
class ramp_matcher {
public:
    explicit ramp_matcher(std::vector<ramp_id> ramps);
    uint8_t nearest(const rgb& c) const;

private:
    std::vector<uint8_t> entries_;
};

}  // namespace sample
