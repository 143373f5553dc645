#pragma once
// Writers of terrain files (.ter) in both versions, and the sample level:
// a walled courtyard with battlements (room "arena") joined through a gate
// portal to a torch-lit hall, with a sliding door, a lift with a crushing
// face, a floor lever swung by its .vue (sample_lever.h), a crate, pillars,
// a water pool with its water surface, a tentacle's pit, steps, a ramp, a
// sprite list of
// banners and torches, a sky and four start positions. Its surfaces are textured from the level folder's texture set;
// the pictures themselves (textures, sprites, palette) come from the sample
// data generator. Shared by the generator and the tests, which check the
// level against the numbers written here.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/math/vec3.h"
#include "tools/writers/off_writer.h"

namespace writers {

struct ter_object {
    std::string name;
    // File units (60 world units each); version 2 stores x mirrored.
    vec3 position{};
    uint32_t flags = 0;
    // Version 2: heading, pitch, roll in degrees.
    vec3 angles{};
    // Version 1: the three floats that follow flag 0x01.
    bool extra_floats = false;
};

struct ter_light_scheme {
    float first = 0.3f, second = 1.0f;
    std::vector<std::array<float, 4>> points;
    std::vector<std::array<float, 4>> directions;
};

struct ter_file {
    int32_t version = 1;
    std::vector<ter_light_scheme> light_schemes;
    std::vector<ter_object> objects;
    std::string sky = "none";
    std::string second_name = "-";
    std::vector<vec3> start_positions;  // file units
    std::vector<std::pair<vec3, std::vector<int32_t>>> zones;

    std::string text() const;
    bool save(const std::filesystem::path& path) const;
};

// The sample level's numbers, in world units.
namespace sample_level {
inline constexpr const char* folder = "courtyard";
inline constexpr const char* terrain = "courtyard.ter";
inline constexpr const char* mirrored_terrain = "courtyard2.ter";
inline constexpr float court_half = 600.0f;
inline constexpr float court_wall_height = 300.0f;
inline constexpr float wall_thickness = 40.0f;
inline constexpr float gate_half_width = 100.0f;
inline constexpr float gate_height = 220.0f;
// The portal stands where the courtyard's wall meets the hall's, so that
// each room's side of the gate lies behind the portal seen from the other.
inline constexpr float gate_z = 640.0f;
inline constexpr float hall_half_width = 300.0f;
inline constexpr float hall_near_z = 640.0f;
inline constexpr float hall_far_z = 1240.0f;
inline constexpr float hall_height = 250.0f;
// The pool: a square basin of the courtyard, water 15 below the floor.
inline constexpr float pool_low = -300.0f, pool_high = 0.0f;
inline constexpr float pool_bottom = -60.0f;
inline constexpr float water_level = -15.0f;
// Four steps of 25 up and 40 deep rising along +z.
inline constexpr float stairs_x0 = 300.0f, stairs_x1 = 500.0f, stairs_z0 = -500.0f;
inline constexpr float step_rise = 25.0f, step_depth = 40.0f;
// A ramp in the hall rising 50 over 100 along +z onto a dais.
inline constexpr float ramp_x0 = -250.0f, ramp_x1 = -100.0f, ramp_z0 = 1040.0f, ramp_z1 = 1140.0f;
inline constexpr float dais_height = 50.0f;
// The lift platform's top, over the hall floor.
inline constexpr float lift_top = 100.0f;
inline constexpr float lift_x0 = 120.0f, lift_x1 = 240.0f, lift_z0 = 900.0f, lift_z1 = 1020.0f;
// The hall's two chandeliers hang from beams at these depths.
inline constexpr std::array<float, 2> chandelier_z{760.0f, 1060.0f};
// The tentacle's pit: a square well in the courtyard's south-west corner
// square of flagstones, the tentacle rooted in the middle of its floor.
inline constexpr float pit_square_low = -600.0f, pit_square_high = -300.0f;
inline constexpr float pit_low = -550.0f, pit_high = -410.0f;
inline constexpr float pit_bottom = -60.0f;
inline constexpr float tentacle_x = -480.0f, tentacle_z = -480.0f;
// The crate (a cube about its middle) breaks into the pieces of this shard
// set, "SHARDS\crate\crate.LST", with this crash.
inline constexpr float crate_half = 30.0f;
inline constexpr const char* shard_set = "crate";
inline constexpr const char* crash_sound = "z_crash.wav";
// The hall's pressure plate ("ttrig.off", trigger "gate_plate") in front of
// the gate, and the gate's portcullis in the courtyard's wall, which rises
// by gate_lift to open.
inline constexpr float plate_half = 35.0f;
inline constexpr float plate_z = 780.0f;
inline constexpr float portcullis_z = 630.0f;
inline constexpr float portcullis_height = 290.0f;
inline constexpr float gate_lift = 230.0f;

// Model file name to its typed .OFF content.
std::map<std::string, typed_off> models();

// The sprites of the level's sprite list ("banners.off"), in surface order:
// world position and size (width, height) in world units.
struct sprite_placement {
    const char* name;
    const char* texture;  // a .bmp in the level folder
    vec3 position;
    float width;
    float height;
};
const std::vector<sprite_placement>& sprites();
// The hall's light volumes, in world units: a sphere at `from` (`to` the
// same), or a chain of spheres from `from` to `to`.
struct light_placement {
    vec3 from;
    vec3 to;
    float radius;
};
const std::vector<light_placement>& lights();
// The pictures (without ".bmp") the level's surfaces and sprites name.
std::vector<std::string> texture_names();

// The water surfaces the level's scene declares: model and position.
struct water_placement {
    std::string model;
    vec3 position;
};
std::vector<water_placement> waters();
ter_file terrain_v1();
// The same level for the version 2 reader: x mirrored, angles of 0.
ter_file terrain_v2();
// The fixtures the level's script puts in rooms: (fixture name, room).
std::vector<std::pair<std::string, std::string>> fixture_rooms();
// The props the level's script puts in rooms with their bindings (the plate
// opens the gate): the gate is down until then, so the hall is shut off
// wherever they stand.
std::vector<std::pair<std::string, std::string>> prop_rooms();
// The crate's shard list.
std::string shard_list();
// Writes every file of the level into folder / "courtyard".
bool write(const std::filesystem::path& data_folder);
}  // namespace sample_level

}  // namespace writers
