#include "behaviour/brains/brain.h"

#include "behaviour/brains/ai_brain.h"
#include "behaviour/brains/net_player_brain.h"
#include "behaviour/brains/player_brain.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

brain* create_brain(int32_t type, int32_t ai_info_code, ::actor* driven) {
    brain* made = nullptr;
    switch (type) {
        case brain_type::hero:
        case brain_type::network_player:
            made = new net_player_brain(driven);
            break;
        case brain_type::ai:
            made = new ai_brain(driven, ai_info_code);
            break;
        case brain_type::local_player:
            made = new player_brain(&g_keyboard, &g_mouse, &g_joystick, driven);
            break;
        default:
            made = new brain(driven);
            break;
    }
    made->type = type;
    if (type == brain_type::ai) made->reset();
    return made;
}
