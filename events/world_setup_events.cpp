// Events that complete the world the level's files describe: they bind
// triggers to the event names they launch, add start positions, place and
// adjust tentacles, bring defeated monsters back, switch fog and set the
// palette's brightness.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <strings.h>

#include "actors/actor.h"
#include "actors/cast.h"
#include "actors/fighter.h"
#include "actors/tentacle.h"
#include "base/config/game_config.h"
#include "base/math/vec3.h"
#include "events/event.h"
#include "events/event_classes.h"
#include "events/event_script.h"
#include "events/event_thread.h"
#include "events/script_log.h"
#include "events/script_position.h"
#include "game/game.h"
#include "render/palette_manager.h"
#include "render/polygon.h"
#include "world/level_env.h"
#include "world/trigger.h"

namespace {

// Longest texts, in characters, that the constructors below hand to bounded_string, so an overlong
// name is turned down while its statement is being built, before a thread gets to it.
constexpr std::size_t trigger_name_limit = 31;
constexpr std::size_t tentacle_name_limit = 79;
constexpr std::size_t prefix_limit = 31;
// set_trigger binds at most this many triggers of one name.
constexpr int32_t trigger_list_capacity = 2048;
// Script points count in units of 60 world units.
constexpr float start_position_unit = 60.0f;

// The tentacle in a cast slot, or null (a slot outside the cast, or empty).
tentacle* tentacle_in(int32_t slot) {
    // The range test has to come before the index: a slot of -1 turned into size_t would be an
    // enormous number. The pointer is only lent, since the cast's slot keeps hold of the tentacle,
    // so callers look it up anew each time instead of storing it.
    if (game_object == nullptr || slot < 0 || slot >= cast::capacity) return nullptr;
    return game_object->cast.tentacles[static_cast<std::size_t>(slot)].get();
}

// set_trigger("trigger", event): every trigger of that name launches the
// event from now on, and one that fires once is armed again.
class set_trigger_event : public registered_event<set_trigger_event> {
public:
    using registered_event::registered_event;
    set_trigger_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          trigger_name(bounded_string(p[0], trigger_name_limit, "set_trigger", "trigger name")),
          launched(p[1].get_event_name()) {}

    // All the work is done in one call. A run that returns without finish keeps the thread at this
    // statement, so the early return for a missing game has to call it as well.
    void run() override {
        script_log << "set_trigger: " << trigger_name << " to id:" << event_name(launched) << "\n";
        if (game_object == nullptr) {
            finish(false);
            return;
        }
        envir& world = game_object->environment;
        // Static, so 2048 pointers do not sit on the stack. The array is shared by all set_trigger
        // statements and is not cleared between them: only the first list.count entries belong to
        // the present call, the rest may be left from an earlier one.
        static std::array<trigger*, trigger_list_capacity> found{};
        // The count starts at 0 for each call, and the same list then goes through every trigger
        // set, so triggers of one name in different sets are gathered together.
        trigger_list list{trigger_list_capacity, 0, found.data()};
        // Asked quietly first: a name no set knows stops the program with
        // the place of the statement that named it.
        for (auto& set : world.trigger_sets) set->find_trigger(trigger_name.c_str(), list);
        // The test stands after the loop because a name may be missing from one set and present in
        // another; only a name that none of them holds is an error.
        if (list.count == 0)
            throw std::runtime_error("Bad Trigger name passed to envir::get_trigger(): " + trigger_name);
        for (int32_t i = 0; i < list.count; ++i) {
            trigger& t = *found[static_cast<std::size_t>(i)];
            t.set_event(launched);
            t.enabled = 1;
        }
        finish(false);
    }

    std::string trigger_name;
    // The id of the event name, not its text; -1 until a statement supplies one.
    int32_t launched = -1;
};

// add_start_position(<x, y, z>): in units of 60 world units.
class add_start_position_event : public registered_event<add_start_position_event> {
public:
    using registered_event::registered_event;
    // The position is added while the statement is being built, not when a thread reaches it. It
    // therefore counts even if its thread never runs, and run has nothing left to do.
    add_start_position_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags), point(p[0].get_position().resolve()) {
        if (game_object == nullptr) return;
        envir& world = game_object->environment;
        // Tested before adding, so a full list is left as it was. The 64 in the message is written
        // out by hand and has to follow start_position_capacity if that changes.
        if (static_cast<int32_t>(world.start_positions.size()) >= envir::start_position_capacity)
            raise_event_parsing_error("Too many start positions: a level holds at most 64.");
        // Only the copy given to the level is scaled: a point of (2, 0, -3) is added as (120, 0,
        // -180), while the field keeps the script's units.
        world.add_start_position(point * start_position_unit);
    }
    void run() override { finish(false); }

    vec3 point{};
};

// add_tentacle("name", <base>, <wall point>, <wall directions>, spin)
class add_tentacle_event : public registered_event<add_tentacle_event> {
public:
    using registered_event::registered_event;
    add_tentacle_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          tentacle_name(bounded_string(p[0], tentacle_name_limit, "add_tentacle", "tentacle name")),
          spin(p[4].get_float()),
          wall_point(p[2].get_position().resolve()),
          wall_directions(p[3].get_position().resolve()),
          base(p[1].get_position().resolve()) {}

    void enter() override {
        // A restored game brings its tentacles with it.
        if (game_object == nullptr || game_object->keep_tentacles != 0) return;
        // The tentacle is made on entry, so statements that address it by slot must come later.
        // The wall and the spin are set afterwards because this call takes only the name and the
        // base.
        tentacle* made = game_object->add_tentacle(tentacle_name.c_str(), base.x, base.y, base.z);
        if (made == nullptr) return;
        made->wall_point = wall_point;
        made->wall_directions = wall_directions;
        made->set_spin(spin);
    }
    void run() override { finish(false); }

    std::string tentacle_name;
    float spin = 0.0f;
    vec3 wall_point{};
    vec3 wall_directions{};
    vec3 base{};
};

// rescale_tentacle(slot, factor): the tentacle is named by its cast slot, not by its name. The
// slot is looked up on entry, so a tentacle added by an earlier statement is found; an empty or
// impossible slot is passed over without an error.
class rescale_tentacle_event : public registered_event<rescale_tentacle_event> {
public:
    using registered_event::registered_event;
    rescale_tentacle_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          slot(truncate_to_int(p[0].get_float())),
          factor(p[1].get_float()) {}
    void enter() override {
        if (tentacle* t = tentacle_in(slot); t != nullptr) t->rescale(factor);
    }
    void run() override { finish(false); }
    int32_t slot = 0;
    float factor = 1.0f;
};

// default_state_tentacle(slot): finds its tentacle as rescale_tentacle does, and does nothing when
// the slot holds none.
class default_state_tentacle_event : public registered_event<default_state_tentacle_event> {
public:
    using registered_event::registered_event;
    default_state_tentacle_event(int32_t event_id, event* next_event, uint32_t event_flags,
                                 const event_parameters& p)
        : registered_event(event_id, next_event, event_flags), slot(truncate_to_int(p[0].get_float())) {}
    void enter() override {
        if (tentacle* t = tentacle_in(slot); t != nullptr) t->set_default_state();
    }
    void run() override { finish(false); }
    int32_t slot = 0;
};

// set_tentacle_furled(slot, furled): one number sets two states of the tentacle.
class set_tentacle_furled_event : public registered_event<set_tentacle_furled_event> {
public:
    using registered_event::registered_event;
    set_tentacle_furled_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          slot(truncate_to_int(p[0].get_float())),
          furled(p[1].get_float()) {}
    void enter() override {
        // A furled tentacle stays limp.
        if (tentacle* t = tentacle_in(slot); t != nullptr) t->limp = t->furled = truncate_to_int(furled);
    }
    void run() override { finish(false); }
    int32_t slot = 0;
    float furled = 0.0f;
};

// infinite_monsters("prefix", <place>): of the dead actors whose name (the
// folder the cast loaded them from) begins with the prefix, the one farthest
// from the hero stands up again at the place.
class infinite_monsters_event : public registered_event<infinite_monsters_event> {
public:
    using registered_event::registered_event;
    infinite_monsters_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          prefix(bounded_string(p[0], prefix_limit, "infinite_monsters", "name prefix")),
          place(p[1].get_position()) {}

    // A single pass over the cast that keeps the best candidate so far. At most one monster is
    // brought back per statement, and with no candidate the statement simply finishes.
    void run() override {
        if (game_object != nullptr) {
            cast& c = game_object->cast;
            const actor* hero = c.hero();
            // Stays at the origin when there is no hero, and distances are then measured from
            // there.
            vec3 from{};
            if (hero != nullptr) hero->get_position(from);
            fighter* chosen = nullptr;
            // Starting at 0 with a strict comparison means a body exactly at the measuring point
            // is never chosen, and the earlier slot wins a tie: of distances 300, 900 and 900 the
            // second is taken.
            float farthest = 0.0f;
            for (auto& slot : c.actors) {
                fighter* f = slot.get();
                if (f == nullptr || f->is_alive() != 0) continue;
                // Only the prefix's own length is compared, in any case: "zom" fits a folder
                // "ZOMBIE2". An empty prefix compares nothing and so fits every dead actor.
                if (strncasecmp(f->directory.data(), prefix.c_str(), prefix.size()) != 0) continue;
                vec3 at{};
                f->get_position(at);
                const float distance = vec3::length(at - from);
                if (distance > farthest) {
                    farthest = distance;
                    chosen = f;
                }
            }
            // The place is resolved only now, at the moment of use, unlike the points of
            // add_tentacle, which are fixed when the statement is built.
            if (chosen != nullptr) c.respawn_actor(chosen, 0, place.resolve());
        }
        finish(false);
    }

    std::string prefix;
    script_position place{};
};

class enable_fogging_event : public registered_event<enable_fogging_event> {
public:
    using registered_event::registered_event;
    enable_fogging_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags), density(p[0].get_float()) {}
    void run() override {
        enable_fogging_hook();
        finish(false);
    }
    float density = 0.0f;
};

class disable_fogging_event : public registered_event<disable_fogging_event> {
public:
    using registered_event::registered_event;
    disable_fogging_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters&)
        : registered_event(event_id, next_event, event_flags) {}
    void run() override {
        disable_fogging_hook();
        finish(false);
    }
};

// set_brightness_mod(brightness): the palette is rebuilt with the new
// brightness and shown from the next frame.
class set_brightness_mod_event : public registered_event<set_brightness_mod_event> {
public:
    using registered_event::registered_event;
    set_brightness_mod_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags), brightness(p[0].get_float()) {}
    void run() override {
        // The order matters: recompute is not handed the brightness, so the new value must be in
        // the configuration first, and the range is marked only once its colours have been
        // rebuilt. Both calls must cover the same range.
        game_config_object.brightness_mod = brightness;
        palette_manager_object.recompute(0, 256);
        palette_manager_object.mark_dirty(0, 256);
        finish(false);
    }
    float brightness = 0.0f;
};

}  // namespace

// Building a prototype with its keyword is what registers it; nothing else here uses the objects.
// Being static, they are built on the first call only and last until the program ends, so calling
// this again adds nothing.
void register_world_setup_events() {
    static const set_trigger_event set_trigger_prototype("set_trigger");
    // The keyword constructor is the inherited one, so this prototype adds no start position
    // itself; only statements built from parameters do.
    static const add_start_position_event add_start_position_prototype("add_start_position");
    static const add_tentacle_event add_tentacle_prototype("add_tentacle");
    static const rescale_tentacle_event rescale_tentacle_prototype("rescale_tentacle");
    static const default_state_tentacle_event default_state_tentacle_prototype("default_state_tentacle");
    static const set_tentacle_furled_event set_tentacle_furled_prototype("set_tentacle_furled");
    static const infinite_monsters_event infinite_monsters_prototype("infinite_monsters");
    static const enable_fogging_event enable_fogging_prototype("enable_fogging");
    static const disable_fogging_event disable_fogging_prototype("disable_fogging");
    static const set_brightness_mod_event set_brightness_mod_prototype("set_brightness_mod");
}
