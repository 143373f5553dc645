/*
 * Watches trigger polygons and launches their events when actors touch them. A set builds one
 * trigger per trigger face of its model file, places the model in the world and then refreshes the
 * triggers' boxes. On each update a trigger looks for the first actor that may trip it, compares
 * this state with the one before and fires according to its mode. The edge modes rest on that
 * stored state, so skipping or repeating updates changes when they fire.
 */
#include "world/trigger.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <string>

#include "actors/actor.h"
#include "actors/cast.h"
#include "actors/fighter.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "base/global.h"
#include "base/math/intersection.h"
#include "base/name_compare.h"
#include "events/event.h"
#include "events/event_thread.h"
#include "events/script_log.h"
#include "render/palette_manager.h"
#include "world/floor.h"
#include "world/level_env.h"
#include "world/off_file.h"

namespace {

// The segment's box and the trigger's box overlap on every axis, strictly.
bool boxes_overlap(const vec3& a, const vec3& b, const vec3& low, const vec3& high) {
    // Strict comparison still admits a flat box: with both box limits at 5, a segment from 0 to 10
    // overlaps, while one lying entirely at 5 does not.
    const vec3 s_low{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    const vec3 s_high{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    return s_low.x < high.x && s_high.x > low.x && s_low.y < high.y && s_high.y > low.y && s_low.z < high.z &&
           s_high.z > low.z;
}

const char* mode_line(int32_t mode) {
    switch (mode) {
    case trigger::rising_edge: return "Rising Edge Trigger\n";
    case trigger::falling_edge: return "Falling Edge Trigger\n";
    case trigger::low: return "Low Trigger\n";
    case trigger::high: return "High Trigger\n";
    default: return "";
    }
}

// Any value other than the two named ones means anyone, just as in find_tripper.
const char* who_line(int32_t who) {
    switch (who) {
    case trigger::hero_only: return "Only hero can trip\n";
    case trigger::npc_only: return "Only npcs can trip\n";
    default: return "Anyone can trip\n";
    }
}

}  // namespace

// Assign the vertices before calling this, since the box is computed from them at once. A null
// polygon leaves the old box in place.
void trigger::set_polygon(polygon* p) {
    poly = p;
    if (p == nullptr) return;
    p->tag = 5;
    p->kind = 0;
    compute_box();
}

void trigger::compute_box() {
    if (poly == nullptr || poly->vertex_count <= 0) return;
    box_min = box_max = poly->vertices[0]->world;
    for (int32_t i = 1; i < poly->vertex_count; ++i) {
        const vec3& v = poly->vertices[static_cast<size_t>(i)]->world;
        box_min = {std::min(box_min.x, v.x), std::min(box_min.y, v.y), std::min(box_min.z, v.z)};
        box_max = {std::max(box_max.x, v.x), std::max(box_max.y, v.y), std::max(box_max.z, v.z)};
    }
}

// A full turn maps to 255 here, so 180 degrees becomes 127.5.
void trigger::set_arc(float from_degrees, float to_degrees) {
    arc_from = from_degrees * (1.0f / 360.0f) * 255.0f;
    arc_to = to_degrees * (1.0f / 360.0f) * 255.0f;
}

// Actors are tried in slot order and the first that fits is returned, so the lower slot wins when
// several stand on the trigger. Null means nobody, or no cast to look in.
actor* trigger::find_tripper() const {
    if (poly == nullptr) return nullptr;
    const environment_reference* ref = g_environment_reference;
    const cast* c = ref != nullptr ? ref->cast : nullptr;
    if (c == nullptr) return nullptr;
    const actor* hero = c->hero();
    const int32_t count = std::min(c->actor_count, cast::capacity);
    for (int32_t slot = 0; slot < count; ++slot) {
        fighter* f = c->actors[static_cast<size_t>(slot)].get();
        if (f == nullptr || f->active == 0) continue;
        // The hero is told apart by pointer. Without a hero, a hero-only trigger finds nobody and
        // an npc-only one accepts every active actor.
        if (who == hero_only && f != hero) continue;
        if (who == npc_only && f == hero) continue;
        vec3 a{}, b{};
        if (mode == pass_through) {
            // The step the actor just made.
            a = f->previous_position;
            b = f->position_;
        } else {
            // From head height down to a quarter of the body below the feet.
            vec3 g{}, h{};
            f->ground_point(g);
            f->head_position(h);
            // Both ends take x and z from the ground point, so the segment stays vertical even
            // when the head leans. With the head at 180 and the feet at 0 it runs from 180 to -45,
            // which lets it cross a trigger lying level with the floor.
            a = {g.x, h.y, g.z};
            b = {g.x, h.y + 1.25f * (g.y - h.y), g.z};
        }
        // The cheap box test spares most actors the exact polygon test. It relies on compute_box
        // having run since the polygon last moved.
        if (!boxes_overlap(a, b, box_min, box_max)) continue;
        int32_t crossed = 0;
        vec3 at{};
        if (!segment_polygon_point(a, b, poly->shape(), crossed, at)) continue;
        return f;
    }
    return nullptr;
}

void trigger::update() {
    // Must be saved before the new state is computed, or the edge modes would have nothing to
    // compare with.
    previous_state = current_state;
    if (moving != 0) compute_box();
    if (poly != nullptr) poly->colour = colour_white;
    // Nobody tripping it now leaves no tripper behind: a low or falling
    // trigger fires with nobody on it, and the actor that stood there last
    // may have left the cast since.
    tripper = find_tripper();
    tripper_id = tripper != nullptr ? tripper->id : 0;
    const auto* asking = dynamic_cast<const fighter*>(tripper);
    // A trigger that needs an action counts as untripped until the fighter on it asks for one.
    // With a rising edge it therefore fires on the request, not on arrival.
    const bool acts = needs_action == 0 || (asking != nullptr && asking->action_request != 0);
    current_state = tripper != nullptr && acts ? 1 : 0;
    // For states 0, 1, 1, 0 in successive updates, rising fires on the second, falling on the
    // fourth, low on the first and fourth, high on the second and third. A mode not listed keeps
    // true and fires on every update while enabled.
    bool fires = true;
    switch (mode) {
    case rising_edge: fires = current_state == 1 && previous_state == 0; break;
    case falling_edge: fires = current_state == 0 && previous_state == 1; break;
    case low: fires = current_state == 0; break;
    case high:
    case pass_through: fires = current_state == 1; break;
    default: break;
    }
    // The state is tracked while disabled too, so enabling a rising-edge trigger under a standing
    // actor does not fire it until the actor leaves and returns.
    if (!fires || enabled == 0) return;
    // The request is cleared before the launch, so that one request does not also serve the next
    // trigger.
    if (needs_action != 0 && event >= 0)
        if (auto* f = dynamic_cast<fighter*>(tripper)) f->clear_action();
    if (poly != nullptr) poly->colour = colour_red;
    launch();
}

// The tripper may be null here, as low and falling triggers can fire with nobody present.
void trigger::launch() {
    script_log << "TRIGGER\n" << mode_line(mode) << who_line(who);
    script_log << "Launching " << event_name(event) << "\n";
    try {
        launch_event(event, tripper);
    } catch (const std::runtime_error& e) {
        // An event no script defines: say which trigger asked for it.
        const auto* set = poly != nullptr ? dynamic_cast<const trigger_set*>(poly->body) : nullptr;
        throw std::runtime_error(std::string(e.what()) + " (trigger " + name.data() + " of " +
                                 (set != nullptr ? set->name : std::string("no set")) + ")");
    }
    // Reached only when the launch did not throw, so a failed event does not use up the trigger.
    if (fires_once != 0) enabled = 0;
}

trigger_set::trigger_set(const char* file_name, float x, float y, float z) {
    open_trigger_set(file_name);
    bindings.assign(vertices.size(), nullptr);
    reset();
    set_position(x, y, z);
    update_world();
    for (polygon& p : polygons) p.compute_world_centroid();
    // The trip tests work in world positions: the boxes follow the set to
    // where it was placed.
    for (trigger& t : triggers) t.compute_box();
}

trigger_set::~trigger_set() = default;

void trigger_set::open_trigger_set(const char* file_name) {
    name = file_name;
    if (data_file_exists(file_name) == 0) {
        std::cerr << "(trigger_set) Couldn't open file " << file_name << std::endl;
        fatal_error("error in trigger_set::open_trigger_set(char*)");
    }
    off_file file;
    file.read(file_name);
    vertices.assign(static_cast<size_t>(file.vertex_count()), body_vertex{});
    // World positions start as model positions, so the boxes computed during loading have defined
    // input before the set is placed.
    for (size_t i = 0; i < vertices.size(); ++i) vertices[i].model = vertices[i].world = file.vertices[i];
    number_vertices();
    vertex_count = file.vertex_count();
    polygon_count = file.trigger_count();
    const auto count = static_cast<size_t>(file.trigger_count());
    // Sized once before the loop, because polygons point to the vertices and triggers to the
    // polygons.
    polygons.assign(count, polygon{});
    normals.assign(count, polygon_normals{});
    triggers.assign(count, trigger{});
    for (size_t k = 0; k < count; ++k) {
        const int32_t face = file.trigger_face(static_cast<int32_t>(k));
        const int32_t n = file.face_corner_count(face);
        const int32_t* corners = file.face_vertices(face);
        polygon& p = polygons[k];
        p.set_vertex_count(n);
        p.body = this;
        for (int32_t j = 0; j < n; ++j) p.set_vertex(j, &vertices[static_cast<size_t>(corners[j])], nullptr);
        trigger& t = triggers[k];
        t.set_polygon(&p);
        p.compute_model_normal(static_cast<int32_t>(k), normals.data());
        p.compute_centroid();
        const off_type& type = file.trigger_type(static_cast<int32_t>(k));
        // Type names are at most 127 characters; a trigger keeps 31.
        if (!copy_name(t.name, type.name.data()))
            throw file_error(std::string("Trigger name too long in ") + file_name);
        t.fires_once = type.trigger_bool_1;
        t.who = type.who;
        t.mode = type.edge;
        t.needs_action = type.trigger_bool_2;
        t.set_arc(type.trigger_float_1, type.trigger_float_2);
    }
}

void trigger_set::update() {
    // Triggers run in file order, so an earlier one gets first use of an action request.
    for (trigger& t : triggers) t.update();
}

// Matches are appended to what the list already holds, ignoring case, and several triggers may
// share a name. When the list is full the rest are dropped without notice.
void trigger_set::find_trigger(const char* trigger_name, trigger_list& out) {
    for (trigger& t : triggers) {
        if (!equal_no_case(t.name.data(), trigger_name)) continue;
        if (out.count >= out.capacity || out.entries == nullptr) return;
        out.entries[out.count++] = &t;
    }
}
