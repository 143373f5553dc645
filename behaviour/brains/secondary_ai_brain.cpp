/*
 * Resets the inherited AI state and then attaches the player's input device.
 */
#include "behaviour/brains/secondary_ai_brain.h"

secondary_ai_brain::secondary_ai_brain(::actor* driven, int32_t code) : ai_brain(driven, code) {}

void secondary_ai_brain::reset(button_device* player_device) {
    ai_brain::reset();
    device = player_device;
}
