#pragma once
// The brain of every player-driven fighter of a game: a player brain whose
// devices are the game's per-player substitutes, fed from the input packets
// of each play step.
// TODO: the per-player key queue, mouse and joystick states and the packets
// come with the key queues; until then the brain has no devices.
#include <array>
#include <cstdint>

#include "behaviour/brains/player_brain.h"

class net_player_brain : public player_brain {
public:
    static constexpr int32_t packet_size = 36;

    explicit net_player_brain(::actor* driven);

    // The input packet applied last: "$", then nothing.
    std::array<uint8_t, packet_size> last_packet{};
};
