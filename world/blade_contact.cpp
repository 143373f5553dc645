/*
 * Finds where the triangle swept by a weapon meets limbs or another blade during one step, and
 * settles what was found. The limb queries take their parameters from the query record in
 * g_blade_contacts and leave points in its cache and limbs in its hit list. Blade pairs are tested
 * separately and report only through their result, their out point and the hands' contact delays.
 * Contacts passed to record_blade_contact are held by striking hand until resolve_blade_contacts
 * turns them into clashes or hits, so the actor table and its count must be set before recording
 * starts.
 */
#include "world/blade_contact.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "actors/actor.h"
#include "actors/arm_control.h"
#include "actors/fighter.h"
#include "actors/limb.h"
#include "actors/weapon.h"
#include "base/config/run_flags.h"
#include "behaviour/brains/brain.h"
#include "render/polygon.h"
#include "world/actor_hits.h"
#include "world/polygonal_body.h"

blade_contact_state g_blade_contacts{};

// The tables only point at actors, limbs and weapons, so nothing in the world is freed. Afterwards
// actor_count is 0: until the actor table is filled again, recording leaves no touch marks and no
// pair can become a clash.
void clear_blade_contacts() {
    // Made again in place: the tables are too large for a temporary.
    std::destroy_at(&g_blade_contacts);
    std::construct_at(&g_blade_contacts);
}

void contact_cache::add(int32_t striker, int32_t target, int32_t hand, int32_t slot, const vec3& point,
                        int32_t priority) {
    // A limb whose point is dropped here still enters the hit list, and a later find for it then
    // reports the zero vector.
    if (count >= used) return;
    entries[static_cast<size_t>(count++)] = {striker, target, hand, slot, point, priority};
}

// The earliest matching entry wins when a key was added twice. The returned reference is the
// caller's own out_point, not the cache entry, so clearing the cache does not affect it.
vec3& contact_cache::find(vec3& out_point, int32_t striker, int32_t target, int32_t hand, int32_t slot,
                          int32_t& out_priority) const {
    for (int32_t i = 0; i < count; ++i) {
        const entry& e = entries[static_cast<size_t>(i)];
        if (e.striker == striker && e.target == target && e.hand == hand && e.slot == slot) {
            out_priority = e.priority;
            return out_point = e.point;
        }
    }
    out_priority = 0;
    return out_point = {};
}

namespace {

// The clamp keeps every vertex loop inside the fixed vertex array, whatever count the polygon
// carries.
int32_t points_of(const polygon& p) { return std::clamp(p.vertex_count, 0, polygon::max_vertices); }

// Does not test the vertex pointer; callers first check that all the polygon's vertices are set.
const vec3& point_at(const polygon& p, int32_t i) { return p.vertices[static_cast<size_t>(i)]->world; }

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The target's own swords are not its limbs: the weapon limb of hand 0, and
// that of hand 1 while the second arm holds a weapon of its own.
struct exclusions {
    limb* first = nullptr;
    limb* second = nullptr;
    bool has(const limb* l) const { return l != nullptr && (l == first || l == second); }
};

// A target that is not a fighter has no exclusions. With the second arm's mode other than 0, hand
// 1 is not asked for and only the first limb is left out.
exclusions excluded_limbs(actor* target) {
    exclusions e{};
    auto* f = dynamic_cast<fighter*>(target);
    if (f == nullptr) return e;
    f->get_weapon(0, e.first);
    if (f->arm_controls[1].mode == 0) f->get_weapon(1, e.second);
    return e;
}

struct limb_walk {
    blade_contact_state& s;
    polygon& points;
    polygon* edge;
    exclusions excluded;
    vec3 plane_normal;
    int32_t depth = 0;

    // Returns 1 when this limb or one below it was touched. The walk goes on after a hit so that
    // all touched limbs are listed, parents before their children. An excluded limb takes its
    // whole subtree out of the walk, while a limb without a body is still descended through.
    int32_t visit(limb* l) {
        if (l == nullptr || excluded.has(l)) return 0;
        // A tree is at most one limb per slot deep; a looped tree stops here.
        if (depth >= actor::tree_limb_capacity) return 0;
        int32_t result = 0;
        if (l->body != nullptr && touches(*l)) result = 1;
        ++depth;
        for (int32_t i = 0; i < std::clamp(l->child_count, 0, limb::child_capacity); ++i)
            if (visit(l->children[static_cast<size_t>(i)]) != 0) result = 1;
        --depth;
        return result;
    }

    bool touches(limb& l) {
        polygonal_body& body = *l.body;
        const vec3 d = body.world_centre - s.query.centroid;
        const float r = body.radius + s.query.radius;
        // The blade's motion as seen from the limb: a limb moving along with the blade gives zero,
        // one moving against it a longer vector.
        const vec3 m = s.query.blade_motion - (body.position - l.previous_position);
        // Two cheap rejections come before the polygon test: the bounding spheres must overlap,
        // and the limb's sphere must cross the plane of the swept triangle. Both are written
        // negated so that a NaN distance rejects the limb too.
        if (!(vec3::length(d) < r)) return false;
        if (!(std::fabs(vec3::dot(plane_normal, body.world_centre - point_at(points, 0))) < body.radius))
            return false;
        const int32_t count = static_cast<int32_t>(body.polygons.size());
        vec3 point{};
        // Faces turned away from the relative motion cannot be struck first.
        if (!polygon_hits_polygon_list(points, body.polygons.data(), count, true, point, m)) return false;
        int32_t priority = 0;
        vec3 edge_point{};
        // The edge is tried only after the swept triangle has hit, and its point then replaces the
        // triangle's. It cannot produce a contact by itself.
        if (edge != nullptr && polygon_hits_polygon_list(*edge, body.polygons.data(), count, true, edge_point, {})) {
            point = edge_point;
            priority = 1;
        }
        s.cache.add(s.query.striker, s.query.target, s.query.hand, l.id, point, priority);
        if (s.hit_count < blade_contact_state::hit_list_capacity) s.hit_list[static_cast<size_t>(s.hit_count++)] = &l;
        return true;
    }
};

}  // namespace

// The striker, target, hand, blade_motion and target_actor of the query must be set beforehand;
// the exclusions come from target_actor, not from the target parameter. Centroid and radius are
// worked out here.
int32_t query_limb_contacts(polygon& points, polygon* edge_points, actor& target) {
    blade_contact_state& s = g_blade_contacts;
    // Reset before the early returns, so a refused polygon leaves an empty hit list. The cache is
    // not reset and gathers the points of successive queries.
    s.hit_count = 0;
    const int32_t n = points_of(points);
    for (int32_t i = 0; i < n; ++i)
        if (points.vertices[static_cast<size_t>(i)] == nullptr) return 0;
    if (n == 0 || points.normals == nullptr) return 0;
    vec3 centre{};
    for (int32_t i = 0; i < n; ++i) centre = centre + point_at(points, i);
    // The sphere is centred on the mean of the vertices and reaches the farthest one, so it
    // encloses the whole triangle.
    centre = centre / static_cast<float>(n);
    float radius = 0.0f;
    for (int32_t i = 0; i < n; ++i) radius = std::max(radius, vec3::length(point_at(points, i) - centre));
    s.query.centroid = centre;
    s.query.radius = radius;
    limb_walk walk{s, points, edge_points, excluded_limbs(s.query.target_actor), points.normals->world_normal};
    return walk.visit(target.limb_tree.get());
}

int32_t blade_hits_body(polygon& points, polygon& edge_points, actor& target) {
    const int32_t hit = query_limb_contacts(points, &edge_points, target);
    blade_contact_state& s = g_blade_contacts;
    for (int32_t i = 0; i < s.hit_count; ++i) s.hit_list[static_cast<size_t>(i)]->hit_mark = 1.0f;
    return hit;
}

// First means first in tree order, not nearest to the blade. Besides the hit list this changes
// target_actor, and the points it finds go into the cache under the striker, target and hand left
// in the query.
limb* trace_body_contact(polygon& points, actor& target) {
    blade_contact_state& s = g_blade_contacts;
    s.query.target_actor = &target;
    if (query_limb_contacts(points, nullptr, target) == 0 || s.hit_count == 0) return nullptr;
    return s.hit_list[0];
}

namespace {

struct box {
    vec3 lo{}, hi{};
};

// Starts from vertex 0, so the polygon needs at least one vertex; usable() must have passed first.
box bounds(const polygon& p) {
    box b{point_at(p, 0), point_at(p, 0)};
    for (int32_t i = 1; i < points_of(p); ++i) {
        const vec3& v = point_at(p, i);
        b.lo = {std::min(b.lo.x, v.x), std::min(b.lo.y, v.y), std::min(b.lo.z, v.z)};
        b.hi = {std::max(b.hi.x, v.x), std::max(b.hi.y, v.y), std::max(b.hi.z, v.z)};
    }
    return b;
}

// Boxes that merely touch do not overlap: x ranges 0..2 and 2..5 fail because 2 < 2 is false. Two
// flat boxes lying in the same axis plane fail as well.
bool overlap_strictly(const box& a, const box& b) {
    return a.lo.x < b.hi.x && b.lo.x < a.hi.x && a.lo.y < b.hi.y && b.lo.y < a.hi.y && a.lo.z < b.hi.z &&
           b.lo.z < a.hi.z;
}

bool usable(const polygon& p) {
    if (points_of(p) < 3) return false;
    for (int32_t i = 0; i < points_of(p); ++i)
        if (p.vertices[static_cast<size_t>(i)] == nullptr) return false;
    return true;
}

// The first blade against the other's carrying body, polygon by polygon
// until one is met, then in any case against the other blade itself.
bool one_way(polygon& first, polygonal_body* other_body, polygon& other_blade, vec3& out_point) {
    bool met = false;
    if (other_body != nullptr)
        for (polygon& p : other_body->polygons)
            if (polygons_intersect(first, p, out_point)) {
                met = true;
                break;
            }
    // Kept apart from out_point so that a miss against the blade cannot disturb a point already
    // found on the body. When both are met, the blade's point wins.
    vec3 blade_point{};
    if (polygons_intersect(first, other_blade, blade_point)) {
        out_point = blade_point;
        met = true;
    }
    return met;
}

}  // namespace

// The boxes cover the two blades only, so meeting the other's carrying body counts only while the
// swept blades' boxes overlap. The second direction is tried only if the first finds nothing. An
// early refusal leaves out_point untouched.
int32_t swept_blades_meet(polygon& a, polygonal_body* a_body, polygon& b, polygonal_body* b_body, vec3& out_point) {
    if (!usable(a) || !usable(b)) return 0;
    if (!overlap_strictly(bounds(a), bounds(b))) return 0;
    out_point = {};
    return one_way(a, b_body, b, out_point) || one_way(b, a_body, a, out_point) ? 1 : 0;
}

int32_t blades_touch(fighter& a, int32_t ha, fighter& b, int32_t hb, vec3& out_point) {
    const auto block = [](int32_t hand) { return hand == 0 ? 0u : 1u; };
    weapon* wa = a.arm_controls[block(ha)].current_weapon;
    weapon* wb = b.arm_controls[block(hb)].current_weapon;
    limb* la = nullptr;
    limb* lb = nullptr;
    if (wa == nullptr || wb == nullptr || !a.get_weapon(ha, la) || !b.get_weapon(hb, lb)) return 0;
    if (wa->type == 5 || wb->type == 5) return 0;
    if (swept_blades_meet(wa->sweep.face, la->body, wb->sweep.face, lb->body, out_point) == 0) return 0;
    a.hand_contact_delay[block(ha)] = 2;
    b.hand_contact_delay[block(hb)] = 2;
    constexpr float far_away = 100000.0f;
    // A point that is not finite or lies 100000 or more out on some axis is refused, though
    // out_point still holds it; read it only when the result is 1.
    if (!finite(out_point) || std::fabs(out_point.x) >= far_away || std::fabs(out_point.y) >= far_away ||
        std::fabs(out_point.z) >= far_away)
        return 0;
    return 1;
}

void record_blade_contact(int32_t striker, int32_t hand, const vec3& point, limb* target, int32_t target_index,
                          int32_t kind, int32_t target_hand, int32_t tentacle, int32_t priority) {
    blade_contact_state& s = g_blade_contacts;
    if (striker < 0 || striker >= blade_contact_state::striker_capacity || hand < 0 || hand > 1) return;
    constexpr int32_t actors = blade_contact_state::actor_capacity;
    // Marks are set before the check for an earlier record, so a hand touching several actors in
    // one step marks each of them. touching is symmetric, touched_by_hand runs from striker to
    // target only. A striker index at or above actor_count leaves no marks.
    if (striker < s.actor_count && striker < actors && target_index >= 0 && target_index < actors) {
        const auto si = static_cast<size_t>(striker), ti = static_cast<size_t>(target_index);
        s.touching[si][ti] = s.touching[ti][si] = 1;
        s.touched_by_hand[si][ti][static_cast<size_t>(hand)] = 1;
    }
    // Two slots per striker: striker 3 with hand 1 uses slot 7.
    blade_contact& r = s.contacts[static_cast<size_t>(striker * 2 + hand)];
    // The first contact of a hand in a step is the one kept.
    if (r.valid != 0) return;
    // A point less than 1 unit from the world origin counts as not found, as does one that is not
    // finite.
    r.point = vec3::length(point) < 1.0f || !finite(point) ? vec3{} : point;
    r.target = target;
    r.striker_index = striker;
    r.hand = hand;
    r.target_index = target_index;
    r.kind = kind;
    r.target_hand = target_hand;
    r.tentacle = tentacle;
    r.priority = priority;
    r.valid = 1;
}

namespace {

// The stiffness of the arm behind a weapon limb at the point: a limb that
// no joint turns offers none.
float restoring_force(const limb* l, const vec3& point) {
    return l != nullptr && l->joint != nullptr ? l->joint->restoring_force(point) : 0.0f;
}

// An AI brain remembers the frame its actor last clashed or was struck.
void stamp_clash(const actor* a) {
    if (a != nullptr && a->brain != nullptr && a->brain->type == brain::ai_type) a->brain->clash_stamp = g_frame_counter;
}

float motion_of(const limb* l) {
    return l != nullptr && l->body != nullptr ? vec3::length(l->body->position - l->previous_position) : 0.0f;
}

void resolve_clash(blade_contact_state& s, const blade_contact& a, const blade_contact& b) {
    auto* fa = dynamic_cast<fighter*>(s.actors[static_cast<size_t>(a.striker_index)]);
    auto* fb = dynamic_cast<fighter*>(s.actors[static_cast<size_t>(b.striker_index)]);
    if (fa == nullptr || fb == nullptr) return;
    weapon* wa = fa->arm_controls[a.hand == 0 ? 0u : 1u].current_weapon;
    weapon* wb = fb->arm_controls[b.hand == 0 ? 0u : 1u].current_weapon;
    limb* la = nullptr;
    limb* lb = nullptr;
    fa->get_weapon(a.hand, la);
    fb->get_weapon(b.hand, lb);
    // Both arms are measured at a's point, so that the two stiffnesses refer to the same place;
    // b's own point is not used.
    float ka = restoring_force(la, a.point);
    float kb = restoring_force(lb, a.point);
    // A side can be knocked only if its weapon limb moved at least 5 units since its previous
    // position.
    int32_t knocked_a = wa != nullptr && wa->type != 5 && motion_of(la) >= 5.0f ? 1 : 0;
    int32_t knocked_b = wb != nullptr && wb->type != 5 && motion_of(lb) >= 5.0f ? 1 : 0;
    // A held blade or a shield stands firm.
    const auto firm = [](const fighter& f, int32_t hand, const weapon* w) {
        return f.arm_controls[hand == 0 ? 0u : 1u].servo_d.target != 0.0f || (w != nullptr && w->type == 4);
    };
    if (firm(*fa, a.hand, wa)) {
        ka *= 5.0f;
        knocked_a = 0;
    }
    if (firm(*fb, b.hand, wb)) {
        kb *= 5.0f;
        knocked_b = 0;
    }
    const float sum = ka + kb;
    // Each side's share is the other's stiffness over the sum. With ka 10 and kb 30, a gets 0.75
    // and b 0.25; if a stands firm, ka becomes 50 and a's share falls to 30 / 80 = 0.375. Two arms
    // without stiffness split evenly.
    const float share_a = sum > 0.0f ? kb / sum : 0.5f;
    // Both sides are stored or neither, so the list holds at most ten clashes. One that does not
    // fit is dropped along with its stamps.
    if (s.clash_count + 2 > blade_contact_state::clash_capacity) return;
    s.clashes[static_cast<size_t>(s.clash_count++)] = {fa, a.hand, wb, share_a, a.point, fb, knocked_a};
    s.clashes[static_cast<size_t>(s.clash_count++)] = {fb, b.hand, wa, 1.0f - share_a, a.point, fa, knocked_b};
    stamp_clash(fa);
    stamp_clash(fb);
}

}  // namespace

// Each valid record is used once: a clash marks both slots done, so the partner is not handled
// again when the loop reaches it. New clashes are appended to whatever the list already holds.
void resolve_blade_contacts() {
    blade_contact_state& s = g_blade_contacts;
    std::array<uint8_t, blade_contact_state::striker_capacity * 2> done{};
    for (size_t i = 0; i < s.contacts.size(); ++i) {
        blade_contact& r = s.contacts[i];
        if (r.valid == 0 || done[i] != 0) continue;
        if (r.kind == blade_contact::kind_blade && r.target_index >= 0 && r.target_index < s.actor_count &&
            r.striker_index < s.actor_count) {
            const auto p = static_cast<size_t>(r.target_index * 2 + (r.target_hand == 0 ? 0 : 1));
            blade_contact& partner = s.contacts[p];
            // A clash needs both records to be blade contacts naming each other's actor. A
            // one-sided blade contact falls through and is applied as a hit.
            if (partner.valid != 0 && partner.kind == blade_contact::kind_blade &&
                partner.target_index == r.striker_index) {
                resolve_clash(s, r, partner);
                done[i] = done[p] = 1;
                continue;
            }
        }
        apply_blade_hit(r);
        // A tentacle's index refers to a different table, so it must not be used to look up an
        // actor to stamp.
        if (r.tentacle == 0 && r.target_index >= 0 && r.target_index < s.actor_count)
            stamp_clash(s.actors[static_cast<size_t>(r.target_index)]);
        done[i] = 1;
    }
}
