/*
 * Runs one step of contact between fighters, blades, tentacles, projectiles and the things of a
 * level. It first rebuilds the shared state of the step, then lets the blade passes record
 * contacts in g_blade_contacts, resolves them together, and carries out the cuts and clashes that
 * are listed. Later passes act at once on breakables, fixture boxes, ropes, crushers and
 * projectile victims. Actors are known by their index in the step's list, which also indexes the
 * exclusion and neighbourhood tables, so the passes must run inside collision_step after the
 * tables are filled.
 */
#include "world/collision_step.h"

#include <algorithm>
#include <array>

#include "actors/arm_control.h"
#include "actors/attributes.h"
#include "actors/cast.h"
#include "actors/fighter.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "actors/projectile.h"
#include "actors/tentacle.h"
#include "actors/weapon.h"
#include "base/global.h"
#include "behaviour/scripts/move_script.h"
#include "platform/positional_sound.h"
#include "render/polygon.h"
#include "world/actor_hits.h"
#include "world/animation.h"
#include "world/blade_contact.h"
#include "world/breakable.h"
#include "world/crusher.h"
#include "world/fixture.h"
#include "world/floor.h"
#include "world/level_env.h"
#include "world/polygonal_body.h"
#include "world/room.h"
#include "world/rope.h"

namespace {

constexpr int32_t capacity = blade_contact_state::actor_capacity;

// 1 for a hand that may not strike in this step, by actor index and hand. Filled once before the
// blade passes, which read it through hand_free.
std::array<std::array<uint8_t, 2>, capacity> excluded{};

// Each actor's room followed by the rooms across its scissors, this step.
std::array<std::array<room*, room::neighbour_capacity + 1>, capacity> neighbourhood{};
std::array<int32_t, capacity> neighbourhood_count{};

envir* level_world() {
    environment_reference* ref = g_environment_reference;
    return ref != nullptr ? ref->world : nullptr;
}

fighter* fighter_at(int32_t i) {
    // Gives null for an empty entry and for an actor that is no fighter, so callers test the
    // result before use.
    return dynamic_cast<fighter*>(g_blade_contacts.actors[static_cast<size_t>(i)]);
}

// Whether the room is one of the actor's room neighbourhood of this step.
bool near_room(int32_t i, const room* r) {
    if (r == nullptr) return false;
    const auto& rooms = neighbourhood[static_cast<size_t>(i)];
    // Only the first n entries belong to this step; those behind them may be left from an earlier
    // one.
    const int32_t n = neighbourhood_count[static_cast<size_t>(i)];
    return std::find(rooms.begin(), rooms.begin() + n, r) != rooms.begin() + n;
}

void gather_neighbourhoods(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        fighter* f = fighter_at(i);
        room* in = f != nullptr ? f->room() : nullptr;
        // An actor that is no fighter or is in no room gets a count of 0, so near_room refuses
        // every room for it.
        neighbourhood_count[static_cast<size_t>(i)] =
            in != nullptr ? in->get_room_and_neighbours(neighbourhood[static_cast<size_t>(i)].data()) : 0;
    }
}

// TODO: the control interface's own test (active, not held by anything
// outside, not paralysed) replaces this once it exists.
bool physically_active(const fighter& f) { return f.present != 0 && f.is_paralyzed() == 0; }

bool hand_excluded(const fighter& f, int32_t hand) {
    const arm_control& block = f.arm_controls[hand == 0 ? 0u : 1u];
    if (block.mode != 0 && block.mode != 2) return true;
    // A script that supplies the positions strikes nothing.
    if (f.current_script != nullptr && f.current_script->is_active() != 0 && (f.current_script->group_mask & 8) != 0)
        return true;
    if (f.external_animation != 0) return true;
    // TODO: the object-handling counters also hold the hands.
    limb* w = nullptr;
    // The blade passes use current_weapon without a test of their own, relying on this one through
    // the exclusion table. Dropping it would let them follow a null pointer.
    return !f.get_weapon(hand, w) || block.current_weapon == nullptr;
}

bool within_reach(fighter& a, fighter& b) {
    // The comparison is strict and uses both reaches: with reaches of 100 and 80, fighters 180
    // apart are not tested. Teammates are left out unless friendly fire is on.
    return physically_active(a) && physically_active(b) && same_side(a, b) == 0 &&
           a.distance_to(b) < a.strike_reach + b.strike_reach;
}

bool hand_free(const fighter& f, int32_t i, int32_t hand) {
    // The delay is counted down in collision_step after the blade passes, so a delay of 1 left by
    // the last step still blocks them here.
    return excluded[static_cast<size_t>(i)][static_cast<size_t>(hand)] == 0 &&
           f.hand_contact_delay[static_cast<size_t>(hand)] == 0;
}

// Takes each pair of fighters once and tries the four combinations of hands. A touch is recorded
// twice, once for each side with the other's weapon limb, so that both fighters have their own
// contact to resolve.
void blades_against_blades(int32_t count) {
    blade_contact_state& s = g_blade_contacts;
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = i + 1; j < count; ++j) {
            fighter* a = fighter_at(i);
            fighter* b = fighter_at(j);
            if (a == nullptr || b == nullptr || !within_reach(*a, *b)) continue;
            for (int32_t ha = 0; ha < 2; ++ha)
                for (int32_t hb = 0; hb < 2; ++hb) {
                    const auto si = static_cast<size_t>(i), sj = static_cast<size_t>(j);
                    // A hand already marked as touching the other fighter gives no second contact.
                    // collision_step clears these marks at its end, except for a pair locked in an
                    // animation.
                    if (s.touched_by_hand[si][sj][static_cast<size_t>(ha)] != 0 ||
                        s.touched_by_hand[sj][si][static_cast<size_t>(hb)] != 0)
                        continue;
                    if (!hand_free(*a, i, ha) || !hand_free(*b, j, hb)) continue;
                    vec3 p{};
                    if (blades_touch(*a, ha, *b, hb, p) == 0) continue;
                    limb* la = nullptr;
                    limb* lb = nullptr;
                    a->get_weapon(ha, la);
                    b->get_weapon(hb, lb);
                    record_blade_contact(i, ha, p, lb, j, blade_contact::kind_blade, hb, 0, 0);
                    record_blade_contact(j, hb, p, la, i, blade_contact::kind_blade, ha, 0, 0);
                }
        }
}

// The blade of striker i's hand against the target's limbs: a body contact
// for each limb it marks, with the target's index (an actor's, or a
// tentacle's with the tentacle flag).
void strike_limbs(weapon& w, int32_t i, fighter* striker, int32_t hand, actor& target, int32_t j, int32_t tentacle) {
    blade_contact_state& s = g_blade_contacts;
    // The query carries what the call below does not pass: who strikes whom, with which hand, and
    // the blade's motion and mass. It has to be filled anew for each blade before blade_hits_body.
    s.query.blade_motion = w.tip_motion;
    s.query.blade_mass = w.mass;
    s.query.striker = i;
    s.query.target = j;
    s.query.hand = hand;
    s.query.target_actor = &target;
    s.query.striker_actor = striker;
    if (blade_hits_body(w.sweep.face, w.edge_sweep.face, target) == 0) return;
    for (limb* l : target.limb_table) {
        // Written as a negated comparison, so a mark that is not a number is passed over too.
        if (l == nullptr || !(l->hit_mark > 0.0f)) continue;
        vec3 p{};
        int32_t priority = 0;
        // The point and priority are looked up by the same striker, target and hand as in the
        // query, together with the limb's id.
        s.cache.find(p, i, j, hand, l->id, priority);
        record_blade_contact(i, hand, p, l, j, blade_contact::kind_body, 0, tentacle, priority);
        // Cleared once recorded; otherwise the next blade tested against this target would record
        // the limb as its own hit.
        l->hit_mark = 0.0f;
    }
}

// Unlike blade against blade, the order matters here: i strikes and j is struck, so three fighters
// give six tests for each hand.
void blades_against_bodies(int32_t count) {
    blade_contact_state& s = g_blade_contacts;
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = 0; j < count; ++j) {
            fighter* a = fighter_at(i);
            fighter* b = fighter_at(j);
            if (i == j || a == nullptr || b == nullptr || !within_reach(*a, *b)) continue;
            for (int32_t hand = 0; hand < 2; ++hand) {
                const auto h = static_cast<size_t>(hand);
                if (!hand_free(*a, i, hand) ||
                    s.touched_by_hand[static_cast<size_t>(i)][static_cast<size_t>(j)][h] != 0 ||
                    a->hand_hits_bodies[h] == 0)
                    continue;
                strike_limbs(*a->arm_controls[h].current_weapon, i, a, hand, *b, j, 0);
            }
        }
}

// --- Tentacles ------------------------------------------------------------

tentacle* tentacle_at(int32_t k) {
    // Tentacles keep the slot they have in the cast, so the entry may be null for an index below
    // the count.
    return static_cast<tentacle*>(g_blade_contacts.tentacles[static_cast<size_t>(k)]);
}

// The cast's tentacles, for the blades, the hits and the grabs of the step.
void gather_tentacles() {
    blade_contact_state& s = g_blade_contacts;
    s.tentacles = {};
    s.tentacle_count = 0;
    const cast* c = g_environment_reference != nullptr ? g_environment_reference->cast : nullptr;
    if (c == nullptr) return;
    for (int32_t k = 0; k < cast::capacity; ++k)
        if (tentacle* t = c->tentacles[static_cast<size_t>(k)].get()) {
            s.tentacles[static_cast<size_t>(k)] = t;
            // One past the highest slot in use and not the number of tentacles: with slots 0 and 3
            // filled it is 4, and slots 1 and 2 are null.
            s.tentacle_count = k + 1;
        }
}

// Blades against the tentacles within their reach, for every side: a
// tentacle is nobody's teammate. The fighter just grabbed cannot strike the
// clutch that holds it.
void blades_against_tentacles(int32_t count) {
    blade_contact_state& s = g_blade_contacts;
    for (int32_t i = 0; i < count; ++i) {
        fighter* a = fighter_at(i);
        if (a == nullptr || !physically_active(*a)) continue;
        for (int32_t k = 0; k < s.tentacle_count; ++k) {
            tentacle* t = tentacle_at(k);
            if (t == nullptr || t->first_segment == nullptr) continue;
            if (!(actor::horizontal_distance_to(*t, *a) < t->first_segment->reach) || t->is_holding(a) != 0) continue;
            for (int32_t hand = 0; hand < 2; ++hand) {
                const auto h = static_cast<size_t>(hand);
                if (!hand_free(*a, i, hand) || a->hand_hits_bodies[h] == 0) continue;
                // The index is k, a tentacle slot and not an actor; the last argument, 1, tells
                // the two apart in the recorded contact.
                strike_limbs(*a->arm_controls[h].current_weapon, i, a, hand, *t, k, 1);
            }
        }
    }
}

void tentacles_grab() {
    blade_contact_state& s = g_blade_contacts;
    for (int32_t k = 0; k < s.tentacle_count; ++k)
        if (tentacle* t = tentacle_at(k)) t->grab_test();
}

// The projectile whose model carries the list weapon, or null for a weapon
// of a loose object.
projectile* projectile_of(const weapon& w) {
    // Matches by address, so a projectile is found only while its blade is this very weapon.
    for (int32_t k = 0; k < g_projectiles.count; ++k) {
        projectile* p = g_projectiles.entries[static_cast<size_t>(k)];
        if (p->blade == &w) return p;
    }
    return nullptr;
}

// A projectile's weapon strikes only in flight, as its flight segment does,
// and once a flight: in the hand it would cut its own thrower, and a stone
// slowed in a body would hit it again in every step it takes to pass.
bool blade_in_flight(const projectile* p, const actor& target) {
    // A weapon that no projectile carries has no flight to check and may strike.
    if (p == nullptr) return true;
    // A bolt strikes where its pack holds it, launched or not.
    const bool flying = p->launched != 0 || p->type == projectile_file::magic_bolt;
    return p->active != 0 && flying && p->age > 2 && p->blade_struck == 0 && p->ignores_actor(&target) == 0;
}

// The weapons of the global list (those of thrown objects and loose
// objects) strike the bodies near them with striker index count + u.
void list_blades_against_bodies(int32_t count) {
    blade_contact_state& s = g_blade_contacts;
    // The striker index reserves room for a limited number of listed weapons; those past the limit
    // are not tested.
    const int32_t weapons = std::min(g_weapons.count, blade_contact_state::list_weapon_capacity);
    for (int32_t i = 0; i < count; ++i) {
        fighter* f = fighter_at(i);
        if (f == nullptr || !physically_active(*f)) continue;
        for (int32_t u = 0; u < weapons; ++u) {
            weapon* w = g_weapons.entries[static_cast<size_t>(u)];
            if (w == nullptr || w->get_owner_room() != f->room()) continue;
            projectile* thrown = projectile_of(*w);
            // blade_struck is set as soon as a limb is recorded, so a projectile's blade is
            // refused for the fighters that follow in this same pass. Limbs marked together in the
            // first fighter are all recorded.
            if (!blade_in_flight(thrown, *f)) continue;
            vec3 owner{};
            w->get_owner_position(owner);
            // Near the body's position, or within its reach of the body's
            // capsule: a stone at the chest is farther from the position
            // (the pelvis) than its own short reach.
            float apart = 0.0f;
            vec3 between{};
            // With both ends at the owner's position the first capsule is a sphere of the weapon's
            // reach.
            if (!(vec3::length(owner - f->position_) < w->reach) &&
                !capsule_closest_points({owner, owner, w->reach}, f->get_collision_data(), apart, between))
                continue;
            // Indices from count upwards mean listed weapons: with 4 actors, weapon 2 strikes as
            // 6. Such a striker has no actor, hence the null striker_actor, and uses hand 0.
            const int32_t striker = count + u;
            s.query.blade_motion = w->tip_motion;
            s.query.blade_mass = w->mass;
            s.query.striker = striker;
            s.query.target = i;
            s.query.hand = 0;
            s.query.target_actor = f;
            s.query.striker_actor = nullptr;
            if (blade_hits_body(w->sweep.face, w->edge_sweep.face, *f) == 0) continue;
            for (limb* l : f->limb_table) {
                if (l == nullptr || !(l->hit_mark > 0.0f)) continue;
                vec3 p{};
                int32_t priority = 0;
                s.cache.find(p, striker, i, 0, l->id, priority);
                record_blade_contact(striker, 0, p, l, i, blade_contact::kind_body, 0, 0, priority);
                l->hit_mark = 0.0f;
                if (thrown != nullptr) thrown->blade_struck = 1;
            }
        }
    }
}

void apply_cuts() {
    for (int32_t k = 0; k < g_sever_list.count; ++k) {
        const sever_request& r = g_sever_list.requests[static_cast<size_t>(k)];
        // The id is checked before it is used as an index into the owner's limb table on the next
        // test.
        if (r.owner == nullptr || r.cut == nullptr || r.cut->id < 0 || r.cut->id >= actor::limb_slot_count) continue;
        // A limb that left its slot meanwhile (cut with its parent) is passed over.
        if (r.owner->limb_table[static_cast<size_t>(r.cut->id)] != r.cut) continue;
        r.owner->sever_limb(r.cut, r.velocity.x, r.velocity.y, r.velocity.z, r.spray, r.blood_colour);
    }
    // Emptied here so that no request is carried out twice.
    g_sever_list.count = 0;
}

// Active projectiles past their first two steps that have struck nothing
// yet hit the bodies their flight segment meets: a thrown object rebounds,
// a magic one ends in the next step.
void projectiles_strike(int32_t count) {
    for (int32_t k = 0; k < g_projectiles.count; ++k) {
        projectile& p = *g_projectiles.entries[static_cast<size_t>(k)];
        // Skipping the first two steps keeps an object just launched from striking at its starting
        // point.
        if (p.active == 0 || p.age <= 2 || p.struck != 0) continue;
        capsule flight{};
        // The body is tested against the segment flown and not against a point, so a fast
        // projectile cannot pass through a fighter between two steps.
        p.predict_segment(flight);
        for (int32_t i = 0; i < count; ++i) {
            fighter* v = fighter_at(i);
            if (v == nullptr || !physically_active(*v) || p.ignores_actor(v) != 0) continue;
            float distance = 0.0f;
            vec3 between{};
            if (!capsule_closest_points(flight, v->get_collision_data(), distance, between)) continue;
            vec3 motion{};
            p.get_motion(motion);
            const float speed = vec3::length(motion);
            // TODO: a magic bullet's damage less the victim's protection
            // against bullets once the attribute record keeps it.
            const float damage = p.strike_damage;
            limb* torso = v->limb_table[limb_row::torso];
            // A fighter without a torso in its table is hit at the root of its limb tree. The
            // damage is cut to a whole number here, while hit_reaction gets it with its fraction.
            hit_actor(*v, torso != nullptr ? torso : v->limb_tree.get(), static_cast<int32_t>(damage), 1, nullptr);
            const float mass = v->attributes->value(MASS) + p.mass;
            // The projectile's part of the common mass: 2 against a fighter of 78 gives 0.025, so
            // a relative speed of 1000 pushes the fighter by 25. Without any mass the share is 0,
            // which avoids a division by zero.
            const float share = mass > 0.0f ? p.mass / mass : 0.0f;
            v->add_velocity((motion - v->velocity) * share);
            vec3 at{};
            if (v->limb_table[limb_row::head] != nullptr)
                v->hit_reaction(p.get_position(at), motion, limb_row::head, damage);
            if (p.type == projectile_file::thrown_object) {
                const float r1 = static_cast<float>(runtime_rand() % 100);
                const float r2 = static_cast<float>(runtime_rand() % 100);
                const float r3 = static_cast<float>(runtime_rand() % 100);
                // The bracket equals the victim's velocity plus share times the relative motion,
                // roughly the speed of two bodies moving on together; three tenths of it is kept.
                const vec3 rebound = (motion - (motion - v->velocity) * (1.0f - share)) * 0.3f;
                // The scatter grows with the speed of impact: at 1000 a draw of 99 adds 247.5
                // along its axis.
                const vec3 v_new = rebound + vec3{r3, r2, r1} * (speed * 0.0025f);
                p.set_velocity(v_new.x, v_new.y, v_new.z);
                p.struck = 1;
            } else {
                p.set_hit_flag(1);
            }
        }
    }
}

// --- Breakables and fixture boxes ---------------------------------------

// The weapon in the hand, when there is one.
weapon* hand_weapon(const fighter& f, int32_t hand) {
    limb* held = nullptr;
    if (!f.get_weapon(hand, held)) return nullptr;
    // Null is possible even when the hand holds a weapon limb, so callers test the result.
    return f.arm_controls[hand == 0 ? 0u : 1u].current_weapon;
}

// A level animation drives the fixture now.
bool animated(const fixture* f) {
    const animation_list& list = the_animation_list();
    for (int32_t i = 0; i < list.count(); ++i)
        for (const auto& o : list.at(i)->objects)
            if (o->driven_fixture == f && o->body_animated != 0) return true;
    return false;
}

bool may_break(const breakable& b, const actor& a) {
    const environment_reference* ref = g_environment_reference;
    // Without a cast there is no hero: hero_only then refuses everyone and not_the_hero admits
    // everyone.
    const actor* hero = ref != nullptr && ref->cast != nullptr ? ref->cast->hero() : nullptr;
    switch (b.kind) {
    case breakable::nobody: return false;
    case breakable::hero_only: return &a == hero;
    case breakable::not_the_hero: return &a != hero;
    default: return true;
    }
}

// Leaves out height and the square root; callers compare the result with the square of a reach.
float squared_xz(const vec3& a, const vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// A blade that hits a crate hard enough smashes it.
void blades_against_breakables(int32_t count) {
    envir* world = level_world();
    if (world == nullptr) return;
    for (int32_t i = 0; i < count; ++i) {
        fighter* f = fighter_at(i);
        if (f == nullptr || !physically_active(*f) || f->attributes == nullptr ||
            f->attributes->value(BREAKS_THINGS) == 0.0f)
            continue;
        for (auto& b : world->breakables) {
            // A broken one has no room any more, so it is refused here before its body is used.
            if (!near_room(i, b->room())) continue;
            const float reach = b->radius + f->strike_reach;
            if (squared_xz(f->position_, b->body->polygonal_body::position) > reach * reach) continue;
            // A fixture that a level animation is moving cannot be smashed until the animation
            // lets it go.
            if (animated(b->body) || !may_break(*b, *f)) continue;
            for (int32_t hand = 0; hand < 2; ++hand) {
                weapon* w = hand_weapon(*f, hand);
                if (w == nullptr || w->flags.test_bit(weapon::flag_loaded) == 0) continue;
                if (b->contains_blade(w->sweep.face) == 0) continue;
                // Exactly 50 is not enough. If the first hand breaks it, the second hand's call
                // finds it no longer intact and does nothing.
                if (w->hit_damage(0.0f, 0.0f, 0.0f, nullptr) > 50.0f) b->shatter();
            }
        }
    }
}

// Blades bounce off the boxes of fixtures seen in this frame or the last.
void blades_against_fixture_boxes(int32_t count) {
    envir* world = level_world();
    if (world == nullptr) return;
    for (int32_t i = 0; i < count; ++i) {
        fighter* f = fighter_at(i);
        if (f == nullptr || !physically_active(*f)) continue;
        for (auto& box : world->fixture_boxes) {
            const room* r = box->room();
            // In frame 100 the stamps 99 and 100 pass and 98 is refused. Adding to the stamp
            // instead of taking 1 from the current frame keeps frame 0 from wrapping if the
            // counter is unsigned.
            if (r == nullptr || r->frame_stamp + 1 < frame_stamp) continue;
            const fixture& body = *box->body;
            const vec3& at = body.polygonal_body::position;
            const float reach = body.bounding_radius + f->strike_reach;
            if (squared_xz(f->position_, at) > reach * reach) continue;
            for (int32_t hand = 0; hand < 2; ++hand) {
                weapon* w = hand_weapon(*f, hand);
                if (w == nullptr || w->type == 4 || w->type == 5) continue;
                // This pass runs after the delays were counted down, so a delay of 1 at the start
                // of the step no longer blocks here.
                if (f->hand_contact_delay[static_cast<size_t>(hand)] != 0 ||
                    w->flags.test_bit(weapon::flag_loaded) == 0)
                    continue;
                // Only a blade moving towards the fixture.
                if (!(vec3::dot(w->tip_motion, at - w->sweep.vertices[0].world) > 0.0f)) continue;
                vec3 point{};
                // There is no other weapon in this contact, hence the null limb, and the blade
                // gets a fixed share of one half.
                if (box->blade_contact(point, w->sweep.face) != 0) f->weapon_contact(nullptr, 0.5f, hand, point, 0);
            }
        }
    }
}

// --- Ropes ----------------------------------------------------------------

// An edged blade cuts the rope its own bearer hangs on; with the game's
// rope-cutting rule the first actor, off its feet, cuts any rope.
void blades_cut_ropes(int32_t count) {
    rope_list& ropes = the_rope_list();
    for (int32_t i = 0; i < count; ++i) {
        fighter* a = fighter_at(i);
        if (a == nullptr || !physically_active(*a)) continue;
        for (int32_t hand = 0; hand < 2; ++hand) {
            weapon* w = hand_weapon(*a, hand);
            if (w == nullptr || w->flags.test_bit(weapon::flag_loaded) == 0 || w->flags.test_bit(weapon::flag_edged) == 0)
                continue;
            for (auto& slot : ropes.slots) {
                rope* r = slot.get();
                if (r == nullptr || r->in_place == 0 || r->released != 0 || r->captive == nullptr) continue;
                const bool own = r->captive == a;
                // The first actor is the one at index 0 of the list given to collision_step, so
                // the order of that list decides who has this right.
                const bool any = g_fight_rules.rope_cutting != 0 && i == 0 && a->leg_stance == 0;
                if (!own && !any) continue;
                capsule line{};
                r->segment(line.p0, line.p1);
                // The rope is tested as a thin capsule between its two ends, so the blade need not
                // meet the exact line.
                line.radius = rope::cut_radius;
                int32_t contacts = 0;
                int32_t inside = 0;
                std::array<vec3, polygon::max_vertices + 1> points{};
                const polygon_view blade(w->sweep.face);
                if (capsule_polygon_hit(line, blade.shape(), contacts, points, inside) == 0) continue;
                fighter* victim = r->captive;
                const sample_ref cut = find_or_load_sample("z_ropcut.wav", 0, 0);
                positional_sound sound(cut, sound_position{victim->position_, -1}, 0);
                sound.play(32767, 0, 1.0f, 0);
                // Called on the captive and not on the one who cuts; the blade's motion goes with
                // it, as does the captive's own position.
                victim->release_rope(victim->position_.x, victim->position_.y, victim->position_.z, w->tip_motion.x,
                                     w->tip_motion.y, w->tip_motion.z);
            }
        }
    }
}

// --- Crushers --------------------------------------------------------------

void crushers_against_actors(int32_t count) {
    envir* world = level_world();
    if (world == nullptr) return;
    for (int32_t i = 0; i < count; ++i) {
        fighter* f = fighter_at(i);
        if (f == nullptr || !physically_active(*f)) continue;
        for (int32_t k = 0; k < world->crushers.count(); ++k) {
            crusher* c = world->crushers.at(k);
            // c is tested first because its room is asked for next. Every crusher near the fighter
            // is tried, not just the first.
            if (c != nullptr && near_room(i, c->room())) c->crush(*f);
        }
    }
}

void apply_clashes() {
    blade_contact_state& s = g_blade_contacts;
    for (int32_t k = 0; k < s.clash_count; ++k) {
        const clash_record& c = s.clashes[static_cast<size_t>(k)];
        auto* f = dynamic_cast<fighter*>(c.owner);
        limb* w = nullptr;
        // The cuts run before the clashes, so the hand is asked again for its weapon; a fighter
        // who has none there by now is passed over.
        if (f == nullptr || !f->get_weapon(c.hand, w)) continue;
        // A knocked hand has its control reset before the contact is applied to it.
        if (c.knocked != 0) f->reset_hand_control(c.hand);
        f->weapon_contact(c.other_weapon != nullptr ? c.other_weapon->holder_limb : nullptr, c.share, c.hand, c.point,
                          c.knocked);
    }
    s.clash_count = 0;
}

// Two bodies an animation holds together are kept from sinking into each other.
void push_locked_pair(fighter& a, fighter& b) {
    const float si = vec3::length(a.velocity), sj = vec3::length(b.velocity);
    // The slower body gets the larger push. Speeds 0 and 150 give 200 / 50 = 4, limited to 2, and
    // the 50 on each side keeps the ratio at 1 when both stand still.
    const float k = std::clamp((sj + 50.0f) / (si + 50.0f), 0.5f, 2.0f);
    const float mi = a.get_mass(), mj = b.get_mass();
    const float whole = mi * k + mj / k;
    // With both masses 80 and k 2 the whole is 160 + 40 = 200 and the share 0.2. The pushes are
    // then c * 0.2 * 2 for a and c * 0.8 / 2 for b, both 0.4 c. Both bodies change momentum by
    // equal and opposite amounts whatever k is.
    const float share = whole > 0.0f ? (mj / k) / whole : 0.5f;
    vec3 n{};
    b.offset_to(n, a);
    const float l = vec3::length(n);
    // Two bodies at the same point give no direction to push along, and dividing by the length
    // would fail.
    if (!(l > 0.0f)) return;
    n = n / l;
    // What is missing from a relative speed of 200 along n. With k 1 and n level the pair ends at
    // exactly that speed; a pair already parting faster gets a negative c and is slowed.
    const float c = 200.0f - vec3::dot(n, a.velocity - b.velocity);
    // Height is left out, so the push can neither lift a fighter nor press it down.
    a.add_velocity({n.x * c * share * k, 0.0f, n.z * c * share * k});
    b.add_velocity({-n.x * c * (1.0f - share) / k, 0.0f, -n.z * c * (1.0f - share) / k});
}

}  // namespace

int32_t same_side(const actor& a, const actor& b) {
    // Friendly fire makes everyone an opponent: the answer is then 0 even for members of one team.
    return g_fight_rules.friendly_fire == 0 && a.get_team() == b.get_team() ? 1 : 0;
}

// Advances all contacts by one step. The order carries meaning: the tables come first, then the
// passes that record, then the resolving, then the cuts and clashes, and last the marks that allow
// or block contacts in the next step. Actors beyond the capacity are ignored.
void collision_step(actor* const* actors, int32_t count) {
    blade_contact_state& s = g_blade_contacts;
    count = std::clamp(count, 0, capacity);
    s.clash_count = 0;
    g_sever_list.count = 0;
    s.cache.clear();
    s.actor_count = count;
    // Clears entries from a step that had more actors, so none of their pointers stays behind.
    s.actors = {};
    for (int32_t i = 0; i < count; ++i) s.actors[static_cast<size_t>(i)] = actors[i];
    gather_neighbourhoods(count);
    gather_tentacles();
    for (int32_t i = 0; i < count; ++i)
        if (fighter* f = fighter_at(i); f != nullptr && f->weapon_contact_timer > 0) --f->weapon_contact_timer;
    for (blade_contact& r : s.contacts) {
        // The records are reused from step to step; without this the contacts of the last step
        // would count again.
        r.valid = 0;
        r.priority = 0;
    }
    // Decided for both hands of all actors before any blade pass, so the passes share one answer
    // and their order does not change who may strike.
    for (int32_t i = 0; i < count; ++i) {
        fighter* f = fighter_at(i);
        for (int32_t hand = 0; hand < 2; ++hand)
            excluded[static_cast<size_t>(i)][static_cast<size_t>(hand)] =
                f == nullptr || hand_excluded(*f, hand) ? 1 : 0;
    }
    blades_against_blades(count);
    blades_against_bodies(count);
    blades_against_tentacles(count);
    // Listed weapons get their blades brought up to date here, before the pass that reads their
    // sweeps and tip motion.
    for (int32_t u = 0; u < g_weapons.count; ++u)
        if (weapon* w = g_weapons.entries[static_cast<size_t>(u)]) w->update_blade();
    list_blades_against_bodies(count);
    for (int32_t i = 0; i < count; ++i)
        if (fighter* f = fighter_at(i))
            for (int32_t& d : f->hand_contact_delay)
                if (d > 0) --d;
    resolve_blade_contacts();
    apply_cuts();
    apply_clashes();
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = i + 1; j < count; ++j) {
            fighter* a = fighter_at(i);
            fighter* b = fighter_at(j);
            // Fighters moved by an outside animation are not pushed, as the animation places them;
            // pairs held together that way are handled at the end of the step.
            if (a == nullptr || b == nullptr || !physically_active(*a) || !physically_active(*b) ||
                a->external_animation != 0 || b->external_animation != 0)
                continue;
            const float d = actor::horizontal_distance_to(*a, *b);
            // Body radii of 30 and 30 bring in pairs closer than 120; the distance is handed on so
            // that it need not be measured again.
            if (d < (a->body_radius + b->body_radius) * 2.0f) fighter::push_apart(*a, *b, d);
        }
    for (int32_t i = 0; i < count; ++i)
        if (fighter* f = fighter_at(i)) {
            // Both polygons are passed only for a fighter standing on its legs and not airborne;
            // otherwise nulls are passed, though the call is still made.
            const bool footed = (f->ground_polygon != nullptr || f->ground_polygon_2 != nullptr) &&
                                f->leg_stance != 0 && f->airborne == 0;
            lava_contact(*f, footed ? f->ground_polygon : nullptr, footed ? f->ground_polygon_2 : nullptr);
            burn_held_actor(*f);
        }
    blades_against_breakables(count);
    blades_against_fixture_boxes(count);
    blades_cut_ropes(count);
    crushers_against_actors(count);
    projectiles_strike(count);
    for (int32_t i = 0; i < count; ++i)
        if (fighter* f = fighter_at(i)) f->check_legs_and_falls();
    for (int32_t i = 0; i + 1 < count; ++i)
        for (int32_t j = i; j < count; ++j) {
            const auto si = static_cast<size_t>(i), sj = static_cast<size_t>(j);
            if (s.touching[si][sj] == 0) continue;
            fighter* a = fighter_at(i);
            fighter* b = fighter_at(j);
            // Locked means two different living fighters, both under an outside animation and no
            // farther apart than the longer of their strike reaches.
            const bool locked = a != nullptr && b != nullptr && i != j && a->is_alive() != 0 && b->is_alive() != 0 &&
                                a->external_animation != 0 && b->external_animation != 0 &&
                                actor::horizontal_distance_to(*a, *b) <= std::max(a->strike_reach, b->strike_reach);
            if (locked) {
                push_locked_pair(*a, *b);
                // Leaves the marks of a locked pair set, so its hands record no fresh contact with
                // each other while the animation holds them.
                continue;
            }
            // Cleared in both directions, as the blade passes look up either order. From the next
            // step on the pair can touch and strike again.
            s.touching[si][sj] = s.touching[sj][si] = 0;
            s.touched_by_hand[si][sj] = {};
            s.touched_by_hand[sj][si] = {};
        }
    // Comes last, so the grabs see the positions, cuts and pushes of the whole step.
    tentacles_grab();
}
