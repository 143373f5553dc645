/*
 * Holds the actors and tentacles of a game: loads them from their files, finds them for others,
 * restarts fighters and takes them out again. Slots own their fighters, while hero_override and
 * the pointers handed out are plain and must not outlive them. An actor's slot and its number are
 * separate: the slot is its place in actors, the number picks its meter and its entity name, and
 * the two can drift apart. Wherever an actor is destroyed here it first gets set_room(nullptr),
 * and actor_count is recounted after the slots change.
 */
#include "actors/cast.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <limits>
#include <stdexcept>
#include <string>

#include "actors/fighter.h"
#include "actors/tentacle.h"
#include "base/registry_key.h"
#include "base/token_file.h"
#include "behaviour/brains/brain.h"
#include "behaviour/scripts/move_script.h"
#include "events/palette_effects.h"
#include "frontend/melee_setup.h"
#include "render/actor_meter.h"
#include "render/palette_manager.h"
#include "render/polygon.h"
#include "world/blade_contact.h"
#include "world/entity_names.h"
#include "world/floor.h"
#include "world/level_env.h"
#include "world/room.h"

namespace {

// A text shorter than the prefix does not match, so "Earth2" begins with "earth" but "ear" does
// not. The casts to unsigned char are needed because tolower is undefined for negative values.
bool begins_no_case(const char* text, const char* prefix) {
    for (; *prefix != '\0'; ++text, ++prefix)
        if (*text == '\0' || std::tolower(static_cast<unsigned char>(*text)) !=
                                 std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

[[noreturn]] void refuse(const char* what, int32_t value) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %d is outside the cast (0 to %d)", what, value, cast::capacity - 1);
    throw std::runtime_error(text);
}

// Lava floors (tag 3) are no place to start.
constexpr int32_t lava_tag = 3;

}  // namespace

cast::cast() = default;

// Goes through clear instead of leaving it to the members, so that actors and tentacles are taken
// out of their rooms before they are destroyed.
cast::~cast() { clear(); }

// Only addresses are compared. Null gives -1 and does not match an empty slot.
int32_t cast::slot_of(const actor* a) const {
    for (int32_t i = 0; i < capacity; ++i)
        if (a != nullptr && actors[static_cast<size_t>(i)].get() == a) return i;
    return -1;
}

// Takes the slot the placement names, replacing whoever is there, or else the first empty one.
// Slot and number are checked before anything in the cast changes. The fighter is put into its
// slot first and loaded there, so a failure in any later step has to empty the slot again.
fighter* cast::load(const char* name, int32_t brain_kind, environment_reference* env, const cast_placement& p) {
    int32_t slot = 0;
    if (p.flags.test_bit(cast_placement::use_slot) != 0) {
        slot = p.slot;
        if (slot < 0 || slot >= capacity) refuse("Actor slot", slot);
    } else {
        while (slot < capacity && actors[static_cast<size_t>(slot)] != nullptr) ++slot;
        if (slot == capacity) throw std::runtime_error("The cast is full (40 actors)");
    }
    // The number indexes meters, so two actors present at once need different numbers for each to
    // keep its own meter.
    const int32_t number = p.flags.test_bit(cast_placement::use_number) != 0 ? p.number : slot;
    if (number < 0 || number >= capacity) refuse("Actor number", number);

    // A bare name stands for a folder and a file of the same name: "ogre" becomes "ogre\ogre", to
    // which ".act" and ".sta" are added. A name that already holds a backslash is used as it is.
    const std::string file = name != nullptr ? name : "";
    const std::string path = file.find('\\') == std::string::npos ? file + "\\" + file : file;
    token_file act(-1);
    act.open((path + ".act").c_str());
    char word[token_file::line_size]{};
    // The first four words are read past here; load_body gets the same open file and goes on from
    // there.
    for (int32_t i = 0; i < 4; ++i) act.next_token(word);

    vec3 at{};
    if (env != nullptr && env->world != nullptr) {
        if (p.flags.test_bit(cast_placement::at_start_position) != 0)
            env->world->get_start_position(at, p.start_index);
        else
            at = p.position;
    }
    char entity_name[16];
    std::snprintf(entity_name, sizeof entity_name, "actor%d", number);
    const int32_t name_index = intern_entity_name(entity_name, 1).index;

    // An earlier actor in the slot goes, with its meter.
    if (actors[static_cast<size_t>(slot)] != nullptr) {
        // The pointer has to go before the fighter it names is destroyed; hero() then falls back
        // to slot 0.
        if (hero_override == actors[static_cast<size_t>(slot)].get()) hero_override = nullptr;
        actors[static_cast<size_t>(slot)]->set_room(nullptr);
        actors[static_cast<size_t>(slot)].reset();
    }
    auto& entry = actors[static_cast<size_t>(slot)];
    entry = std::make_unique<fighter>(at.x, at.y, at.z, env, number, name_index);
    fighter* f = entry.get();
    try {
        f->reset_state();
        if (brain_kind == 1) hero_override = f;
        // The remainder maps any number onto a melee slot: with four slots, number 5 asks about
        // slot 1.
        const int32_t colour = p.flags.test_bit(cast_placement::melee_colours) != 0
                                   ? melee_setup_object.count_same_team(number % melee_slot_count)
                                   : 0;
        f->load_body(act, path.c_str(), "", colour);
        f->load_weapon_models();
        f->read_stats((path + ".sta").c_str());
        // The first argument is 1 for every kind of brain but the AI one; respawn_actor derives
        // the same value from the brain the fighter has.
        f->load(brain_kind != brain::ai_type ? 1 : 0, 0);
        f->make_brain(brain_kind, 0);
        meters[static_cast<size_t>(number)] = std::make_unique<actor_meter>(f, number);
        act.close();
        f->mirror_arm_pose(1);
        if (begins_no_case(file.c_str(), "earth")) {
            // The first earth actor of a level glows with the level; each
            // later one gets a glow of its own, which lava heat drives.
            bool earlier = false;
            // Earlier means a lower slot, not an earlier load, because only the slots below this
            // one are searched.
            for (int32_t i = 0; i < slot; ++i) {
                const fighter* other = actors[static_cast<size_t>(i)].get();
                earlier = earlier || (other != nullptr && begins_no_case(other->directory.data(), "earth"));
            }
            if (earlier) {
                auto glow = std::make_unique<color_oscillator>(palette_manager_object, 248, 251, 0, 2.0f, 1.0f, 0.1f,
                                                               1.0f, 0.0f);
                glow->wave->append_child(std::make_unique<oscillator_free>(1.0f, 0.1f, -0.1f, 0.0f));
                // palette_effects becomes the owner and the fighter keeps a plain pointer, which
                // must be taken before the move empties glow.
                f->glow = glow.get();
                palette_effects.push_back(std::move(glow));
            }
        } else if (begins_no_case(file.c_str(), "mantis")) {
            user_registry().set_string("mantis_seen", "y");
        }
        read_move_list(f);
        count_actors();
        f->load_death_animations();
    } catch (...) {
        // Undoes the half-built fighter and passes the error on. The meter was made with a pointer
        // to the fighter, so it goes first. An actor that held the slot before is already gone and
        // does not come back.
        if (hero_override == f) hero_override = nullptr;
        f->set_room(nullptr);
        meters[static_cast<size_t>(number)].reset();
        entry.reset();
        count_actors();
        throw;
    }
    return f;
}

// Tentacles fill their list from 0 and leave it only all together, so the count is also the next
// free index and the number in the name. It rises only after a successful load; a failed one
// leaves the index for the next call.
tentacle* cast::add_tentacle(const char* name, float x, float y, float z, environment_reference* env) {
    if (tentacle_count < 0 || tentacle_count >= capacity) throw std::runtime_error("The cast is full (40 tentacles)");
    char entity_name[24];
    std::snprintf(entity_name, sizeof entity_name, "tentacle%d", tentacle_count);
    const int32_t name_index = intern_entity_name(entity_name, 1).index;
    auto& entry = tentacles[static_cast<size_t>(tentacle_count)];
    entry = std::make_unique<tentacle>(x, y, z, env, tentacle_count, name_index);
    try {
        entry->load(name);
    } catch (...) {
        entry->set_room(nullptr);
        entry.reset();
        throw;
    }
    ++tentacle_count;
    return entry.get();
}

// Null when no override is set and slot 0 is empty, so callers have to test the result.
actor* cast::hero() const { return hero_override != nullptr ? hero_override : actors[0].get(); }

// Searches only the first actor_count slots, so it relies on the slots being filled from 0 without
// gaps and on a recount after each change.
actor* cast::find_actor(int32_t number) const {
    for (int32_t i = 0; i < actor_count && i < capacity; ++i) {
        const auto& a = actors[static_cast<size_t>(i)];
        if (a != nullptr && a->number == number) return a.get();
    }
    return nullptr;
}

// Counts afresh instead of adding one, because a load may replace an actor in its slot and leave
// the total as it was.
int32_t cast::count_actors() {
    actor_count = 0;
    for (const auto& a : actors)
        if (a != nullptr) ++actor_count;
    return actor_count;
}

void cast::draw_hero_meter() {
    const actor* h = hero();
    if (h == nullptr || h->number < 0 || h->number >= capacity) return;
    if (const auto& m = meters[static_cast<size_t>(h->number)]) m->draw_tread();
}

// Considers fighters of another team that are active, in a room, alive and not paralyzed.
// enemy_range is an exclusive limit: an enemy exactly that far away is not returned. Of two at
// equal distance the one in the lower slot wins.
actor* cast::nearest_enemy(actor* seeker) const {
    if (seeker == nullptr) return nullptr;
    actor* best = nullptr;
    float nearest = enemy_range;
    const int32_t team = seeker->get_team();
    for (const auto& c : actors) {
        fighter* f = c.get();
        if (f == nullptr || f->room() == nullptr || f->active == 0 || f == seeker || f->get_team() == team ||
            f->is_alive() == 0 || f->is_paralyzed() != 0)
            continue;
        const float d = actor::horizontal_distance_to(*seeker, *f);
        if (d < nearest) {
            nearest = d;
            best = f;
        }
    }
    return best;
}

// Differs from nearest_enemy in whom it accepts: the enemy must be in the seeker's room or one of
// its neighbours and must not have a submersion of 1, while the active flag is not looked at.
actor* cast::nearest_enemy_nearby(actor* seeker) const {
    if (seeker == nullptr || seeker->room() == nullptr) return nullptr;
    // The callee gets only a bare pointer, so the array must have space for the seeker's own room
    // besides all its neighbours.
    std::array<room*, room::neighbour_capacity + 1> rooms{};
    const int32_t room_count = seeker->room()->get_room_and_neighbours(rooms.data());
    const auto listed = [&](const room* r) {
        for (int32_t i = 0; i < room_count; ++i)
            if (rooms[static_cast<size_t>(i)] == r) return true;
        return false;
    };
    actor* best = nullptr;
    float nearest = enemy_range;
    const int32_t team = seeker->get_team();
    for (const auto& c : actors) {
        fighter* f = c.get();
        if (f == nullptr || f == seeker || f->room() == nullptr || !listed(f->room()) || f->get_team() == team ||
            f->is_alive() == 0 || f->is_paralyzed() != 0 || f->submersion == 1.0f)
            continue;
        const float d = actor::horizontal_distance_to(*seeker, *f);
        if (d < nearest) {
            nearest = d;
            best = f;
        }
    }
    return best;
}

// Rates each start position by its distance to the closest actor of another team and takes the one
// with the highest rating. If enemies are 10 and 40 away from one start and 25 and 30 from
// another, the ratings are 10 and 25 and the second wins. Dead actors of other teams count too.
// Gives -1 when no start qualifies.
int32_t cast::safest_start_position(actor* a, environment_reference* env) const {
    if (a == nullptr || env == nullptr || env->world == nullptr) return -1;
    envir& world = *env->world;
    const int32_t team = a->get_team();
    int32_t best = -1;
    float farthest = 0.0f;
    for (int32_t i = 0; i < static_cast<int32_t>(world.start_positions.size()); ++i) {
        const vec3 s = world.start_positions[static_cast<size_t>(i)];
        const polygon* floor = world.find_floor_polygon(s.x, s.y, s.z, nullptr, 0);
        if (floor == nullptr || floor->tag == lava_tag) continue;
        // With no enemy in the cast the rating stays infinite, and the first start with a usable
        // floor wins, since a later infinity is not greater.
        float nearest = std::numeric_limits<float>::infinity();
        for (const auto& c : actors) {
            if (c == nullptr || c->get_team() == team) continue;
            vec3 at{};
            nearest = std::min(nearest, vec3::length(c->position(at) - s));
        }
        // farthest begins at 0 and the test is strict, so a start exactly on an enemy is not
        // chosen.
        if (nearest > farthest) {
            farthest = nearest;
            best = i;
        }
    }
    return best;
}

// Restarts the fighter in the same object: its brain is kept and reset, and its body and stats are
// brought back in much the order load uses. With pick_safe 0 no start is sought, and the method
// returns before moving the fighter, which leaves the placing to the caller.
void cast::respawn_actor(actor* a, int32_t pick_safe) {
    auto* f = dynamic_cast<fighter*>(a);
    if (f == nullptr) return;
    const int32_t start = pick_safe != 0 ? safest_start_position(f, f->environment) : -1;
    f->set_room(nullptr);
    f->release_held(0);
    // A fighter that starts again is off any rope or tentacle it hung on.
    f->drop_holds();
    f->restore_limb_tree(f->limb_tree.get());
    f->rebuild_limb_table(0);
    const int32_t player = f->brain != nullptr && f->brain->type != brain::ai_type ? 1 : 0;
    // Passes the inverse of the current scale, so a fighter at scale 2 is resized by 0.5.
    if (f->scale != 1.0f) f->reload_and_rescale(1.0f / f->scale, player);
    f->reset_state();
    f->read_stats((std::string(f->body_path.data()) + ".sta").c_str());
    f->load(player, 0);
    f->brain_in_charge = f->brain;
    if (f->brain != nullptr) f->brain->reset();
    // No start position qualifies: the actor stays where it is.
    if (start < 0 || f->environment == nullptr || f->environment->world == nullptr) return;
    vec3 s{};
    f->environment->world->get_start_position(s, start);
    stand_at(*f, s);
}

// The given place counts only when pick_safe is 0; otherwise the start position picked by the
// other overload decides.
void cast::respawn_actor(actor* a, int32_t pick_safe, const vec3& place) {
    auto* f = dynamic_cast<fighter*>(a);
    if (f == nullptr) return;
    respawn_actor(f, pick_safe);
    if (pick_safe == 0 && f->environment != nullptr && f->environment->world != nullptr) stand_at(*f, place);
}

// Both the environment and its world must be present; the callers test for them. The fighter's
// position lies stance_height above the floor: over a floor at 100 with a stance height of 50 it
// is put at 150.
void cast::stand_at(fighter& f, const vec3& point) {
    vec3 s = point;
    s.y = f.environment->world->floor_height(s.x, s.y, s.z, 1, nullptr) + f.stance_height();
    // TODO: the game's teleport that also finds the room (teleport_to_malor);
    // the fighter's own teleport finds it from the floor below.
    f.teleport(s.x, s.y, s.z);
}

// The fighter handed back by take_actor is dropped here and so destroyed. An actor outside the
// player slots is left in place, and the count is then unchanged.
int32_t cast::remove_actor(actor* a) {
    take_actor(a);
    return actor_count;
}

// Hands the fighter to the caller, who then owns it, or gives null when a is not in a player slot.
std::unique_ptr<fighter> cast::take_actor(actor* a) {
    int32_t slot = -1;
    for (int32_t i = 0; i < melee_slot_count; ++i)
        if (a != nullptr && actors[static_cast<size_t>(i)].get() == a) slot = i;
    // Only the four player slots are compacted; any other actor stays.
    if (slot < 0) return nullptr;
    if (a->number >= 0 && a->number < capacity) meters[static_cast<size_t>(a->number)].reset();
    a->set_room(nullptr);
    if (hero_override == a) hero_override = nullptr;
    std::unique_ptr<fighter> taken = std::move(actors[static_cast<size_t>(slot)]);
    // Closes the gap: with A, B, C, D in the slots, taking B leaves A, C, D and an empty last
    // slot. Only ownership moves, so pointers to the others stay good, and they keep their numbers
    // and with them their meters.
    for (int32_t i = slot; i < melee_slot_count - 1; ++i)
        actors[static_cast<size_t>(i)] = std::move(actors[static_cast<size_t>(i + 1)]);
    actors[static_cast<size_t>(melee_slot_count - 1)].reset();
    count_actors();
    return taken;
}

// Exchanges the brains and then everything that should stay with a brain: place, hit points,
// heading, script tables, id and the role of hero. The result is that each brain goes on from
// where it was, but in the other's body.
void cast::swap_bodies(actor* a, actor* b) {
    auto* fa = dynamic_cast<fighter*>(a);
    auto* fb = dynamic_cast<fighter*>(b);
    if (fa == nullptr || fb == nullptr || fa == fb) return;
    std::swap(fa->brain, fb->brain);
    std::swap(fa->brain_in_charge, fb->brain_in_charge);
    std::swap(fa->secondary_brain, fb->secondary_brain);
    // The brains changed hands above, so each has to be told which fighter it now drives.
    for (fighter* f : {fa, fb}) {
        if (f->brain != nullptr) f->brain->set_actor(f);
        if (f->secondary_brain != nullptr) f->secondary_brain->set_actor(f);
    }
    // hero() is asked once, before the override changes; this also covers a hero that was so only
    // by being in slot 0.
    const actor* h = hero();
    if (h == fa)
        hero_override = fb;
    else if (h == fb)
        hero_override = fa;
    // Both positions are copied first, because the first teleport changes the one the second
    // needs.
    const vec3 pa = fa->position_, pb = fb->position_;
    fa->teleport(pb.x, pb.y, pb.z);
    fb->teleport(pa.x, pa.y, pa.z);
    std::swap(fa->attributes->hit_points, fb->attributes->hit_points);
    std::swap(fa->attributes->limb_hit_points, fb->attributes->limb_hit_points);
    const float heading = fa->travel_heading;
    fa->travel_heading = std::trunc(fb->travel_heading);
    fb->travel_heading = heading;
    fighter::swap_script_tables(*fa, *fb);
    const int32_t ia = fa->id, ib = fb->id;
    // The detour over -1 keeps the two from holding the same id at any moment. With ids 3 and 7,
    // fa goes to -1, fb to 3, then fa to 7.
    fa->set_id(-1);
    fb->set_id(ia);
    fa->set_id(ib);
}

// Setting the count back to 0 makes the next tentacle "tentacle0" again.
void cast::clear_tentacles() {
    for (auto& t : tentacles) {
        if (t == nullptr) continue;
        t->set_room(nullptr);
        t.reset();
    }
    tentacle_count = 0;
}

// Empties the whole cast, not only the player slots, and leaves it ready to be filled again from
// slot 0.
void cast::clear() {
    clear_tentacles();
    for (auto& a : actors)
        if (a != nullptr) {
            a->set_room(nullptr);
            a.reset();
        }
    for (auto& m : meters) m.reset();
    hero_override = nullptr;
    actor_count = 0;
    // The marks of which actor's blade touched which, by cast index, and
    // the last blade motion are the fighters' that went.
    clear_blade_contacts();
}
