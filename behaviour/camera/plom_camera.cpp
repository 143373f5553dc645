// The fighting camera's first half of a step: whom to frame, the view it
// takes (follow, combat, look-around or win), its focus and the directions
// the camera may stand in. The placement is plom_placement.cpp.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "actors/actor.h"
#include "actors/attributes.h"
#include "base/mono_screen.h"
#include "base/registry_key.h"
#include "behaviour/camera/camera_geometry.h"
#include "behaviour/camera/camera_subjects.h"
#include "behaviour/camera/plom_camera.h"
#include "render/polygon.h"
#include "world/floor.h"
#include "world/room.h"

using camera_geometry::frames_per_second;
using camera_geometry::normalised;
using camera_geometry::ratio;

namespace {

constexpr uint32_t gathered_classes = 0x8001800;
constexpr uint32_t gathered_exceptions = 0x4010000;
// The registry value that holds the mode as decimal text: store_mode writes it, move reads it
// back.
constexpr const char* mode_value = "default_cam";

// The upper limit is applied last, so it wins if the limits cross: 5 within 10 and 3 gives 3.
float within(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// Decides who may be framed or chosen as main enemy. The dead count only in a melee with a time
// limit, where they come back; an inactive actor or one whose objective is done never counts.
bool is_fight_participant(const actor& a) {
    if (a.active == 0) return false;
    if (camera_objective_done(a) != 0) return false;
    return camera_is_alive(a) != 0 || camera_melee_has_time_limit() != 0;
}

void store_mode(int32_t mode) {
    char text[32]{};
    std::snprintf(text, sizeof text, "%d", mode);
    user_registry().set_string(mode_value, text);
}

}  // namespace

// A ring buffer: when full, the oldest entry is given up first. With a capacity of 4, start 0 and
// count 4, start becomes 1 and count 3, and the new vector goes to (1 + 3) % 4 = 0, where the
// oldest was.
void direction_history::push(const vec3& v) {
    if (count == capacity) {
        start = (start + 1) % capacity;
        --count;
    }
    buffer[static_cast<size_t>((start + count) % capacity)] = v;
    ++count;
}

float direction_history::change_rate() const {
    if (count < 2) return 0.0f;
    float sum = 0.0f;
    for (int32_t i = 1; i < count; ++i)
        sum += vec3::length(buffer[static_cast<size_t>((start + i) % capacity)] -
                            buffer[static_cast<size_t>((start + i - 1) % capacity)]);
    const float rate = sum * frames_per_second / static_cast<float>(count - 1);
    g_mono.column = 40;
    g_mono.row = 7;
    g_mono.write_float(rate / frames_per_second);
    return rate;
}

// Only high changes; low is the fixed foot of the extent. The height is limited before it is
// scaled, so the result may exceed max_height. With low 0, high 180, adjust 10, limits 100 and
// 150, scale 1.2 and margin 5, high goes 190, 150, 180 and ends at 185. An adjust that would bring
// high down to low or under it is left out.
void adjust_view_extent(float low, float& high, float scale, float margin, float adjust, float min_height,
                        float max_height) {
    if (high + adjust > low) high += adjust;
    if (high - low < min_height) high = low + min_height;
    if (high - low > max_height) high = low + max_height;
    high = (high - low) * scale + low + margin;
}

float plom_camera::hero_attribute(int32_t index) const {
    return hero != nullptr ? camera_attribute_of(*hero, index) : 0.0f;
}

// Takes over from whatever view the camera has: the look point is set straight ahead of the eye,
// and both directions lead from it back to the eye, so the first step starts from the present
// view. The mode is not touched, as move reads it. The direction history needs no clearing here
// because combat_view clears it when a fight begins.
void plom_camera::enter(environment_reference& env, camera& cam) {
    hero = camera_hero(env);
    vec3 ahead{};
    cam.rotation.transform_inverse(0.0f, 0.0f, -1.0f, ahead);
    look_point = cam.position + ahead * enter_look_distance;
    cam.look_at(look_point);
    focus = look_point;
    hero_view_point = hero != nullptr ? camera_view_point(*hero) : look_point;
    follow_height = hero_view_point.y;
    directions[0] = directions[1] = normalised(cam.position - look_point);
    state = follow;
    state_timer = dead_timer = 0.0f;
    win_shown = 0;
    pending_room = nullptr;
    look_around = 0;
    look_rotation.set_identity();
    look_theta = look_psi = 0.0f;
    listed.fill(nullptr);
    in_focus.fill(0);
    main_enemy = nullptr;
    listed_count = 0;
    least_distances = {1.0f, 1.0f, 1.0f};
}

void plom_camera::move(environment_reference&, camera&) {
    // Preset so that the scan below has a defined text to read even if the buffer is left
    // untouched.
    char text[32] = "0";
    user_registry().get_string(mode_value, text);
    int value = 0;
    // A value that is not a number leaves the mode as it was.
    if (std::sscanf(text, "%d", &value) == 1) mode = value;
}

// Flips bit 0 of the mode and leaves bit 1 alone: 2 becomes 3, and 3 becomes 2 again. It is stored
// at once, so the next move reads the same mode back.
void plom_camera::toggle_fixed() {
    mode ^= 1;
    store_mode(mode);
}

// Flips bit 1 in the same way: 1 becomes 3.
void plom_camera::toggle_raised() {
    mode ^= 2;
    store_mode(mode);
}

// The angles are cleared together with the rotation, because steer adds to them and would
// otherwise continue from where the last look-around ended.
void plom_camera::end_look_around() {
    look_around = 0;
    look_rotation.set_identity();
    look_theta = look_psi = 0.0f;
}

// The eight codes go round in a circle, so codes four apart are opposites: 0 raises psi and 4
// lowers it, 2 lowers theta and 6 raises it, and odd codes change both. The attributes are speeds
// in radians per second, so one call adds an eighteenth: 0.9 moves the angle by 0.05. Any other
// code changes nothing.
void plom_camera::steer(int32_t code) {
    if (code < 0 || code > 7) return;
    const camera& cam = camera_object;
    const float t = cam.attribute(LOOK_AROUND_THETA_VEL), p = cam.attribute(LOOK_AROUND_PSI_VEL);
    static constexpr std::array<std::array<int32_t, 2>, 8> signs{
        {{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}}};
    const auto& s = signs[static_cast<size_t>(code)];
    look_theta += static_cast<float>(s[0]) * t / frames_per_second;
    look_psi += static_cast<float>(s[1]) * p / frames_per_second;
    // Limited before the rotation is built, so that pushing on at a limit stores up no excess to
    // be steered back.
    look_theta = within(look_theta, cam.attribute(LOOK_AROUND_THETA_MIN), cam.attribute(LOOK_AROUND_THETA_MAX));
    look_psi = within(look_psi, cam.attribute(LOOK_AROUND_PSI_MIN), cam.attribute(LOOK_AROUND_PSI_MAX));
    look_rotation.set_radians(look_theta, 0.0f, look_psi);
}

// Sets the angles outright instead of adding to them. The first fraction runs backwards: a = 0
// gives the greatest theta and a = 1 the least, while b = 0 gives the least psi. With theta from
// -0.5 to 1.0, a = 0.25 gives -0.5 + 1.5 * 0.75 = 0.625. The limits hold for fractions within
// 0..1, as nothing is clamped here.
void plom_camera::look_at_fraction(float a, float b) {
    const camera& cam = camera_object;
    const float t0 = cam.attribute(LOOK_AROUND_THETA_MIN), t1 = cam.attribute(LOOK_AROUND_THETA_MAX);
    const float p0 = cam.attribute(LOOK_AROUND_PSI_MIN), p1 = cam.attribute(LOOK_AROUND_PSI_MAX);
    look_theta = t0 + (t1 - t0) * (1.0f - a);
    look_psi = p0 + (p1 - p0) * b;
    look_rotation.set_radians(look_theta, 0.0f, look_psi);
}

// Rebuilds the list of everyone but the hero on each step. An actor's focus flag is found again by
// its pointer, not by its place, since places shift when actors come and go; a newcomer starts
// with 0. The new list is built aside because the old one is still being searched. The main enemy
// is left as it is, and select_targets checks it against the new list.
void plom_camera::gather_actors(environment_reference& env) {
    hero = camera_hero(env);
    std::array<actor*, listed_capacity> next{};
    std::array<int32_t, listed_capacity> next_focus{};
    int32_t n = 0;
    for (int32_t slot = 0; slot < camera_cast_capacity && n < listed_capacity; ++slot) {
        actor* a = camera_actor_in_slot(env, slot);
        if (a == nullptr || a == hero) continue;
        int32_t kept = 0;
        for (int32_t i = 0; i < listed_count; ++i)
            if (listed[static_cast<size_t>(i)] == a) kept = in_focus[static_cast<size_t>(i)];
        next[static_cast<size_t>(n)] = a;
        next_focus[static_cast<size_t>(n)] = kept;
        ++n;
    }
    listed = next;
    in_focus = next_focus;
    listed_count = n;
}

// Lets go of the actors and the room of a level, so that no pointer outlives them. The next think
// fetches the hero and the list anew.
void plom_camera::forget_level() {
    hero = nullptr;
    listed.fill(nullptr);
    in_focus.fill(0);
    listed_count = 0;
    main_enemy = nullptr;
    pending_room = nullptr;
}

// Meant to be called on each step while its condition holds. The first call only starts the timer,
// later calls count it down by an eighteenth of a second, and the call that reaches 0 changes the
// state: a delay of 1 takes about 18 further calls. A timer at or below 0 counts as idle, so the
// delay must be above 0. There is one timer for all transitions, and a running one ignores the
// delay passed in.
void plom_camera::schedule_state(int32_t next, float delay) {
    if (state_timer <= 0.0f) {
        state_timer = delay;
        return;
    }
    state_timer -= 1.0f / frames_per_second;
    if (state_timer <= 0.0f) state = next;
}

// Fills the polygon list that the floor and clipping calls of the follow, look-around and win
// views read, so those views call it first. The frame must already have its hero view point and
// room.
void plom_camera::gather_polygons(environment_reference& env, frame& fr) {
    fr.polygon_count = env.collect_polygons(polygons_.data(), polygon_capacity, fr.hv.x, fr.hv.y, fr.hv.z, 0.0f,
                                            fr.hero_room, gathered_classes, gathered_exceptions);
}

// One step: refresh the actors, carry the remembered points along with a moving fixture, steady
// the hero's view point, let one view fill the frame, steady its focus, and hand the frame to
// place. The views depend on the frame's hero point, room, velocity and facing, so these are set
// before any of them runs.
void plom_camera::think(environment_reference& env, camera& cam) {
    gather_actors(env);
    if (hero == nullptr) return;
    frame fr;

    const vec3 carried = camera_fixture_displacement(*hero);
    // Everything remembered from the last step is shifted by the same amount, so that riding a
    // fixture does not look like the hero moving away from the camera. The follow height is only a
    // height and takes the vertical part alone.
    if (carried.x != 0.0f || carried.y != 0.0f || carried.z != 0.0f) {
        cam.position = cam.position + carried;
        cam.move_body();
        cam.track_room();
        cam.previous_position = cam.position;
        last_target = last_target + carried;
        hero_view_point = hero_view_point + carried;
        focus = focus + carried;
        follow_height += carried.y;
        look_point = look_point + carried;
    }

    vec3 p = camera_view_point(*hero);
    const float yd = cam.attribute(MIN_FOCUS_YD), xzd = cam.attribute(MIN_FOCUS_XZD);
    // Small movements are ignored so that the view does not tremble. With a limit of 5, a rise of
    // 3 keeps the old height and a rise of 6 is taken whole. The comparison is with the height
    // held, not with the last step's, so slow drift adds up until it passes the limit. The
    // horizontal part works likewise on squared distances.
    if (std::fabs(p.y - hero_view_point.y) < yd) p.y = hero_view_point.y;
    const float dx = p.x - hero_view_point.x, dz = p.z - hero_view_point.z;
    if (dx * dx + dz * dz < xzd * xzd) {
        p.x = hero_view_point.x;
        p.z = hero_view_point.z;
    }
    hero_view_point = p;
    fr.hv = p;
    fr.hero_room = room::resolve_room_of_point(hero->room() != nullptr ? hero->room() : cam.current_room, fr.hv);
    hero->get_velocity(fr.velocity);
    fr.heading = camera_heading_rotation(*hero);
    // The facing as a horizontal unit vector; the views use it for telling front from behind and
    // for placing the camera.
    fr.heading.transform(0.0f, 0.0f, 1.0f, fr.forward);

    float low = 0.0f, high = 0.0f;
    camera_eye_height_range(*hero, low, high);
    high = low + within(high - low, hero_attribute(VCYLINDER_MIN_HEIGHT), hero_attribute(VCYLINDER_MAX_HEIGHT));

    bool any_alive = false;
    for (int32_t i = 0; i < listed_count; ++i)
        if (camera_is_alive(*listed[static_cast<size_t>(i)]) != 0) any_alive = true;
    // The win view needs a living hero and no living listed actor; an empty list satisfies this
    // too. Once it has been shown, win_shown keeps it from being scheduled again until that flag
    // is cleared, as enter does.
    if (camera_victory_view_on() != 0 && camera_is_alive(*hero) != 0 && !any_alive && win_shown == 0)
        schedule_state(win, cam.attribute(WIN_DELAY_TIME));
    if (look_around != 0 && state == win) state = follow;

    if (state == win)
        win_view(env, cam, fr, low, high);
    else
        select_targets(env, cam, fr, low, high);

    // The win view ends by the timer, or at once when a listed actor is alive again. The frame is
    // already filled, so this step is still placed as a win view.
    if (state == win) {
        main_enemy = nullptr;
        schedule_state(follow, cam.attribute(RESET_DELAY_TIME));
        if (any_alive) state = follow;
    }
    // Kept for the next step, where the follow and look-around views hold their height against it.
    // Combat has no such height and leaves 0.
    follow_height = fr.view == view_kind::combat ? 0.0f : fr.view == view_kind::win ? fr.f.y : fr.b.y;
    if (std::fabs(fr.f.y - focus.y) < yd) fr.f.y = focus.y;
    const float fx = fr.f.x - focus.x, fz = fr.f.z - focus.z;
    if (fx * fx + fz * fz < xzd * xzd) {
        fr.f.x = focus.x;
        fr.f.z = focus.z;
    }
    focus = fr.f;
    place(env, cam, fr);
}

// Works in passes: keep or retire the main enemy, measure every listed actor, choose the nearest
// as main enemy, then decide who else is framed. Someone framed leads to the combat view, no one
// to the follow view, and looking around overrides both. The in_focus flags still hold the last
// step's answer until the last pass overwrites them.
void plom_camera::select_targets(environment_reference& env, camera& cam, frame& fr, float low, float high) {
    (void)env;
    int32_t framed = 0;
    float top_weight = 0.0f;
    weights_.fill(0.0f);
    // In these cases no enemy is framed at all: framed stays 0 and the combat view is not reached.
    const bool dropped = is_fixed() != 0 ||
                         (camera_body_kind_flag(*hero) != 0 && camera_is_two_fisted(*hero) == 0) || look_around != 0;
    if (dropped) {
        main_enemy = nullptr;
        in_focus.fill(0);
    } else {
        if (main_enemy != nullptr) {
            if (listed_count == 0) {
                main_enemy = hero;
            } else {
                bool listed_now = false;
                for (int32_t i = 0; i < listed_count; ++i)
                    if (listed[static_cast<size_t>(i)] == main_enemy) listed_now = true;
                // The old pointer has only been compared so far, never followed, because an actor
                // that left the list may be gone.
                if (!listed_now) main_enemy = listed[0];
            }
            // A dead main enemy stays in view for a while before it is let go, with a delay that
            // depends on whether others still fight. The timer starts and is first lowered in the
            // same step: 0.5 seconds last about nine steps.
            if (camera_is_alive(*main_enemy) == 0) {
                if (dead_timer <= 0.0f) {
                    bool others_fight = false;
                    for (int32_t i = 0; i < listed_count; ++i)
                        if (is_fight_participant(*listed[static_cast<size_t>(i)])) others_fight = true;
                    dead_timer = cam.attribute(others_fight ? MAIN_ENEMY_DEAD_DELAY : LAST_ENEMY_DEAD_DELAY);
                }
                dead_timer -= 1.0f / frames_per_second;
                if (dead_timer <= 0.0f) {
                    dead_timer = 0.0f;
                    main_enemy = nullptr;
                }
            } else if (!is_fight_participant(*main_enemy)) {
                main_enemy = nullptr;
            }
        }

        std::array<float, listed_capacity> dy{}, d2{}, front{};
        std::array<bool, listed_capacity> main_focus{}, participant{};
        bool main_in_focus = false;
        const float in_sq = cam.attribute(FOCUS_IN_RADIUS_SQ), out_sq = cam.attribute(FOCUS_OUT_RADIUS_SQ);
        const float in_v = cam.attribute(FOCUS_IN_VERTICAL), out_v = cam.attribute(FOCUS_OUT_VERTICAL);
        for (int32_t i = 0; i < listed_count; ++i) {
            const size_t k = static_cast<size_t>(i);
            actor& a = *listed[k];
            const vec3 d = camera_view_point(a) - fr.hv;
            dy[k] = std::fabs(d.y);
            d2[k] = d.x * d.x + d.z * d.z;
            // The cosine of the angle between the hero's facing and the direction to the actor:
            // above 0 is in front.
            front[k] = vec3::dot(fr.forward, normalised({d.x, 0.0f, d.z}));
            // Falls with distance but is still above 0 at the outer radius, as 0 means not framed.
            // With out_sq 360000 and d2 90000 it is 273600 / 360000 = 0.76, and at the outer
            // radius 0.01.
            weights_[k] = ratio(out_sq - d2[k] + 3600.0f, out_sq);
            participant[k] = is_fight_participant(a);
            // A dead main enemy is no participant but must still be measured while its delay runs.
            if (&a != main_enemy && !participant[k]) continue;
            const bool was = in_focus[k] != 0;
            // Two limits keep an actor at the edge from flickering in and out: with inner 10000
            // and outer 22500, it enters below 10000 and stays until 22500. Behind the hero only
            // the inner limits count.
            if (front[k] > 0.0f)
                main_focus[k] = (dy[k] < in_v || (was && dy[k] < out_v)) && (d2[k] < in_sq || (was && d2[k] < out_sq));
            else
                main_focus[k] = dy[k] < in_v && d2[k] < in_sq;
            if (&a == main_enemy && main_focus[k]) main_in_focus = true;
        }
        if (!main_in_focus) main_enemy = nullptr;

        // The main enemy's distance is shortened by the margin, so a rival must be clearly nearer
        // to replace it. At distance 200 with margin 50, best is 150 squared, 22500: a rival at
        // 160 (25600) fails, one at 140 (19600) takes over.
        float best = 100000000.0f;
        if (main_enemy != nullptr) {
            const float d = std::max(actor::horizontal_distance_to(*hero, *main_enemy) -
                                         cam.attribute(MAIN_ENEMY_STICK_MARGIN),
                                     0.0f);
            best = d * d;
        }
        // Without a main enemy anyone in focus may be chosen, even from behind. With one, an actor
        // behind may replace it only when nobody in focus stands in front.
        bool behind_allowed = main_enemy == nullptr;
        if (!behind_allowed) {
            behind_allowed = true;
            for (int32_t i = 0; i < listed_count; ++i)
                if (main_focus[static_cast<size_t>(i)] && front[static_cast<size_t>(i)] > 0.0f) behind_allowed = false;
        }
        for (int32_t i = 0; i < listed_count; ++i) {
            const size_t k = static_cast<size_t>(i);
            if (main_focus[k] && d2[k] < best && (front[k] > 0.0f || behind_allowed)) {
                main_enemy = listed[k];
                best = d2[k];
            }
        }

        const float add_in_sq = cam.attribute(FOCUS_ADD_IN_RADIUS_SQ), add_out_sq = cam.attribute(FOCUS_ADD_OUT_RADIUS_SQ);
        const float add_in_v = cam.attribute(FOCUS_ADD_IN_VERTICAL), add_out_v = cam.attribute(FOCUS_ADD_OUT_VERTICAL);
        // Widens the framing to others beside the main enemy, with their own pair of limits. Their
        // weight reaches 0 at the outer radius, so they fade out of the framing instead of
        // dropping out. Whoever is not framed gets weight 0, which combat_view skips.
        for (int32_t i = 0; i < listed_count; ++i) {
            const size_t k = static_cast<size_t>(i);
            bool result = false;
            if (listed[k] == main_enemy) {
                result = main_focus[k];
            } else if (participant[k]) {
                const bool was = in_focus[k] != 0;
                result = (dy[k] < add_in_v || (was && dy[k] < add_out_v)) &&
                         (d2[k] < add_in_sq || (was && d2[k] < add_out_sq));
                weights_[k] = ratio(add_out_sq - d2[k], add_out_sq);
            }
            in_focus[k] = result ? 1 : 0;
            if (!result) weights_[k] = 0.0f;
            if (result) {
                ++framed;
                top_weight = std::max(top_weight, weights_[k]);
            }
        }
    }
    // The combat view divides by this.
    if (top_weight == 0.0f) top_weight = 1.0f;
    // The tent pit is fought from the follow view only.
    if (std::string_view(camera_terrain_folder()) == "tentpit\\") {
        main_enemy = nullptr;
        framed = 0;
    }
    if (framed > 0 && look_around == 0) {
        fr.top_weight = top_weight;
        combat_view(cam, fr, low, high);
    } else if (look_around != 0) {
        look_around_view(env, cam, fr, low, high);
    } else {
        follow_view(env, cam, fr, low, high);
    }
}

// Frames the hero and the weighted enemies from the side. The hero gives two cylinders, one where
// he stands and one led by his movement; the focus lies on the line to the main enemy, and the two
// candidate directions are the two sides of that line.
void plom_camera::combat_view(camera& cam, frame& fr, float low, float high) {
    fr.view = view_kind::combat;
    // The history starts empty with each fight, so directions from an earlier one do not count as
    // unrest. just_entered lets the first directions through untested.
    if (state != combat) {
        history.clear();
        fr.just_entered = true;
        state = combat;
    }
    const float r_hero = hero_attribute(VCYLINDER_RADIUS);
    const float max_height = hero_attribute(VCYLINDER_MAX_HEIGHT);
    vec3 c = fr.hv;
    // Taken from the body's own extent, so it must come before adjust_view_extent changes high.
    c.y = low + (high - low) * hero_attribute(VCYLINDER_YMIDFACTOR);
    const float scale = cam.attribute(COMBAT_VC_YSCALE), margin = cam.attribute(COMBAT_VC_YMARGIN);
    adjust_view_extent(low, high, scale, margin, hero_attribute(VCYLINDER_YADJUST), hero_attribute(VCYLINDER_MIN_HEIGHT),
                       max_height);
    float view_low = low, view_high = high;
    fr.cylinders[0].set(c, r_hero, low, high);
    const vec3 flat{fr.velocity.x, 0.0f, fr.velocity.z};
    const float s = vec3::length(flat);
    const float lead_from = cam.attribute(COMBAT_MIN_HERO_VEL_FOR_ADJUST);
    // Dividing by s makes the shift independent of the speed's own length: at speed 100, threshold
    // 40 and factor 0.5 the second cylinder lies 30 ahead. At or below the threshold both
    // cylinders coincide.
    if (s > lead_from) c = c + flat * ((s - lead_from) * cam.attribute(COMBAT_HERO_VEL_ADJUST_FACTOR) / s);
    fr.cylinders[1].set(c, r_hero, low, high);
    fr.cylinder_count = 2;

    // Without a listed main enemy the focus stays on the hero and the view
    // is taken across the hero's facing.
    vec3 u = fr.forward;
    vec3 f{fr.hv.x, 0.0f, fr.hv.z};
    float span = std::max(r_hero, max_height);
    for (int32_t i = 0; i < listed_count; ++i) {
        if (listed[static_cast<size_t>(i)] != main_enemy) continue;
        actor& e = *main_enemy;
        const float r_enemy = camera_attribute_of(e, VCYLINDER_RADIUS);
        vec3 w = camera_view_point(e) - fr.hv;
        w.y = 0.0f;
        const float length = vec3::length(w);
        if (length > 0.0f) {
            u = w / length;
            // The fraction of the way to the enemy, measured over the whole stretch from the
            // hero's far side to the enemy's. With radii of 40, a length of 220 and factor 0.5 it
            // is (300 * 0.5 - 40) / 220 = 0.5, the midpoint.
            const float k = ((r_enemy + r_hero + length) * cam.attribute(COMBAT_FOCUS_DIST_FACTOR) - r_hero) / length;
            f = {fr.hv.x + k * w.x, 0.0f, fr.hv.z + k * w.z};
        }
        // Gives the main enemy a ratio of 1 below, so its cylinder is neither moved nor shrunk.
        weights_[static_cast<size_t>(i)] = fr.top_weight;
        span = std::max(r_enemy + r_hero + length / 2.0f, max_height);
    }
    fr.wanted_least = {cam.attribute(COMBAT_MINCAMSPHERE_FACTOR) * span, cam.attribute(COMBAT_MINCAMHICYL_FACTOR) * span,
                       cam.attribute(COMBAT_MINCAMLOCYL_FACTOR) * span};

    int32_t enemies = 0;
    const vec3 pull{f.x, fr.hv.y, f.z};
    for (int32_t i = 0; i < listed_count && enemies < enemy_cylinder_capacity; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (weights_[k] == 0.0f) continue;
        actor& a = *listed[k];
        float low_e = 0.0f, high_e = 0.0f;
        camera_eye_height_range(a, low_e, high_e);
        adjust_view_extent(low_e, high_e, scale, margin, camera_attribute_of(a, VCYLINDER_YADJUST),
                           camera_attribute_of(a, VCYLINDER_MIN_HEIGHT), camera_attribute_of(a, VCYLINDER_MAX_HEIGHT));
        vec3 centre = camera_view_point(a);
        centre.y = low_e + (high_e - low_e) * camera_attribute_of(a, VCYLINDER_YMIDFACTOR);
        view_cylinder& v = fr.cylinders[static_cast<size_t>(fr.cylinder_count++)];
        v.set(centre, camera_attribute_of(a, VCYLINDER_RADIUS), low_e, high_e);
        // A lighter enemy counts for less: at n = 0.5 its centre moves halfway to the focus and
        // its cylinder is halved. Low and high are used here as offsets from the centre, which is
        // why the centre's height is added in the comparisons below.
        const float n = weights_[k] / fr.top_weight;
        v.centre = pull + (v.centre - pull) * n;
        v.radius *= n;
        v.low *= n;
        v.high *= n;
        if (v.centre.y + v.low < view_low) view_low = low_e;
        if (v.centre.y + v.high > view_high) view_high = high_e;
        ++enemies;
    }

    f.y = view_low + (view_high - view_low) * cam.attribute(VERTICAL_FOCUS_FACTOR);
    if (std::fabs(f.y - focus.y) < cam.attribute(MIN_FOCUS_YD)) f.y = focus.y;

    const float base = cam.attribute(COMBAT_HORIZONTAL_TANGENT_BASE);
    float htan = base;
    const float forward_speed = vec3::dot(fr.velocity, fr.forward);
    if (forward_speed > 0.0f) {
        // The share of the hero's running speed that goes towards the enemy, negative when away
        // from it. Inside the band it counts as 0, and beyond it the rest is stretched to start
        // from 0, so the angle does not jump: with band 0.2, 0.6 gives 0.4 / 0.8 = 0.5.
        float r = ratio(vec3::dot(fr.forward * forward_speed, u), camera_run_speed(*hero));
        const float band = cam.attribute(COMBAT_MIN_FACTOR_FOR_HTAN_ADJ);
        if (std::fabs(r) <= band)
            r = 0.0f;
        else
            r = std::copysign(ratio(std::fabs(r) - band, 1.0f - band), r);
        htan = base + cam.attribute(COMBAT_HORIZONTAL_TANGENT_ADJ) * r;
    }

    // Square to the line to the enemy, one on each side, both leaning back behind the hero by
    // htan. For an enemy along +z and htan 0.5 they are (-1, 0, -0.5) and (1, 0, -0.5). Their
    // horizontal lengths are equal, so one height serves both.
    vec3 first{-u.z - htan * u.x, 0.0f, u.x - htan * u.z};
    vec3 second{u.z - htan * u.x, 0.0f, -u.x - htan * u.z};
    const float e = cam.attribute(COMBAT_VERTICAL_TANGENT) * vec3::length_xz(first);
    first.y = e;
    second.y = e;
    fr.candidates = {normalised(first), normalised(second)};
    history.push(normalised({first.x, 0.0f, first.z}));
    // When the line swings too fast, the directions held from before are offered again instead of
    // following every swing. The new one is pushed first, so the history goes on measuring and can
    // settle.
    if (!fr.just_entered && history.change_rate() > cam.attribute(TARGET_STABILITY_THRESHOLD))
        fr.candidates = directions;
    fr.candidate_count = 2;
    fr.f = f;
    fr.b = f;
}

// Looks at the hero from behind. The body point, the focus a radius ahead of it and the candidate
// direction are built on one line.
void plom_camera::follow_view(environment_reference& env, camera& cam, frame& fr, float low, float high) {
    // Leaving the combat state makes the next fight count as newly entered.
    if (state == combat) state = follow;
    fr.view = view_kind::follow;
    gather_polygons(env, fr);
    const float r_hero = hero_attribute(VCYLINDER_RADIUS);
    vec3 c = fr.hv;
    c.y = low + (high - low) * hero_attribute(VCYLINDER_YMIDFACTOR);
    adjust_view_extent(low, high, cam.attribute(OTS_VC_YSCALE), cam.attribute(OTS_VC_YMARGIN),
                       hero_attribute(VCYLINDER_YADJUST),
                       camera_is_alive(*hero) != 0 ? hero_attribute(VCYLINDER_MIN_HEIGHT) : 0.0f,
                       hero_attribute(VCYLINDER_MAX_HEIGHT));
    vec3 b{fr.hv.x, (low + high) / 2.0f, fr.hv.z};
    if (std::fabs(b.y - follow_height) < cam.attribute(MIN_FOCUS_YD)) b.y = follow_height;
    // Comes after the height is held, so that a held height cannot end up under a floor that has
    // risen.
    keep_above_floor(b, env, fr.hero_room, floor_clearance, fr.polygon_count, polygons_.data());
    if (high < b.y) high = b.y;
    vec3 from = fr.hv;
    room::clip_camera_segment(env.world, fr.hero_room, b, from, 0.9f, 0.0f, -1.0f, fr.polygon_count, polygons_.data());
    fr.cylinders[0].set(c, r_hero, low, high);
    fr.cylinder_count = 1;

    float t = cam.attribute(OTS_VERTICAL_TANGENT);
    if (is_fixed() != 0) {
        t = cam.attribute(OTS_FIXED_TANGENT);
    } else if (camera_floor_height(*hero) > camera_floor_reference(*hero)) {
        polygon* feet[2]{};
        camera_feet_polygons(*hero, feet[0], feet[1]);
        float sum = 0.0f;
        int32_t n = 0;
        for (const polygon* p : feet) {
            if (p == nullptr || p->normals == nullptr) continue;
            const vec3& normal = p->normals->world_normal;
            // A small horizontal part of the normal means a floor that is not too steep; steeper
            // ones are ignored.
            if (vec3::length_xz(normal) < cam.attribute(OTS_MAX_FLOOR_COSINE)) {
                sum += vec3::dot(normal, fr.forward);
                ++n;
            }
        }
        // The camera's rise follows the slope: normals leaning 0.2 and 0.1 along the facing give
        // 0.15, so it stands higher when the hero faces downhill and lower when he faces uphill.
        // Without a usable floor the attribute's tangent stays.
        if (n > 0) t = sum / static_cast<float>(n);
    }
    vec3 d{};
    // Backwards and up in the hero's frame: a t of 0.5 rises one unit for every two back.
    fr.heading.transform(0.0f, t, -1.0f, d);
    fr.candidates[0] = normalised(d);
    fr.candidate_count = 1;
    vec3 f = b + vec3{fr.forward.x, fr.forward.y - t, fr.forward.z} * r_hero;
    if (std::fabs(f.y - focus.y) < cam.attribute(MIN_FOCUS_YD)) f.y = focus.y;
    fr.f = f;
    fr.b = b;
}

// Turns the view about the hero by the steered rotation, with a focus in front and a wanted eye
// point behind.
void plom_camera::look_around_view(environment_reference& env, camera& cam, frame& fr, float low, float high) {
    if (state == combat) state = follow;
    fr.view = view_kind::look_around;
    gather_polygons(env, fr);
    adjust_view_extent(low, high, cam.attribute(OTS_VC_YSCALE), cam.attribute(OTS_VC_YMARGIN),
                       hero_attribute(VCYLINDER_YADJUST),
                       camera_is_alive(*hero) != 0 ? hero_attribute(VCYLINDER_MIN_HEIGHT) : 0.0f,
                       hero_attribute(VCYLINDER_MAX_HEIGHT));
    vec3 b{fr.hv.x, (low + high) / 2.0f + camera_eye_offset(*hero), fr.hv.z};
    if (std::fabs(b.y - follow_height) < cam.attribute(MIN_FOCUS_YD)) b.y = follow_height;
    keep_above_floor(b, env, fr.hero_room, floor_clearance, fr.polygon_count, polygons_.data());
    vec3 from = fr.hv;
    room::clip_camera_segment(env.world, fr.hero_room, b, from, 0.9f, 0.0f, -1.0f, fr.polygon_count, polygons_.data());
    vec3 local{}, turned{};
    // The steered rotation is applied in the hero's own frame and the heading after it, so the
    // look stays relative to his facing when he turns.
    look_rotation.transform_inverse(0.0f, 0.0f, 1.0f, local);
    fr.heading.transform_vec(local, turned);
    vec3 f = b + turned * cam.attribute(LOOK_AROUND_FOCUS_DIST);
    if (std::fabs(f.y - focus.y) < cam.attribute(MIN_FOCUS_YD)) f.y = focus.y;
    look_rotation.transform_inverse(0.0f, cam.attribute(LOOK_AROUND_VTAN), -1.0f, local);
    fr.heading.transform_vec(local, turned);
    fr.look_target = b + turned * cam.attribute(LOOK_AROUND_TARGET_DIST);
    // From the focus to the wanted eye point, after the focus height has been held, so that the
    // direction matches the focus actually used.
    fr.candidates[0] = normalised(fr.look_target - f);
    fr.candidate_count = 1;
    fr.cylinder_count = 0;
    fr.f = f;
    fr.b = b;
}

// Looks at the hero's front: the direction has +1 along the facing where the follow view has -1.
// Setting win_shown here stops think from scheduling it again; the return to follow is timed there
// too.
void plom_camera::win_view(environment_reference& env, camera& cam, frame& fr, float low, float high) {
    win_shown = 1;
    fr.view = view_kind::win;
    gather_polygons(env, fr);
    vec3 c = fr.hv;
    c.y = low + (high - low) * hero_attribute(VCYLINDER_YMIDFACTOR);
    adjust_view_extent(low, high, cam.attribute(WIN_VC_YSCALE), cam.attribute(WIN_VC_YMARGIN),
                       hero_attribute(VCYLINDER_YADJUST), 0.0f, hero_attribute(VCYLINDER_MAX_HEIGHT));
    vec3 f{fr.hv.x, low + (high - low) * cam.attribute(WIN_FOCUS_YFACTOR), fr.hv.z};
    keep_above_floor(f, env, fr.hero_room, floor_clearance, fr.polygon_count, polygons_.data());
    if (std::fabs(f.y - focus.y) < cam.attribute(MIN_FOCUS_YD)) f.y = focus.y;
    // The focus may have been lifted above the body, and the cylinder is stretched to contain it.
    if (high < f.y) high = f.y;
    fr.cylinders[0].set(c, hero_attribute(VCYLINDER_RADIUS), low, high);
    fr.cylinder_count = 1;
    vec3 d{};
    fr.heading.transform(0.0f, cam.attribute(WIN_VERTICAL_TANGENT), 1.0f, d);
    fr.candidates[0] = normalised(d);
    fr.candidate_count = 1;
    fr.f = f;
    fr.b = f;
}
