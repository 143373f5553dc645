// The fighter on a rope or in a tentacle's clutch: its own motion stops and
// the rope or the tentacle moves it until it lets go.
#include "actors/fighter.h"
#include "actors/tentacle.h"
#include "behaviour/scripts/move_script.h"
#include "platform/positional_sound.h"
#include "platform/speech.h"
#include "world/polygonal_body.h"
#include "world/rope.h"

namespace {

// The hero's cry as something takes hold of him, and the line he says.
constexpr const char* hold_cry = "hro_whoa.wav";
constexpr int32_t hold_line = 15;
constexpr float hold_line_delay = 0.5f;

void cry_out_on_hold(fighter& f) {
    if (f.is_hero_directory() == 0) return;
    const sample_ref sample = find_or_load_sample(hold_cry, 0, 0);
    positional_sound sound(sample, sound_position{f.position_, -1}, 0);
    sound.play(32767, 0, f.inverse_scale(), 0);
    if (g_hero_speaker != nullptr) g_hero_speaker->say_command_line(&f, hold_line, hold_line_delay, 0, 0);
}

}  // namespace

void fighter::start_rope_swing(::rope* r) {
    on_rope = 1;
    leg_stance = 0;
    flipping = 0;
    rope = r;
    if (r != nullptr) r->grab(this);
    cry_out_on_hold(*this);
}

int32_t fighter::be_grabbed(tentacle* t) {
    if (holder != nullptr || rope != nullptr || external_animation != 0) return 0;
    if (current_script != nullptr && current_script->is_active() != 0 && (current_script->group_mask & 8) != 0)
        return 0;
    if (current_script != nullptr) current_script->stop();
    on_rope = 1;
    leg_stance = 0;
    holder = t;
    cry_out_on_hold(*this);
    return 1;
}

void fighter::release_rope(float x, float y, float z, float vx, float vy, float vz) {
    on_rope = 0;
    jump_blocked = flipping = crouch_held = jump_crouched = 0;
    leg_stance = 1;
    if (rope != nullptr) rope->release(x, y, z, vx, vy, vz);
    leap(vec3{});
    rope = nullptr;
    holder = nullptr;
}

void fighter::rope_step() {
    if (rope != nullptr) {
        rope->swing_step();
    } else if (holder != nullptr) {
        // A tentacle put back to its rest lets go without telling: the
        // fighter falls rather than hang from a clutch that is not holding.
        if (holder->held_actor != this) {
            release_rope(position_.x, position_.y, position_.z, 0.0f, 0.0f, 0.0f);
        } else {
            holder->hold_step();
        }
    }
    vec3 hop{};
    leg_stance_step(hop);
}

vec3& fighter::foot_position(vec3& out) const {
    const limb* root = limb_tree.get();
    const limb* foot = limb_table[limb_row::left_foot];
    if (foot == nullptr || foot->body == nullptr) foot = limb_table[limb_row::right_foot];
    if (foot == nullptr || foot->body == nullptr) foot = root;
    out = {};
    if (root == nullptr || root->body == nullptr || foot == nullptr || foot->body == nullptr) return out;
    vec3 foot_centre{}, root_centre{};
    foot->body->world_centre_of(foot_centre);
    root->body->world_centre_of(root_centre);
    const vec3 d = foot_centre - root_centre;
    root->body->orientation.transform_inverse(d.x, d.y, d.z, out);
    return out;
}

void fighter::drop_holds() {
    if (rope != nullptr) rope->drop_captive(this);
    if (holder != nullptr) holder->forget(this);
    rope = nullptr;
    holder = nullptr;
    on_rope = 0;
}
