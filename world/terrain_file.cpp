/*
 * Reads a level's terrain file token by token and fills the environment from it. The version found
 * on opening selects one of two object readers, and both empty the polygon table, the rooms and
 * the breakable lists before adding anything. Tokens have no labels, so each one has to be
 * consumed in file order even when its value is dropped. Bad counts, names and numbers are mostly
 * refused by an exception that carries the file name. Once the objects are in, the sprites are
 * updated and some level folders get a palette effect.
 */
#include "world/terrain_file.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/errors.h"
#include "base/global.h"
#include "base/math/so3.h"
#include "base/token_file.h"
#include "events/palette_effects.h"
#include "platform/impact_material.h"
#include "render/palette_manager.h"
#include "render/polygon.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "world/breakable.h"
#include "world/entity.h"
#include "world/entity_names.h"
#include "world/fixture.h"
#include "world/level_env.h"
#include "world/polygonal_body.h"
#include "world/scissor.h"
#include "world/trigger.h"

namespace {

constexpr float file_unit = 60.0f;
constexpr int32_t object_name_size = 64;
constexpr int32_t model_path_size = 156;

namespace object_flags {
// Three more floats follow the flags word in the file; they are read and dropped.
constexpr uint32_t ignored_floats = 0x0001;
constexpr uint32_t water = 0x0004;
constexpr uint32_t tag_two = 0x0008;
constexpr uint32_t sprite_list = 0x0010;
constexpr uint32_t lava = 0x0040;
constexpr uint32_t trigger = 0x0100;
constexpr uint32_t scissor = 0x0200;
constexpr uint32_t breakable = 0x0400;
constexpr uint32_t fixture_box = 0x0800;
constexpr uint32_t in_room = 0x8000;
}  // namespace object_flags

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char can hold for non-ASCII letters.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "water" is no row of the impact table, and asking for a material by a name
// it lacks stops the program: a water object keeps the silent default.
impact_material terrain_material(uint32_t flags) {
    return (flags & object_flags::water) != 0 ? impact_material() : impact_material("rock");
}

// Keeps the caller's pointers and reference without copying, so the strings and the environment
// must outlive it.
class terrain_reader {
public:
    terrain_reader(envir& w, const char* file, const char* folder) : world(w), file_name(file), level_folder(folder) {}

    // Nothing is rolled back: whatever was already put into the environment stays there when this
    // throws.
    [[noreturn]] void refuse(const char* what) const {
        throw file_error(std::string(what) + " in " + file_name);
    }

    int32_t integer() {
        int32_t v = 0;
        reader.read_int(v);
        return v;
    }
    float real() {
        float v = 0.0f;
        reader.read_float(v);
        // A NaN or infinity would poison every position made from it.
        if (!std::isfinite(v)) refuse("Bad number");
        return v;
    }
    // A count that must lie in 0..limit.
    int32_t count(int32_t limit, const char* what) {
        const int32_t n = integer();
        if (n < 0 || n > limit) refuse(what);
        return n;
    }
    // A name token; one that fills the name buffer is refused rather than cut.
    void name_token(char (&out)[object_name_size]) {
        // The buffer is one larger than the name, so a token of 64 characters shows its length and
        // is refused. The longest accepted name has 63.
        char token[object_name_size + 1]{};
        reader.next_token(token, sizeof token);
        if (std::strlen(token) >= object_name_size) refuse("Object name too long");
        std::memcpy(out, token, sizeof out);
        out[object_name_size - 1] = '\0';
    }
    std::string model_path(const char* name) const {
        // Folder and name are joined as they are, so the folder must end with its separator. The
        // limit leaves room for a terminator: 155 characters pass and 156 are refused.
        std::string path = std::string(level_folder) + name;
        if (path.size() >= model_path_size) refuse("Model path too long");
        return path;
    }

    void read();
    void read_v1();
    void read_v2();
    void apply_v1_flags(polygonal_body* body, bool is_fixture, uint32_t flags, const char* name);
    void add_palette_effect() const;
    // Both readers call this before their first object, so that the breakable and box lists hold
    // fixtures of this file alone.
    void forget_breakables() {
        world.breakables.clear();
        world.fixture_boxes.clear();
        shard_sets::clear();
    }

    envir& world;
    const char* file_name;
    const char* level_folder;
    token_file reader{-1};
    bool lava_texture_loaded = false;
};


void terrain_reader::read() {
    reader.open(file_name);
    // The version is taken only after the file is open. A number other than 1 or 2 runs neither
    // reader, while the steps below still run.
    const int32_t version = reader.expected_version;
    if (version == 1)
        read_v1();
    else if (version == 2)
        read_v2();
    // The sprites just read find their footing and their room.
    update_sprites();
    add_palette_effect();
    // TODO: the path map and the compass come with their owners.
    reader.close();
}

// Only the first four characters of the folder decide, in any case, so "Lava2" counts as lava. A
// folder path that starts with a parent directory matches nothing, and a shorter one is simply
// compared as it is.
void terrain_reader::add_palette_effect() const {
    // Lava levels pulse their glowing colours, tent levels their cloth.
    const std::string kind = lower(std::string(level_folder).substr(0, 4));
    int32_t low = 0, high = 0;
    if (kind == "lava") {
        low = 240;
        high = 246;
    } else if (kind == "tent") {
        low = 248;
        high = 251;
    } else {
        return;
    }
    // An event of the level: it starts with the "startup" blocks.
    auto* effect = new color_oscillator(palette_manager_object, low, high, 0, 0.4f, 1.0f, 0.1f, 0.9f, 0.0f);
    // The second wave is attached before the event enters the table. The raw pointer is handed
    // over there and not deleted here.
    effect->wave->append_child(std::make_unique<oscillator_free>(0.1f, 0.05f, -0.05f, 0.5f));
    add_to_event_table(effect);
}

void terrain_reader::apply_v1_flags(polygonal_body* body, bool is_fixture, uint32_t flags, const char* name) {
    body->terrain_flags = flags;
    body->set_impact_material(terrain_material(flags));
    if ((flags & object_flags::tag_two) != 0)
        for (polygon& p : body->polygons) p.tag = 2;
    // Lava comes after the tag-two step, so an object with both flags ends with tag 3. Kind and
    // tag are replaced, while the lava bits are added to the polygon flags already there.
    if ((flags & object_flags::lava) != 0) {
        for (polygon& p : body->polygons) {
            p.kind = 3;
            p.tag = 3;
            p.flags |= floor_flags::lava | floor_flags::lava_bed;
        }
        // The fire of actors standing in lava takes this texture later; it
        // is loaded with the level, once.
        if (!lava_texture_loaded) {
            // Set before the load, so a texture that cannot be made is not tried again for every
            // further lava object.
            lava_texture_loaded = true;
            const std::string fire = std::string(level_folder) + "LVAFIRE.TXM";
            if (tmap* t = create_tmap(fire.c_str(), "", {90.0f, 90.0f, 90.0f}, {0.0f, 180.0f, 0.0f}, 0, 1, 0))
                delete_tmap(t);
        }
    }
    if ((flags & object_flags::in_room) != 0 && is_fixture) {
        // The room takes the object's name without an ".off" ending in any case: "hall.OFF" goes
        // to room "hall". Any other ending stays part of the name.
        std::string room_name = name;
        const size_t dot = room_name.rfind('.');
        if (dot != std::string::npos && lower(room_name.substr(dot + 1)) == "off") room_name.resize(dot);
        if (room_name.size() >= room::name_size) refuse("Room name too long");
        room* r = world.find_or_add_room(room_name.c_str());
        // The fixture entity of that name: the first one made under it.
        auto* named = dynamic_cast<fixture*>(find_entity(intern_entity_name(name, 1).index));
        // When the name finds no fixture, the body just made is used. The cast holds because this
        // branch is entered only for fixtures.
        if (named == nullptr) named = static_cast<fixture*>(body);
        // Objects sharing a name resolve to the same fixture, which may already be in a room. It
        // is taken out first so that it is not listed twice.
        if (named->body_room != nullptr) named->body_room->remove_fixture(named);
        if (r->add_fixture(named) == 0) refuse("Too many fixtures in a room");
    }
    // The two lists take only fixtures; a full list leaves the object as
    // it is.
    auto* f = is_fixture ? static_cast<fixture*>(body) : nullptr;
    if ((flags & object_flags::breakable) != 0 && f != nullptr) world.add_breakable_fixture(f, "crate");
    if ((flags & object_flags::fixture_box) != 0 && f != nullptr) world.add_fixture_box_for(f);
}

void terrain_reader::read_v1() {
    const int32_t schemes = integer();
    world.polygon_table.clear();
    world.room_count = 0;
    forget_breakables();
    // The schemes go into an array of fixed capacity, so the count has to be checked before the
    // loop.
    if (schemes > envir::light_scheme_capacity) fatal_error("Too Many Light Schemes in open_terrain()");
    if (schemes < 0) refuse("Bad light scheme count");
    for (int32_t i = 0; i < schemes; ++i) world.light_schemes[static_cast<size_t>(i)].read(reader);
    world.light_scheme_count = schemes;
    // This is the number of entries in the file, sprite lists included, so it can exceed the
    // number of bodies made.
    world.object_count = integer();
    if (world.object_count < 0) refuse("Bad object count");
    for (int32_t i = 0; i < world.object_count; ++i) {
        char name[object_name_size]{};
        name_token(name);
        const float x = real() * file_unit;
        const float y = real() * file_unit;
        const float z = real() * file_unit;
        // This value is not used, but its token must be consumed to reach the flags.
        integer();
        const auto flags = static_cast<uint32_t>(integer());
        // A sprite list has no extra floats even with the low bit set: flags 0x0011 read none,
        // flags 0x0001 read three. A mistake here would shift every token that follows.
        if ((flags & object_flags::sprite_list) == 0 && (flags & object_flags::ignored_floats) != 0) {
            real();
            real();
            real();
        }
        const std::string path = model_path(name);
        if ((flags & object_flags::sprite_list) != 0) {
            sprite::read_sprite_file(path.c_str(), level_folder, level_folder);
            continue;
        }
        polygonal_body* body = nullptr;
        bool is_fixture = false;
        // The kinds are tested in order, so an object with both bits, 0x0300, becomes a trigger
        // set.
        if ((flags & object_flags::trigger) != 0) {
            if (world.trigger_set_count() >= envir::trigger_set_capacity) refuse("Too many trigger sets");
            body = world.add_trigger_set(path.c_str(), x, y, z);
        } else if ((flags & object_flags::scissor) != 0) {
            if (world.scissor_set_count() >= envir::scissor_set_capacity) refuse("Too many scissor sets");
            // The whole path is searched, folder included, so "light" in the folder name makes
            // every scissor set of the level kind 2.
            const int32_t kind = lower(path).find("light") != std::string::npos ? 2 : 1;
            body = world.add_scissor_set(path.c_str(), x, y, z, kind);
        } else {
            if (world.fixture_count() >= envir::fixture_capacity) refuse("Too many fixtures");
            if (std::strlen(name) >= envir::fixture_name_size) refuse("Fixture name too long");
            // The bare name is registered, without the folder, while the model is loaded by its
            // full path.
            world.register_fixture_name(name);
            body = world.add_fixture(path.c_str(), level_folder, level_folder, x, y, z);
            is_fixture = true;
        }
        apply_v1_flags(body, is_fixture, flags, name);
    }
    char sky[envir::sky_name_size + 1]{};
    reader.next_token(sky, sizeof sky);
    // "none" is stored without the folder, so that it can still be recognised. The comparison is
    // case-sensitive: "None" would be taken as a file name.
    if (std::strcmp(sky, "none") == 0) {
        copy_name(world.sky_name, sky);
    } else if (!copy_name(world.sky_name, (std::string(level_folder) + sky).c_str())) {
        refuse("Sky name too long");
    }
    char second[envir::sky_name_size + 1]{};
    reader.next_token(second, sizeof second);
    if (!copy_name(world.second_name, second)) refuse("Name too long");
    const int32_t starts = count(envir::start_position_capacity, "Too many start positions");
    for (int32_t i = 0; i < starts; ++i) {
        const float x = real() * file_unit;
        const float y = real() * file_unit;
        const float z = real() * file_unit;
        world.add_start_position({x, y, z});
    }
    world.zone_count = count(envir::zone_capacity, "Too many zones");
    for (int32_t i = 0; i < world.zone_count; ++i) {
        envir::zone& zone = world.zones[static_cast<size_t>(i)];
        // Unlike the start positions, zone points are stored as read, without the factor of 60.
        zone.point.x = real();
        zone.point.y = real();
        zone.point.z = real();
        // The links form a square table, one row per zone: with 3 zones, each has 3 coordinates
        // and 3 links, 18 tokens in all.
        for (int32_t j = 0; j < world.zone_count; ++j) zone.links[static_cast<size_t>(j)] = integer();
    }
}

// This version holds objects only. Light schemes, start positions and zones are not touched and
// keep what the environment had.
void terrain_reader::read_v2() {
    world.room_count = 0;
    world.polygon_table.clear();
    forget_breakables();
    world.object_count = integer();
    if (world.object_count < 0) refuse("Bad object count");
    for (int32_t i = 0; i < world.object_count; ++i) {
        char name[object_name_size]{};
        name_token(name);
        // Negated to mirror x: 2 in the file becomes -120 in the world.
        const float x = -real() * file_unit;
        const float y = real() * file_unit;
        const float z = real() * file_unit;
        const int32_t heading = terrain_angle(real(), false);
        const int32_t pitch = terrain_angle(real(), false);
        // A roll of 90 degrees comes back as -64 and becomes 192 when 256 is added below.
        const int32_t roll = terrain_angle(real(), true);
        const std::string path = model_path(name);
        switch (terrain_v2_kind(path.c_str())) {
        case terrain_object_kind::trigger_set:
            if (world.trigger_set_count() >= envir::trigger_set_capacity) refuse("Too many trigger sets");
            world.add_trigger_set(path.c_str(), x, y, z);
            break;
        case terrain_object_kind::scissor_set:
        case terrain_object_kind::light_set:
            // Portal and light sets share one capacity.
            if (world.scissor_set_count() >= envir::scissor_set_capacity) refuse("Too many scissor sets");
            world.add_scissor_set(path.c_str(), x, y, z,
                                  terrain_v2_kind(path.c_str()) == terrain_object_kind::light_set ? 2 : 1);
            break;
        case terrain_object_kind::fixture: {
            if (world.fixture_count() >= envir::fixture_capacity) refuse("Too many fixtures");
            if (std::strlen(name) >= envir::fixture_name_size) refuse("Fixture name too long");
            world.register_fixture_name(name);
            fixture* body = world.add_fixture(path.c_str(), level_folder, level_folder, x, y, z);
            so3 ry{}, rx{}, rz{};
            ry.set_y_rotation(heading);
            rx.set_x_rotation(pitch);
            // Only the roll can be negative: its turn is taken as + 256.
            rz.set_z_rotation(roll < 0 ? roll + 256 : roll);
            const so3 yx = ry.multiply(rx);
            so3& turn = body->polygonal_body::orientation;
            turn = yx.multiply(rz);
            // The angles are written after the product is assigned, since that assignment replaces
            // the whole rotation, angles included. They must describe the same turn as the matrix.
            turn.th = heading;
            turn.phi = roll < 0 ? roll + 256 : roll;
            turn.psi = pitch;
            // Must follow the orientation, because add_fixture placed the body before its turn was
            // known.
            body->transform();
            break;
        }
        }
    }
    copy_name(world.sky_name, "none");
}

}  // namespace

// The first match wins, and the folder is searched too: "trigvol.off" is a trigger set, and
// "scislight.off" a scissor set rather than a light set.
terrain_object_kind terrain_v2_kind(const char* model_path) {
    const std::string s = lower(model_path);
    if (s.find("trig") != std::string::npos) return terrain_object_kind::trigger_set;
    if (s.find("scis") != std::string::npos) return terrain_object_kind::scissor_set;
    if (s.find("vol") != std::string::npos) return terrain_object_kind::scissor_set;
    if (s.find("light") != std::string::npos) return terrain_object_kind::light_set;
    return terrain_object_kind::fixture;
}

// For example, -90 is first brought to 270 and gives 192. 100 gives 71.1, cut to 71, or -71 when
// negated.
int32_t terrain_angle(float degrees, bool negate) {
    // fmod keeps a huge angle from looping; the result is the same as adding
    // 360 until it is not negative.
    float a = std::fmod(degrees, 360.0f);
    if (a < 0.0f) a += 360.0f;
    // Adding 360 to a tiny negative angle can round to exactly 360, which would give 256 instead
    // of 0.
    if (a >= 360.0f) a -= 360.0f;
    if (negate) a = -a;
    return static_cast<int32_t>(a * 256.0f * (1.0f / 360.0f));
}

void open_terrain(envir& world, const char* file_name, const char* colour_folder, const char* level_folder) {
    (void)colour_folder;
    terrain_reader reader(world, file_name, level_folder);
    reader.read();
}
