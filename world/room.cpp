/*
 * Keeps one room's contents and the drawing order of its polygons. The add and remove methods
 * maintain capacity-limited lists of fixtures, scissors and entities, with fixture_layers running
 * parallel to fixtures. The scissors then answer which rooms adjoin this one and which room a
 * point or a movement ends up in. For drawing, assign_polygon_layers sorts polygons into layers
 * where each waits for those that must precede it, and revoke_polygon_layers takes back layers
 * that no longer hold; both rely on blocked() and call sync_layers first so that the tables match
 * the fixtures.
 */
#include "world/room.h"

#include <algorithm>
#include <cmath>

#include "base/math/plane3.h"
#include "base/mono_screen.h"
#include "render/polygon.h"
#include "world/entity.h"
#include "world/fixture.h"
#include "world/polygonal_body.h"
#include "world/scissor.h"
#include "world/volume.h"

// Global counter, hidden inside room's methods by the member of the same name, hence the :: there.
// A room's stamp equals it after mark_visited, and also straight after reset.
int32_t frame_stamp = 0;

namespace {

// Returns 0 so that an add method can log and fail in a single return statement.
int32_t refuse(const char* list) {
    g_mono.write("!!!: room list full: ").write(list).new_line();
    return 0;
}

}  // namespace

int32_t translucent_polygon_count(const polygonal_body& body) {
    int32_t n = 0;
    for (const polygon& p : body.polygons)
        if (p.is_translucent()) ++n;
    return n;
}

room::room() { reset(); }

// Defaulted here, where the included headers make volume_set and light_sphere_list complete types
// for deletion.
room::~room() = default;

// Empties the lists without deleting the fixtures, scissors or entities they point to; only the
// two volume objects are destroyed. The constructor relies on this for its starting values.
void room::reset() {
    name.fill('\0');
    fixtures.clear();
    fixture_layers.clear();
    scissors.clear();
    entities.clear();
    translucent_fixtures.clear();
    second_pass_count = 0;
    light_level = 31;
    camera_volumes.reset();
    light_spheres.reset();
    use_transfer_points = 0;
    camera_minimum_height = -10000.0f;
    layer_count = 0;
    fixture_moved = 0;
    always_depth_compared = 0;
    layers_stale = 0;
    index = -1;
    current = {};
    frame_stamp = ::frame_stamp;
    search_mark = 0;
}

// Returns 1 when added, 0 for null or a full list. Both capacities are checked before anything is
// stored, so a refusal leaves the room unchanged.
int32_t room::add_fixture(polygonal_body* fixture) {
    if (fixture == nullptr) return 0;
    if (fixtures.size() >= fixture_capacity) return refuse("fixtures");
    const bool translucent = translucent_polygon_count(*fixture) > 0;
    if (translucent && translucent_fixtures.size() >= translucent_capacity) return refuse("translucent fixtures");
    fixtures.push_back(fixture);
    // One layer byte per polygon, at the same index as the fixture; every polygon starts unplaced.
    fixture_layers.emplace_back(fixture->polygons.size(), no_layer);
    fixture->room = this;
    // The word class is needed because the parameter named fixture hides the type.
    if (auto* f = dynamic_cast<class fixture*>(fixture)) f->body_room = this;
    if (translucent) translucent_fixtures.push_back(fixture);
    layers_stale = 1;
    return 1;
}

void room::remove_fixture(polygonal_body* fixture) {
    for (size_t i = fixtures.size(); i-- > 0;) {
        if (fixtures[i] != fixture) continue;
        fixture->room = nullptr;
        if (auto* f = dynamic_cast<class fixture*>(fixture)) f->body_room = nullptr;
        fixtures.erase(fixtures.begin() + static_cast<std::ptrdiff_t>(i));
        // Must go together with the entry in fixtures, or all later fixtures would use their
        // neighbour's layers.
        fixture_layers.erase(fixture_layers.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    // The translucent list is shorter and has its own indices, so it needs a separate search.
    for (size_t i = translucent_fixtures.size(); i-- > 0;) {
        if (translucent_fixtures[i] != fixture) continue;
        translucent_fixtures.erase(translucent_fixtures.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
}

int32_t room::add_scissor(scissor* s) {
    if (s == nullptr) return 0;
    if (scissors.size() >= scissor_capacity) return refuse("scissors");
    scissors.push_back(s);
    return 1;
}

int32_t room::add_actor(entity* e) {
    if (e == nullptr) return 0;
    if (entities.size() >= entity_capacity) return refuse("entities");
    entities.push_back(e);
    // remove_actor tests flags again, so the count stays right only if flags does not change
    // between zero and nonzero while the entity is in the room.
    if (e->flags != 0) ++second_pass_count;
    return 1;
}

void room::remove_actor(entity* e) {
    for (size_t i = entities.size(); i-- > 0;) {
        if (entities[i] != e) continue;
        if (e->flags != 0) --second_pass_count;
        entities.erase(entities.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

void room::mark_visited() { frame_stamp = ::frame_stamp; }

// Kind 1 extends the camera volumes, kind 2 the light spheres, and other kinds are ignored. Each
// set is created on first use, so a null pointer means the room has none. Angles have no effect on
// lights.
void room::add_ellipsoid_volume(const vec3& centre, const vec3& semi_axes, const vec3& angles, int32_t kind) {
    if (kind == 1) {
        if (!camera_volumes) camera_volumes = std::make_unique<volume_set>();
        camera_volumes->add_include_ellipsoid(centre, semi_axes, angles, nullptr);
    } else if (kind == 2) {
        if (!light_spheres) light_spheres = std::make_unique<light_sphere_list>();
        light_spheres->add_ellipsoid(centre, semi_axes.x, semi_axes.y, semi_axes.z);
    }
}

// Only camera volumes can have exclusions. One that arrives before any inclusion still creates the
// set.
void room::add_ellipsoid_exclusion(const vec3& centre, const vec3& semi_axes, const vec3& angles, int32_t kind) {
    if (kind != 1) return;
    if (!camera_volumes) camera_volumes = std::make_unique<volume_set>();
    camera_volumes->add_exclude_ellipsoid(centre, semi_axes, angles, nullptr);
}

// Kinds work as in add_ellipsoid_volume; for lights, stretch and angles are dropped.
void room::add_two_node_volume(const vec3& p0, float r0, const vec3& p1, float r1, const vec3& stretch,
                               const vec3& angles, int32_t kind) {
    if (kind == 1) {
        if (!camera_volumes) camera_volumes = std::make_unique<volume_set>();
        camera_volumes->add_include_two_node(p0, r0, p1, r1, stretch, angles, nullptr);
    } else if (kind == 2) {
        if (!light_spheres) light_spheres = std::make_unique<light_sphere_list>();
        light_spheres->add_chain(p0, r0, p1, r1);
    }
}

void room::add_two_node_exclusion(const vec3& p0, float r0, const vec3& p1, float r1, const vec3& stretch,
                                  const vec3& angles, int32_t kind) {
    if (kind != 1) return;
    if (!camera_volumes) camera_volumes = std::make_unique<volume_set>();
    camera_volumes->add_exclude_two_node(p0, r0, p1, r1, stretch, angles, nullptr);
}

// Writes one entry per scissor, so out needs room for scissors.size() pointers, and a room reached
// through two scissors appears twice. A scissor can be listed from either side, hence the choice
// of the room that is not this one.
int32_t room::get_neighbour_rooms(room** out) const {
    int32_t n = 0;
    for (const scissor* s : scissors) out[n++] = s->own_room == this ? s->other_room : s->own_room;
    return n;
}

// Needs one more slot in out than get_neighbour_rooms, as this room comes first.
int32_t room::get_room_and_neighbours(room** out) {
    out[0] = this;
    return get_neighbour_rooms(out + 1) + 1;
}

scissor* room::find_scissor_to(const room* other) const {
    for (scissor* s : scissors)
        if (s->other_room == other) return s;
    return nullptr;
}

int32_t room::is_same_or_neighbour(const room* other) const {
    if (other == this) return 1;
    for (const scissor* s : scissors)
        if ((s->own_room == this ? s->other_room : s->own_room) == other) return 1;
    return 0;
}

// Follows a movement through the scissor plane it cuts nearest to its start; when none is cut, the
// result is self.
room* room::room_across_scissor(room* self, const vec3& from, const vec3& to) {
    if (self == nullptr) return nullptr;
    room* result = self;
    float best = 0.0f;
    bool found = false;
    for (scissor* s : self->scissors) {
        const polygon& p = *s->poly;
        const plane3 plane(p.world_centroid, p.normals->world_normal);
        // Starts as the far end; cut_segment turns it into the crossing point, from which the
        // distance is measured.
        vec3 cut = to;
        if (plane.cut_segment(from, cut) == 0) continue;
        const float d = vec3::length_squared(cut - from);
        if (!found || d < best) {
            best = d;
            found = true;
            result = s->other_room;
        }
    }
    return result;
}

// Picks the nearest scissor, then decides by the side of its plane. The normal points into this
// room: with centroid (0,0,0) and normal (0,0,1), a point at z = -2 gives -2 and the other room,
// while z = 0 stays here.
room* room::resolve_room_of_point(room* self, const vec3& point) {
    if (self == nullptr) return nullptr;
    if (self->scissors.empty()) return self;
    const scissor* nearest = nullptr;
    float best = 9999999.0f;
    for (const scissor* s : self->scissors) {
        const float d = s->distance_to(point);
        if (d < best) {
            best = d;
            nearest = s;
        }
    }
    // Every scissor farther than the start distance: the point stays here.
    if (nearest == nullptr) return self;
    const polygon& p = *nearest->poly;
    return vec3::dot(point - p.world_centroid, p.normals->world_normal) >= 0.0f ? self : nearest->other_room;
}

namespace {

// Whether some polygon q of the room (layer at or above `level`, not p) must
// be drawn before p.
bool blocked(const room& r, size_t fi, size_t pi, int32_t level) {
    const polygon& p = r.fixtures[fi]->polygons[pi];
    for (size_t fj = 0; fj < r.fixtures.size(); ++fj) {
        const polygonal_body& other = *r.fixtures[fj];
        for (size_t pj = 0; pj < other.polygons.size(); ++pj) {
            if (fj == fi && pj == pi) continue;
            // Polygons in lower layers are already drawn by then. Those at this same level still
            // block, which makes the result independent of the visiting order, and unplaced ones
            // block too because no_layer is the highest value.
            if (r.polygon_layer(fj, pj) < level) continue;
            const int order = polygon_depth_order(p, other.polygons[pj]);
            if (order == 1 || order == 2) return true;
        }
    }
    return false;
}

}  // namespace

// Writes the room's table and, for a fixture, its own copy, so layer changes should go through
// here to keep the two equal.
void room::set_polygon_layer(size_t fi, size_t p, uint8_t layer) {
    fixture_layers[fi][p] = layer;
    if (auto* f = dynamic_cast<fixture*>(fixtures[fi])) f->set_polygon_layer(static_cast<int32_t>(p), layer);
}

// Gives new or resized fixtures a fresh row of unplaced polygons; rows of matching size keep their
// layers.
void room::sync_layers() {
    if (fixture_layers.size() != fixtures.size()) fixture_layers.resize(fixtures.size());
    for (size_t i = 0; i < fixtures.size(); ++i)
        if (fixture_layers[i].size() != fixtures[i]->polygons.size())
            fixture_layers[i].assign(fixtures[i]->polygons.size(), no_layer);
}

// Peels the polygons into layers from the given level up; 0 starts afresh, a higher level keeps
// the layers below it. If B must follow A and C must follow B, A gets 0, B gets 1, C gets 2 and
// layer_count becomes 3.
void room::assign_polygon_layers(int32_t level) {
    sync_layers();
    if (level == 0) {
        for (size_t fi = 0; fi < fixtures.size(); ++fi)
            for (size_t pi = 0; pi < fixture_layers[fi].size(); ++pi) set_polygon_layer(fi, pi, no_layer);
        translucent_fixtures.clear();
        layer_count = 0;
    }
    // Levels are bytes; 255 means none, so at most 255 passes.
    for (; level < no_layer; ++level) {
        bool placed = false;
        for (size_t fi = 0; fi < fixtures.size(); ++fi) {
            const polygonal_body& f = *fixtures[fi];
            for (size_t pi = 0; pi < f.polygons.size(); ++pi) {
                if (polygon_layer(fi, pi) <= level) continue;
                if (blocked(*this, fi, pi, level)) continue;
                set_polygon_layer(fi, pi, static_cast<uint8_t>(level));
                layer_count = level + 1;
                placed = true;
            }
        }
        // Either all polygons are placed or the rest block one another in a cycle; the latter keep
        // no_layer.
        if (!placed) break;
    }
    rebuild_translucent_list();
}

// Unplaces each polygon that now has to wait for one in its own or a higher layer. A revoked
// polygon counts as highest, so it can in turn unplace those after it as the loop climbs.
// layer_count is left as it was.
void room::revoke_polygon_layers(int32_t level) {
    sync_layers();
    const int32_t first = level;
    for (; level < layer_count; ++level) {
        for (size_t fi = 0; fi < fixtures.size(); ++fi) {
            const polygonal_body& f = *fixtures[fi];
            for (size_t pi = 0; pi < f.polygons.size(); ++pi) {
                if (polygon_layer(fi, pi) != level) continue;
                if (blocked(*this, fi, pi, level)) set_polygon_layer(fi, pi, no_layer);
            }
        }
    }
    if (first == 0) rebuild_translucent_list();
}

// Follows the order of fixtures; translucent ones beyond the capacity are left out without a
// message.
void room::rebuild_translucent_list() {
    translucent_fixtures.clear();
    for (polygonal_body* f : fixtures)
        if (translucent_polygon_count(*f) > 0 && translucent_fixtures.size() < translucent_capacity)
            translucent_fixtures.push_back(f);
}
