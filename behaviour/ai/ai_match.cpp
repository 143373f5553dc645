#include "behaviour/ai/ai_match.h"

#include <array>
#include <bit>
#include <cmath>

#include "actors/blood_spray.h"
#include "actors/cast.h"
#include "actors/fighter.h"
#include "base/config/run_flags.h"
#include "behaviour/brains/ai_brain.h"
#include "behaviour/scripts/move_script.h"
#include "world/collision_step.h"
#include "world/floor.h"

void step_cast_fighters(cast& fighters) {
    std::array<actor*, cast::capacity> in_play{};
    int32_t count = 0;
    for (auto& f : fighters.actors)
        if (f != nullptr) f->pre_control();
    for (auto& f : fighters.actors)
        if (f != nullptr && f->active != 0 && f->current_script != nullptr) f->current_script->tick();
    for (auto& f : fighters.actors)
        if (f != nullptr && f->active != 0) f->control_step();
    for (auto& f : fighters.actors) {
        if (f == nullptr || f->active == 0) continue;
        f->update();
        f->update_limb_transforms();
    }
    // The world's objects wait for the first ten steps, as in play.
    // TODO: the free weapons join here once the rest of the fight steps them.
    if (g_frame_counter > 10) g_blood_sprays.update_all();
    for (auto& f : fighters.actors)
        if (f != nullptr && count < cast::capacity) in_play[static_cast<size_t>(count++)] = f.get();
    collision_step(in_play.data(), count);
    ++g_frame_counter;
}

namespace {

void mix(uint32_t& h, uint32_t word) {
    for (int32_t i = 0; i < 4; ++i) {
        h ^= (word >> (8 * i)) & 0xFFu;
        h *= 16777619u;
    }
}

void mix(uint32_t& h, float v) { mix(h, std::bit_cast<uint32_t>(v)); }

}  // namespace

uint32_t fighters_state_hash(const cast& fighters) {
    uint32_t h = 2166136261u;
    for (const auto& f : fighters.actors) {
        if (f == nullptr) continue;
        for (const vec3& v : {f->position_, f->velocity}) {
            mix(h, v.x);
            mix(h, v.y);
            mix(h, v.z);
        }
        mix(h, f->travel_heading);
        mix(h, f->attributes->hit_points);
        for (const arm_control& arm : f->arm_controls)
            for (const float p : {arm.servo_a.position, arm.servo_b.position, arm.servo_c.position})
                mix(h, p);
        if (const auto* ai = dynamic_cast<const ai_brain*>(f->brain)) mix(h, static_cast<uint32_t>(ai->state));
    }
    return h;
}

namespace {

// How far a body's centre may dip under its floor before it counts as sunk:
// a body lying on uneven ground, or landing hard, dips a little.
constexpr float sunk_margin = 10.0f;

}  // namespace

int32_t fighter_misplacement(fighter& f) {
    const vec3& p = f.position_;
    if (f.room() == nullptr || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || p.y < -5000.0f)
        return 1;
    if (f.environment == nullptr) return 0;
    const float floor = f.environment->floor_height(p.x, p.y + f.full_height, p.z, 0, nullptr);
    if (floor == no_floor) return 2;
    if (f.airborne == 0 && std::fabs(p.y - floor) > f.full_height + f.stand_height) return 2;
    // The body's centre under its own floor (the ground it stands, lies or
    // flies over; a pool's bed, not its surface): half the body is in the
    // ground. A flying or lying body is where its view point is: its
    // position stays on the flight's path while the limbs turn about the
    // centre of mass, and may pass 20 and more under a floor the body
    // lies on.
    const float own = f.floor_height();
    vec3 body{};
    f.get_view_position(body);
    if (own != no_floor && body.y < own - sunk_margin) return 3;
    return 0;
}

int32_t living_fighters(const cast& fighters) {
    int32_t n = 0;
    for (const auto& f : fighters.actors)
        if (f != nullptr && f->present != 0 && f->is_alive() != 0) ++n;
    return n;
}
