/*
 * Reports which objective a brain's actor pursues, with fixed answers for a missing, dead or
 * non-fighter actor, and builds the brain that a type code asks for.
 */
#include "behaviour/brains/brain.h"

#include "actors/actor.h"
#include "actors/fighter.h"
#include "behaviour/brains/ai_brain.h"
#include "behaviour/brains/net_player_brain.h"
#include "behaviour/brains/player_brain.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

int32_t brain::get_objective() const {
    if (actor == nullptr) return 0;
    if (actor->is_alive() == 0) return 14;
    const auto* f = dynamic_cast<const fighter*>(actor);
    return f != nullptr ? f->attributes->ai_objective[0] : 0;
}

brain* create_brain(int32_t type, int32_t ai_info_code, ::actor* driven) {
    brain* made = nullptr;
    switch (type) {
        case brain::hero_type:
        case brain::network_type:
            made = new net_player_brain(driven);
            break;
        case brain::ai_type:
            made = new ai_brain(driven, ai_info_code);
            break;
        case brain::player_type:
            made = new player_brain(&g_keyboard, &g_mouse, &g_joystick, driven);
            break;
        default:
            made = new brain(driven);
            break;
    }
    // Constructors run while type is still 0, so they can't branch on it; the code is set here,
    // ahead of the AI brain's reset, which can therefore read it.
    made->type = type;
    if (type == brain::ai_type) made->reset();
    return made;
}
