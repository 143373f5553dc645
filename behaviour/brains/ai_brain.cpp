/*
 * Runs a computer-controlled fighter's frame: it refreshes the focus, counts down the timers and
 * hands control to the combat think or to another objective. The objective is held in the body's
 * attributes rather than in the brain, so the accessors convert that record on each read and
 * write. watch_step() arms the crouch timer at a step ahead, and posture() turns that into a
 * crouch and then a jump. The debug drawing reads the state, approach and threat triangle that the
 * combat code leaves behind.
 */
#include "behaviour/brains/ai_brain.h"

#include <cmath>
#include <cstdio>

#include "actors/fighter.h"
#include "base/global.h"
#include "behaviour/scripts/move_script.h"
#include "render/frame_buffer.h"
#include "render/palette_manager.h"
#include "render/system_text.h"
#include "ui/message_queue.h"
#include "world/floor.h"
#include "world/room.h"

int32_t show_brains = 0;
int32_t brains_frozen = 0;
int32_t combat_halted = 0;

ai_brain::ai_brain(::actor* driven, int32_t code) : combat_brain(driven) { set_personality(code); }

// The list owns its scripts: each one gives up its buffer before it is deleted, so the order of
// the two calls matters.
ai_brain::~ai_brain() {
    for (int32_t i = 0; i < maneuver_count; ++i) {
        move_script* s = maneuver_list[static_cast<size_t>(i)];
        if (s != nullptr) s->release_buffer();
        delete s;
        maneuver_list[static_cast<size_t>(i)] = nullptr;
    }
    maneuver_count = 0;
}

void ai_brain::reset() {
    focus_brain::reset();
    jump_timer = crouch_timer = after_jump = 0;
    route_count = 0;
    route_shrink = route_pick = route_retarget = route_span_end = 0;
    reached_node = last_waypoint_node = 0;
    route_stuck_timer = 100;
    water_exit = 0;
    state = wait_for_it;
    // Makes the next combat think see a change of state and restart state_age, which this reset
    // leaves alone.
    previous_state = -1;
    set_objective_id(ai_objective_id::combat);
    unseen_count = look_count = 0;
    fidget = {};
}

void ai_brain::set_personality(int32_t code) {
    // Code 2103 becomes {2, 1, 0, 3}. The combat code reads element 0 for how readily to attack
    // and element 1 for whether to circle the focus.
    personality = {code / 1000 % 10, code / 100 % 10, code / 10 % 10, code % 10};
}

int32_t ai_brain::add_maneuver(move_script* script) {
    if (maneuver_count >= maneuver_capacity) {
        delete script;
        return 0;
    }
    maneuver_list[static_cast<size_t>(maneuver_count++)] = script;
    return 1;
}

ai_objective ai_brain::objective() const {
    return body != nullptr ? ai_objective::from_record(body->attributes->ai_objective) : ai_objective{};
}

void ai_brain::store_objective(const ai_objective& o) {
    if (body != nullptr) body->attributes->ai_objective = o.to_record();
}

void ai_brain::set_objective_id(int32_t id) {
    if (body != nullptr) body->attributes->ai_objective[0] = id;
}

void ai_brain::set_objective(const ai_objective& o) {
    store_objective(o);
    state = o.start_state;
    touch_count = touch_phase = brandish_timer = 0;
    if (o.id == ai_objective_id::environment_script && body != nullptr)
        body->select_objective_script(o.environment_script);
}

// Must run again when the throw script changes, because projectile_think() aims with the stored
// release_direction.
void ai_brain::capture_reference_point() {
    const move_script* s = body != nullptr ? body->throw_script : nullptr;
    release_direction = s != nullptr ? sweet_spot_offset(s->move_vector_a) : vec3{};
}

vec3 sweet_spot_offset(const vec3& angles) {
    const polar3 p{angles.x, angles.y, angles.z};
    vec3 out{};
    return p.vector_from_angles(out);
}

void ai_brain::tick_timers() {
    for (int32_t* t : {&jump_timer, &crouch_timer, &after_jump})
        if (*t != 0) --*t;
}

void ai_brain::think() { update(); }

void ai_brain::update() {
    if (body == nullptr) return;
    fighter& f = *body;
    room* r = f.room();
    // The room's stamp may lag by one frame: at frame 50 a stamp of 49 still clears the count,
    // while 48 adds to it. Dead fighters are counted too, since the life test comes later.
    if (r != nullptr && r->frame_stamp + 1 >= ::frame_stamp) {
        unseen_count = 0;
    } else {
        ++unseen_count;
    }
    if (f.is_alive() == 0) return;
    touching = 0;
    lugging = 0;
    if (f.ai_loop_request > 0) --f.ai_loop_request;
    update_focus();
    f.apply_servo_targets();
    // A frozen fighter still follows its focus and moves its servos, but its timers and decisions
    // stand still.
    if (is_frozen() != 0) return;
    tick_timers();
    const int32_t id = objective().id;
    if (id == ai_objective_id::combat) {
        combat_think();
    } else if (id == ai_objective_id::no_focus) {
        char text[128];
        std::snprintf(text, sizeof text, "%s(%d) : NO FOCUS", f.attributes->name.data(), f.id);
        int32_t message = 0;
        g_message_queue.add(message, text, 2, "");
    } else {
        run_objective(id);
    }
    f.set_arm_rest_pose();
}

void ai_brain::posture() {
    if (no_posture != 0 || body == nullptr) return;
    fighter& f = *body;
    if (crouch_timer != 0 && f.swimming == 0) {
        f.crouch();
    } else if (jump_timer != 0) {
        f.jump_crouch_or_stand();
        after_jump = 30;
    }
    if (crouch_timer != 0) {
        // Refilled on each crouching frame, so the jump branch takes over when the crouch runs
        // out. Being nonzero, it also stops watch_step() from arming another crouch meanwhile.
        jump_timer = 10;
        // One chance in three per crouching frame, so a crouch of five frames asks for a leap
        // about 87 times in 100.
        if (runtime_rand() % 3 == 0 && lugging == 0) f.ai_leap_request = 1;
    }
    if (f.leg_stance != 0 && static_cast<float>(f.water_launch) == 1.0f) f.jump_crouch_or_stand();
}

void ai_brain::watch_step(int32_t no_jump) {
    if (body == nullptr) return;
    fighter& f = *body;
    // Probes the point one velocity step ahead, leaving out vertical motion.
    vec3 p = f.position_ + vec3{f.velocity.x, 0.0f, f.velocity.z};
    p.y += ai_height_word(f);
    if (is_bad_ground(p.x, p.y, p.z, 1, nullptr) != 0) {
        if (bad_ground_ahead(0, 0) == 0) {
            f.set_forward_control(0.0f);
            f.set_side_control(0.0f);
        }
        return;
    }
    if (no_jump != 0 || floor_polygon == nullptr || f.environment == nullptr) return;
    const float there = f.environment->height_on_polygon(p.x, p.y, p.z, 0, floor_polygon);
    const float rise = there - f.floor_height();
    const float speed = vec3::length_xz(f.velocity);
    // The probe is searched from well above the body, so beside a high wall
    // it finds the walk on top of it, and on open ground a block or dais it
    // cannot climb: only a rise of at most two climbs is a step to leap onto.
    const float climb = ai_climb_word(f);
    // With a climb of 40, a rise above 20 and up to 80 starts the crouch; lower steps need no
    // jump.
    if (rise > climb / 2.0f && rise <= 2.0f * climb && jump_timer == 0 && speed < 100.0f) crouch_timer = 5;
}

void ai_brain::draw_target_line() {
    if (show_brains == 0 || body == nullptr) return;
    // During an attack script the line keeps its last end point, showing where the strike was
    // aimed.
    if (state != combat_state::wait_for_attack_script) {
        approach_shown = approach;
        vec3 world{};
        body->orientation_.transform_vec(sweet_spot_offset(approach), world);
        target_line_end = body->position_ + world;
    }
    // The debug red: the palette's colour nearest to pure red.
    frame_buffer_object.draw_world_line(body->position_, target_line_end, colour_red, 0);
    if (threat_shown != 0)
        for (size_t i = 0; i < 3; ++i)
            frame_buffer_object.draw_world_line(threat_triangle[i], threat_triangle[(i + 1) % 3], colour_red, 0);
}

void ai_brain::draw_state_label() {
    char label[40];
    if (state == combat_state::wait_for_attack_script)
        std::snprintf(label, sizeof label, "SCRIPT %d", script_choice);
    else if (state == combat_state::wait_for_maneuver_script)
        std::snprintf(label, sizeof label, "MANEUVER %d", script_choice);
    else if (state >= 0 && state < static_cast<int32_t>(ai_combat_state_names.size()))
        std::snprintf(label, sizeof label, "%s", ai_combat_state_names[static_cast<size_t>(state)]);
    else
        label[0] = '\0';
    // The text stream is shared, so its colour is put back after the label.
    const uint8_t before = text_stream_object.set_color(static_cast<uint8_t>(colour_white));
    text_stream_object.column = 0;
    text_stream_object.row = 23;
    text_stream_object.put_string(label);
    text_stream_object.set_color(before);
}
