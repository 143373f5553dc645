#pragma once
// What the camera asks of the level's actors and of the game: the hero and
// the actors of the cast, their view points, vertical extents, headings and
// the few words of state the fighting camera weighs. Every question goes
// through here, so the camera reads the actors in one way only.
#include <cstdint>

#include "actors/cast.h"
#include "base/math/so3.h"
#include "base/math/vec3.h"

class actor;
class environment_reference;
class fighter;
class limb;
class polygon;

inline constexpr int32_t camera_cast_capacity = cast::capacity;

actor* camera_hero(environment_reference& env);
// Null for an empty slot or one outside 0..39.
actor* camera_actor_in_slot(environment_reference& env, int32_t slot);
int32_t camera_actor_count(environment_reference& env);

// The point the camera looks at the actor from.
vec3 camera_view_point(actor& a);
// The vertical extent of the body, feet to head.
void camera_eye_height_range(actor& a, float& low, float& high);
// In 256ths of a turn.
float camera_heading(const actor& a);
// The rotation about the vertical axis by minus the heading, truncated.
so3 camera_heading_rotation(const actor& a);
int32_t camera_is_alive(const actor& a);
int32_t camera_is_airborne(const actor& a);
// The hide flag: a hidden fighter is not drawn (and no enemy search finds it).
void camera_set_hidden(actor& a, int32_t on);
int32_t camera_is_fighter(const actor& a);
// A fighter's attribute (0 for any other actor).
float camera_attribute_of(const actor& a, int32_t index);
int32_t camera_is_right_handed(const actor& a);
int32_t camera_is_two_fisted(const actor& a);
float camera_run_speed(const actor& a);
// 1 for an actor driven by an AI brain whose objective is done.
int32_t camera_objective_done(const actor& a);
// The limb of that name, or null.
limb* camera_limb(const actor& a, const char* name);
// What a moving fixture carried the actor by in this step.
vec3 camera_fixture_displacement(const actor& a);
// The body-kind flag of the actor's main body limb.
int32_t camera_body_kind_flag(const actor& a);
float camera_floor_height(const actor& a);
float camera_floor_reference(const actor& a);
// The floor polygons under the two feet (null where none).
void camera_feet_polygons(const actor& a, polygon*& right, polygon*& left);
float camera_eye_offset(const actor& a);
// The radius of the body's capsule (0 for an actor that is no fighter).
float camera_body_radius(const actor& a);

// The game's victory-view switch (0 without a game), whether the melee has a
// time limit and the level's terrain folder.
int32_t camera_victory_view_on();
int32_t camera_melee_has_time_limit();
const char* camera_terrain_folder();
