// The fighter and the level around it: placing it, the floor under it and
// its slope, its room, its light and the portals it pokes through, and the
// target the hero faces.
#include <cmath>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "platform/speech.h"
#include "render/polygon.h"
#include "world/floor.h"
#include "world/polygonal_body.h"
#include "world/room.h"
#include "world/scissor.h"

// The hero's first target remark is made once a run.
int32_t g_hero_target_remarked = 0;

namespace {

// Floor candidates skip the camera-only polygons.
constexpr uint32_t floor_skip_mask = 0x800;
// Remarks on a held target: the first at once, then one after half a minute.
constexpr int32_t first_remark_line = 0;
constexpr int32_t later_remark_line = 19;
constexpr int32_t remark_seconds = 30;

room* room_of_polygon(const polygon* p) {
    const auto* owner = p != nullptr ? dynamic_cast<const rigid_body*>(p->body) : nullptr;
    return owner != nullptr ? owner->rigid_body::room : nullptr;
}

bool in_cast(environment_reference* env, const actor* a) {
    if (env == nullptr || a == nullptr) return false;
    for (int32_t i = 0; i < cast::capacity; ++i)
        if (env->actor_at(i) == a) return true;
    return false;
}

}  // namespace

environment_reference* fighter::world_reference() const { return environment; }

// --- Placement ----------------------------------------------------------------

void fighter::place_at(float x, float y, float z) {
    capsule_frozen = 0.0f;
    takeoff_offset = vec3{x, y, z} - position_;
    position_ = {x, y, z};
    foot_floor_heights = {no_floor, no_floor};
    ground_y = y;
    environment_reference* env = world_reference();
    floor_candidate_count = 0;
    ground_polygon = nullptr;
    if (env != nullptr) {
        floor_candidate_count = env->collect_polygons(floor_candidates.data(), floor_candidate_capacity, x, y, z,
                                                      2.0f * body_radius, nullptr, floor_skip_mask, 0);
        env->floor_height_ex(x, ground_y, z, 0, ground_polygon, nullptr);
    }
    ground_polygon_2 = ground_polygon;
    set_room(nullptr);
    update_room();
}

void fighter::teleport(float x, float y, float z) {
    pending_block.fill(0);
    // TODO: a projectile held ready is aimed again once fighters hold them.
    state_word = 2;
    place_at(x, y, z);
    teleported = 1;
    // TODO: an external animation driving the fighter moves its origin with
    // it once the level animations exist.
}

void fighter::snap_to_floor() {
    environment_reference* env = world_reference();
    floor_height_ = env != nullptr ? env->floor_height(position_.x, 100000.0f, position_.z, 0, nullptr) : no_floor;
    teleport(position_.x, floor_height_ + stand_height, position_.z);
}

// --- Floor --------------------------------------------------------------------

void fighter::measure_floor_below() {
    environment_reference* env = world_reference();
    if (env == nullptr) return;
    floor_height_ = env->floor_height_ex(position_.x, position_.y, position_.z, 0, ground_polygon, room());
}

float fighter::measure_floor() {
    const float a = foot_floor_heights[0], b = foot_floor_heights[1];
    vec3 v{};
    get_view_position(v);
    environment_reference* env = world_reference();
    float f = no_floor;
    if (env != nullptr) {
        env->set_floor_hint(floor_candidates.data(), floor_candidate_count);
        f = env->floor_height(v.x, v.y, v.z, 0, room());
    }
    const float m = std::min(a, b);
    standing_polygon = a < b ? ground_polygon : ground_polygon_2;
    return f - m <= gait_leg_height && f != no_floor ? m : f;
}

vec3& fighter::floor_slope(vec3& out) const {
    environment_reference* env = world_reference();
    out = {};
    if (env == nullptr) return out;
    return env->polygon_slope(out, position_.x, ground_y, position_.z, standing_polygon);
}

vec3 fighter::foot_point(int32_t side) const {
    const limb* foot = limb_table[side != 0 ? limb_row::left_foot : limb_row::right_foot];
    if (foot == nullptr) foot = limb_table[side != 0 ? limb_row::right_foot : limb_row::left_foot];
    if (first_update != 0 || foot == nullptr || foot->body == nullptr) return position_;
    return foot->body->world_centre;
}

float fighter::foot_floor(int32_t side) const {
    environment_reference* env = world_reference();
    if (env == nullptr) return no_floor;
    const vec3 p = foot_point(side);
    const float under_foot = env->floor_height(p.x, ground_y, p.z, 0, room_);
    const float under_body = env->floor_height(position_.x, ground_y, position_.z, 0, room_);
    return under_body > under_foot + leg_length ? under_body : under_foot;
}

vec3& fighter::foot_floor_slope(vec3& out, int32_t side) const {
    environment_reference* env = world_reference();
    out = {};
    if (env == nullptr) return out;
    const vec3 p = foot_point(side);
    return env->floor_slope(out, p.x, ground_y, p.z, room_);
}

void fighter::feet_span(float& across, float& along) const {
    const limb* left = limb_table[limb_row::left_foot];
    const limb* right = limb_table[limb_row::right_foot];
    across = along = 0.0f;
    if (left == nullptr || right == nullptr || left->body == nullptr || right->body == nullptr) return;
    const vec3 d = left->body->world_centre - right->body->world_centre;
    vec3 own{};
    orientation_.transform_inverse(d.x, d.y, d.z, own);
    across = std::fabs(own.x);
    along = std::fabs(own.z);
}

// --- Room, light and portals -----------------------------------------------------

void fighter::update_room() {
    if (room_ == nullptr) {
        if (ground_polygon != nullptr) set_room(room_of_polygon(ground_polygon));
        return;
    }
    vec3 v{};
    set_room(room::resolve_room_of_point(room_, get_view_position(v)));
}

float fighter::light_level() {
    // TODO: the renderer's lighting switch answers 1.0 while lighting is
    // off; until it exists lighting is on.
    if (ground_polygon != nullptr)
        brightness = 0.3f + 0.7f * ground_polygon->light_at(position_.x, position_.y, position_.z);
    return brightness;
}

int32_t fighter::reaches_through(scissor* portal) {
    if (portal == nullptr || portal->poly == nullptr) return 0;
    const polygon& p = *portal->poly;
    if (p.vertex_count < 3 || p.normals == nullptr || p.vertices[0] == nullptr) return 0;
    const vec3& n = p.normals->world_normal;
    if (vec3::dot(position_ - p.vertices[0]->world, n) < -0.5f * full_height) return 0;
    // Inside every edge, seen along the normal.
    for (int32_t i = 0; i < p.vertex_count; ++i) {
        const vec3& a = p.vertices[static_cast<size_t>(i)]->world;
        const vec3& b = p.vertices[static_cast<size_t>(i + 1)]->world;
        vec3 edge_normal{};
        vec3::cross(edge_normal, n, b - a);
        if (vec3::dot(edge_normal, position_ - a) < 0.0f) return 0;
    }
    return 1;
}

// --- Targets --------------------------------------------------------------------

namespace {

// The hero's remarks on the enemy it faces. They are this machine's voice
// only: in a network game each machine has its own hero, so nothing here
// may feed back into what a fighter does.
void remark_on_target(fighter& hero, float reach) {
    const auto* other = dynamic_cast<const fighter*>(hero.target);
    if (hero.target == nullptr || (other != nullptr && other->objective_done() != 0) ||
        !(actor::horizontal_distance_to(hero, *hero.target) < reach) || hero.weapon_sheathed != 0.0f) {
        g_hero_target_remarked = 0;
        return;
    }
    if (g_hero_target_remarked == 0 && hero.is_hidden() == 0) {
        if (g_hero_speaker != nullptr) g_hero_speaker->say_command_line(&hero, first_remark_line, 0.3f, 0, 0);
        hero.remark_timer = 0;
    } else if (++hero.remark_timer > g_frames_per_second * remark_seconds) {
        if (g_hero_speaker != nullptr) g_hero_speaker->say_command_line(&hero, later_remark_line, 0.0f, 0, 0);
        hero.remark_timer = 0;
    }
    g_hero_target_remarked = 1;
}

}  // namespace

void fighter::choose_target() {
    environment_reference* env = world_reference();
    if (!in_cast(env, target)) target = nullptr;
    const float reach = 4.0f * strike_reach;
    // Whom a fighter fights follows from the shared world alone, the same
    // on every machine of a network game whichever fighter is its hero.
    if (target_hold == 0) {
        target = env != nullptr ? env->nearest_enemy(this) : nullptr;
        target_countdown = 0;
        if (is_hero_directory() != 0) remark_on_target(*this, reach);
        return;
    }
    if (target != nullptr && horizontal_distance_to(*this, *target) > reach) target = nullptr;
    if (target != nullptr && target_countdown != 10) {
        target_countdown = std::max(0, target_countdown - 1);
        return;
    }
    std::array<actor*, cast::capacity> candidates{};
    int32_t count = 0;
    int32_t current = -1;
    for (int32_t i = 0; env != nullptr && i < cast::capacity; ++i) {
        actor* c = env->actor_at(i);
        if (c == nullptr || c == this || c->active == 0 || !(horizontal_distance_to(*this, *c) < reach)) continue;
        if (c == target) current = count;
        candidates[static_cast<size_t>(count++)] = c;
    }
    if (count == 0)
        target = nullptr;
    else if (target_countdown >= 10 && current >= 0)
        target = candidates[static_cast<size_t>((current + 1) % count)];
    else
        target = candidates[0];
    target_countdown = std::max(0, target_countdown - 1);
}

// TODO: the AI objective of the fighter's brain says when it is done, with
// the AI objectives.
int32_t fighter::objective_done() const { return 0; }

// --- Other ------------------------------------------------------------------------

float fighter::side_offset(float angle) const {
    if (angle < 0.0f) angle += 256.0f;
    return -(std::sin(angle * 6.28f / 256.0f) * attributes->value(ROT_RADIUS));
}

float fighter::push_response(const vec3& direction, const vec3& point) const {
    const float l = vec3::length(direction);
    if (l == 0.0f || limb_tree == nullptr) return 0.0f;
    const vec3 u = direction / l;
    const float s = vec3::dot(point, u);
    const float r = vec3::length(point - u * s);
    vec3 centre{};
    float m = 0.0f;
    limb_tree->center_of_mass(centre, m);
    const float inertia = limb_tree->inertia_about_axis(centre, vec3{0.0f, 1.0f, 0.0f});
    if (m == 0.0f || inertia == 0.0f) return s;
    return r / (m * (l * l / inertia + 1.0f / m)) + s;
}
