// The fighter's motion integration and water: the position follows the
// velocity and the floor, the legs carry the body or it flies free, the
// ledge guard, slides on steep ground, the water model and riding fixtures.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "actors/fighter.h"
#include "actors/fighter_locomotion.h"
#include "base/global.h"
#include "base/math/intersection.h"
#include "behaviour/scripts/move_script.h"
#include "game/game.h"
#include "platform/positional_sound.h"
#include "render/polygon.h"
#include "world/fixture.h"
#include "world/floor.h"
#include "world/moving_object.h"
#include "world/polygonal_body.h"
#include "world/room.h"

namespace {

// Floor collections skip the camera-only polygons.
constexpr uint32_t floor_skip_mask = 0x800;
constexpr uint32_t no_rope_trap = 0x10000000;
// A fixture that moves the fighter further than this in one step is let go.
constexpr float carry_limit = 1000.0f;

// Attributes are stored as floats even where they act as switches; any nonzero value counts as on,
// negative ones included.
bool attribute_set(float v) { return v != 0.0f; }

// The top of the head in this step's placement of the head limb. The head
// vertex's world copy is renewed only when the body is drawn, so it lags a
// frame in play and never moves headless; submersion needs this step's.
vec3 head_top_now(const fighter& f, const vec3& fallback) {
    const limb* head = f.limb_table[limb_row::head];
    if (head == nullptr || head->body == nullptr || f.head_top_vertex < 0 ||
        static_cast<size_t>(f.head_top_vertex) >= head->body->vertices.size())
        return fallback;
    const polygonal_body& b = *head->body;
    const vec3& m = b.vertices[static_cast<size_t>(f.head_top_vertex)].model;
    // Scale acts along the model's own axes, so it has to come before the rotation; the body's
    // position is added last.
    const vec3 s = b.scaled != 0 ? vec3{m.x * b.scale.x, m.y * b.scale.y, m.z * b.scale.z} : m;
    vec3 w{};
    b.orientation.transform_vec(s, w);
    return w + b.position;
}

using locomotion::divisor;
using locomotion::finite;
using locomotion::fixture_of;

void play_at(const char* name, const vec3& where, float rate) {
    const sample_ref sample = find_or_load_sample(name, 0, 0);
    positional_sound sound(sample, sound_position{where, -1}, near_curve);
    sound.play(32767, 0, rate, 0);
}

}  // namespace

// Adds the launch strength to the vertical speed on each call while the body touches water, and
// ends the launch at the first call with no submersion. It must run after integrate_motion has
// measured this step's submersion.
void fighter::apply_water_launch() {
    if (water_launch == 0) return;
    if (submersion > 0.0f)
        velocity.y += attributes->value(WATER_LAUNCH_STRENGTH);
    else
        water_launch = 0;
}

// Moves the body by the leg spring's rate, which is in units per step while velocity is per
// second. Sinking or slow bodies move only vertically. A faster rising body puts part of the push
// into a hop along its travel: with height_rate 2 and R 30 the hop is about 21.2 units per second,
// or 0.71 this step. The return value is the share of height_rate that went upward, from which the
// caller sets velocity.y.
float fighter::leg_stance_step(vec3& hop) {
    const float R = g_rate_per_second;
    hop = {};
    const float s = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    if (height_rate < 0.0f || s < attributes->value(SPEED) * 0.25f) {
        body_height += height_rate;
        return 1.0f;
    }
    body_height += height_rate * 0.8408964f;
    hop = vec3{velocity.x, 0.0f, velocity.z} / s * (height_rate * R * 0.70710677f * 0.5f);
    position_.x += hop.x / R;
    position_.z += hop.z / R;
    return 0.8408964f;
}

// A full flip is 256 units of flip_angle. The speed factor climbs over the first 64 units, stays
// at 1, and falls over the last 64 only when the flip is ending; a flip that goes on keeps its
// speed through the wrap.
void fighter::advance_flip() {
    if (on_rope != 0) flipping = 0;
    if (flipping == 0) return;
    // Averaging the factor with 1 keeps the rate at half or more of the maximum while the factor
    // is not negative; a factor of 0 alone would never leave angle 0.
    const float d = ((flip_speed_factor + 1.0f) * 0.5f * attributes->value(MAX_FLIP_RATE)) / g_rate_per_second;
    flip_angle += d;
    // Whether to stop is decided once per turn, in the step that crosses 192, from the
    // flip_possible that check_flip left behind.
    if (flip_angle - d < 192.0f && flip_angle >= 192.0f && flip_possible == 0) flip_ending = 1;
    if (flip_angle < 64.0f)
        flip_speed_factor = flip_angle / 64.0f;
    else if (flip_ending == 0 || flip_angle < 192.0f)
        flip_speed_factor = 1.0f;
    else
        flip_speed_factor = (256.0f - flip_angle) / 64.0f;
    if (flip_angle >= 256.0f) {
        flip_angle -= 256.0f;
        if (flip_ending != 0) flipping = 0;
    }
}

// Turns flip_angle into the rotation matrix and sets the servo target, 64 during a flip and 0 once
// it is ending or over. The identity must be restored when no flip runs, or the last tilt would
// stay.
float fighter::update_flip_rotation() {
    float tuck = 0.0f;
    if (flipping != 0) {
        flip_rotation.set_x_rotation_about(static_cast<int32_t>(flip_angle), flip_axis);
        tuck = flip_ending == 0 ? 64.0f : 0.0f;
    } else {
        flip_rotation.set_identity();
    }
    gait_servo_d.set_target(tuck);
    return tuck;
}

void fighter::apply_weapon_weight() {
    // TODO: the weight of a held weapon pulls its hand's joint chain down
    // once the joint servos take forces at a point.
}

// Seconds until the falling body is back at standing height, solved in steps and converted at the
// end. The first solution uses the floor below and only serves to predict the landing spot; the
// second uses the floor there. At rest 16 units too high, with gravity 0.5 per step squared, d is
// 16 and the fall takes 4 / 0.5 = 8 steps. A negative d means the body is too low and too slow to
// reach standing height, and gives 0.
float fighter::time_to_land() {
    const float R = g_rate_per_second;
    const float v = velocity.y / R;
    const float g = g_gravity / (R * R);
    float d = (position_.y - floor_height_ - stand_height) * g * 2.0f + v * v;
    if (d < 0.0f) return 0.0f;
    const float n = (std::sqrt(d) + v) / g;
    const vec3 L = position_ + (velocity / R) * n;
    environment_reference* env = world_reference();
    const float F = env != nullptr ? env->floor_height(L.x, position_.y, L.z, 0, room()) : no_floor;
    d = (position_.y - F - stand_height) * g * 2.0f + v * v;
    if (d < 0.0f) return 0.0f;
    return ((std::sqrt(d) + v) / g) / R;
}

// Carries the body with the fixture under its feet by comparing the fixture's placement with the
// one stored last step. The first step on a new fixture only stores the placement, since there is
// nothing to compare yet.
void fighter::ride_fixture() {
    fixture* F = fixture_of(ground_polygon);
    if (F == nullptr) return;
    if (F != ridden_fixture) {
        ridden_fixture = F;
    } else {
        const vec3 p1 = F->polygonal_body::position;
        const so3& R1 = F->polygonal_body::orientation;
        // The comparison is bit for bit, so a fixture at rest yields exactly zero and rounding in
        // the matrix product cannot make the rider creep.
        if (std::memcmp(&p1, &ridden_fixture_position, sizeof p1) == 0 &&
            std::memcmp(&R1, &ridden_fixture_rotation, sizeof R1) == 0) {
            carried_displacement = {};
        } else {
            // The transpose of a rotation is its inverse, so D is the turn made since last step.
            // The foot point is turned about the fixture's old position and moved to the new one;
            // without a turn, a lift going from height 100 to 103 carries the body up by 3.
            so3 back = ridden_fixture_rotation;
            back.transpose();
            const so3 D = R1.multiply(back);
            const vec3 foot = position_ - vec3{0.0f, position_.y - floor_height_, 0.0f};
            vec3 turned{};
            D.transform_vec(foot - ridden_fixture_position, turned);
            carried_displacement = p1 + turned - foot;
            if (vec3::length(carried_displacement) <= carry_limit && finite(carried_displacement)) {
                position_ = position_ + carried_displacement;
            } else {
                carried_displacement = {};
                ridden_fixture = nullptr;
                ground_polygon = nullptr;
            }
        }
    }
    if (ridden_fixture != nullptr) {
        ridden_fixture_position = ridden_fixture->polygonal_body::position;
        ridden_fixture_rotation = ridden_fixture->polygonal_body::orientation;
    }
}

// Runs one step in a fixed order: carrying by fixture or current, water, then either free flight
// or the ground and leg model. Velocities are per second and are divided by R to move the body,
// while height_rate is already per step. Until measure_floor runs, floor_height_ is still the
// value from before this step.
void fighter::integrate_motion(int32_t hold_horizontal) {
    const float R = g_rate_per_second;
    const float G = g_gravity;
    // A NaN or infinite velocity (a bad drive, a broken push) would carry
    // into the position and from there into every query of the level.
    if (!finite(velocity)) velocity = {};
    if (!std::isfinite(height_rate)) height_rate = 0.0f;
    step_start_position = position_;
    step_start_view_offset = view_offset;
    step_start_leg_stance = leg_stance;
    step_start_airborne = airborne;
    if (strcasecmp(current_terrain_folder.c_str(), "nada\\") == 0) hold_horizontal = 1;

    // Off the legs the last carried displacement is added again each step, so a body that jumps
    // from a moving fixture keeps the fixture's motion.
    if (leg_stance != 0)
        ride_fixture();
    else
        position_ = position_ + carried_displacement;
    if (swimming != 0 && room() != nullptr) position_ = position_ + room()->current / R;
    // Taken after the carrying, so that the takeoff offset measured from it holds only the body's
    // own movement.
    const vec3 P0 = position_;
    ground_y = position_.y;

    if (release_request != 0 && airborne == 0 && (current_script == nullptr || current_script->is_active() == 0) &&
        external_animation == 0)
        leap(vec3{});
    if (on_rope != 0) rope_step();

    environment_reference* env = world_reference();
    // The old value is kept for the splash test, and zero stands unless water is found below.
    const float S0 = submersion;
    submersion = 0.0f;
    if (env != nullptr && room() != nullptr &&
        env->river_surface_height(position_.x, position_.y, position_.z, room(), water_level) != 0 &&
        water_level - floor_height_ > 0.0f) {
        vec3 head{}, ground{};
        head_position(head);
        head = head_top_now(*this, head);
        ground_point(ground);
        float top = head.y, bottom = ground.y;
        // An upside-down body has its head below its feet; the swap keeps the span positive. With
        // feet at 0, head at 180 and water at 45, submersion is 0.25.
        if (bottom > top) std::swap(top, bottom);
        if (water_level > bottom) submersion = (water_level - bottom) / (top - bottom);
        // A NaN fails the first comparison and becomes full submersion. A span of zero height
        // divides to infinity, which the cap on the next line brings to 1.
        if (!(submersion >= 0.0f)) submersion = submersion < 0.0f ? 0.0f : 1.0f;
        if (submersion > 1.0f) submersion = 1.0f;
    } else {
        water_level = no_floor;
    }
    // The product is zero or negative when submersion crosses or touches 0.2, in either direction,
    // and the second test drops small bobbing. Going from 0.1 to 0.3 splashes; going from 0.15 to
    // 0.25 does not.
    if (state_word == 0 && (S0 - 0.2f) * (submersion - 0.2f) <= 0.0f && std::fabs(submersion - S0) > 0.15f) {
        play_at(runtime_rand() % 2 != 0 ? "z_splash.wav" : "z_splish.wav", position_, 1.0f);
        // TODO: the white burst of the blood-spray pool once sprays exist.
    }
    // Water drag per step: a half submerged body keeps 0.875 of its speed, a fully submerged one
    // 0.75. Bodies native to water lose only vertical speed.
    const float f = 1.0f - submersion * 0.25f;
    velocity.y *= f;
    if (!attribute_set(attributes->value(WATER_NATIVE))) {
        velocity.x *= f;
        velocity.z *= f;
        turn_velocity *= f;
    }
    if (swimming != 0 && !attribute_set(attributes->value(CAN_SWIM))) {
        // Zero means the countdown has not started, so the first swimming step loads it and later
        // ones count down. Drowning begins in the step that reaches zero; leaving the water before
        // that clears the count.
        if (tread_water_counter == 0) {
            tread_water_counter = static_cast<int32_t>(attributes->value(TREAD_WATER_TIME));
        } else if (--tread_water_counter == 0) {
            drowning = 1;
            drown_counter = 60;
            leaping = 1;
            if (env != nullptr && env->get_hero() == this) play_at("hro_drwn.wav", position_, inverse_scale());
        }
    } else {
        tread_water_counter = 0;
    }
    if (drowning != 0) {
        // The handle is kept so that the sound can be restarted when it runs out and stopped when
        // the head goes under or the body gets out.
        if (submersion < 1.0f && flail_sound.is_playing() == 0) {
            const sample_ref sample = find_or_load_sample("z_flail.wav", 0, 0);
            positional_sound sound(sample, sound_position{position_, -1}, near_curve);
            flail_sound = sound.play(32767, 1, 1.0f, 0);
        }
        if (submersion >= 1.0f) flail_sound.stop();
        --drown_counter;
        attributes->hit_points -= 21.0f;
    }
    // Free flight handles the rest of the step itself; the carrying and water effects above apply
    // to it as well.
    if (airborne != 0) {
        flight_step();
        return;
    }

    apply_water_launch();
    if (on_rope == 0) {
        advance_flip();
        // TODO: the ledge climb and the timed push once they exist.
        if (hold_horizontal == 0) {
            position_.x += velocity.x / R;
            position_.z += velocity.z / R;
        }
    }

    if (env != nullptr) {
        vec3 now{}, start{};
        get_view_position(now);
        step_start_view_position(start);
        // The vertical move is applied only later, so its length is added by hand to cover the
        // floor the body is about to reach. A move of 3 across and 4 down with a radius of 10
        // gives 5 + 40 = 45.
        const float reach = vec3::length(now - start + vec3{0.0f, velocity.y / R, 0.0f}) + 4.0f * body_radius;
        if (number == 0 && size_factor >= 1.0f) env->set_floor_flag(0);
        floor_candidate_count =
            env->collect_polygons(floor_candidates.data(), floor_candidate_capacity, start.x, ground_y, start.z,
                                  std::isfinite(reach) ? reach : 4.0f * body_radius, room(), floor_skip_mask,
                                  rope != nullptr ? no_rope_trap : 0);
        floor_candidate_count = locomotion::drop_water_surfaces(floor_candidates.data(), floor_candidate_count);
    } else {
        floor_candidate_count = 0;
    }
    if (on_rope == 0) {
        floor_height_ = measure_floor();
        // Ground steeper than 45 degrees holds nobody: the body slides down
        // it. The guard keeps walkers from coasting onto such ground, but a
        // body already on it would see the slope itself ahead and behind as
        // a ledge, and the guard's pushes would walk it up the slope.
        vec3 slope{};
        floor_slope(slope);
        const float steepness = vec3::length(slope);
        const bool steep = steepness > 1.0f;

        if (climb_state == 0 && !steep && (ground_speed >= 1.0f || ledge_hold != 0)) {
            vec3 probe = velocity;
            // A nearly stopped body has no usable direction of its own, so the guard goes on with
            // the last one it moved in.
            if (ground_speed < 1.0f)
                probe = ledge_probe_dir;
            else
                ledge_probe_dir = velocity;
            // Probes two body radii along the travel when the velocity's length matches
            // ground_speed: with speed 60 and radius 12 the offset is 24.
            const vec3 offset = probe * (body_radius / divisor(ground_speed) * 2.0f);
            // The guard acts only on a coasting body. A drive in the direction of movement means
            // the fighter is going there on purpose and may step off.
            if ((ledge_hold != 0 || leg_stance != 0) && forward_drive * forward_velocity <= 0.0f &&
                side_drive * side_velocity <= 0.0f && env != nullptr) {
                const vec3 ahead = position_ + offset, behind = position_ - offset;
                // A spot is unsafe when its floor lies more than a full body height below, or when
                // its polygon is not walkable. Finding no floor is not unsafe by itself.
                const auto unsafe = [&](const vec3& at) {
                    polygon* p = nullptr;
                    env->set_floor_hint(floor_candidates.data(), floor_candidate_count);
                    const float h = env->floor_height_ex(at.x, at.y, at.z, 0, p, room());
                    return (h != no_floor && h < position_.y - full_height) ||
                           (p != nullptr && polygon_is_walkable(*p) == 0);
                };
                float s = 0.0f;
                bool ledge = false;
                if (unsafe(ahead)) {
                    s = -1.0f;
                    ledge = true;
                    // A polygon crossing the path to the probe point stands between the body and
                    // the drop, so no push back is needed.
                    for (int32_t i = 0; i < floor_candidate_count && ledge; ++i) {
                        const polygon* p = floor_candidates[static_cast<size_t>(i)];
                        if (p == nullptr) continue;
                        int32_t crossed = 0;
                        vec3 at{};
                        const polygon_view view(*p);
                        if (segment_polygon_point(position_, ahead, view.shape(), crossed, at)) ledge = false;
                    }
                } else if (ledge_hold != 0 && unsafe(behind)) {
                    // While a hold is running, a drop behind pushes the body onward along the
                    // probe direction, away from the edge.
                    s = 1.0f;
                    ledge = true;
                } else {
                    ledge_hold = 0;
                }
                if (ledge) {
                    if (leg_stance != 0) ledge_hold = 4;
                    vec3 push{probe.x * s * 0.5f, 0.0f, probe.z * s * 0.5f};
                    const float limit = max_forward_speed() / R * 4.0f;
                    const float len = vec3::length(push);
                    // Raises a weak push to the threshold and leaves stronger ones alone. With a
                    // top speed of 300 and R 30 the threshold is 40, so a push of 30 becomes 40
                    // and one of 50 stays.
                    if (len < limit && len > 0.0f) push = push * (limit / len);
                    velocity.x += push.x;
                    velocity.z += push.z;
                    position_.x += push.x / R;
                    position_.z += push.z / R;
                }
            } else if (ledge_hold != 0) {
                --ledge_hold;
            }
        } else {
            ledge_hold = 0;
        }

        if (submersion > 0.0f) {
            in_water = 1;
        } else {
            leaping = drowning = in_water = swimming = 0;
            flail_sound.stop();
        }

        if (leg_stance == 0) {
            // Without the legs' support the position leads and body_height follows from it. The
            // fall speed is also stored in height_rate, where the leg spring finds it on landing.
            position_.y += velocity.y / R;
            body_height = position_.y - floor_height_;
            height_rate = velocity.y / R;
            if (in_water != 0 && water_level - position_.y > attributes->value(SWIM_DEPTH)) swimming = 1;
            if (hovering != 0) {
                velocity.y *= 0.5f;
            } else {
                if (swimming != 0) {
                    const float h = full_height * 0.5f;
                    // S / D is 1 when the body floats SWIM_DEPTH below the surface, and lift then
                    // equals gravity before the nudge of 10 either way. With full_height 180 and
                    // SWIM_DEPTH 45, D is 0.75; at 90 below the surface S is 1 and lift is a third
                    // stronger than gravity.
                    const float D = (attributes->value(SWIM_DEPTH) + h) / divisor(full_height);
                    const float S = std::clamp(((water_level - position_.y) + h) / divisor(full_height), 0.0f, 1.0f);
                    float b = (G / R) * (S / divisor(D));
                    b = submersion / divisor(D) > 1.0f ? b + 10.0f : b - 10.0f;
                    const float speed = attributes->value(SPEED);
                    // Lift may not bring the rise above SPEED, and a body already faster gets none
                    // instead of being braked.
                    if (velocity.y + b > speed) b = std::max(0.0f, speed - velocity.y);
                    if (drowning != 0) b *= std::min(1.0f, static_cast<float>(drown_counter / 30));
                    velocity.y += b;
                }
                velocity.y -= G / R;
            }
            if (body_height < stand_height) {
                // Must be set before update_leg_spring below, which returns at once for a body
                // neither on its legs nor on a rope.
                leg_stance = 1;
                if (ground_polygon != nullptr) {
                    // Storing the placement at touchdown lets ride_fixture carry the body from the
                    // very next step.
                    ridden_fixture = fixture_of(ground_polygon);
                    if (ridden_fixture != nullptr) {
                        ridden_fixture_position = ridden_fixture->polygonal_body::position;
                        ridden_fixture_rotation = ridden_fixture->polygonal_body::orientation;
                    }
                }
                velocity.y = 0.0f;
                // A hard fall can end below the crouch; the body is lifted to it, so 25 under a
                // crouch of 40 rises by 15. height_rate keeps the fall speed for the spring to
                // absorb.
                if (crouch_height - body_height > 0.0f) {
                    position_.y += crouch_height - body_height;
                    body_height = crouch_height;
                }
                if (reserved_flag == 0) {
                    if (submersion == 0.0f) {
                        positional_sound sound(sounds[10], sound_position{position_, -1}, near_curve);
                        sound.play(32767, 0, inverse_scale(), 0);
                    } else {
                        play_at("z_wade1.wav", position_, 1.0f);
                    }
                }
                update_leg_spring();
                position_.x += view_offset.x;
                position_.z += view_offset.z;
                view_offset = {};
                if (flipping != 0) {
                    flipping = 0;
                    // Only a landing near upright, within about 10 units of either end of the
                    // turn, stays on its feet.
                    if (10.0f < flip_angle && flip_angle < 245.0f) leap(vec3{});
                }
            }
        } else {
            if (submersion < 1.0f) {
                leaping = drowning = swimming = 0;
                flail_sound.stop();
            }
            vec3 hop{};
            const float share = leg_stance_step(hop);
            const float t = body_height + floor_height_;
            velocity.y = share * height_rate * R;
            // When the floor drops away by more than half a leg length, the body is not pulled
            // down after it. Its height over the floor grows instead, which may trigger the
            // takeoff below.
            if (position_.y - t > leg_length * 0.5f)
                body_height = position_.y - floor_height_;
            else
                position_.y = t;
            if (body_height > jump_height || submersion == 1.0f) {
                positional_sound sound(sounds[4], sound_position{position_, -1}, near_curve);
                sound.play(32767, 0, inverse_scale(), 0);
                leg_stance = 0;
                jump_blocked = 1;
                // leg_stance_step moved only the position by the hop; the velocity takes it over
                // here, so the flight goes on at the same pace.
                velocity.x += hop.x;
                velocity.z += hop.z;
                jump_crouched = crouch_held = 0;
                center_of_mass = locomotion::flight_centre(limb_tree.get(), position_, std::max(full_height, stand_height),
                                                           takeoff_offset) +
                                 carried_displacement;
                view_offset = {};
                com_offset = center_of_mass - P0;
                // physics_step adds the ground speed to the turning radius only on the legs.
                // Scaling the turn speed by the same ratio offsets the smaller radius: with a
                // radius of 100 and speed 300 it drops to a quarter.
                turn_velocity = turn_velocity * attributes->value(ROT_RADIUS) /
                                divisor(ground_speed + attributes->value(ROT_RADIUS));
            } else if (steep) {
                const float L = steepness;
                // s is the sine of the slope angle, and sine times cosine is the horizontal part
                // of gravity along the slope. At a steepness of 2 that is 0.4 of gravity; L is
                // above 1 here, so dividing by it is fine.
                const float s = L / std::sqrt(L * L + 1.0f);
                add_velocity((slope / L) * (std::sqrt(1.0f - s * s) * s * G / R));
            }
        }
    }
    apply_weapon_weight();
    // TODO: the position lock once position locks exist.
    if (swimming != 0) {
        carried_displacement = {};
        ridden_fixture = nullptr;
    }
}
