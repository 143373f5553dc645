/*
 * Finds the ground under a point of a level. build_room_grids sorts each room's polygons into
 * cells, collect_polygons gathers those near a point, find_floor_polygon picks the highest one
 * beneath it, and height_on_polygon turns that polygon into a height. A hint list can replace the
 * gathering for a single search, and river_surface_height works that way. The searches share
 * static scratch arrays indexed by polygon number. The environment_reference methods forward to
 * the level or the cast, and give a neutral answer when the reference is of kind 1 or has no
 * target.
 */
#include "world/floor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "render/polygon.h"
#include "world/fixture.h"
#include "world/level_env.h"
#include "world/polygonal_body.h"
#include "world/room.h"

// Null until something sets it. The level's destructor clears the world pointer inside the
// reference, not this pointer.
environment_reference* g_environment_reference = nullptr;

namespace {

// The search scratch, one for the program: searches are not re-entrant.
constexpr int32_t candidate_capacity = 16000;
// Marks polygons already queued for the fixture being walked. A polygon lies in several cells, so
// without the marks it would be queued once per cell. The entries are cleared per fixture, not for
// the whole table.
std::array<uint8_t, envir::polygon_capacity> seen{};
std::array<polygon*, candidate_capacity> candidates{};
// Marks polygons already written to the caller's list. It catches repeats that seen misses, as
// when the same fixture is reached through two rooms and has its seen marks cleared again.
std::array<uint8_t, envir::polygon_capacity> taken{};
constexpr int32_t floor_buffer_size = 400;
std::array<polygon*, floor_buffer_size> floor_buffer{};
constexpr int32_t river_capacity = 820;
std::array<polygon*, river_capacity> river_hints{};

// Whether the polygon's x-z bounds meet the square of half side r. The
// bounds count: a point exactly on the joint of two floor polygons (r 0, the
// floor search) belongs to both rather than to neither.
bool overlaps_square(const polygon& p, float cx, float cz, float r) {
    // Each axis is settled on its own: either the first vertex lies within r of the centre, or a
    // later vertex reaches back to the square from the first one's side. With cx 5, r 0 and a
    // first x of 2, dx is 3; a vertex at x 7 gives -2 <= 0, so the x bounds meet. A triangle can
    // pass although its slanted side misses the square, so callers needing the exact shape must
    // test further.
    if (p.vertex_count <= 0) return false;
    const vec3& first = p.vertices[0]->world;
    const float dx = cx - first.x;
    const float dz = cz - first.z;
    bool x_in = std::fabs(dx) <= r;
    bool z_in = std::fabs(dz) <= r;
    for (int32_t i = 1; i < p.vertex_count && !(x_in && z_in); ++i) {
        const vec3& v = p.vertices[static_cast<size_t>(i)]->world;
        if (!x_in) x_in = dx > 0.0f ? cx - v.x <= r : cx - v.x >= -r;
        if (!z_in) z_in = dz > 0.0f ? cz - v.z <= r : cz - v.z >= -r;
    }
    return x_in && z_in;
}

// Use this as an array index after id_ok has passed; the scratch arrays have polygon_capacity
// entries.
size_t id_of(const polygon& p) { return static_cast<size_t>(p.number); }
bool id_ok(const polygon& p) { return p.number >= 0 && p.number < envir::polygon_capacity; }

}  // namespace

int32_t polygon_is_walkable(const polygon& p) { return p.shading_word != 0 ? 1 : 0; }

// The grids come before the waters, because place_waters runs the floor search, which reads the
// grids and the home positions recorded while building them. The fixtures must already be in their
// rooms with their world vertices worked out.
void envir::prepare_rooms() {
    build_room_grids();
    for (int32_t i = 0; i < room_count; ++i) rooms[static_cast<size_t>(i)].assign_polygon_layers(0);
    place_waters();
}

void envir::build_room_grids() {
    room_grids.clear();
    for (int32_t i = 0; i < room_count; ++i) room_grids.push_back(std::make_unique<room_grid>());
    for (int32_t ri = 0; ri < room_count; ++ri) {
        room& r = rooms[static_cast<size_t>(ri)];
        room_grid& g = *room_grids[static_cast<size_t>(ri)];
        float x0 = 0.0f, x1 = 0.0f, z0 = 0.0f, z1 = 0.0f;
        bool any = false;
        for (polygonal_body* f : r.fixtures) {
            const auto* fx = dynamic_cast<const fixture*>(f);
            // The home position is taken again here, since the search measures a fixture's shift
            // from where it stood when its polygons were put into cells.
            if (fx != nullptr && fx->index >= 0 && static_cast<size_t>(fx->index) < fixture_home_positions.size())
                fixture_home_positions[static_cast<size_t>(fx->index)] = f->position;
            for (const body_vertex& v : f->vertices) {
                if (!any) {
                    x0 = x1 = v.world.x;
                    z0 = z1 = v.world.z;
                    any = true;
                }
                x0 = std::min(x0, v.world.x);
                x1 = std::max(x1, v.world.x);
                z0 = std::min(z0, v.world.z);
                z1 = std::max(z1, v.world.z);
            }
        }
        // The cell is a ninth of the longer side, so ten cells cover the room plus half a cell at
        // both ends. An extent of 0 to 90 gives cells of 10, an origin of -5 and a far edge of 95.
        // Cells are square, so on the shorter axis the last ones may be empty. A room without
        // extent gets size 0, which makes collect_polygons bypass the grid.
        g.cell_size = std::max(x1 - x0, z1 - z0) * 0.11111111f;
        g.half_cell = g.cell_size / 2.0f;
        g.x_origin = x0 - g.half_cell;
        g.x_end = x1 + g.half_cell;
        g.z_origin = z0 - g.half_cell;
        g.z_end = z1 + g.half_cell;
        std::array<polygon*, room_grid::cell_limit> cell{};
        for (int32_t a = 0; a < room_grid::cells_per_side; ++a) {
            for (int32_t b = 0; b < room_grid::cells_per_side; ++b) {
                const float cx = g.x_origin + static_cast<float>(a) * g.cell_size + g.half_cell;
                const float cz = g.z_origin + static_cast<float>(b) * g.cell_size + g.half_cell;
                // A polygon goes into each cell its bounds touch, so one that spans a border is
                // stored more than once. Polygons past cell_limit are left out of the cell.
                const int32_t n = collect_cell_polygons(cell.data(), room_grid::cell_limit, cx, 0.0f, cz, g.half_cell, &r);
                // Appending through the link pointer keeps the nodes in the order in which the
                // fixtures list their polygons. The nodes hold raw pointers, so a fixture's
                // polygon storage must stay put while the grid is in use.
                node_pool::node** link = &g.cells[static_cast<size_t>(10 * a + b)];
                for (int32_t k = 0; k < n; ++k) {
                    node_pool::node* node = g.pool.at(g.node_count++);
                    node->item = cell[static_cast<size_t>(k)];
                    node->next = nullptr;
                    *link = node;
                    link = &node->next;
                }
            }
        }
    }
}

int32_t envir::collect_cell_polygons(polygon** out, int32_t max, float cx, float y, float cz, float r,
                                     room* in_room) {
    (void)y;
    int32_t n = 0;
    for (polygonal_body* f : in_room->fixtures) {
        for (polygon& p : f->polygons) {
            if (n >= max) return n;
            // Polygons flagged class_c stay out of the cells unless camclip is set too, so a
            // search through the grid cannot return them whatever its masks say.
            if ((p.flags & floor_flags::class_c) != 0 && (p.flags & floor_flags::camclip) == 0) continue;
            if (!overlaps_square(p, cx, cz, r)) continue;
            if (std::find(out, out + n, &p) != out + n) continue;
            out[n++] = &p;
        }
    }
    return n;
}

// Gathers in two passes: the first queues candidates from the rooms' fixtures by sphere and cell,
// the second tests each one's present bounds and drops repeats. With a null room all rooms of the
// level are walked, otherwise the given one and its neighbours. Height plays no part, so polygons
// on other storeys are returned too. Results past max, or past the candidate capacity, are dropped
// silently.
int32_t envir::collect_polygons(polygon** out, int32_t max, float x, float y, float z, float radius, room* in_room,
                                uint32_t skip_mask, uint32_t keep_mask) {
    (void)y;
    const float r = radius;
    std::array<room*, room::scissor_capacity + 1> list{};
    int32_t room_total = 0;
    if (in_room != nullptr) {
        room_total = in_room->get_room_and_neighbours(list.data());
    }
    // While the flag is -1, polygons marked nohero are refused; another value admits them for this
    // one call, as the flag goes back to -1 at the end.
    const bool default_flag = floor_flag == -1;
    int32_t candidate_count = 0;
    auto accept = [&](const polygon& p) {
        // A bit of keep_mask overrides skip_mask. Skipping 0x800 and keeping 0x4000000 refuses
        // flags 0x800 but accepts 0x4000800; with a keep mask of 0 the skip is absolute.
        if ((p.flags & skip_mask) != 0 && (p.flags & keep_mask) == 0) return false;
        if (default_flag && (p.flags & floor_flags::nohero) != 0) return false;
        return true;
    };
    const int32_t rooms_to_walk = in_room != nullptr ? room_total : room_count;
    for (int32_t ri = 0; ri < rooms_to_walk && candidate_count < candidate_capacity; ++ri) {
        room* rm = in_room != nullptr ? list[static_cast<size_t>(ri)] : &rooms[static_cast<size_t>(ri)];
        if (rm == nullptr || rm->index < 0 || rm->index >= room_count) continue;
        const room_grid* g =
            static_cast<size_t>(rm->index) < room_grids.size() ? room_grids[static_cast<size_t>(rm->index)].get() : nullptr;
        for (polygonal_body* body : rm->fixtures) {
            auto* f = dynamic_cast<fixture*>(body);
            if (f == nullptr || f->index < 0 || static_cast<size_t>(f->index) >= fixture_home_positions.size()) continue;
            // How far the fixture has shifted since the grid was built. Subtracting it from the
            // search point looks up the cells where the polygons were filed: after a shift of 30
            // in x, a search at x 130 reads the cells around x 100.
            const vec3 d = f->polygonal_body::position - fixture_home_positions[static_cast<size_t>(f->index)];
            // The bounding sphere is about the model's centre, which for a
            // room's model lies far from its origin: the test is made there.
            vec3 centre{};
            f->polygonal_body::orientation.transform_add(f->local_centre.x, f->local_centre.y, f->local_centre.z,
                                                         centre, f->polygonal_body::position);
            // A cheap rejection on the larger of the x and z distances, so the sphere is treated
            // as a square seen from above.
            if (std::max(std::fabs(x - centre.x), std::fabs(z - centre.z)) >= f->bounding_radius + r) continue;
            for (const polygon& p : f->polygons)
                if (id_ok(p)) seen[id_of(p)] = 0;
            // A moving fixture's polygons have left their home cells.
            const bool active = f->is_active() || g == nullptr || g->cell_size <= 0.0f;
            auto take = [&](polygon* p) {
                if (candidate_count >= candidate_capacity || !id_ok(*p) || seen[id_of(*p)] != 0) return;
                // A cell mixes polygons of all the room's fixtures, while the shift d holds for
                // this fixture alone; the others are taken on their own turn.
                if (p->body != f || !accept(*p)) return;
                seen[id_of(*p)] = 1;
                candidates[static_cast<size_t>(candidate_count++)] = p;
            };
            if (active) {
                for (polygon& p : f->polygons) take(&p);
                continue;
            }
            // With origin -5, cell size 10, x 22, r 3 and no shift, a0 is 24 / 10 = 2 and a1 is 30
            // / 10 = 3. The clamps in the loops keep the indices inside the grid, and a range
            // wholly past the far end runs no loop.
            const auto a0 = static_cast<int32_t>((x - r - g->x_origin - d.x) / g->cell_size);
            const auto a1 = static_cast<int32_t>((x + r - g->x_origin - d.x) / g->cell_size);
            const auto b0 = static_cast<int32_t>((z - r - g->z_origin - d.z) / g->cell_size);
            const auto b1 = static_cast<int32_t>((z + r - g->z_origin - d.z) / g->cell_size);
            for (int32_t a = std::max(a0, 0); a <= std::min(a1, 9); ++a)
                for (int32_t b = std::max(b0, 0); b <= std::min(b1, 9); ++b)
                    for (node_pool::node* nd = g->cells[static_cast<size_t>(10 * a + b)]; nd != nullptr; nd = nd->next)
                        take(nd->item);
        }
    }
    int32_t written = 0;
    if (candidate_count > 0) {
        // Clearing just the candidates' marks avoids wiping the whole table on each search. It
        // must finish before the writing loop, since a repeated candidate would otherwise clear
        // its own mark.
        for (int32_t i = 0; i < candidate_count; ++i)
            if (id_ok(*candidates[static_cast<size_t>(i)])) taken[id_of(*candidates[static_cast<size_t>(i)])] = 0;
        for (int32_t i = 0; i < candidate_count && written < max; ++i) {
            polygon* p = candidates[static_cast<size_t>(i)];
            if (taken[id_of(*p)] != 0) continue;
            // The cells give a coarse answer; this test uses the vertices as they stand now.
            if (!overlaps_square(*p, x, z, r)) continue;
            taken[id_of(*p)] = 1;
            out[written++] = p;
        }
    }
    floor_flag = -1;
    return written;
}

// Returns the polygon whose plane is highest at (x, z) while still below y + 1, or null. The extra
// unit lets a point resting on a floor, or sunk slightly into it, still find that floor. With
// lowest_fallback set, a point beneath all its floors gets the lowest one instead.
polygon* envir::find_floor_polygon(float x, float y, float z, room* in_room, int32_t lowest_fallback) {
    const float y1 = y + 1.0f;
    polygon** list = floor_buffer.data();
    int32_t count = 0;
    if (floor_hint_list != nullptr) {
        list = floor_hint_list;
        count = floor_hint_count;
        // A hint serves one search. It is dropped before use so that the next search gathers its
        // own polygons again.
        floor_hint_list = nullptr;
        floor_hint_count = 0;
    } else {
        count = collect_polygons(floor_buffer.data(), floor_buffer_size, x, y1, z, 0.0f, in_room,
                                 floor_flags::class_c, 0);
    }
    float best = no_floor;
    polygon* floor = nullptr;
    float lowest = 1.0e32f;
    polygon* lowest_polygon = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        polygon* p = list[i];
        if (p == nullptr || p->normals == nullptr || p->vertex_count < 3) continue;
        const vec3 n = p->normals->world_normal;
        // Leaves out walls and ceilings, and keeps the division by n.y below away from zero.
        // Written as a negation, it also rejects a normal that is not a number.
        if (!(n.y >= 0.01f)) continue;
        bool inside = true;
        for (int32_t e = 0; e < p->vertex_count && inside; ++e) {
            const vec3& a = p->vertices[static_cast<size_t>(e)]->world;
            const vec3& b = p->vertices[static_cast<size_t>((e + 1) % p->vertex_count)]->world;
            const float ax = a.x - x, az = a.z - z, bx = b.x - x, bz = b.z - z;
            // The point must lie on the same side of all edges, which relies on the vertices
            // winding one way as seen from above. Zero passes, so a point on a shared edge is
            // inside both polygons and no gap opens between them.
            if ((bx - ax) * az - (bz - az) * ax < 0.0f) inside = false;
        }
        if (!inside) continue;
        const vec3& A = p->vertices[0]->world;
        // Solves the polygon's plane for y at (x, z). For a slope through the origin with normal
        // (-0.7, 0.7, 0), x 3 gives 0 - 3 * -0.7 / 0.7 = 3.
        const float h = A.y - (x - A.x) * n.x / n.y - (z - A.z) * n.z / n.y;
        // The strict comparison lets the first polygon in the list win when two have equal
        // heights.
        if (h > best && h < y1) {
            best = h;
            floor = p;
        }
        if (h < lowest) {
            lowest = h;
            lowest_polygon = p;
        }
    }
    if (floor == nullptr && lowest_fallback != 0) return lowest_polygon;
    return floor;
}

// Gives the height of the plane through the first three vertices, without checking that (x, z)
// lies inside the polygon; outside it the plane is simply extended.
float envir::height_on_polygon(float x, float y, float z, int32_t walkable_only, const polygon* p) const {
    (void)y;
    if (p == nullptr || p->vertex_count < 3 || p->normals == nullptr) return no_floor;
    if (walkable_only != 0 && polygon_is_walkable(*p) == 0) return no_floor;
    // A nearly upright polygon has no useful height at a point, so its topmost vertex stands in.
    if (p->normals->world_normal.y <= 0.02f) {
        float top = p->vertices[0]->world.y;
        for (int32_t i = 1; i < p->vertex_count; ++i) top = std::max(top, p->vertices[static_cast<size_t>(i)]->world.y);
        return top;
    }
    const vec3& A = p->vertices[0]->world;
    const vec3& B = p->vertices[1]->world;
    const vec3& C = p->vertices[2]->world;
    // All three vectors are scaled alike, so the factor cancels out of s and t and just keeps the
    // products small.
    const vec3 e = (B - A) * 0.01f;
    const vec3 f = (C - A) * 0.01f;
    const vec3 q = vec3{x - A.x, -A.y, z - A.z} * 0.01f;
    const float det = f.z * e.x - f.x * e.z;
    // A polygon seen edge-on from above has no height at a point.
    if (det == 0.0f) return A.y;
    // Writes the point as A + t(B - A) + s(C - A) in x-z, then applies the same weights to the
    // heights. With A (0,0,0), B (10,4,0), C (0,2,10) and the point (5,5), both are 0.5 and the
    // height is 2 + 1 = 3.
    const float s = (q.x * e.z - q.z * e.x) / -det;
    const float t = (q.x * f.z - q.z * f.x) / det;
    return t * (B.y - A.y) + s * (C.y - A.y) + A.y;
}

float envir::floor_height_and_polygon(float x, float y, float z, int32_t walkable_only, polygon*& out_polygon,
                                      room* in_room) {
    // The polygon is chosen before walkable_only is looked at. An unwalkable one therefore yields
    // no_floor with out_polygon still set, and no walkable floor further down is tried.
    out_polygon = find_floor_polygon(x, y, z, in_room, 0);
    return height_on_polygon(x, y, z, walkable_only, out_polygon);
}

float envir::floor_height(float x, float y, float z, int32_t walkable_only, room* in_room) {
    polygon* p = nullptr;
    return floor_height_and_polygon(x, y, z, walkable_only, p, in_room);
}

// Gives a horizontal vector pointing downhill whose length is rise over run: a 45 degree slope
// falling toward +x gives (1, 0, 0). Flat, degenerate and null polygons give zero.
vec3& envir::polygon_slope(vec3& out, float x, float y, float z, const polygon* p) const {
    (void)x;
    (void)y;
    (void)z;
    out = {};
    if (p == nullptr || p->vertex_count < 3) return out;
    const vec3& A = p->vertices[0]->world;
    vec3 a = p->vertices[1]->world - A;
    vec3 b = p->vertices[2]->world - A;
    if (vec3::length(a) > 0.0f) a.normalize();
    if (vec3::length(b) > 0.0f) b.normalize();
    vec3 n{};
    vec3::cross(n, a, b);
    if (vec3::length(n) > 0.0f) n.normalize();
    // Turning the normal upward makes the result independent of the winding.
    if (n.y < 0.0f) n = n * -1.0f;
    vec3 h{};
    // h runs level along the slope, and its length is the sine of the tilt, so the check below
    // treats a tilt of about half a degree or less as flat. Crossing the normal with h then gives
    // the line of steepest descent.
    vec3::cross(h, n, vec3{0.0f, 1.0f, 0.0f});
    if (vec3::length(h) <= 0.01f) return out;
    vec3 s{};
    vec3::cross(s, n, h);
    const float run = std::sqrt(s.x * s.x + s.z * s.z);
    // The fixed 10000 stands in where the horizontal part is too short to divide by.
    const float k = run <= 0.01f ? 10000.0f : std::fabs(s.y) / run;
    vec3 u{s.x, 0.0f, s.z};
    if (vec3::length(u) > 0.0f) u.normalize();
    out = u * k;
    return out;
}

vec3& envir::floor_slope(vec3& out, float x, float y, float z, room* in_room) {
    return polygon_slope(out, x, y, z, find_floor_polygon(x, y, z, in_room, 0));
}

// Finds the highest river polygon of the room at (x, z) by handing the floor search a list of
// river polygons alone and starting it far above the level. Returns 0, with out_height at
// no_floor, when there is none or the room is null.
int32_t envir::river_surface_height(float x, float y, float z, room* in_room, float& out_height) {
    (void)y;
    out_height = no_floor;
    if (in_room == nullptr) return 0;
    int32_t n = 0;
    for (polygonal_body* f : in_room->fixtures)
        for (polygon& p : f->polygons)
            if ((p.flags & floor_flags::river) != 0 && n < river_capacity) river_hints[static_cast<size_t>(n++)] = &p;
    // Set even when n is 0: the list pointer is not null, so the search sees an empty list and
    // does not fall back to ordinary floors.
    set_floor_hint(river_hints.data(), n);
    polygon* found = nullptr;
    const float h = floor_height_and_polygon(x, 100000.0f, z, 0, found, in_room);
    if (found == nullptr) return 0;
    out_height = h;
    return 1;
}

// Keeps the caller's pointer without copying the list, so the array must live until the next
// find_floor_polygon uses it up.
void envir::set_floor_hint(polygon** list, int32_t count) {
    floor_hint_list = list;
    floor_hint_count = count;
}

// Fills just the pointer that matches the kind. world and cast stay null until they are set
// separately, and until then the queries give their neutral answers.
environment_reference::environment_reference(int32_t k, void* target) : kind(k) {
    if (k == 0)
        game = target;
    else if (k == 1)
        viewer = target;
    else
        extra = target;
}

int32_t environment_reference::river_surface_height(float x, float y, float z, room* in_room, float& out) {
    if (kind == 1 || world == nullptr) {
        out = no_floor;
        return 0;
    }
    return world->river_surface_height(x, y, z, in_room, out);
}

float environment_reference::floor_height_ex(float x, float y, float z, int32_t walkable_only, polygon*& out_polygon,
                                             room* in_room) {
    out_polygon = nullptr;
    // A refused query reports a floor at height 0, not no_floor, so callers cannot tell it from
    // real ground at 0 by the height; out_polygon is null in that case.
    if (kind == 1 || world == nullptr) return 0.0f;
    return world->floor_height_and_polygon(x, y, z, walkable_only, out_polygon, in_room);
}

float environment_reference::floor_height(float x, float y, float z, int32_t walkable_only, room* in_room) {
    if (kind == 1 || world == nullptr) return 0.0f;
    return world->floor_height(x, y, z, walkable_only, in_room);
}

float environment_reference::height_on_polygon(float x, float y, float z, int32_t walkable_only, const polygon* p) {
    if (kind == 1 || world == nullptr) return 0.0f;
    return world->height_on_polygon(x, y, z, walkable_only, p);
}

vec3& environment_reference::floor_slope(vec3& out, float x, float y, float z, room* in_room) {
    out = {};
    if (kind == 1 || world == nullptr) return out;
    return world->floor_slope(out, x, y, z, in_room);
}

vec3& environment_reference::polygon_slope(vec3& out, float x, float y, float z, const polygon* p) {
    out = {};
    if (kind == 1 || world == nullptr) return out;
    return world->polygon_slope(out, x, y, z, p);
}

void environment_reference::set_floor_hint(polygon** list, int32_t count) {
    if (kind != 1 && world != nullptr) world->set_floor_hint(list, count);
}

void environment_reference::set_floor_flag(int32_t value) {
    if (kind != 1 && world != nullptr) world->set_floor_flag(value);
}

int32_t environment_reference::collect_polygons(polygon** out, int32_t max, float x, float y, float z, float radius,
                                                room* in_room, uint32_t skip_mask, uint32_t keep_mask) {
    if (kind == 1 || world == nullptr) return 0;
    return world->collect_polygons(out, max, x, y, z, radius, in_room, skip_mask, keep_mask);
}

polygon* environment_reference::find_floor_polygon(float x, float y, float z, room* in_room) {
    // Stricter than the other queries: it answers for kind 0 alone, so a kind-2 reference gets
    // null here although it can ask for heights.
    if (kind != 0 || world == nullptr) return nullptr;
    return world->find_floor_polygon(x, y, z, in_room, 0);
}

actor* environment_reference::nearest_enemy(actor* seeker) {
    return kind == 1 || cast == nullptr ? nullptr : cast->nearest_enemy(seeker);
}

actor* environment_reference::nearest_enemy_nearby(actor* seeker) {
    return kind == 1 || cast == nullptr ? nullptr : cast->nearest_enemy_nearby(seeker);
}

actor* environment_reference::actor_at(int32_t slot) {
    // An empty slot also comes back as null, so callers must check the result even for a slot in
    // range.
    if (kind == 1 || cast == nullptr || slot < 0 || slot >= cast::capacity) return nullptr;
    return cast->actors[static_cast<size_t>(slot)].get();
}

actor* environment_reference::find_actor(int32_t number) {
    return kind == 1 || cast == nullptr ? nullptr : cast->find_actor(number);
}

actor* environment_reference::get_hero() { return kind == 1 || cast == nullptr ? nullptr : cast->hero(); }

int32_t environment_reference::cast_count() {
    if (kind == 1) return 1;
    return cast != nullptr ? cast->actor_count : 0;
}
