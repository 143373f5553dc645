#pragma once
// The victim's side of damage: a blade contact becomes damage, a reaction, a
// push and a sound; every kind of damage reaches an actor's hit points and
// its limbs' through hit_actor; lava heats a body until it burns.
#include <array>
#include <cstdint>

#include "base/math/vec3.h"

class actor;
class blood_spray;
class limb;
class polygon;
struct blade_contact;
class token_file;

// What the game decides for every hit.
// TODO: the game object sets these from its own state; until then they keep
// the defaults of a fresh game.
struct fight_rules {
    int32_t friendly_fire = 0;
    int32_t hero_limb_damage = 0;
    // 0..3; scales the damage an actor takes by its team.
    int32_t difficulty = 2;
    // The game's collision rule: the first actor, in the air, cuts any rope.
    int32_t rope_cutting = 0;
};
extern fight_rules g_fight_rules;

// A limb cut decided during the contact pass, applied at its end.
struct sever_request {
    actor* owner = nullptr;
    limb* cut = nullptr;
    vec3 velocity{};
    blood_spray* spray = nullptr;
    int32_t blood_colour = 0;
    int32_t by_weapon = 0;
};

struct sever_list {
    static constexpr int32_t capacity = 20;
    // Cuts past the capacity are dropped: false then.
    bool add(const sever_request& r);
    // Whether a cut already asked for takes the limb off: the limb itself or
    // one of its parents.
    bool covers(const limb* l) const;
    std::array<sever_request, capacity> requests{};
    int32_t count = 0;
};
extern sever_list g_sever_list;

// With "diagfiles", the three parts of a blow go to HITS.LOG (null: closed).
extern token_file* g_hits_log;
// The blow's three parts, kept for the row of the blade hit being applied.
void log_hit_parts(int32_t thrust, int32_t chop, int32_t bash);
// With "diagfiles": opens the log (a data name) for writing with its header
// line and makes it g_hits_log; a log already open is closed first.
void open_hits_log(const char* name = "HITS.LOG");
void close_hits_log();

// The factor on the damage a victim of that team takes at that difficulty.
float difficulty_factor(int32_t team, int32_t difficulty);

void apply_blade_hit(const blade_contact& record);
// The damage dealt, 0.0 when none. damage is whole; by_weapon is 1 for
// blades and projectiles.
float hit_actor(actor& victim, limb* struck, int32_t damage, int32_t by_weapon, actor* attacker);
void spray_gore(limb* struck, int32_t particles, actor& victim, int32_t by_weapon);
// The polygon of the victim's limb shows its gore texture ("GORE.TXM" of its
// folder, the level's own when there is one); a restored game shows it again.
void show_gore(const actor& victim, polygon& p);

// The body heat of a fighter by its RACE: the resting heat and the heat at
// which it burns. A RACE outside the table takes the first row.
struct heat_row {
    float resting = 0.0f;
    float burning = 0.0f;
};
heat_row heat_of_race(float race);
// Once per step for every actor, with the two polygons under its feet.
void lava_contact(actor& a, polygon* ground, polygon* ground_2);
void burn_held_actor(actor& a);
void burn_actor(actor& a, float amount);
