#pragma once
// The cast: the level's actors in numbered slots, with their HUD meters and
// the level's tentacles. It loads fighters from their files, names the
// hero, finds the nearest enemy for the brains and the safest start
// position, respawns actors, removes a player who left and swaps two
// actors' bodies. The game owns exactly one.
#include <array>
#include <cstdint>
#include <memory>

#include "base/flag_set.h"
#include "base/math/vec3.h"

class actor;
class actor_meter;
class environment_reference;
class fighter;
class tentacle;

// Where and as what a fighter is loaded.
struct cast_placement {
    static constexpr int32_t at_start_position = 0;
    static constexpr int32_t use_slot = 1;
    static constexpr int32_t use_number = 2;
    static constexpr int32_t melee_colours = 3;

    flag_set flags{};
    int32_t start_index = 0;
    vec3 position{};
    int32_t slot = 0;
    int32_t number = 0;
};

class cast {
public:
    static constexpr int32_t capacity = 40;
    // Enemies are sought no farther than this (horizontally, strictly).
    static constexpr float enemy_range = 5000.0f;

    cast();
    ~cast();
    cast(const cast&) = delete;
    cast& operator=(const cast&) = delete;

    // Loads "<name>\<name>" (or the name itself when it holds a backslash)
    // into a slot and returns the fighter. Brain kind 1 makes it the hero, 3
    // is an AI brain. A slot or number outside 0 to 39, or a full cast,
    // throws runtime_error; so do the files' own errors, and the slot is
    // empty again afterwards.
    fighter* load(const char* name, int32_t brain_kind, environment_reference* env, const cast_placement& placement);
    // The tentacle "tentacle<n>" (n the count so far) from "<name>\<name>"
    // at the point, in the next tentacle slot. A full list (40), or the
    // files' own errors, throw; the slot is empty again afterwards.
    tentacle* add_tentacle(const char* name, float x, float y, float z, environment_reference* env);

    actor* hero() const;
    actor* find_actor(int32_t number) const;
    int32_t count_actors();
    // The hero's treading bar (its health bar is one of the overlays).
    void draw_hero_meter();
    // The nearest living, unparalysed enemy in a room, closer than 5000
    // horizontally; the lower slot wins a tie.
    actor* nearest_enemy(actor* seeker) const;
    // The same among the actors of the seeker's room and its neighbours
    // that are not fully under water.
    actor* nearest_enemy_nearby(actor* seeker) const;
    // The start position farthest from any other team's actor over a floor
    // that is not lava; -1 when none is.
    int32_t safest_start_position(actor* a, environment_reference* env) const;
    // Reloads the fighter; with pick_safe also puts it on the safest start
    // position (where it is when none qualifies).
    void respawn_actor(actor* a, int32_t pick_safe);
    // The same, and without pick_safe put at the place (on the floor below
    // it), as a script brings a monster back.
    void respawn_actor(actor* a, int32_t pick_safe, const vec3& place);
    // A network player's actor, from the four player slots; the others move
    // up. Returns the new actor count.
    int32_t remove_actor(actor* a);
    // The same, handing the actor over instead of deleting it (null when it
    // is in none of the four player slots).
    std::unique_ptr<fighter> take_actor(actor* a);
    void swap_bodies(actor* a, actor* b);
    void clear_tentacles();
    void clear();

    std::array<std::unique_ptr<fighter>, capacity> actors;
    std::array<std::unique_ptr<tentacle>, capacity> tentacles;
    int32_t actor_count = 0;
    int32_t tentacle_count = 0;
    std::array<std::unique_ptr<actor_meter>, capacity> meters;
    actor* hero_override = nullptr;
    int32_t restored = 0;

private:
    int32_t slot_of(const actor* a) const;
    // On the floor below the point, at standing height.
    static void stand_at(fighter& f, const vec3& point);
};
