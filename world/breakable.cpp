/*
 * Loads named sets of shard models into a fixed table and lets breakables throw them. A breakable
 * keeps only the index of its set: shatter takes the standing fixture out of its room, places the
 * set's models about its centre and marks the set in use, update flies them until the last has
 * dropped, and stop_burst ends the flight early. The models belong to the table and are shared, so
 * one set serves one burst at a time. The fixture box at the end is separate: it measures a
 * fixture in its own axes and tests a blade's triangle against that.
 */
#include "world/breakable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "actors/actor.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "base/global.h"
#include "base/math/intersection.h"
#include "base/token_file.h"
#include "game/game.h"
#include "platform/positional_sound.h"
#include "platform/sound_system.h"
#include "render/polygon.h"
#include "world/fixture.h"
#include "world/floor.h"
#include "world/level_env.h"
#include "world/moving_object.h"
#include "world/room.h"

namespace shard_sets {

namespace {

// Slots 0 to loaded - 1 are complete sets. load raises this on its last line, so a list that
// throws part way leaves nothing that find_or_load could return.
int32_t loaded = 0;

[[noreturn]] void refuse(const std::string& list, const char* what) { throw file_error(what + (" in " + list)); }

}  // namespace

std::array<shard_set, capacity>& table() {
    static std::array<shard_set, capacity> sets{};
    return sets;
}

int32_t count() { return loaded; }

shard_set& at(int32_t index) { return table()[static_cast<size_t>(index)]; }

// Names stay in the slots, but the search stops at loaded. An index kept from before fails the
// bounds tests of shatter, update and stop_burst until enough new sets have been loaded.
void clear() {
    loaded = 0;
    for (shard_set& s : table()) s.in_use = 0;
}

void free_all() {
    for (shard_set& s : table()) {
        for (auto& m : s.models) {
            // A piece still lying in a room leaves it with its model.
            if (m != nullptr && m->body_room != nullptr) m->body_room->remove_fixture(m.get());
            m.reset();
        }
        s.shard_count = 0;
        s.in_use = 0;
    }
    loaded = 0;
}

int32_t find_or_load(const char* name) {
    for (int32_t i = 0; i < loaded; ++i)
        if (std::strcmp(at(i).name.data(), name) == 0) return i;
    return load(name);
}

int32_t load(const char* name) {
    const std::string folder = std::string("SHARDS\\") + name + "\\";
    const std::string list = folder + name + ".LST";
    if (loaded >= capacity) refuse(list, "Too many shard sets");
    if (std::strlen(name) >= static_cast<size_t>(shard_set::name_size)) refuse(list, "Shard set name too long");
    shard_set& s = at(loaded);
    // After clear the slot may still hold the models of an earlier set.
    for (auto& m : s.models) m.reset();
    s.shard_count = 0;
    s.in_use = 0;
    token_file reader(1);
    reader.open(list.c_str());
    // One more than the field holds tells a name that does not fit.
    char sound[shard_set::sound_size + 1]{};
    reader.next_token(sound);
    if (std::strlen(sound) >= static_cast<size_t>(shard_set::sound_size)) refuse(list, "Sound name too long");
    std::memcpy(s.sound.data(), sound, sizeof s.sound);
    s.sound.back() = '\0';
    int32_t n = 0;
    reader.read_int(n);
    if (n < 0 || n > shard_set::shard_capacity) refuse(list, "Bad shard count");
    float smallest = 100000.0f, largest = -100000.0f;
    for (int32_t k = 0; k < n; ++k) {
        char model[token_file::name_size + 1]{};
        reader.next_token(model);
        if (std::strlen(model) >= token_file::name_size) refuse(list, "Shard model name too long");
        const std::string path = folder + model;
        // A missing piece is the list's fault: it is named with the list
        // instead of stopping the program as a missing level model does.
        if (data_file_exists(path.c_str()) == 0) throw file_error("Missing shard model " + path + " in " + list);
        s.models[static_cast<size_t>(k)] =
            std::make_unique<fixture>(path.c_str(), "", current_terrain_folder.c_str(), 0.0f, 0.0f, 0.0f, -1);
        fixture& piece = *s.models[static_cast<size_t>(k)];
        piece.set_polygon_tag(0);
        s.shard_count = k + 1;
        for (const body_vertex& v : piece.vertices) {
            smallest = std::min(smallest, v.world.x);
            largest = std::max(largest, v.world.x);
        }
    }
    // A list of no pieces gives (-100000 - 100000) * 0.5 = -100000 here; shatter scales only by a
    // half size above zero, so the value is never divided by.
    s.half_size = (largest - smallest) * 0.5f;
    reader.close();
    std::memset(s.name.data(), 0, s.name.size());
    std::memcpy(s.name.data(), name, std::strlen(name));
    return loaded++;
}

}  // namespace shard_sets

namespace {

envir* level() {
    environment_reference* ref = g_environment_reference;
    return ref != nullptr ? ref->world : nullptr;
}

// The two big boxes break about the middle of their body, not their corner,
// and lose their lid with them.
const char* lid_of(const fixture* f) {
    envir* w = level();
    if (w == nullptr || f == nullptr) return nullptr;
    if (f == w->get_fixture("184bgbox.off", 1)) return "183boxdr.off";
    if (f == w->get_fixture("94bigbox.off", 1)) return "93boxdor.off";
    return nullptr;
}

}  // namespace

// The four vectors run parallel to the set's models: entry k of each belongs to piece k. They are
// sized once, from the set's count at this moment.
breakable::breakable(const char* set_name) {
    set = shard_sets::find_or_load(set_name);
    shard_count = shard_sets::at(set).shard_count;
    const auto n = static_cast<size_t>(shard_count);
    drop_levels.assign(n, 0.0f);
    velocities.assign(n, vec3{});
    spins.assign(n, so3{});
    active.assign(n, 0);
}

breakable::~breakable() { stop_burst(); }

void breakable::make_pair(fixture* f, fixture* broken) {
    body = f;
    pair = broken;
    bursting = 0;
    intact = 1;
    float smallest = 100000.0f, largest = -100000.0f;
    if (f != nullptr)
        for (const body_vertex& v : f->vertices) {
            smallest = std::min(smallest, v.world.x);
            largest = std::max(largest, v.world.x);
        }
    radius = (largest - smallest) * 0.5f;
    if (broken != nullptr && f != nullptr && f->body_room != nullptr) {
        // The broken version is parked far away but already turned like the standing one, so
        // shatter has only to give it a position.
        broken->polygonal_body::position = {-10000.0f, -10000.0f, -10000.0f};
        broken->polygonal_body::orientation = f->polygonal_body::orientation;
        broken->transform();
    }
}

void breakable::reset() {
    body = nullptr;
    intact = 0;
    bursting = 0;
}

room* breakable::room() const { return intact != 0 && body != nullptr ? body->body_room : nullptr; }

vec3 breakable::centre() const {
    if (body == nullptr) return {};
    const vec3& at = body->polygonal_body::position;
    if (lid_of(body) == nullptr) return at;
    vec3 offset{};
    // The offset is given in the fixture's own axes and turned into the world's, so the centre
    // stays in the body however the box is turned.
    body->polygonal_body::orientation.transform_vec({-52.5f, 52.5f, 0.0f}, offset);
    return at + offset;
}

int32_t breakable::contains_blade(const polygon& blade) const {
    const vec3 c = centre();
    return sphere_touches_polygon(blade.shape(), c.x, c.y, c.z, radius) ? 1 : 0;
}

void breakable::shatter() {
    // A broken one stays broken.
    if (body == nullptr || intact == 0 || set < 0 || set >= shard_sets::count()) return;
    shard_set& s = shard_sets::at(set);
    // The pieces are the set's single copy. A breakable refused here stays intact and can be
    // broken by a later blow.
    if (s.in_use != 0) return;
    const vec3 at = body->polygonal_body::position;
    sound_position where;
    where.point = at;
    positional_sound crash(find_or_load_sample(s.sound.data(), 0, 0), where, 0);
    crash.play(32767, 0, 1.0f, 0);
    // Kept before body_room is cleared, since the pieces are added to this room further down.
    class room* in = body->body_room;
    if (in != nullptr) in->remove_fixture(body);
    body->body_room = nullptr;
    if (pair != nullptr) {
        pair->polygonal_body::position = at;
        // The request is raised just for this one update_world call, which follows the move to the
        // new position.
        pair->relight_request = 1;
        pair->update_world();
        pair->relight_request = 0;
    }
    if (const char* lid_name = lid_of(body)) {
        fixture* lid = level()->get_fixture(lid_name, 0);
        if (lid->body_room != nullptr) lid->body_room->remove_fixture(lid);
    }
    const vec3 c = centre();
    const so3& turn = body->polygonal_body::orientation;
    // A set whose pieces have no width keeps them at their own size.
    const float scale = s.half_size > 0.0f ? radius / s.half_size : 1.0f;
    for (int32_t k = 0; k < shard_count; ++k) {
        const auto i = static_cast<size_t>(k);
        fixture& piece = *s.models[i];
        // The level is for the piece's origin, as update compares it: with the centre at 100,
        // radius 50 and a local centre 10 above the origin, the piece goes once its origin is
        // below 40.
        drop_levels[i] = c.y - radius - piece.local_centre.y;
        piece.polygonal_body::position = c;
        piece.polygonal_body::orientation = turn;
        // A fixture of radius 60 with a set of half size 30 doubles the pieces.
        piece.set_scale(scale, scale, scale);
        piece.transform();
        if (in != nullptr) in->add_fixture(&piece);
        std::array<int32_t, 3> angles{};
        for (int32_t& a : angles) {
            // For a non-negative draw this gives -30 to 29, and negative angles are wrapped by
            // 256, so -30 becomes 226.
            a = runtime_rand() % 60 - 30;
            if (a < 0) a += 256;
        }
        spins[i].set(angles[0], angles[1], angles[2]);
        // Drawn in separate initialisers, so the order of the draws is fixed; the third goes to x
        // and the first to z.
        const int32_t r1 = runtime_rand(), r2 = runtime_rand(), r3 = runtime_rand();
        vec3 placed{};
        piece.world_centre_of(placed);
        // For non-negative draws x and z get -250 to 249 and y gets 150 to 449, always upwards.
        // Twice the way from the centre to the piece is added, so outer pieces fly outwards
        // faster. The piece must be transformed first, as its world centre is read here.
        velocities[i] = vec3{static_cast<float>(r3 % 500 - 250), static_cast<float>(r2 % 300 + 150),
                             static_cast<float>(r1 % 500 - 250)} +
                        (placed - c) * 2.0f;
        active[i] = 1;
    }
    intact = 0;
    bursting = 1;
    s.in_use = 1;
}

void breakable::update() {
    if (bursting == 0 || set < 0 || set >= shard_sets::count()) return;
    shard_set& s = shard_sets::at(set);
    bool flying = false;
    for (int32_t k = 0; k < shard_count; ++k) {
        const auto i = static_cast<size_t>(k);
        if (active[i] == 0) continue;
        fixture& piece = *s.models[i];
        so3& turn = piece.polygonal_body::orientation;
        // The step uses the velocity from before this step's gravity, which is taken off further
        // down. At 50 steps a second a speed of 100 moves the piece by 2.
        vec3 p = piece.polygonal_body::position + velocities[i] / g_rate_per_second;
        // The piece turns about its own centre: the origin moves by what the
        // turn takes the centre away from where it was. (Adding that instead
        // of taking it off would whirl the piece about a point twice as far.)
        const vec3& centre = piece.local_centre;
        vec3 before{}, after{};
        turn.transform_vec(centre, before);
        turn = spins[i].multiply(turn);
        turn.transform_vec(centre, after);
        // A centre at (10, 0, 0) turned to (0, 10, 0) moves the origin by (10, -10, 0), and the
        // centre is back where it was.
        p = p + before - after;
        piece.polygonal_body::position = p;
        piece.transform();
        velocities[i].y -= g_gravity / g_rate_per_second;
        if (p.y < drop_levels[i]) {
            active[i] = 0;
            if (piece.body_room != nullptr) piece.body_room->remove_fixture(&piece);
        } else {
            flying = true;
        }
    }
    // Releasing the set when the last piece has dropped lets another breakable of the same kind
    // burst.
    if (!flying) {
        bursting = 0;
        s.in_use = 0;
    }
}

void breakable::stop_burst() {
    // in_use is released only by the breakable that is bursting, so destroying an idle one cannot
    // end another's burst. If the index is past the loaded sets, just the flag below is cleared.
    if (set >= 0 && set < shard_sets::count() && bursting != 0) {
        shard_set& s = shard_sets::at(set);
        for (int32_t k = 0; k < shard_count; ++k) {
            const auto i = static_cast<size_t>(k);
            if (active[i] == 0) continue;
            active[i] = 0;
            fixture* piece = s.models[i].get();
            if (piece != nullptr && piece->body_room != nullptr) piece->body_room->remove_fixture(piece);
        }
        s.in_use = 0;
    }
    bursting = 0;
}

void fixture_box::set(fixture* f) {
    body = f;
    if (f == nullptr) return;
    const so3& turn = f->polygonal_body::orientation;
    // The box is measured from world vertices: the position is taken off and the turn undone, so
    // the limits hold wherever the fixture later stands.
    for (const body_vertex& v : f->vertices) {
        vec3 local{};
        const vec3 d = v.world - f->polygonal_body::position;
        turn.transform_inverse(d.x, d.y, d.z, local);
        low = {std::min(low.x, local.x), std::min(low.y, local.y), std::min(low.z, local.z)};
        high = {std::max(high.x, local.x), std::max(high.y, local.y), std::max(high.z, local.z)};
    }
}

room* fixture_box::room() const { return body != nullptr ? body->body_room : nullptr; }

int32_t fixture_box::blade_contact(vec3& out, const polygon& blade) const {
    if (body == nullptr) return 0;
    const vec3& at = body->polygonal_body::position;
    // Set before the tests, so a miss also leaves the fixture's position in out.
    out = at;
    const polygon_view view = blade.shape();
    const polygon_shape& s = view;
    if (s.vertex_count() < 3) return 0;
    // The distance from the fixture's position to the blade's plane; beyond the bounding radius no
    // point of the blade can touch.
    if (std::fabs(vec3::dot(s.world_normal, s.world[0] - at)) > body->bounding_radius) return 0;
    const so3& turn = body->polygonal_body::orientation;
    std::array<vec3, 3> local{};
    for (size_t i = 0; i < 3; ++i) {
        const vec3 d = s.world[i] - at;
        turn.transform_inverse(d.x, d.y, d.z, local[i]);
    }
    // Compares the extent of the three points with the box along one of its axes. Points at 12, 15
    // and 20 against -10 to 10 have none below 10, so the blade is clear; points at -20, 15 and 20
    // overlap although none lies inside.
    const auto overlaps = [&](float vec3::*axis, float lo, float hi) {
        bool above = false, below = false;
        for (const vec3& p : local) {
            above = above || p.*axis > lo;
            below = below || p.*axis < hi;
        }
        return above && below;
    };
    if (!overlaps(&vec3::x, low.x, high.x) || !overlaps(&vec3::y, low.y, high.y) || !overlaps(&vec3::z, low.z, high.z))
        return 0;
    vec3 c = (local[0] + local[1] + local[2]) / 3.0f;
    const float length = vec3::length(c);
    // Shortens the way without turning it: a mean 300 away with a radius of 100 is scaled by a
    // third.
    if (length > body->bounding_radius) c = c * (body->bounding_radius / length);
    // Back to the world's axes: left in the box's own, the point of a turned
    // fixture would land beside the blade, turned about the fixture.
    vec3 world{};
    turn.transform_vec(c, world);
    out = at + world;
    return 1;
}
