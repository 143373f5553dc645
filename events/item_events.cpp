// Events that furnish actors from a level's script: a projectile to throw or
// cast, with the sound of its launch, and a pack of missiles fired at a
// target.
#include <string>

#include "actors/fighter.h"
#include "actors/missile_pack.h"
#include "actors/projectile.h"
#include "events/actor_event.h"
#include "events/event_classes.h"
#include "platform/sound_system.h"

namespace {

// The longest .PRJ name the statement keeps.
constexpr std::size_t projectile_name_limit = 79;

// associate_projectile_to_actor($actor, "file.PRJ", shots [, "sound.wav"]):
// the actor's projectile from then on; shots -1 has no end. The sound plays
// at every launch and travels with the projectile.
class associate_projectile_to_actor_event : public registered_actor_event<associate_projectile_to_actor_event> {
public:
    using registered_actor_event::registered_actor_event;
    associate_projectile_to_actor_event(int32_t event_id, event* next_event, uint32_t event_flags,
                                        const event_parameters& p)
        : registered_actor_event(event_id, next_event, event_flags, p),
          file(std::string(p[1].get_string()).substr(0, projectile_name_limit)),
          shots(truncate_to_int(p[2].get_float())) {
        if (p[3].kind != event_parameter::none) sound = find_or_load_sample(p[3].get_string(), 0, 0);
    }

    void enter() override {
        // Only a fighter holds a projectile; for any other entity nothing is built.
        auto* f = dynamic_cast<fighter*>(&actor());
        if (f == nullptr) return;
        made = new projectile(file.c_str(), shots, sound);
        f->set_projectile(made);
    }
    void run() override { finish(false); }

    std::string file;
    int32_t shots = 0;
    sample_ref sound;
    // Owned by the projectile list.
    projectile* made = nullptr;
};

// actor_add_missile_pack($actor, "file.PRJ", count, keep_relative, spread,
// delay, rate, lifetime factor): the actor's pack from then on.
class actor_add_missile_pack_event : public registered_actor_event<actor_add_missile_pack_event> {
public:
    using registered_actor_event::registered_actor_event;
    actor_add_missile_pack_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_actor_event(event_id, next_event, event_flags, p),
          file(std::string(p[1].get_string()).substr(0, projectile_name_limit)),
          count(truncate_to_int(p[2].get_float())),
          keep_relative(truncate_to_int(p[3].get_float())),
          spread(p[4].get_float()),
          delay(p[5].get_float()),
          rate(p[6].get_float()),
          lifetime_factor(p[7].get_float()) {}

    void enter() override {
        if (auto* f = dynamic_cast<fighter*>(&actor()))
            f->add_missile_pack(file.c_str(), count, keep_relative, spread, delay, rate, lifetime_factor);
    }
    void run() override { finish(false); }

    std::string file;
    int32_t count = 0, keep_relative = 0;
    float spread = 0.0f, delay = 0.0f, rate = 0.0f, lifetime_factor = 0.0f;
};

// actor_launch_missile_pack($actor, <target>, limb row): the pack armed from
// around the limbs of that row (-1: random rows) at the target, which stays
// unresolved until the pack resolves it.
class actor_launch_missile_pack_event : public registered_actor_event<actor_launch_missile_pack_event> {
public:
    using registered_actor_event::registered_actor_event;
    actor_launch_missile_pack_event(int32_t event_id, event* next_event, uint32_t event_flags,
                                    const event_parameters& p)
        : registered_actor_event(event_id, next_event, event_flags, p),
          target(p[1].get_position()),
          row(truncate_to_int(p[2].get_float())) {}

    void enter() override {
        if (auto* f = dynamic_cast<fighter*>(&actor())) f->launch_missile_pack(target, row);
    }
    void run() override { finish(false); }

    script_position target;
    int32_t row = -1;
};

}  // namespace

void register_item_events() {
    static const associate_projectile_to_actor_event associate_projectile_prototype("associate_projectile_to_actor");
    static const actor_add_missile_pack_event add_missile_pack_prototype("actor_add_missile_pack");
    static const actor_launch_missile_pack_event launch_missile_pack_prototype("actor_launch_missile_pack");
}
