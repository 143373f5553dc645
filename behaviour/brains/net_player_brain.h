#pragma once
// The brain of every player-driven fighter of a game, the local hero
// included: a player brain whose devices are the per-player substitutes fed
// from the input packets of each play step, so that every machine of a
// network game drives the fighters from the same packets.
#include <array>
#include <cstddef>
#include <cstdint>

#include "behaviour/brains/key_queue.h"
#include "behaviour/brains/player_brain.h"
#include "platform/input_device.h"

// A player's substitute devices: the key queue, a mouse state (axes 640 by
// 480) and a joystick state (axes 256 by 256).
struct net_player_devices {
    net_player_devices();
    // Once per step before the packet: the press counters of all three.
    void count_presses();

    key_queue keys;
    ::input_device mouse;
    ::input_device joystick;
};

inline constexpr int32_t net_player_count = 4;

using net_player_device_table = std::array<net_player_devices, net_player_count>;

// The devices of player index 0 to 3: the game's while one has given them,
// else a table of the program's own (brains built without a game).
net_player_devices& net_player_devices_of(int32_t index);
// The game gives its table when it is built and takes it back (null) when
// it goes; brains made in between take their devices from it.
void use_net_player_devices(net_player_device_table* table);

class net_player_brain : public player_brain {
public:
    static constexpr int32_t packet_size = 36;
    // The values of the Control setting, 0 to 5.
    static constexpr int32_t scheme_count = 6;

    // The player index is the actor's number; an actor numbered outside 0
    // to 3 gets the devices of player 0 and no entry in the brain table.
    explicit net_player_brain(::actor* driven);
    ~net_player_brain() override;

    // One step's input packet: axes and flags into the mouse and joystick
    // states, the Control setting it carries, then its key events. Sizes
    // and counts are the peer's and are checked.
    void apply_input_packet(const uint8_t* packet, size_t size);

    int32_t player_index = -1;
    // The input packet applied last: "$", then nothing.
    std::array<uint8_t, packet_size> last_packet{};
};

// The brains of player index 0 to 3; null where none is.
extern std::array<net_player_brain*, net_player_count> net_player_brains;
