// The room walk that draws a frame of the level from the camera's room out
// through the scissors, and the camera's segment clip against walls.
#include <algorithm>
#include <array>
#include <cmath>

#include "base/mono_screen.h"
#include "behaviour/camera/camera.h"
#include "render/camera_view.h"
#include "render/frame_buffer.h"
#include "render/light_scheme.h"
#include "render/polygon_pipeline.h"
#include "render/rasterizer.h"
#include "render/vertex_bank.h"
#include "world/entity.h"
#include "world/floor.h"
#include "world/level_env.h"
#include "world/polygonal_body.h"
#include "world/room.h"
#include "world/room_walk.h"
#include "world/scissor.h"
#include "world/volume.h"
#include "world/water_surface.h"

// Draws the level back to front by recursion: a room first draws the rooms behind its scissors,
// then its own opaque polygons layer by layer, then entities, water and translucent fixtures. The
// clip window is global state that each room narrows on entry and puts back on leaving, so the
// caller goes on with its own rectangle. Entities that stick out through a scissor travel the
// other way, through a deferred list owned by the calling room. The camera's segment clip is
// separate from the walk: it moves the start of a segment out of walls and lava beds and shares no
// state with the drawing.
room_walk_hook room_walk_observer = nullptr;
int32_t debug_volume_display = 0;
int32_t raster_entity_drawing = 0;

namespace {

// View depth runs negative away from the eye, so the visible range goes from -5 down to -9600.
constexpr int32_t near_limit = -5;
constexpr int32_t far_limit = -9600;
constexpr int32_t late_capacity = 32;
constexpr int32_t deferred_capacity = 1536;
// Portals that look into each other could recurse without end; no level
// needs more than a few rooms seen through one another.
constexpr int32_t max_walk_depth = 24;

int32_t walk_depth = 0;
// One list for each active level of the recursion, since a room's list must survive while the
// rooms behind it fill it. The walk stops descending at depth 24, so the highest index in use is
// 24 and the extra element is needed.
std::array<std::array<entity*, deferred_capacity>, max_walk_depth + 1> deferred_lists{};

// The polygons of one painter layer of a listed body, by the room's bytes.
// TODO: fixture::draw_layer once rooms list only fixtures.
void draw_layer(polygonal_body& body, const std::vector<uint8_t>& layers, const camera_view& camera, uint8_t layer) {
    // A body without view records has no view vertices to draw from, so prepare_view has to come
    // before this call.
    if (body.view_cache == nullptr) return;
    for (size_t i = 0; i < body.polygons.size(); ++i) {
        if (layers[i] != layer) continue;
        polygon& p = body.polygons[i];
        if (p.normals == nullptr) continue;
        p.normals->view_normal = camera.rotate(p.normals->world_normal);
        if (body.needs_clipping != 0) {
            p.begin(body.vertices.data(), body.view_cache);
            p.cull(near_limit, far_limit);
            if ((p.flags & polygon::flag_crosses_near) != 0) p.clip_near(static_cast<float>(near_limit));
        } else {
            p.set_first_vertex(body.vertices.data(), body.view_cache);
            if (p.test_backface()) p.begin(body.vertices.data(), body.view_cache);
        }
        if ((p.flags & polygon::flag_drawn) == 0) continue;
        project_vertex_list(camera, p);
        p.clip_to_window(clip_window.ymin, clip_window.ymax, clip_window.xmin, clip_window.xmax);
        // The flag is read a second time because clipping to the window comes between the two
        // tests and can leave nothing to draw.
        if ((p.flags & polygon::flag_drawn) != 0) p.draw();
    }
}

void notify(room_walk_event what, const room& r, const entity* e = nullptr) {
    if (room_walk_observer != nullptr)
        room_walk_observer(what, r, e, {clip_window.xmin, clip_window.xmax, clip_window.ymin, clip_window.ymax});
}

void draw_entity(const room& r, entity* e, bool set_light) {
    if (set_light) set_raster_light_level(e->light_level());
    notify(room_walk_event::entity, r, e);
    e->draw(camera_object);
}

}  // namespace

void room::draw(scissor* entry_scissor, entity** deferred, int32_t* deferred_count, const room* from_room) {
    const std::array<int32_t, 4> saved{clip_window.xmin, clip_window.xmax, clip_window.ymin, clip_window.ymax};
    const camera_view& camera = *render_camera;
    frame_stamp = ::frame_stamp;
    entity** own_deferred = deferred_lists[static_cast<size_t>(walk_depth)].data();
    int32_t own_count = 0;
    // A portal that crosses the near plane has no usable screen bounds, so the room behind it
    // keeps the caller's whole window.
    if (entry_scissor != nullptr && (entry_scissor->poly->flags & polygon::flag_crosses_near) == 0) {
        clip_window.xmin = entry_scissor->left;
        clip_window.xmax = entry_scissor->right;
        clip_window.ymin = entry_scissor->top;
        clip_window.ymax = entry_scissor->bottom;
    }
    notify(room_walk_event::enter, *this);
    for (scissor* s : scissors) {
        s->prepare(camera);
        if (s->other_room == nullptr) continue;
        s->other_room->frame_stamp = ::frame_stamp;
        // The neighbour is stamped before this test, so it counts as visited even when its portal
        // is out of view. Skipping from_room stops the walk from going straight back through the
        // portal it came by; longer loops end at the depth limit.
        if ((s->poly->flags & polygon::flag_drawn) == 0 || s->other_room == from_room) continue;
        s->project(camera);
        s->screen_bounds();
        if (s->clip_to_window() == 0) continue;
        if (walk_depth >= max_walk_depth) {
            g_mono.write("!!!: room walk too deep at ").write(name.data()).new_line();
            continue;
        }
        ++walk_depth;
        s->other_room->draw(s, own_deferred, &own_count, this);
        --walk_depth;
    }
    sync_layers();
    // The rooms drawn through the scissors are done with their view records.
    vertex_bank_object.reset();
    // Set after the recursion, because each room drawn behind the scissors writes its own level
    // here.
    if (current_light_scheme != nullptr) current_light_scheme->flat_shade_row = light_level;
    // A body with even one translucent polygon is left out of the layer passes as a whole.
    auto opaque = [&](size_t i) { return translucent_polygon_count(*fixtures[i]) == 0; };
    for (size_t i = 0; i < fixtures.size(); ++i)
        if (opaque(i)) fixtures[i]->prepare_view(camera);
    notify(room_walk_event::geometry, *this);
    // The inner rooms leave depth testing on, so it is switched off again here: layer 0 can paint
    // straight over what lies behind. A moved fixture turns the test on for this draw and marks
    // the layers stale; they are revoked at the first later draw in which nothing has moved, so a
    // fixture in steady motion does not cause a revocation every frame.
    raster_depth_tested = 0;
    if (always_depth_compared != 0) {
        raster_depth_tested = 1;
    } else if (fixture_moved != 0) {
        raster_depth_tested = 1;
        fixture_moved = 0;
        layers_stale = 1;
    } else if (layers_stale != 0) {
        revoke_polygon_layers(0);
        layers_stale = 0;
    }
    for (int32_t layer = 0; layer < layer_count; ++layer) {
        if (layer > 0) raster_depth_tested = 1;
        for (size_t i = 0; i < fixtures.size(); ++i)
            if (opaque(i)) draw_layer(*fixtures[i], fixture_layers[i], camera, static_cast<uint8_t>(layer));
    }
    raster_depth_tested = 1;
    for (size_t i = 0; i < fixtures.size(); ++i)
        if (opaque(i)) draw_layer(*fixtures[i], fixture_layers[i], camera, no_layer);
    raster_entity_drawing = 1;
    // True means the calling room now owns the drawing of this entity. It draws it after its own
    // walls, which would otherwise paint over the part that reaches through the portal.
    auto hand_back = [&](entity* e) {
        if (entry_scissor == nullptr || deferred == nullptr || deferred_count == nullptr) return false;
        if (e->reaches_through(entry_scissor) == 0) return false;
        // A full list draws the entity here rather than lose it.
        if (*deferred_count >= deferred_capacity) return false;
        deferred[(*deferred_count)++] = e;
        return true;
    };
    for (entity* e : entities) {
        // The flags are tested first because hand_back appends to the list. The two passes take
        // opposite flags, so an entity is handed back at most once.
        if (e->flags != 0 || hand_back(e)) continue;
        draw_entity(*this, e, true);
    }
    if (second_pass_count > 0) {
        std::array<entity*, late_capacity> late{};
        int32_t late_count = 0;
        for (entity* e : entities) {
            if (e->flags == 0 || hand_back(e)) continue;
            // Late entities wait until the rest of this pass is drawn; from the 33rd on they are
            // drawn at once instead of being lost.
            if (e->draws_late() == 0 || late_count >= late_capacity)
                draw_entity(*this, e, false);
            else
                late[static_cast<size_t>(late_count++)] = e;
        }
        for (int32_t i = 0; i < late_count; ++i) draw_entity(*this, late[static_cast<size_t>(i)], false);
    }
    if (debug_volume_display != 0 && camera_volumes) camera_volumes->debug_draw();
    // These came from the rooms behind the scissors and are drawn with this room's clip window, so
    // the part on this side of the portal is not cut off.
    for (int32_t i = 0; i < own_count; ++i) draw_entity(*this, own_deferred[i], true);
    raster_entity_drawing = 0;
    set_raster_light_level(1.0f);
    // The room's water after everything that may stand in it or under it,
    // before the translucent fixtures.
    for (int32_t i = 0; i < water_surface_count(); ++i) {
        water_surface* w = water_surface_at(i);
        if (w->home_room != this) continue;
        notify(room_walk_event::water, *this);
        w->draw_surface(camera);
    }
    for (polygonal_body* f : translucent_fixtures) {
        f->prepare_view(camera);
        f->draw(camera, 0);
    }
    clip_window.xmin = saved[0];
    clip_window.xmax = saved[1];
    clip_window.ymin = saved[2];
    clip_window.ymax = saved[3];
    notify(room_walk_event::leave, *this);
    // Advancing the stamp after the outermost room gives all rooms of one walk the same value. If
    // the walk ran with 7, its rooms hold 7 and the global stamp is then 8.
    if (from_room == nullptr) ++::frame_stamp;
}

int32_t room::clip_camera_segment(envir* world, room* self, vec3& start, vec3& end, float pull_factor,
                                  float standoff, float minimum_normal_height, int32_t candidate_count,
                                  polygon** candidate_list) {
    constexpr int32_t own_capacity = 1024;
    // Both arrays are static and overwritten by each call that uses them, so this function must
    // not be entered again while it runs.
    static std::array<polygon*, own_capacity> own{};
    static std::array<polygon*, own_capacity> second{};
    const vec3 d = end - start;
    const float len = vec3::length(d);
    // Written this way round so that a NaN length is refused along with zero, before the division
    // below.
    if (!(len > 0.0f)) return 0;
    const vec3 m = start + d * 0.5f;
    const vec3 u = d * (1.0f / len);
    polygon** list = candidate_list;
    int32_t count = candidate_count;
    if (list == nullptr) {
        if (world == nullptr) return 0;
        list = own.data();
        // The sphere sits on the middle of the segment and covers both ends with room for the
        // standoff: length 200 and standoff 20 give a radius of 130.
        count = world->collect_polygons(own.data(), own_capacity, m.x, m.y, m.z, 0.5f * len + standoff + 10.0f, self,
                                        floor_flags::class_c | floor_flags::hidden | floor_flags::nocamclip,
                                        floor_flags::camclip | floor_flags::lava_bed);
    }
    // A lava bed is a level surface at its owner's height while it is tested.
    struct lava_view {
        polygon& p;
        vec3& a;
        vec3& b;
        std::array<float, polygon::slot_count> heights{};
        vec3 normal{};
        vec3 centre{};
        bool active = false;
        bool relative = false;
        float h = 0.0f;
        lava_view(polygon& poly, vec3& from, vec3& to) : p(poly), a(from), b(to) {
            if ((p.flags & floor_flags::lava_bed) == 0) return;
            active = true;
            h = p.body_depth();
            relative = (p.flags & floor_flags::relative_lava_bed) != 0;
            // A relative bed keeps its shape, so the segment is lowered by the depth instead of
            // raising the polygon. With h = 30, an end at height 100 is tested at 70. The
            // destructor raises the two ends again, but points computed from them need h added by
            // hand.
            if (relative) {
                a.y -= h;
                b.y -= h;
                return;
            }
            // An absolute bed is flattened in the shared polygon itself, so heights, normal and
            // centroid are saved here and must be restored before other code reads them.
            for (int32_t i = 0; i < p.vertex_count; ++i) {
                heights[static_cast<size_t>(i)] = p.vertices[static_cast<size_t>(i)]->world.y;
                p.vertices[static_cast<size_t>(i)]->world.y = h;
            }
            normal = p.normals->world_normal;
            p.normals->world_normal = {0.0f, 1.0f, 0.0f};
            centre = p.world_centroid;
            p.world_centroid.y = h;
        }
        ~lava_view() {
            if (!active) return;
            if (relative) {
                a.y += h;
                b.y += h;
                return;
            }
            for (int32_t i = 0; i < p.vertex_count; ++i)
                p.vertices[static_cast<size_t>(i)]->world.y = heights[static_cast<size_t>(i)];
            p.normals->world_normal = normal;
            p.world_centroid = centre;
        }
    };
    int32_t result = 0;
    int32_t second_count = 0;
    for (int32_t i = 0; i < count; ++i) {
        polygon* p = list[i];
        if (p == nullptr || p->normals == nullptr) continue;
        const bool bed = (p->flags & floor_flags::lava_bed) != 0;
        if (!bed) {
            if (p->is_hidden() && (p->flags & floor_flags::camclip) == 0) continue;
            if (p->normals->world_normal.y < minimum_normal_height) continue;
        }
        // The flattened bed's normal is (0, 1, 0), but it is not in place yet; its dot product
        // with u is simply u.y.
        const float f = bed && (p->flags & floor_flags::relative_lava_bed) == 0 ? u.y
                                                                                : vec3::dot(u, p->normals->world_normal);
        bool pushed = false;
        // A positive value means the segment leaves through the front of the polygon, so start
        // lies behind it.
        if (f > 0.0f) {
            int32_t crossed = 0;
            vec3 hit{};
            bool found = false;
            vec3 a = start, b = end;
            {
                lava_view lava(*p, a, b);
                found = segment_convex_polygon(a, b, *p, crossed, hit);
                if (found && lava.relative) hit.y += lava.h;
            }
            if (found) {
                // Later candidates are tested against the shortened segment, so each further hit
                // brings start closer to end, whatever the order of the list.
                start = hit;
                result = 1;
                if (standoff != 0.0f) {
                    start = start + p->normals->world_normal * standoff;
                    pushed = true;
                }
            }
        }
        // Candidates not already pushed off are kept for the standoff pass, except those whose
        // normal lies within about 45 degrees of the segment's direction.
        if (standoff != 0.0f && !pushed && f < 0.707f && second_count < own_capacity)
            second[static_cast<size_t>(second_count++)] = p;
    }
    // Done before the standoff pass, so that clearances are measured from the final distance. A
    // factor of 0.9 turns 200 remaining units into 180.
    if (result == 1 && pull_factor != 1.0f) start = end + (start - end) * pull_factor;
    if (standoff == 0.0f) return result;
    for (int32_t i = 0; i < second_count; ++i) {
        polygon* p = second[static_cast<size_t>(i)];
        vec3 a = start, b = end;
        lava_view lava(*p, a, b);
        const float s = vec3::dot(a - p->world_centroid, p->normals->world_normal);
        // Here s is the signed distance of start from the plane. With standoff 20 and s = 5, the
        // point moves 15 along the normal; up to 4 units behind the plane still counts as touching
        // it. The move is dropped if the new segment would cross this same polygon.
        if (s > -4.0f && standoff > s && p->contains_point(a)) {
            const vec3 c = a + p->normals->world_normal * (standoff - s);
            int32_t crossed = 0;
            vec3 hit{};
            if (!segment_convex_polygon(c, b, *p, crossed, hit)) {
                start = lava.relative ? vec3{c.x, c.y + lava.h, c.z} : c;
                result = 1;
            }
        }
    }
    return result;
}
