/*
 * Turns blade contacts, other hits and lava into lost hit points, blood, sounds and cut limbs. For
 * a blade, apply_blade_hit finds the striker, victim and weapon and stores the blade's motion in
 * g_blade_contacts.query, which hit_actor and spray_gore then read. hit_actor does the reckoning
 * for body and limb and queues a cut in g_sever_list instead of removing the limb itself.
 * lava_contact keeps an actor's heat from call to call and hurts it through burn_actor, which
 * bypasses armour and difficulty. While a blade hit is being applied, one shared row gathers its
 * numbers for the log.
 */
#include "world/actor_hits.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "actors/attributes.h"
#include "actors/blood_spray.h"
#include "actors/fighter.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "actors/weapon.h"
#include "base/config/game_config.h"
#include "base/config/game_mode.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "base/token_file.h"
#include "game/game.h"
#include "platform/force_feedback.h"
#include "platform/speech.h"
#include "events/palette_effects.h"
#include "render/palette_manager.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "world/animation.h"
#include "world/floor.h"
#include "world/level_env.h"
#include "world/moving_object.h"
#include "frontend/melee_setup.h"
#include "render/polygon.h"
#include "world/blade_contact.h"
#include "world/polygonal_body.h"
#include "world/rigid_body.h"

fight_rules g_fight_rules{};
sever_list g_sever_list{};
token_file* g_hits_log = nullptr;

bool sever_list::add(const sever_request& r) {
    // A full list drops the request and says so; hit_actor then leaves the cut out of the severed
    // counts.
    if (count >= capacity) return false;
    requests[static_cast<size_t>(count++)] = r;
    return true;
}

// Climbs from the limb to the root for each request, so a limb also counts as covered when one it
// hangs from is queued.
bool sever_list::covers(const limb* l) const {
    for (int32_t k = 0; k < count; ++k)
        for (const limb* up = l; up != nullptr; up = up->parent)
            if (requests[static_cast<size_t>(k)].cut == up) return true;
    return false;
}

namespace {

constexpr int32_t neck = 14;
constexpr int32_t head = 15;
constexpr int32_t sheathed_weapon = 19;
constexpr int32_t abdomen = 16;
// No model reader sets it: a face that burns whoever stands on it.
constexpr uint32_t burning_face = 0x40000;

// Set by the first hit taken in the web demo, kept for the run.
float easy_enemy_factor = 1.2f;

bool is_slot(int32_t slot) { return slot >= 0 && slot < actor::limb_slot_count; }

// A null limb or an id outside the table becomes slot 0, so the result can index the limb tables
// without a further check.
int32_t slot_of(const limb* l) { return l != nullptr && is_slot(l->id) ? l->id : 0; }

// A null actor gives null, which apply_blade_hit relies on for weapons that have no striker.
fighter* as_fighter(actor* a) { return dynamic_cast<fighter*>(a); }

// An actor that is no fighter has no attributes and reads as 0, so it does not count as IMMORTAL
// in hit_actor.
float attribute(actor& a, int32_t index) {
    fighter* f = as_fighter(&a);
    return f != nullptr ? f->attributes->value(index) : 0.0f;
}

bool hits_logging() { return g_diag_files != 0 && g_hits_log != nullptr; }

// The HITS.LOG row of the blade hit being applied. Its parts come from the
// damage count, the hit and the blow; it is written whole in the header's
// column order once the blow is done, so that every row has every column
// and other damage (projectiles, burns) writes no stray parts.
struct hit_row {
    bool open = false;
    int32_t striker = 0, target = 0;
    int32_t thrust = 0, chop = 0, bash = 0;
    int32_t raw = 0, armour = 0, dealt = 0;
    const char* limb = "";
    int32_t lhp0 = 0, lhp1 = 0, hp0 = 0, hp1 = 0;
    bool cut = false;
};
hit_row pending_row;

void write_row(const hit_row& r) {
    if (!hits_logging()) return;
    for (const int32_t v : {r.striker, r.target, r.thrust, r.chop, r.bash, r.raw, r.armour, r.dealt})
        g_hits_log->write_int(v);
    g_hits_log->write_token(r.limb);
    for (const int32_t v : {r.lhp0, r.lhp1, r.hp0, r.hp1}) g_hits_log->write_int(v);
    // The mark for a cut is an extra token at the end, with no title in the header line.
    if (r.cut) g_hits_log->write_token("!");
    g_hits_log->end_line();
}

// Blood of a hit: always with full gore; with low gore only on the living
// for weapon blows, always for other damage; never with no gore.
bool blood_allowed(actor& victim, int32_t by_weapon) {
    // The level counts downwards: 0 is full gore, 1 is low and anything else is none.
    const int32_t level = game_config_object.gore_effects_level;
    if (by_weapon != 0) return level == 0 || (level == 1 && victim.is_alive() != 0);
    return level == 0 || level == 1;
}

// Gore notes cover the first 64 polygons of a limb, as the saved record does.
constexpr int32_t gore_note_polygons = actor_attributes::limb_bytes_per_row;

// The hero's own lines (the speaker refuses any other folder).
void say(actor& speaker, int32_t line, float seconds) {
    if (g_hero_speaker != nullptr) g_hero_speaker->say_command_line(&speaker, line, seconds, 0, 0);
}

bool is_hero_character(const actor* a) { return a != nullptr && a->is_hero_directory() != 0; }

// Lines of the hero's voice a hit brings.
constexpr int32_t line_lost_limb = 9;
constexpr int32_t line_struck = 10;
constexpr int32_t line_landed_blow = 11;
constexpr int32_t line_took_head = 12;
constexpr int32_t line_took_limb = 13;
constexpr int32_t line_struck_on_rope = 14;
constexpr int32_t line_out_of_fire = 16;
constexpr int32_t line_on_fire = 18;

}  // namespace

namespace {
std::unique_ptr<token_file> hits_log_file;
}  // namespace

void open_hits_log(const char* name) {
    // A log still open is closed first, so a second call starts a new file. g_hits_log merely
    // borrows the pointer; hits_log_file owns it.
    close_hits_log();
    if (g_diag_files == 0) return;
    hits_log_file = std::make_unique<token_file>(-1);
    hits_log_file->open_mode(name, "w");
    hits_log_file->write_line("A/D Tar  Thr  Chp  Bas  Raw  Arm  Dam Limb lhp0 lhp1  hp0  hp1\n");
    g_hits_log = hits_log_file.get();
}

void close_hits_log() {
    // The borrowed pointer is cleared before its file is destroyed, and left alone if it names
    // some other file.
    if (g_hits_log == hits_log_file.get()) g_hits_log = nullptr;
    if (hits_log_file != nullptr) hits_log_file->close();
    hits_log_file.reset();
}

void log_hit_parts(int32_t thrust, int32_t chop, int32_t bash) {
    // Counts outside a blade hit are dropped, because the row is open just while apply_blade_hit
    // is at work.
    if (!pending_row.open) return;
    pending_row.thrust = thrust;
    pending_row.chop = chop;
    pending_row.bash = bash;
}

// Scales the damage a victim takes by its own team: at difficulty 0 a hit of 50 becomes 40 on team
// 0 and 60 on the others, before the web demo changes that factor. Other difficulties are clamped
// to 0 to 3. The enemies' table is rebuilt on each call because its first entry can change during
// the run.
float difficulty_factor(int32_t team, int32_t difficulty) {
    static constexpr std::array<float, 4> hero_side{0.8f, 0.95f, 1.0f, 1.3f};
    const std::array<float, 4> enemies{easy_enemy_factor, 1.1f, 1.0f, 0.8f};
    const auto i = static_cast<size_t>(std::clamp(difficulty, 0, 3));
    return team == 0 ? hero_side[i] : enemies[i];
}

// Takes a hit from the limb and the body and returns the damage after armour and difficulty.
// Armour comes off first, then the victim's cap applies, then difficulty scales the rest, so the
// result may exceed the cap. With 50 damage, armour 10 and a factor of 1.2 it is 48.
float hit_actor(actor& victim, limb* struck, int32_t damage, int32_t by_weapon, actor* attacker) {
    if (game_config_object.god_mode != 0 && victim.number == 0) return 0.0f;
    if (struck == nullptr) return 0.0f;
    const int32_t slot = slot_of(struck);
    int32_t d = static_cast<int32_t>(static_cast<float>(damage) - victim.limb_armour(slot));
    d = std::min(d, victim.max_damage_takeable());
    d = std::max(d, 0);
    if (game_mode::type == 7) easy_enemy_factor = 2.5f;
    d = static_cast<int32_t>(static_cast<float>(d) * difficulty_factor(victim.get_team(), g_fight_rules.difficulty));
    if (d <= 0) return static_cast<float>(d);
    const float lhp0 = victim.limb_hp(slot);
    const float hp0 = victim.hit_points();
    int32_t lhp = static_cast<int32_t>(lhp0);
    // A limb already below zero loses nothing more and costs the body nothing, though the damage
    // is still returned.
    if (lhp < 0) return static_cast<float>(d);
    int32_t hurt = 0;
    if (lhp > 0) {
        // The division is in whole numbers: 10 damage gives 36 particles, while less than 4 gives
        // 24, which stays under the 25 that spray_gore needs to exceed before it paints a wound.
        spray_gore(struck, 6 * (d / 4) + 24, victim, by_weapon);
        hurt = 1;
    }
    if (slot != sheathed_weapon) struck->hit_state = 7;
    int32_t hp = static_cast<int32_t>(hp0);
    // Without the hero limb rule a weapon blow leaves the limb of actor 0 as it was, but the body
    // still pays in full.
    const bool spares_hero_limbs = by_weapon == 1 && victim.number == 0 && g_fight_rules.hero_limb_damage == 0;
    if (!spares_hero_limbs) lhp = std::max(lhp - d, 0);
    hp -= d;

    fighter* f = as_fighter(&victim);
    // Tells whether the limb may fall to 0, the value the cut below depends on. For weapon blows
    // gore_level 0 permits it, 1 permits it on a living victim and other levels forbid it; an
    // IMMORTAL victim is permitted at each level.
    int32_t allowed = 0;
    const int32_t dismember = game_config_object.gore_level;
    if (by_weapon == 0 || dismember == 0 || attribute(victim, IMMORTAL) != 0.0f)
        allowed = 1;
    else if (dismember == 1)
        allowed = victim.is_alive();
    // A level animation that drives the actor decides by its own flag.
    if (allowed != 0 && victim.external_animation != 0) {
        // The animation's flag can take the permission away but not grant it; if none is found for
        // the actor, nothing may be severed.
        const animation* playing = the_animation_list().find_for_actor(&victim);
        allowed = playing != nullptr ? playing->allow_severing : 0;
    }
    int32_t minimum = 1;
    // Damage from no weapon can take off just the neck or head. Any other limb is held at 2 or
    // more: one with 20 points that takes 30 is left with 2, not 0.
    if (by_weapon == 0 && slot != neck && slot != head) {
        minimum = 2;
        allowed = 0;
    }
    if (allowed == 0 && lhp < minimum) lhp = minimum;
    victim.set_hit_points(static_cast<float>(hp));
    victim.set_limb_hp(slot, static_cast<float>(lhp));

    int32_t cut = 0;
    // Reaching 0 is not enough by itself; a limb that is not severable stays on.
    if (lhp == 0 && struck->severable != 0) {
        cut = 1;
        victim.play_sever_sound();
        const vec3 velocity = g_blade_contacts.query.blade_motion * (g_rate_per_second / 3.0f);
        // The spray starts out null and is filled in below if the victim bleeds, so the request
        // can carry the spray along with the limb.
        sever_request r{&victim, struck, velocity, nullptr, victim.blood_color(), by_weapon};
        const bool head_or_neck = slot == neck || slot == head;
        if (by_weapon == 1 && is_hero_character(&victim) && !head_or_neck) say(victim, line_lost_limb, 0.3f);
        if (attacker != nullptr && is_hero_character(attacker) && by_weapon == 1 && victim.is_alive() != 0)
            say(*attacker, head_or_neck ? line_took_head : line_took_limb, 0.4f);
        // Two blows on one limb in a step, or on a limb whose parent is
        // already going, take off nothing more: such a cut is not counted.
        const bool counts = attacker != nullptr && !g_sever_list.covers(struck);
        if (victim.bleeds() > 0 && victim.room() != nullptr && blood_allowed(victim, by_weapon) &&
            struck->body != nullptr)
            r.spray = g_blood_sprays.spawn(victim.room(), struck->body->position, {0.0f, 200.0f, 0.0f}, 60,
                                           victim.blood_color(), 0xffff, victim.floor_height(),
                                           g_frames_per_second * 10, blood_spray::fading);
        // The cut is queued even when it does not count. Whether it counts had to be settled
        // before this call, since add makes covers true for this very limb.
        if (g_sever_list.add(r) && counts) {
            melee_setup_object.count_severed_a(attacker->number);
            if (slot == neck || slot == head) melee_setup_object.count_severed_b(attacker->number);
        }
    }
    // A blow that cuts nothing brings at most one line, and a hero who was struck goes before a
    // hero who struck.
    if (cut == 0 && attacker != nullptr && by_weapon == 1) {
        if (is_hero_character(&victim))
            say(victim, f != nullptr && f->on_rope != 0 ? line_struck_on_rope : line_struck, 0.5f);
        else if (is_hero_character(attacker))
            say(*attacker, line_landed_blow, 0.3f);
    }
    // A limb that had no points left before the blow draws no cry, just as it gave no blood.
    if (hurt != 0 && by_weapon == 1 && f != nullptr) f->cry_out(slot, d, cut);
    // For damage that is not a blade's the row is closed and stays untouched.
    if (pending_row.open) {
        pending_row.limb = limb_name(slot);
        pending_row.lhp0 = static_cast<int32_t>(lhp0);
        pending_row.lhp1 = lhp;
        pending_row.hp0 = static_cast<int32_t>(hp0);
        pending_row.hp1 = hp;
        pending_row.cut = cut != 0;
    }
    return static_cast<float>(d);
}

void show_gore(const actor& victim, polygon& p) {
    const std::string name = terrain_texture_path(victim.directory.data(), "GORE.TXM");
    // The copy adds no terminator, so the buffer is zeroed first and its last byte is kept out of
    // reach. The name is passed through this shared buffer and must be set before replace_texture
    // is called.
    replacement_texture_name.fill('\0');
    name.copy(replacement_texture_name.data(), replacement_texture_name.size() - 1);
    p.replace_texture(true);
}

// Works through the polygons marked as hit: each may throw blood, and a strong weapon blow also
// paints it with the gore texture.
void spray_gore(limb* struck, int32_t particles, actor& victim, int32_t by_weapon) {
    if (struck == nullptr || struck->body == nullptr || !blood_allowed(victim, by_weapon)) return;
    const vec3 motion = g_blade_contacts.query.blade_motion;
    std::vector<polygon>& polygons = struck->body->polygons;
    for (size_t i = 0; i < polygons.size(); ++i) {
        polygon& p = polygons[i];
        if ((p.flags & polygon::flag_marked) == 0) continue;
        const vec3 normal = p.normals != nullptr ? p.normals->world_normal : vec3{};
        // The blood takes the mean of a push of 200 along the surface normal and the blade's
        // motion: normal (0, 1, 0) and motion (20, 0, 0) give (10, 100, 0). A polygon without
        // normals adds no push.
        const vec3 velocity = (normal * 200.0f + motion) / 2.0f;
        if (victim.bleeds() > 0 && victim.room() != nullptr)
            g_blood_sprays.spawn(victim.room(), p.world_centroid, velocity, particles, victim.blood_color(), 0xffff,
                                 victim.floor_height(), g_frames_per_second * 10, blood_spray::fading);
        if (particles > 25 && by_weapon == 1 && victim.bleeds() > 0) {
            show_gore(victim, p);
            fighter* f = as_fighter(&victim);
            // The wound is noted in the fighter's attributes by limb and polygon; beyond the noted
            // range it is painted but not remembered.
            if (game_config_object.god_mode == 0 && f != nullptr && static_cast<int32_t>(i) < gore_note_polygons)
                f->attributes->set_limb_byte(slot_of(struck), static_cast<int32_t>(i), 1);
        }
        // The mark is used up here, so the next hit on this limb does not make the same polygon
        // bleed again.
        p.flags &= ~polygon::flag_marked;
    }
}

void apply_blade_hit(const blade_contact& record) {
    blade_contact_state& s = g_blade_contacts;
    // The target index counts in the tentacle table or the actor table, depending on the contact,
    // and must be checked against the matching count.
    const int32_t victims = record.tentacle != 0 ? s.tentacle_count : s.actor_count;
    if (record.striker_index < 0 || record.target_index < 0 || record.target_index >= victims) return;
    // Past the actors the strikers are the weapons of the global list, with
    // no actor behind them.
    const int32_t list_index = record.striker_index - s.actor_count;
    // With 4 actors, striker 3 gives -1 and is an actor, while striker 6 gives 2 and is the third
    // weapon of the list.
    if (list_index >= g_weapons.count || list_index >= blade_contact_state::list_weapon_capacity) return;
    actor* striker = list_index < 0 ? s.actors[static_cast<size_t>(record.striker_index)] : nullptr;
    actor* victim = record.tentacle != 0 ? s.tentacles[static_cast<size_t>(record.target_index)]
                                         : s.actors[static_cast<size_t>(record.target_index)];
    fighter* fs = as_fighter(striker);
    // A striker from the actor table has to be a fighter, as the weapon is taken from its arms; a
    // weapon of the list needs no striker.
    if ((list_index < 0 && fs == nullptr) || victim == nullptr) return;
    // A contact that names no limb falls on the root of the victim's limb tree.
    limb* struck = record.target != nullptr ? record.target : victim->limb_tree.get();
    weapon* w = fs != nullptr ? fs->arm_controls[record.hand == 0 ? 0u : 1u].current_weapon
                              : g_weapons.entries[static_cast<size_t>(list_index)];
    if (struck == nullptr || w == nullptr) return;
    // A blow the limb takes nothing from still gets its row, with the
    // limb's and the body's hit points as they stand.
    pending_row = {};
    pending_row.open = hits_logging();
    pending_row.striker = record.striker_index;
    pending_row.target = record.target_index;
    pending_row.limb = limb_name(slot_of(struck));
    pending_row.lhp0 = pending_row.lhp1 = static_cast<int32_t>(victim->limb_hp(slot_of(struck)));
    pending_row.hp0 = pending_row.hp1 = static_cast<int32_t>(victim->hit_points());
    // The motion must be stored before the damage is worked out and applied, because hit_actor and
    // spray_gore read it from here and not from a parameter.
    s.query.blade_motion = w->tip_motion;
    s.query.blade_mass = w->mass;
    // This is how far the limb has moved since its previous position, so the blow is judged by the
    // blade's motion relative to it.
    const vec3 limb_motion = struck->body != nullptr ? struck->body->position - struck->previous_position : vec3{};
    const vec3 relative = s.query.blade_motion - limb_motion;
    float damage = 0.0f;
    // A contact of priority 0 does no damage but still goes on to the push and the impact sound.
    if (record.priority != 0) {
        damage = w->hit_damage(limb_motion.x, limb_motion.y, limb_motion.z, struck);
        // The fighter's limit applies before its factor: 80 held to 60 with a factor of 1.5 gives
        // 90. A weapon with no fighter behind it has neither.
        if (fs != nullptr)
            damage = std::min(damage, fs->attributes->value(MAX_DAMAGE)) * fs->attributes->damage_factor;
    }
    float dealt = 0.0f;
    if (damage > 0.0f) {
        fighter* fv = as_fighter(victim);
        // Recorded ahead of the blow, while a victim about to die still counts as alive.
        if (fv != nullptr && striker != nullptr && victim->is_alive() != 0) fv->last_attacker_id = striker->number;
        // A tentacle takes a blade's blow as damage of no weapon.
        dealt = hit_actor(*victim, struck, static_cast<int32_t>(damage), record.tentacle != 0 ? 0 : 1, striker);
        victim->hit_reaction(record.point, relative, slot_of(struck), damage);
    }
    if (pending_row.open) {
        pending_row.raw = static_cast<int32_t>(damage);
        pending_row.armour = static_cast<int32_t>(victim->limb_armour(slot_of(struck)));
        pending_row.dealt = static_cast<int32_t>(dealt);
        write_row(pending_row);
    }
    // Closed even when no row was written, so that later damage from other causes does not fill
    // it.
    pending_row.open = false;
    // The jolt is for the hero of the striker's own environment and is skipped while an earlier
    // one is pending. It points against the blade's motion.
    if (striker != nullptr && striker->environment != nullptr && striker->environment->cast != nullptr &&
        striker->environment->cast->hero() == striker &&
        force_block_field(force_field::hit_pending) == 0) {
        const vec3 motion = s.query.blade_motion;
        play_force_hit_effect(striker, motion * -1.0f, static_cast<int32_t>(vec3::length(motion) + 40.0f));
    }
    if (fighter* fv = as_fighter(victim); fv != nullptr && w->flags.test_bit(weapon::flag_pushes) != 0) {
        const float m = w->mass;
        const float total = fv->attributes->value(MASS) + m;
        // The blade's share of the total mass sets the push: mass 10 against a body of 90 passes
        // on a tenth of the motion, and a blow that did damage doubles it. A total of zero or less
        // pushes nothing.
        vec3 impulse = total > 0.0f ? s.query.blade_motion * (m / total) : vec3{};
        if (damage > 0.0f) impulse = impulse * 2.0f;
        if (victim->external_animation == 0) fv->apply_body_impulse(impulse, record.point, 0);
    }
    // A weapon no limb holds sounds as if it were made of the struck limb's material.
    const impact_material& blade = w->holder_limb != nullptr ? w->holder_limb->material : struck->material;
    blade.play_impact_sound(struck->material, record.point, vec3::length(relative));
}

heat_row heat_of_race(float race) {
    static constexpr std::array<heat_row, 3> rows{{{98.7f, 250.0f}, {0.0f, 500.0f}, {0.0f, 400.0f}}};
    // RACE comes from the attribute files: anything outside the table (or
    // not a number) is the first race.
    const int32_t i = race >= 0.0f && race < 3.0f ? static_cast<int32_t>(race) : 0;
    return rows[static_cast<size_t>(i)];
}

namespace {

// The game keeps one fire sprite and two looping sounds per cast slot (its
// respawn puts the fire out by slot); there is none outside play.
bool lava_slot(const actor& a, int32_t& slot) {
    // The output slot doubles as the loop counter. When the actor is not found it is left one past
    // the last slot, so callers may index with it only after a true result.
    if (game_object == nullptr) return false;
    for (slot = 0; slot < game::lava_slots; ++slot)
        if (game_object->cast.actors[static_cast<size_t>(slot)].get() == &a) return true;
    return false;
}

void loop_sound(positional_sound& sound) {
    // Starting only a silent sound lets this be called on every step without restarting the loop.
    if (sound.is_playing() == 0) sound.play(32767, 1, 1.0f, 0);
}

void stop_sound(positional_sound& sound) {
    if (sound.is_playing() != 0) sound.stop();
}

// The fire of an actor standing in lava: made on the first step in it, then
// kept at its feet and in its room.
void keep_fire(fighter& f, int32_t slot, float fire_height) {
    // A reference to the slot's pointer, so that a new sprite is stored in the game object and
    // found again on the next step.
    sprite*& fire = game_object->lava_fire[static_cast<size_t>(slot)];
    // A level whose folder has no fire picture burns without flames; it is
    // not looked for again on every step.
    static std::string missing_fire;
    const std::string name = current_terrain_folder + "LVAFIRE.TXM";
    if (fire == nullptr && name != missing_fire) {
        tmap* map = nullptr;
        try {
            map = create_tmap(name.c_str(), "", {50.0f, 108.0f, 50.0f}, {0.0f, 180.0f, 0.0f}, 0, 1, 0);
        } catch (const file_error&) {
            missing_fire = name;
        }
        if (map != nullptr) {
            const vec3 still{};
            fire = new sprite(map, 50.0f, 108.0f, 50.0f, {0.0f, 180.0f, 0.0f}, &still, 0x20000u, -1);
            sprite_body(*fire).update_room();
            fire->active = 1;
            if (is_hero_character(&f)) say(f, line_on_fire, 0.25f);
        }
    }
    // The sound plays whether or not a flame picture was found.
    loop_sound(game_object->lava_sounds[static_cast<size_t>(slot)]);
    if (fire == nullptr) return;
    moving_object& body = sprite_body(*fire);
    // The sprite is placed by its centre, so half its height is added to rest its foot on the fire
    // height: a height of 108 raises the centre by 54.
    body.set_position({f.position_.x, fire_height + fire->height / 2.0f, f.position_.z});
    body.set_room(f.room());
    sprite_body_changed(*fire);
}

void put_out_fire(fighter& f, int32_t slot) {
    sprite*& fire = game_object->lava_fire[static_cast<size_t>(slot)];
    // Clearing the pointer makes the next step into lava build a new fire. The hero speaks only if
    // there was one to put out, so repeated calls off the lava stay silent.
    if (fire != nullptr) {
        delete fire;
        fire = nullptr;
        if (is_hero_character(&f)) say(f, line_out_of_fire, 0.0f);
    }
    stop_sound(game_object->lava_sounds[static_cast<size_t>(slot)]);
}

// The glow of an earth actor follows its heat: faster and brighter as it
// nears the heat that burns others. Only a glow still in the level's list
// of palette effects is touched.
void drive_glow(fighter& f, const heat_row& heat) {
    // The list owns the glow and may have dropped it, so its address is looked up there before
    // anything in it is read.
    const bool listed = std::any_of(palette_effects.begin(), palette_effects.end(),
                                    [&](const std::unique_ptr<color_oscillator>& e) { return e.get() == f.glow; });
    if (f.glow == nullptr || !listed || f.glow->wave == nullptr) return;
    const float span = heat.burning - heat.resting;
    // Runs from 0 at resting heat to 1 at burning heat. Halfway, the first oscillator gets
    // frequency 1, amplitude 0.075 and offset 0.525. Equal heats give 0 instead of a division by
    // zero.
    const float k = span != 0.0f ? (f.body_heat - heat.resting) / span : 0.0f;
    oscillator& first = *f.glow->wave;
    first.set_frequency(2.0f * k);
    first.amplitude = 0.05f * k + 0.05f;
    first.offset = 0.95f * k + 0.05f;
    if (oscillator* second = first.nth(1)) {
        second->set_frequency(k);
        second->amplitude = 0.1f * k;
        second->offset = -0.1f * k;
    }
}

}  // namespace

// Warms or cools a fighter by the ground under it, keeps its fire and sounds in step with that,
// and burns it once it is hot enough. Other actors are ignored. The heat changes by a fixed amount
// per call, so its pace depends on how often this runs.
void lava_contact(actor& a, polygon* ground, polygon* ground_2) {
    fighter* f = as_fighter(&a);
    if (f == nullptr) return;
    const float race = f->attributes->value(RACE);
    const heat_row heat = heat_of_race(race);
    int32_t slot = 0;
    const bool effects = lava_slot(a, slot);
    // Both ground polygons must be lava; with one of them missing or of another kind the fighter
    // cools.
    const bool on_lava = ground != nullptr && ground_2 != nullptr && (ground->flags & body_flags::lava) != 0 &&
                         (ground_2->flags & body_flags::lava) != 0;
    if (on_lava) {
        // Each call adds 10 up to the burning heat: from 98.7 a limit of 250 is reached on the
        // sixteenth call. Cooling takes 0.5 a call, so one call off the lava already brings a
        // fighter below the limit and ends the burning.
        f->body_heat = std::min(f->body_heat + 10.0f, heat.burning);
        if (race != 1.0f && effects) {
            float fire_height = f->floor_height();
            // Over a lava bed the flames stand at the bed's depth instead of the floor height; the
            // relative flag makes that depth an offset from the floor.
            if ((ground->flags & body_flags::lava_bed) != 0) {
                fire_height = ground->body_depth();
                if ((ground->flags & body_flags::lava_bed_relative) != 0) fire_height += f->floor_height();
            }
            keep_fire(*f, slot, fire_height);
        }
    }
    // Separate from lava and heat: this face burns at half strength from the first call, whatever
    // the race.
    if (ground != nullptr && (ground->flags & burning_face) != 0) {
        if (effects) loop_sound(game_object->zap_sounds[static_cast<size_t>(slot)]);
        burn_actor(a, 0.5f);
    } else if (ground != nullptr && effects) {
        stop_sound(game_object->zap_sounds[static_cast<size_t>(slot)]);
    }
    if (!on_lava) {
        f->body_heat = std::max(f->body_heat - 0.5f, heat.resting);
        if (effects) put_out_fire(*f, slot);
    }
    // Race 1 glows with its heat and returns here, so its own heat does it no harm.
    if (race == 1.0f) {
        drive_glow(*f, heat);
        return;
    }
    if (f->body_heat >= heat.burning) {
        burn_actor(a, 1.0f);
        // The death is started while the fighter still counts as alive, to keep later calls from
        // starting it again.
        if (!(f->attributes->hit_points > 0.0f) && f->is_alive() != 0) f->fire_death();
    }
}

void burn_held_actor(actor& a) {
    const fighter* f = as_fighter(&a);
    if (f != nullptr && f->on_rope != 0 && f->holder != nullptr) burn_actor(a, 0.5f);
}

void burn_actor(actor& a, float amount) {
    if (game_config_object.god_mode != 0 && a.number == 0) return;
    // An amount of 1 costs the body 21 points and each limb 1; an amount of 0.5 costs 10.5 and
    // 0.5. Neither falls below 0.
    const float hp = std::max(a.hit_points() + amount * -21.0f, 0.0f);
    // The limbs of actor 0 are spared unless the hero limb rule is on. A limb burnt down to 0 is
    // not cut off here, as cuts are queued in hit_actor.
    if (a.number != 0 || g_fight_rules.hero_limb_damage != 0)
        for (int32_t slot = 0; slot < actor::limb_slot_count; ++slot)
            if (a.limb_table[static_cast<size_t>(slot)] != nullptr)
                a.set_limb_hp(slot, std::max(a.limb_hp(slot) - amount, 0.0f));
    a.set_hit_points(hp);
    // The cry uses a fixed limb and strength, whatever the amount burnt.
    if (fighter* f = as_fighter(&a)) f->cry_out(abdomen, 48, 0);
}
