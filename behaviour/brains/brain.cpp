#include "behaviour/brains/brain.h"

#include "actors/actor.h"
#include "behaviour/brains/secondary_ai_brain.h"

int32_t brain::get_objective() const {
    if (actor != nullptr && actor->is_alive() == 0) return 14;
    return 0;
}

brain* create_brain(int32_t type, int32_t code, ::actor* driven) {
    auto* made = new brain(driven);
    made->type = type;
    if (type == brain::ai_type) {
        (void)code;
        made->reset();
    }
    return made;
}

secondary_ai_brain::secondary_ai_brain(::actor* driven, int32_t) : brain(driven) {}

void secondary_ai_brain::reset(::input_device* player_device) {
    brain::reset();
    device = player_device;
}
