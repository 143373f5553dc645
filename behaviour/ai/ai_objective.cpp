/*
 * Holds the printable names of the AI's objectives and combat states, converts an objective to and
 * from a flat record of integer words, and tests whether a point lies ahead of an actor. to_record
 * and from_record spell out the same word layout by hand, one writing and one reading, so a change
 * to a word's place must be made in both. Positions go through one pair of helpers and floats
 * through another, which keeps the two directions exact mirrors.
 */
#include "behaviour/ai/ai_objective.h"

#include <bit>
#include <cmath>

#include "actors/actor.h"

// The index is the objective id. A new id needs its name at the same place: a list that is too
// short still compiles and leaves null entries at the end.
const std::array<const char*, ai_objective_id::count + 1> ai_objective_names = {
    "COMBAT",       "WAIT_STILL",          "WAIT_FACING",           "MEANDER",         "GO_TO",
    "GO_TOUCH",     "GO_LUG",              "ENVIRONMENT_SCRIPT",    "GO_TO_WHILE_SHEATHING",
    "ADJUST_POSITION", "PATROL",           "FACE_OFF",              "SLEEP",           "GO_DIRECTLY_TO",
    "NO_FOCUS",     nullptr};

// Unlike the list above this one has no closing null, so a loop over it must stop at
// combat_state::count.
const std::array<const char*, combat_state::count> ai_combat_state_names = {
    "GET_RANGE",      "GET_ANGLE",       "WAIT_FOR_ATTACK_SCRIPT", "WAIT_FOR_MANEUVER_SCRIPT",
    "WAIT_FOR_IT",    "BLOCKING",        "SURRENDER",              "FLEE",
    "REACH_OUT_AND_TOUCH", "GO_TO_LOCATION", "BRANDISH_WEAPON",    "CROUCH_TO_LUG",
    "WAIT_FOR_PROJECTILE_SCRIPT"};

namespace {

// Copies the bits and does not convert the value, so 0.5 comes back as exactly 0.5 and not as a
// truncated 0.
int32_t float_word(float v) { return std::bit_cast<int32_t>(v); }
float word_float(int32_t w) { return std::bit_cast<float>(w); }

// Fills five words from at on. An absolute position stores 0 as its entity, and get_position then
// ignores that word because the flag is 0.
void put_position(ai_objective_record& r, size_t at, const script_position& p) {
    r[at] = float_word(p.point().x);
    r[at + 1] = float_word(p.point().y);
    r[at + 2] = float_word(p.point().z);
    r[at + 3] = static_cast<int32_t>(p.relative());
    r[at + 4] = p.relative() != 0 ? p.entity() : 0;
}

script_position get_position(const ai_objective_record& r, size_t at) {
    const vec3 point{word_float(r[at]), word_float(r[at + 1]), word_float(r[at + 2])};
    // The zeroed record is absolute: only a set relative flag names an entity.
    return script_position(point, r[at + 3] != 0 ? r[at + 4] : -1);
}

}  // namespace

ai_objective_record ai_objective::to_record() const {
    ai_objective_record r{};
    r[0] = id;
    put_position(r, 1, target);
    r[6] = station_count;
    // All eight stations are written whatever station_count says. Station i starts at word 7 + 5 *
    // i, so the last one fills words 42 to 46, just ahead of adjust_heading at 47.
    for (size_t i = 0; i < stations.size(); ++i) put_position(r, 7 + 5 * i, stations[i]);
    r[47] = float_word(adjust_heading);
    r[48] = environment_script;
    r[49] = start_state;
    r[50] = float_word(patrol_speed);
    r[51] = float_word(face_off_distance);
    r[52] = float_word(touch_radius);
    r[53] = float_word(arrive_radius);
    r[54] = lug_fixture;
    r[55] = station;
    r[56] = lug_mode;
    return r;
}

ai_objective ai_objective::from_record(const ai_objective_record& r) {
    ai_objective o;
    o.id = r[0];
    o.target = get_position(r, 1);
    o.station_count = r[6];
    for (size_t i = 0; i < o.stations.size(); ++i) o.stations[i] = get_position(r, 7 + 5 * i);
    o.adjust_heading = word_float(r[47]);
    o.environment_script = r[48];
    o.start_state = r[49];
    o.patrol_speed = word_float(r[50]);
    o.face_off_distance = word_float(r[51]);
    o.touch_radius = word_float(r[52]);
    o.arrive_radius = word_float(r[53]);
    o.lug_fixture = r[54];
    o.station = r[55];
    o.lug_mode = r[56];
    return o;
}

int32_t point_in_front_of(const vec3& point, const actor* a, int32_t radius) {
    if (a == nullptr) return 0;
    const vec3 d = point - a->position_;
    // The inverse rotation: the components along the actor's own axes.
    vec3 right{}, forward{};
    // Turning the unit axes into the world and taking dot products gives d's sideways and forward
    // parts without inverting the matrix.
    a->orientation_.transform(1.0f, 0.0f, 0.0f, right);
    a->orientation_.transform(0.0f, 0.0f, 1.0f, forward);
    const float x = vec3::dot(d, right);
    const float z = vec3::dot(d, forward);
    if (z < 0.0f) return 0;
    // The part along the actor's up axis is left out. The comparison is strict: 3 sideways and 4
    // forward make 5, which fails a radius of 5 and passes 6.
    return std::sqrt(x * x + z * z) < static_cast<float>(radius) ? 1 : 0;
}
