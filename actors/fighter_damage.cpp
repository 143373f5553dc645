// The fighter's side of damage: its cries, the footing check and death.
#include <algorithm>

#include "actors/fighter.h"
#include "actors/limb_names.h"
#include "base/global.h"
#include "base/config/run_flags.h"
#include "base/mono_screen.h"
#include "behaviour/scripts/move_script.h"
#include "frontend/melee_setup.h"
#include "platform/positional_sound.h"

namespace {

constexpr int32_t right_foot = 3;
constexpr int32_t left_foot = 6;
constexpr int32_t head = 15;
constexpr int32_t first_death_cry = 6;
// Below this a body has fallen out of the level.
constexpr float bottom_of_world = -2000.0f;

}  // namespace

int32_t fighter::bleeds() {
    const float b = attributes->value(BLEEDS);
    // An attribute file may hold anything: only a plain count bleeds.
    return b >= 1.0f && b < 2147483520.0f ? static_cast<int32_t>(b) : 0;
}

int32_t fighter::cry_out(int32_t, int32_t damage, int32_t cut) {
    if (is_alive() == 0) return 0;
    const int32_t r = safe_random(0) % 100;
    const int32_t level = std::max(damage + r - 50, 0);
    int32_t index = static_cast<int32_t>(static_cast<float>(level) * 0.015f) + (cut != 0 ? 1 : 0);
    if (index >= 3) index = 2;
    if (voice.is_playing() != 0 || voice_muted != 0) return 0;
    positional_sound sound(sounds[static_cast<size_t>(index)], sound_position{{0.0f, 0.0f, 0.0f}, id}, near_curve);
    voice = sound.play(32767, 0, inverse_scale(), 0);
    return 0;
}

void fighter::perish() {
    if (is_alive() == 0 || attributes->value(IMMORTAL) != 0.0f) return;
    // TODO: the score sheet's count of enemies killed, the timed melee's
    // death countdown and the hero's remark on the kill come with the game.
    if (last_attacker_id <= no_attacker && number >= 0 && number < 4) {
        // The melee's tally: the killer (no_attacker for none) and the
        // whole seconds the fallen one lasted, at least one.
        melee_setup_object.count_kill(last_attacker_id, number);
        melee_setup_object.stats.survival_seconds[static_cast<size_t>(number)] =
            std::max(1, g_frame_counter / g_frames_per_second);
        last_attacker_id = no_attacker;
    }
    if (submersion == 0.0f && voice_muted == 0) {
        death_cry.stop();
        // TODO: the hero in its own folder says its death line instead.
        const int32_t k = safe_random(0) % 2;
        positional_sound sound(sounds[static_cast<size_t>(first_death_cry + k)],
                               sound_position{{0.0f, 0.0f, 0.0f}, id}, near_curve);
        death_cry = sound.play(32767, 0, inverse_scale(), 0);
    }
    attributes->alive = 0;
    if (current_script != nullptr) current_script->stop();
}

void fighter::kill() {
    perish();
    // The body falls; the flight code plays the death script as it lands.
    if (is_alive() == 0) leap(vec3{});
}

void fighter::fire_death() {
    if (is_alive() == 0) return;
    // TODO: death animation 3 comes with the death animations.
    perish();
}

int32_t fighter::check_legs_and_falls() {
    last_foot_side = -1;
    int32_t count = 0;
    if (limb_chain_broken(left_foot) == 0) {
        count = 1;
        last_foot_side = 1;
    }
    if (limb_chain_broken(right_foot) == 0) {
        last_foot_side = 0;
        ++count;
    }
    previous_feet_count = feet_count;
    // Every change of footing starts a fall; with no foot left it is the
    // last one.
    if (feet_count != count) {
        if (count == 0) perish();
        leap(vec3{});
    }
    feet_count = count;
    if (is_alive() != 0 && position_.y < bottom_of_world) kill();
    if (limb_chain_broken(head) != 0 && is_alive() != 0) {
        perish();
        if (is_alive() == 0) leap(vec3{});
    }
    // A dead body stays in flight until it lies down and its death script
    // has it.
    if (is_alive() == 0 && airborne == 0 && current_script != death_script) leap(vec3{});
    return count;
}

void fighter::show_hit_ring() {
    if (g_mono_off != 0) return;
    g_mono.column = 20;
    g_mono.row = 1;
    g_mono.write("Limb: Thrust+Chop+Bash-Armor=Total");
    for (int32_t i = 0; i < hit_ring_size; ++i) {
        int32_t at = hit_ring_next - 1 - i;
        if (at < 0) at += hit_ring_size;
        const hit_record& h = hit_ring[static_cast<size_t>(at)];
        if (h.valid == 0) continue;
        int32_t slot = 0;
        for (int32_t k = 0; k < limb_slot_count; ++k)
            if (h.struck != nullptr && limb_table[static_cast<size_t>(k)] == h.struck) slot = k;
        const auto armour = static_cast<int32_t>(limb_armour(slot));
        g_mono.column = 20;
        g_mono.row = number * 6 - i + 7;
        g_mono.write(limb_name(slot)).write(": ").write_int(h.thrust).write("+").write_int(h.chop);
        g_mono.write("+").write_int(h.bash).write("-").write_int(armour).write("=");
        g_mono.write_int(std::max(0, h.total - armour)).write("     ");
    }
}
