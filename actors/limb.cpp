/*
 * Builds and runs a tree of limbs, each showing one of several polygonal bodies, from loading
 * through posing and drawing to cutting and saving. Two sets of links hold the tree: children is
 * what is attached now and drives posing, drawing and bounds, while loaded_children owns the limbs
 * and drives searching by id, saving and destruction, so a limb can be off the first and still be
 * on the second. pose_tree turns local orientations and offsets into world placements from the
 * root down, keeping the previous placement for point_motion. Tree operations recurse from the
 * limb they are called on, so calling one on a child affects only that branch.
 */
#include "actors/limb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actors/actor.h"
#include "actors/fighter.h"
#include "actors/free_weapon.h"
#include "base/config/game_config.h"
#include "base/config/run_flags.h"
#include "base/errors.h"
#include "render/camera_view.h"
#include "render/render_library.h"
#include "world/polygonal_body.h"
#include "world/save_record.h"

namespace {

// Red below a third of the hit points, green from two thirds up.
constexpr float badly_hurt = 0.334f;
constexpr float lightly_hurt = 0.667f;
constexpr uint32_t red_fog = 0xff0000u;
constexpr uint32_t yellow_fog = 0xffff80u;
constexpr uint32_t green_fog = 0x00ff00u;

// No frame of play has run yet: a pose then shows no motion.
bool is_first_frame() { return g_frame_counter < 1; }

// The first model vertex within 0.1 of the point on every axis.
bool find_model_vertex(const vec3& p, const polygonal_body& b, int32_t& out) {
    // The comparison is strict and the first match wins, so of several vertices at one point the
    // lowest index is returned; out is untouched when nothing matches.
    for (size_t i = 0; i < b.vertices.size(); ++i) {
        const vec3& m = b.vertices[i].model;
        if (std::fabs(m.x - p.x) < 0.1f && std::fabs(m.y - p.y) < 0.1f && std::fabs(m.z - p.z) < 0.1f) {
            out = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

}  // namespace

// With 100 maximum points, 20 gives 0.2 and red, 50 gives yellow, and 80 gives green. The healthy
// band is stricter: when only the overlay or demo forces tinting, green appears just while
// countdown is nonzero. A maximum of zero or less counts as full health, which avoids the
// division.
limb_tint limb_damage_tint(float hit_points, float max_hit_points, int32_t hit_state, int32_t overlay_or_demo,
                           int32_t countdown) {
    if (hit_state == 0 && overlay_or_demo == 0) return limb_tint::none;
    const float ratio = max_hit_points > 0.0f ? hit_points / max_hit_points : 1.0f;
    if (ratio < badly_hurt) return limb_tint::red;
    if (ratio >= lightly_hurt) return hit_state != 0 || countdown != 0 ? limb_tint::green : limb_tint::none;
    return limb_tint::yellow;
}

limb::limb() = default;

limb::limb(const char* const* body_files, int32_t count, const char* prefix, const char* dir,
           const impact_material& limb_material, int32_t limb_id, ::actor* owner, float x, float y, float z,
           int32_t colour) {
    // A longer path is cut so that the last byte of directory is never written and stays available
    // for a terminating zero.
    const size_t length = std::min(std::strlen(dir), directory.size() - 1);
    std::memcpy(directory.data(), dir, length);
    hit_mark = 0.0f;
    body_count = std::clamp(count, 0, body_capacity);
    for (int32_t i = 0; i < body_count; ++i) {
        // The limb asks for the limb-cap faces of its model.
        bodies[static_cast<size_t>(i)] =
            get_polygonal_body(body_files[i], prefix, directory.data(), 1, vec3{-x, -y, -z}, colour);
        bodies[static_cast<size_t>(i)]->lighting_mode = rigid_body::never_lit;
    }
    body_index = 0;
    // body is a plain pointer into bodies, which owns the object; whatever replaces an entry must
    // also refresh body, as set_single_body does.
    body = body_count > 0 ? bodies[0].get() : nullptr;
    if (body != nullptr) previous_position = body->position;
    material = limb_material;
    id = limb_id;
    actor = owner;
}

// The order matters. Free weapons carrying this limb go first because they point at it, then a
// holding fighter lets go, and the owning actor is told last.
limb::~limb() {
    free_weapon::delete_made_from(this);
    if (holder != nullptr) holder->release_held(1);
    // Children die while this limb's bodies still exist, since bind_skin may have tied their
    // vertices to vertices of these bodies.
    for (auto& child : loaded_children) child.reset();
    for (auto& b : bodies) b.reset();
    body = nullptr;
    if (actor != nullptr) actor->on_limb_deleted(this);
}

// Takes ownership of the new body and destroys all earlier ones, so pointers to them or their
// vertices are invalid afterwards.
void limb::set_single_body(std::unique_ptr<polygonal_body> new_body, const impact_material& limb_material,
                           int32_t limb_id) {
    for (auto& b : bodies) b.reset();
    bodies[0] = std::move(new_body);
    body_count = 1;
    body_index = 0;
    body = bodies[0].get();
    if (body != nullptr) previous_position = body->position;
    material = limb_material;
    id = limb_id;
    hit_mark = 0.0f;
    keep_orientation = 0;
}

// An index outside the loaded bodies is ignored and the current body stays selected.
void limb::select_body(int32_t index) {
    if (index < 0 || index >= body_count) return;
    body_index = index;
    body = bodies[static_cast<size_t>(index)].get();
    if (body != nullptr) body->set_polygon_tag(0);
}

// Fills both the attached and the owning link. A limb already owned by the slot is destroyed by
// the assignment, and with a slot out of range the passed child is destroyed on return.
void limb::set_child(int32_t slot, std::unique_ptr<limb> child) {
    if (slot < 0 || slot >= child_capacity) return;
    children[static_cast<size_t>(slot)] = child.get();
    loaded_children[static_cast<size_t>(slot)] = std::move(child);
}

// Links a child without taking ownership, reusing the first gap: with child_count 3 and slot 1
// empty it goes into slot 1 and the count stays 3; with no gap it takes slot 3 and the count
// becomes 4. Returns 0, with nothing changed, when all slots are in use.
int32_t limb::attach_child(limb* child) {
    int32_t slot = 0;
    while (slot < child_count && children[static_cast<size_t>(slot)] != nullptr) ++slot;
    if (slot >= child_capacity) return 0;
    if (slot == child_count) ++child_count;
    children[static_cast<size_t>(slot)] = child;
    child->parent = this;
    // Posing at once puts the child in place without waiting for the next pose, so its offset and
    // local orientation must be set beforehand.
    if (body != nullptr) child->pose_tree(body->position.x, body->position.y, body->position.z, body->orientation);
    return 1;
}

// Looks at direct children only and hands ownership to the caller. For a limb linked through
// attach_child into a slot that owns nothing, the link is cleared but the result is null.
std::unique_ptr<limb> limb::detach_child(int32_t limb_id) {
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i] == nullptr || children[i]->id != limb_id) continue;
        children[i] = nullptr;
        return std::move(loaded_children[i]);
    }
    return nullptr;
}

// Searches the owning links, so it also finds limbs that are no longer attached; find_attached is
// the variant that skips those.
limb* limb::find_by_id(int32_t limb_id) {
    if (id == limb_id) return this;
    for (auto& child : loaded_children) {
        if (child == nullptr) continue;
        // A held child goes back to its limb links while it is searched.
        fighter* keeper = child->holder;
        if (keeper != nullptr) keeper->release_held(0);
        limb* found = child->find_by_id(limb_id);
        // Done before the result is tested, so the fighter takes the child back whether or not the
        // search succeeded.
        if (keeper != nullptr) keeper->pick_up();
        if (found != nullptr) return found;
    }
    return nullptr;
}

limb* limb::find_attached(int32_t limb_id) {
    if (id == limb_id) return this;
    for (limb* child : children) {
        if (child == nullptr) continue;
        if (limb* found = child->find_attached(limb_id)) return found;
    }
    return nullptr;
}

// The limb counts as part of its own chain; a null target gives false.
bool limb::is_in_chain(const limb* target) const {
    for (const limb* l = this; l != nullptr; l = l->parent)
        if (l == target) return true;
    return false;
}

// Adds the offsets without any rotation, including the root's own, so the result describes the
// unposed model. Offsets (0,1,0), (0,2,0) and (1,0,0) give (1,3,0).
vec3& limb::offset_from_root(vec3& out) const {
    out = {};
    for (const limb* l = this; l != nullptr; l = l->parent) out = out + l->offset;
    return out;
}

bool limb::is_vertex_of_chain(const body_vertex* vertex) const {
    for (const limb* l = this; l != nullptr; l = l->parent) {
        if (l->body == nullptr || l->body->vertices.empty()) continue;
        const body_vertex* first = l->body->vertices.data();
        // A pointer range test, valid because the vertices lie in one contiguous block; it
        // identifies the vertex itself, not an equal position.
        if (vertex >= first && vertex < first + l->body->vertices.size()) return true;
    }
    return false;
}

float limb::child_offset_length(int32_t slot) const {
    if (slot < 0 || slot >= child_capacity || children[static_cast<size_t>(slot)] == nullptr) return 0.0f;
    return vec3::length(children[static_cast<size_t>(slot)]->offset);
}

float limb::child_offset_height(int32_t slot) const {
    if (slot < 0 || slot >= child_capacity || children[static_cast<size_t>(slot)] == nullptr) return 0.0f;
    return std::fabs(children[static_cast<size_t>(slot)]->offset.y);
}

// How far a point fixed to the body has moved since the previous pose, given where it is now. A
// body that slid from x = 0 to x = 2 without turning gives (2,0,0) for any point.
vec3& limb::point_motion(vec3& out, const vec3& world_point) const {
    if (body == nullptr) return out = {};
    const vec3& p = body->position;
    const vec3 d = world_point - p;
    // Back into the body's frame with the new orientation, out with the old.
    vec3 local{};
    body->orientation.transform_inverse(d.x, d.y, d.z, local);
    vec3 before{};
    previous_orientation.transform_vec(local, before);
    // The first bracket is the part due to turning, the second the shift of the body's origin.
    return out = (d - before) + (p - previous_position);
}

void limb::mark_severed() {
    severed = 1;
    for (limb* child : children)
        if (child != nullptr) child->mark_severed();
}

// --- Visitors ---------------------------------------------------------------

namespace {

// Visits a limb before its children, following attached links only.
template <class Visit>
void each_attached(limb& l, const Visit& visit) {
    visit(l);
    for (limb* child : l.children)
        if (child != nullptr) each_attached(*child, visit);
}

template <class Visit>
void each_attached(const limb& l, const Visit& visit) {
    visit(l);
    for (const limb* child : l.children)
        if (child != nullptr) each_attached(*child, visit);
}

}  // namespace

void limb::transform_tree() {
    each_attached(*this, [](limb& l) {
        if (l.body != nullptr) l.body->update_world();
    });
}

void limb::prepare_tree(const camera_view& camera) {
    each_attached(*this, [&](limb& l) {
        if (l.body != nullptr) l.body->prepare_view(camera);
    });
}

void limb::draw_tree(::actor* owner) {
    each_attached(*this, [owner](limb& l) {
        if (l.body == nullptr) return;
        limb_tint tint = limb_tint::none;
        // Without an owner, or with a negative id, there are no hit points to look up and the limb
        // is drawn untinted.
        if (owner != nullptr && l.id >= 0) {
            const int32_t forced = game_config_object.overlay_flag != 0 || game_config_object.demo_flag != 0;
            tint = limb_damage_tint(owner->limb_hp(l.id), owner->limb_max_hp(l.id), l.hit_state, forced,
                                    game_config_object.flash_steps);
        }
        // Fog is shared renderer state, so it is saved here and put back after a tinted limb;
        // otherwise the tint would spread to whatever is drawn next.
        const int32_t old_mode = get_fog_mode();
        const uint32_t old_colour = get_fog_color();
        // TODO: the renderer's red, yellow and green shade tables, which the
        // tinted limb is drawn through besides the fog.
        if (tint == limb_tint::red) set_fog(1, red_fog, 0);
        if (tint == limb_tint::yellow) set_fog(1, yellow_fog, 0);
        if (tint == limb_tint::green) set_fog(1, green_fog, 0);
        l.body->draw(*render_camera, 0);
        if (tint != limb_tint::none) set_fog(old_mode, old_colour, 0);
        // The hit flash is counted in draws, not game steps: a hit_state of 3 lasts three draws
        // with an owner.
        if (owner != nullptr && l.hit_state > 0) --l.hit_state;
    });
}

void limb::update_world_centres() {
    each_attached(*this, [](limb& l) {
        vec3 centre{};
        if (l.body != nullptr) l.body->world_centre_of(centre);
    });
}

void limb::touch_textures_tree() {
    each_attached(*this, [](limb& l) {
        if (l.body != nullptr) l.body->touch_textures();
    });
}

void limb::fade_step_tree() {
    each_attached(*this, [](limb& l) {
        if (l.body != nullptr) l.body->fade_step();
    });
}

// previous_position is left alone, so point_motion reports this shift as movement until the next
// pose.
void limb::translate_tree(const vec3& v) {
    each_attached(*this, [&](limb& l) {
        if (l.body != nullptr) l.body->position = l.body->position + v;
    });
}

void limb::set_room_tree(::room* r) {
    each_attached(*this, [r](limb& l) {
        if (l.body != nullptr) l.body->room = r;
    });
}

void limb::store_world_orientations() {
    each_attached(*this, [](limb& l) {
        if (l.body != nullptr) l.stored_orientation = l.body->orientation;
    });
}

// Scales every loaded body, not just the selected one, so select_body can switch later without a
// change of size. Offsets are multiplied on each call while scale keeps only the latest factor: an
// offset of 2 rescaled by 1.5 twice becomes 4.5, with scale 1.5.
void limb::rescale_tree(float factor) {
    each_attached(*this, [factor](limb& l) {
        for (int32_t i = 0; i < l.body_count; ++i)
            if (l.bodies[static_cast<size_t>(i)] != nullptr) l.bodies[static_cast<size_t>(i)]->rescale(factor);
        l.offset = l.offset * factor;
        l.loaded_offset = l.loaded_offset * factor;
        l.scale = factor;
    });
}

// Applies this limb's own factor to the whole branch, and expects offsets still at their loaded
// size, since it multiplies them again.
void limb::reapply_scale() { rescale_tree(scale); }

// The reverse of pose_tree: recovers local orientations from the bodies' world ones. A limb with
// no parent body takes its world orientation as local.
void limb::derive_local_orientations() {
    if (body != nullptr) {
        if (parent != nullptr && parent->body != nullptr) {
            so3 inverse = parent->body->orientation;
            // For a rotation the transpose is the inverse, so parent times the resulting local
            // orientation gives the body's orientation back.
            inverse.transpose();
            local_orientation = inverse.multiply(body->orientation);
        } else {
            local_orientation = body->orientation;
        }
    }
    for (limb* child : children)
        if (child != nullptr) child->derive_local_orientations();
}

namespace {

template <class Bound, class Pick>
void tree_bound(const limb& l, vec3& out, Bound bound, Pick pick) {
    for (const limb* child : l.children)
        if (child != nullptr) tree_bound(*child, out, bound, pick);
    if (l.body == nullptr) return;
    vec3 b{};
    bound(*l.body, b);
    out = {pick(out.x, b.x), pick(out.y, b.y), pick(out.z, b.z)};
}

}  // namespace

vec3& limb::world_max_tree(vec3& out) const {
    // The starting value lies below any expected coordinate so that the first body replaces it; a
    // tree without bodies returns it unchanged.
    out = {-999999.0f, -999999.0f, -999999.0f};
    tree_bound(*this, out, [](const polygonal_body& b, vec3& v) { b.world_max(v); },
               [](float a, float b) { return std::max(a, b); });
    return out;
}

vec3& limb::world_min_tree(vec3& out) const {
    out = {999999.0f, 999999.0f, 999999.0f};
    tree_bound(*this, out, [](const polygonal_body& b, vec3& v) { b.world_min(v); },
               [](float a, float b) { return std::min(a, b); });
    return out;
}

// --- Mass -------------------------------------------------------------------

void limb::center_of_mass(vec3& centre, float& mass) const {
    vec3 weighted{};
    float total = 0.0f;
    for (const limb* child : children) {
        if (child == nullptr) continue;
        vec3 c{};
        float m = 0.0f;
        child->center_of_mass(c, m);
        weighted = weighted + c * m;
        total += m;
    }
    if (body != nullptr) {
        weighted = weighted + body->world_centre * body->mass;
        total += body->mass;
    }
    mass = total;
    // Mass 1 at x = 0 and mass 3 at x = 4 give 12 / 4 = 3. A massless tree yields the zero vector
    // instead of a division by zero.
    centre = total != 0.0f ? weighted / total : vec3{};
}

// The axis must have unit length, because only then is the squared cross product the squared
// distance from the axis.
float limb::inertia_about_axis(const vec3& point, const vec3& axis) const {
    float sum = 0.0f;
    each_attached(*this, [&](const limb& l) {
        if (l.body == nullptr) return;
        vec3 r{};
        vec3::cross(r, l.body->position - point, axis);
        // Mass 2 at distance 3 with a moment of 1 contributes 2 * 9 + 1 = 19.
        sum += l.body->mass * vec3::length_squared(r) + l.body->moment;
    });
    return sum;
}

// --- Pose -------------------------------------------------------------------

void limb::pose_tree(float x, float y, float z, const so3& parent_orientation) {
    // A limb without a body ends the descent, so limbs below it are not posed either.
    if (body == nullptr) return;
    previous_position = body->position;
    previous_orientation = body->orientation;
    // A locked limb keeps its current world placement for this one call; its children are still
    // posed from it, and the lock is then cleared.
    if (pose_locked == 0) {
        vec3 turned{};
        parent_orientation.transform_vec(offset, turned);
        body->orientation = parent_orientation.multiply(local_orientation);
        body->position = vec3{x, y, z} + turned;
    }
    pose_locked = 0;
    // Otherwise the jump from the loading position to the first pose would count as motion.
    if (is_first_frame()) previous_position = body->position;
    for (limb* child : children)
        if (child != nullptr)
            child->pose_tree(body->position.x, body->position.y, body->position.z, body->orientation);
}

// --- Skin and wounds --------------------------------------------------------

void limb::bind_skin() {
    if (parent == nullptr || body == nullptr) return;
    for (size_t v = 0; v < body->vertices.size(); ++v) {
        vec3 p = body->vertices[v].model;
        // step trails one limb behind ancestor, because each move up needs the offset of the limb
        // just left. For a vertex at y 0.5, a limb offset of -2 and a parent offset of -3, the
        // parent is searched at y -1.5 and the grandparent at -4.5.
        const limb* step = this;
        // A vertex found at several ancestors is bound at each in turn, the
        // highest last.
        for (limb* ancestor = parent; ancestor != nullptr; step = ancestor, ancestor = ancestor->parent) {
            p = p + step->offset;
            // Checked after the offset is added, so an ancestor without a body still counts
            // towards the position.
            if (ancestor->body == nullptr) continue;
            int32_t found = 0;
            if (find_model_vertex(p, *ancestor->body, found))
                body->set_vertex_binding(static_cast<int32_t>(v), p.x, p.y, p.z, ancestor->body, found);
        }
    }
}

// Only bindings to cut_from or limbs above it are dropped; those between limbs of the severed
// branch stay, so that piece keeps its joined skin. The parent links above cut_from must still be
// intact for the test.
void limb::open_wounds(limb* cut_from) {
    if (body != nullptr && cut_from != nullptr) {
        for (size_t v = 0; v < body->binding_records.size(); ++v) {
            const auto& record = body->binding_records[v];
            if (record != nullptr && cut_from->is_vertex_of_chain(record->source_vertex))
                body->clear_vertex_binding(static_cast<int32_t>(v));
        }
    }
    for (limb* child : children)
        if (child != nullptr) child->open_wounds(cut_from);
    if (cut_from == nullptr) return;
    // Each side of the cut shows its polygons tied to the other's id.
    if (body != nullptr) body->show_polygons_of(cut_from->id);
    if (cut_from->body != nullptr) cut_from->body->show_polygons_of(id);
}

// --- Save -------------------------------------------------------------------

void limb::save(host::file_stream& stream) const {
    // The record starts zeroed and is written even without a body, so the stream holds one
    // fixed-size record for each owned limb.
    std::array<uint8_t, record_size> bytes{};
    record_writer out(bytes);
    out.v3(0, body != nullptr ? body->position : vec3{});
    out.rotation(12, local_orientation);
    stream.write(bytes.data(), bytes.size());
    // Parent first, then owned children in slot order. restore walks the same way and stores no
    // ids, so it needs a tree of the same shape.
    for (const auto& child : loaded_children)
        if (child != nullptr) child->save(stream);
}

void limb::restore(host::file_stream& stream) {
    std::array<uint8_t, record_size> bytes{};
    // A short read throws before this limb changes, but limbs restored earlier in the walk keep
    // their new values.
    if (stream.read(bytes.data(), bytes.size()) != bytes.size()) throw file_error("Restore file corrupt.");
    const record_reader in(bytes);
    const vec3 at = in.v3(0);
    if (body != nullptr) body->set_position(at.x, at.y, at.z);
    previous_position = at;
    local_orientation = in.rotation(12);
    previous_orientation = local_orientation;
    for (auto& child : loaded_children)
        if (child != nullptr) child->restore(stream);
}
