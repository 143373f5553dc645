// Events that furnish actors from a level's script: a projectile to throw or
// cast, with the sound of its launch.
#include <string>

#include "actors/fighter.h"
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

}  // namespace

void register_item_events() {
    static const associate_projectile_to_actor_event associate_projectile_prototype("associate_projectile_to_actor");
}
