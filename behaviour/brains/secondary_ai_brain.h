#pragma once
// The AI brain kept beside a network player's brain: it carries out the
// objectives that scripts give a player-controlled fighter and keeps the
// fighter at range during an arcade attack.
#include <cstdint>

#include "behaviour/brains/ai_brain.h"

class secondary_ai_brain : public ai_brain {
public:
    // The fighter builds it with code 1.
    secondary_ai_brain(::actor* driven, int32_t code);

    using ai_brain::reset;
    // Resets the AI part and keeps the player's input device.
    void reset(button_device* player_device);
    button_device* input_device() override { return device; }
    // The freeze switch never reaches a player-controlled actor.
    int32_t is_frozen() const override { return 0; }
    // TODO: the player-controlled actor's own combat think (its GET_ANGLE
    // within 4.0, the held key replaying the move) comes with this brain;
    // until then it thinks as an opponent does.
    // One defensive step against the actor's current attacker.
    // TODO: the range keeping of the AI brain.
    void respond_to_attacker() {}

    button_device* device = nullptr;
};
