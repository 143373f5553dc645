// The fighter's side of damage: its cries, the footing check and death.
#include <algorithm>

#include "actors/fighter.h"
#include "actors/limb_names.h"
#include "base/global.h"
#include "base/config/run_flags.h"
#include "base/mono_screen.h"
#include "base/name_compare.h"
#include "behaviour/brains/brain.h"
#include "behaviour/scripts/move_script.h"
#include "frontend/melee_setup.h"
#include "game/game.h"
#include "game/score_table.h"
#include "platform/speech.h"
#include "platform/positional_sound.h"

namespace {

constexpr int32_t right_foot = 3;
constexpr int32_t left_foot = 6;
constexpr int32_t head = 15;
constexpr int32_t first_death_cry = 6;
// A timed melee keeps a dead fighter this many steps before it may respawn.
constexpr int32_t respawn_delay_steps = 50;
// The hero's remarks on a kill: the last of a kind, then one of several.
constexpr int32_t line_last_skeleton = 5, line_skeleton = 6, line_last_orc = 7, line_orc = 8;
constexpr float remark_delay = 0.5f;
constexpr int32_t combat_objective = 0;

constexpr int32_t death_animation_burnt = 3;

// The AI fighters after the hero that still fight (the fallen one, dead by
// now, has no objective): 0 when it was the last.
int32_t fighting_ai_count(const fighter& f) {
    const environment_reference* env = f.environment;
    if (env == nullptr || env->cast == nullptr) return 0;
    int32_t n = 0;
    for (int32_t i = 1; i < cast::capacity; ++i) {
        const fighter* other = env->cast->actors[static_cast<size_t>(i)].get();
        if (other != nullptr && other->brain != nullptr && other->brain->type == brain::ai_type &&
            other->brain->get_objective() == combat_objective)
            ++n;
    }
    return n;
}

// The hero's word on a kill of its own, by the kind of the fallen.
void remark_on_kill(const fighter& f) {
    if (f.limb_table[head] == nullptr || f.last_attacker_id != 0 || f.environment == nullptr) return;
    auto* hero = dynamic_cast<fighter*>(f.environment->get_hero());
    if (hero == nullptr || hero->is_alive() == 0 || hero->is_hero_directory() == 0 || g_hero_speaker == nullptr) return;
    const int32_t others = fighting_ai_count(f);
    int32_t line = -1;
    if (equal_no_case(f.directory.data(), "skeleton\\"))
        line = others == 0 ? line_last_skeleton : line_skeleton;
    else if (equal_no_case(f.directory.data(), "orc\\"))
        line = others == 0 ? line_last_orc : line_orc;
    if (line >= 0) g_hero_speaker->say_command_line(hero, line, remark_delay, 0, 0);
}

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
    if (last_attacker_id <= no_attacker && number >= 0 && number < 4) {
        // The melee's tally: the killer (no_attacker for none).
        melee_setup_object.count_kill(last_attacker_id, number);
        last_attacker_id = no_attacker;
    }
    // The score sheet counts the level's enemies killed while a game runs.
    if (game_object != nullptr && attributes->value(PEACEFUL) == 0.0f) ++score_table_object.kills;
    if (melee_setup_object.time_limit() != 0) death_countdown = respawn_delay_steps;
    if (submersion == 0.0f && voice_muted == 0) {
        death_cry.stop();
        if (is_hero_directory() != 0 && g_hero_speaker != nullptr) {
            g_hero_speaker->say_command_line(this, hero_death_line, 0.0f, 0, 0);
        } else {
            const int32_t k = safe_random(0) % 2;
            positional_sound sound(sounds[static_cast<size_t>(first_death_cry + k)],
                                   sound_position{{0.0f, 0.0f, 0.0f}, id}, near_curve);
            death_cry = sound.play(32767, 0, inverse_scale(), 0);
        }
    }
    attributes->alive = 0;
    if (current_script != nullptr) current_script->stop();
    // The whole seconds the fallen one lasted, at least one (0 is the
    // living's).
    melee_setup_object.set_stat(number, std::max(1, g_frame_counter / g_frames_per_second));
    remark_on_kill(*this);
}

void fighter::kill() {
    perish();
    // The body falls; the flight code plays the death script as it lands.
    if (is_alive() == 0) leap(vec3{});
}

void fighter::fire_death() {
    if (is_alive() == 0) return;
    play_death_animation(death_animation_burnt);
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
