// Leaps, flight and landing: a fighter off its feet flies as a ballistic
// body toward a predicted landing, bounces and comes down on the third.
#include <algorithm>
#include <cmath>

#include "actors/fighter.h"
#include "actors/fighter_locomotion.h"
#include "base/math/angles.h"
#include "behaviour/scripts/move_script.h"
#include "base/mono_screen.h"
#include "render/polygon.h"
#include "world/fixture.h"
#include "world/floor.h"
#include "world/moving_object.h"

// Actor positions at the last landing, by actor number, before and after
// the view offset was folded in.
std::array<vec3, 40> g_landing_positions{};
std::array<vec3, 40> g_landing_view_positions{};

namespace {

// A prediction follows the fall for at most this many frames: a fall that
// finds no floor in that time (a pit without bottom) lands at the limit
// instead of looping for ever.
constexpr int32_t prediction_frame_limit = 2000;

using locomotion::fixture_of;

vec3 normalised_or_zero(vec3 v) { return v.normalize(); }

}  // namespace

void fighter::leap(const vec3& v_in) {
    if (on_rope != 0 || held_object > 0) return;
    // TODO: the position lock's on flag once position locks exist.
    if (current_script == death_script && death_script != nullptr && death_script->is_active() != 0) return;
    // A body knocked off its feet while it gets up flies again: the stand-up
    // recorded at the last landing places the body each step and would hold
    // it in the air (the flight never runs) until it ended, then let the
    // stale launch carry the raised body off. The next landing records a
    // new one.
    if (current_script == recording_script && recording_script != nullptr && recording_script->is_active() != 0)
        recording_script->stop();
    vec3 v = v_in;
    // A NaN or infinite launch would spread into the level through the
    // position; it counts as a plain fall.
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) v = {};
    if ((airborne != 0 && attributes->landed == 0) || (leg_stance == 0 && airborne == 0)) {
        position_ = position_ + view_offset;
        view_offset = {};
    }
    launch_velocity = v;
    airborne = 1;
    leaping = 1;
    controllable = 0;
    jump_crouched = crouch_held = flipping = on_rope = jump_blocked = 0;
    leg_stance = 1;
    // A teleport this step that the limbs have not followed yet counts once.
    const vec3 c =
        locomotion::flight_centre(limb_tree.get(), position_, std::max(full_height, stand_height), takeoff_offset);
    center_of_mass = c + carried_displacement;
    view_offset = {};
    com_offset = center_of_mass - position_;
    if (v.y < 0.0f) v.y = 0.0f;
    velocity = velocity + v;
    bounce_count = 0;
    // The velocity the last collision saw belongs to the ground left
    // behind: a standing body's slight sink there would count the take-off
    // as the first bounce (and play the impact sound as the body leaves).
    pre_collision_velocity = {};
    landing_rotation = orientation_;
    launch_dir = velocity;
    if (vec3::length_xz(launch_dir) < 1.0f) {
        launch_dir.x = sin256(travel_heading);
        launch_dir.z = cos256(travel_heading);
    }
    vec3 facing{};
    orientation_.transform(0.0f, 0.0f, 1.0f, facing);
    moving_forwards = vec3::dot(facing, launch_dir) >= 0.0f ? 1 : 0;
    travel_heading = angle_of(launch_dir.z, launch_dir.x);
    if (moving_forwards == 0) travel_heading = std::fmod(travel_heading + 128.0f, 256.0f);
    start_landing_prediction();
}

void fighter::start_landing_prediction() {
    flight_frames = 0;
    // From where the body is turned now: a bounce that comes before the
    // landing foreseen finds the body short of the landing orientation, and
    // setting off from that one turned it there in a single step.
    takeoff_rotation = orientation_;
    predict_landing(landing_slope, predicted_frames);
    landing_orientation(landing_slope, moving_forwards, landing_rotation);
}

void fighter::predict_landing(vec3& slope, int32_t& frames) {
    const float R = g_rate_per_second;
    vec3 p = position_;
    vec3 s = velocity / R;
    frames = 0;
    environment_reference* env = world_reference();
    while (frames < prediction_frame_limit) {
        const float f = env != nullptr ? env->floor_height(p.x, p.y + full_height, p.z, 0, room()) : no_floor;
        if (p.y - f <= chest_extent) break;
        p = p + s;
        s.y -= g_gravity / (R * R);
        ++frames;
    }
    p = p - s;
    slope = {};
    if (env != nullptr) env->floor_slope(slope, p.x, p.y + full_height, p.z, room());
    if (frames == 0) {
        g_mono.column = 0;
        g_mono.row = 12;
        g_mono.write("*********AVERTED DISASTER!!!********");
        frames = 1;
    }
}

void fighter::landing_orientation(const vec3& slope, int32_t forwards, so3& out) {
    vec3 d{launch_dir.x, 0.0f, launch_dir.z};
    if (vec3::length(d) >= 1.0f)
        d.normalize();
    else
        d = {sin256(travel_heading), 0.0f, cos256(travel_heading)};
    vec3 a = d;
    a.y = -vec3::dot(d, slope) * vec3::length(slope);
    a = normalised_or_zero(a);
    vec3 b{};
    vec3::cross(b, vec3{0.0f, 1.0f, 0.0f}, a);
    b = normalised_or_zero(b);
    vec3 c{};
    if (forwards != 0)
        vec3::cross(c, b, a);
    else
        vec3::cross(c, a, b);
    out.set_columns(b, a, c);
}

void fighter::flight_step() {
    const float R = g_rate_per_second;
    if (airborne != 0 && on_rope == 0) {
        if (pre_collision_velocity.y < 0.0f && pre_collision_velocity.y / 8.0f < velocity.y) {
            velocity.x *= 0.3f;
            velocity.z *= 0.3f;
            const float vy = velocity.y;
            const auto at = [&](int32_t back) {
                return collision_records[static_cast<size_t>((collision_record_index - back + collision_record_count) %
                                                             collision_record_count)];
            };
            if (bounce_count < 2 ||
                (std::fabs(vy) < 40.0f && std::fabs(at(1).velocity.y) < 120.0f && std::fabs(at(2).velocity.y) < 120.0f))
                ++bounce_count;
            start_landing_prediction();
            forward_velocity *= 0.5f;
            side_velocity *= 0.5f;
            height_rate = turn_velocity = turn_drive = 0.0f;
            height_target = stand_height - attributes->value(STANCE_CROUCH);
            if (bounce_count == 1) play_first_impact_sound();
        }
        ++flight_frames;
        velocity.y -= g_gravity / R;
        if (bounce_count < 3) position_ = position_ + velocity / R;
        environment_reference* env = world_reference();
        vec3 start{};
        step_start_view_position(start);
        if (env != nullptr) {
            vec3 now{};
            get_view_position(now);
            const float reach = 4.0f * body_radius + vec3::length(now - start);
            floor_candidate_count = env->collect_polygons(floor_candidates.data(), floor_candidate_capacity, start.x,
                                                          ground_y, start.z, reach, room(), 0x800, 0);
            floor_candidate_count = locomotion::drop_water_surfaces(floor_candidates.data(), floor_candidate_count);
            if (env->kind == 1 && floor_height_ > position_.y && velocity.y < 0.0f) velocity.y = -velocity.y;
            env->set_floor_hint(floor_candidates.data(), floor_candidate_count);
            const vec3 v = position_ + view_offset;
            floor_height_ = env->floor_height_ex(v.x, v.y, v.z, 0, ground_polygon, room());
        }
        ground_polygon_2 = ground_polygon;
        const float t = std::min(1.0f, static_cast<float>(flight_frames) / static_cast<float>(predicted_frames));
        orientation_ = so3_interpolate(takeoff_rotation, landing_rotation, t);
        if (predicted_frames - flight_frames > 6) {
            leaping = 1;
            landing_soon = 0;
        } else {
            leaping = 0;
            landing_soon = 1;
        }
    } else {
        bounce_count = 0;
    }
    if (on_rope != 0) return;
    if (submersion == 1.0f && is_alive() != 0) {
        airborne = leg_stance = leaping = landing_soon = 0;
        controllable = 1;
        return;
    }
    if (bounce_count != 3) return;
    attributes->landed = 1;
    leaping = landing_soon = 0;
    controllable = 1;
    velocity = {};
    forward_velocity = forward_drive = side_velocity = side_drive = 0.0f;
    if (ground_polygon != nullptr) {
        ridden_fixture = fixture_of(ground_polygon);
        carried_displacement = {};
        if (ridden_fixture != nullptr) {
            ridden_fixture_position = ridden_fixture->polygonal_body::position;
            ridden_fixture_rotation = ridden_fixture->polygonal_body::orientation;
        }
    }
    const auto slot = static_cast<size_t>(number >= 0 && number < 40 ? number : 0);
    g_landing_positions[slot] = position_;
    position_ = position_ + view_offset;
    view_offset = {};
    g_landing_view_positions[slot] = position_;
    if (is_alive() != 0) {
        landing_result = 2;
        // TODO: the get-up animations of kind 0 (forwards) and 1 once the
        // standard animations play; the stand-up script stands in for both.
        record_stand_up_script();
    } else {
        start_death_script();
    }
}

void fighter::add_velocity(const vec3& dv) {
    // TODO: the position lock (no horizontal push; a full lock takes none).
    velocity.x += dv.x;
    velocity.z += dv.z;
    if (leg_stance != 0 && airborne == 0) {
        if (velocity.y > 0.0f) height_rate += dv.y / g_rate_per_second;
    } else {
        velocity.y += dv.y;
    }
}

void fighter::add_impulse(float dx, float dy, float dz) {
    const float R = g_rate_per_second;
    velocity.x += R * dx;
    velocity.z += R * dz;
    if (leg_stance != 0 && airborne == 0) {
        if (velocity.y > 0.0f) height_rate += dy;
    } else {
        velocity.y += R * dy;
    }
}
