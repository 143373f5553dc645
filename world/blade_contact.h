#pragma once
// Blades against blades and against the limbs of a body within one step.
// A blade is the triangle its weapon swept since the step before (the base
// now, the old and the new tip), so a fast blade cannot pass through another
// or through a limb between two steps. The limb query walks a body's tree
// against that triangle; the contacts of one step are cached, at most one is
// kept per striking hand, and then they become clashes and hits.
#include <array>
#include <cstdint>

#include "base/math/vec3.h"

class actor;
class fighter;
class limb;
class polygon;
class polygonal_body;
class weapon;

// One contact of a striking hand in this step.
struct blade_contact {
    static constexpr int32_t kind_body = 0;
    static constexpr int32_t kind_blade = 1;
    // The zero vector when no point was found.
    vec3 point{};
    // The limb hit, or the other weapon's limb; may be null.
    limb* target = nullptr;
    // An actor index, or the actor count plus the index of a list weapon.
    int32_t striker_index = 0;
    int32_t hand = 0;
    // An actor index, or a tentacle index when tentacle is set.
    int32_t target_index = 0;
    int32_t kind = kind_body;
    int32_t target_hand = 0;
    int32_t tentacle = 0;
    // 1 when the cutting edge touched too: only then does a hit deal damage.
    int32_t priority = 0;
    int32_t valid = 0;
};

// The points the limb queries of one step found, by striker, target, hand
// and limb slot. Full at 19: later points are dropped.
class contact_cache {
public:
    static constexpr int32_t capacity = 20;
    static constexpr int32_t used = 19;
    struct entry {
        int32_t striker = 0, target = 0, hand = 0, slot = 0;
        vec3 point{};
        int32_t priority = 0;
    };
    void clear() { count = 0; }
    void add(int32_t striker, int32_t target, int32_t hand, int32_t slot, const vec3& point, int32_t priority);
    // The zero vector and priority 0 when nothing matches.
    vec3& find(vec3& out_point, int32_t striker, int32_t target, int32_t hand, int32_t slot,
               int32_t& out_priority) const;

    std::array<entry, capacity> entries{};
    int32_t count = 0;
};

// What the limb query knows of the blade and the parties; set before each
// query, and kept between them (the AI's trace reuses the last motion).
struct blade_query {
    vec3 blade_motion{};
    float blade_mass = 0.0f;
    int32_t striker = 0, target = 0, hand = 0;
    actor* target_actor = nullptr;
    actor* striker_actor = nullptr;
    vec3 centroid{};
    float radius = 0.0f;
};

// One side of a clash of two blades.
struct clash_record {
    actor* owner = nullptr;
    int32_t hand = 0;
    weapon* other_weapon = nullptr;
    // The other blade's stiffness over the sum of both, 0..1.
    float share = 0.0f;
    vec3 point{};
    actor* other_actor = nullptr;
    // 1: this side's sword control is reset.
    int32_t knocked = 0;
};

struct blade_contact_state {
    static constexpr int32_t actor_capacity = 40;
    static constexpr int32_t list_weapon_capacity = 128;
    static constexpr int32_t striker_capacity = actor_capacity + list_weapon_capacity;
    static constexpr int32_t hit_list_capacity = 2048;
    static constexpr int32_t clash_capacity = 20;

    blade_query query{};
    contact_cache cache{};
    std::array<blade_contact, striker_capacity * 2> contacts{};
    std::array<limb*, hit_list_capacity> hit_list{};
    int32_t hit_count = 0;
    std::array<clash_record, clash_capacity> clashes{};
    int32_t clash_count = 0;
    // Contact marks that outlive the step: [striker][target] and
    // [striker][target][hand]; only the locked-pair pass clears them.
    std::array<std::array<int32_t, actor_capacity>, actor_capacity> touching{};
    std::array<std::array<std::array<uint8_t, 2>, actor_capacity>, actor_capacity> touched_by_hand{};
    // The actors by index for the resolution; set by the collision step.
    std::array<actor*, actor_capacity> actors{};
    int32_t actor_count = 0;
    // The cast's tentacles by index, for the hits on them; set by the
    // collision step.
    std::array<actor*, actor_capacity> tentacles{};
    int32_t tentacle_count = 0;
    // The frame counter written into an AI brain's clash stamp.
    int32_t frame = 0;
};

// The step's working tables: static, one step at a time.
extern blade_contact_state g_blade_contacts;
// The tables as new: no contact marks, and no blade motion for the AI's
// trace to reuse. The marks and the motion belong to the fighters of the
// cast, so they go when it is emptied.
void clear_blade_contacts();

// 1 when at least one limb of the target was hit; fills the hit list.
int32_t query_limb_contacts(polygon& points, polygon* edge_points, actor& target);
// The same, and every limb hit gets its hit mark set to 1.0.
int32_t blade_hits_body(polygon& points, polygon& edge_points, actor& target);
// The first limb the blade would touch, or null; no marks are set.
limb* trace_body_contact(polygon& points, actor& target);

// The geometric core of a clash: two swept blades, each with the body of the
// limb that carries it (null for none). Strict box overlap first.
int32_t swept_blades_meet(polygon& a, polygonal_body* a_body, polygon& b, polygonal_body* b_body, vec3& out_point);
// 1 on contact of a's blade in hand ha with b's in hand hb; a contact sets
// both hands' contact delays to 2 even when its point is unusable.
int32_t blades_touch(fighter& a, int32_t ha, fighter& b, int32_t hb, vec3& out_point);

void record_blade_contact(int32_t striker, int32_t hand, const vec3& point, limb* target, int32_t target_index,
                          int32_t kind, int32_t target_hand, int32_t tentacle, int32_t priority);
// Pairs of blade records become clashes, the rest hits.
void resolve_blade_contacts();
