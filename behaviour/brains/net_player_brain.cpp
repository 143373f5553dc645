/*
 * Lets a player brain run from input packets by giving it substitute devices and writing each
 * packet into them. A brain picks its devices by its actor's number when it is built, and enters
 * itself in net_player_brains under the same index. For each step the press counters are updated
 * first, then apply_input_packet fills the devices, and think reads them through the inherited
 * bindings.
 */
#include "behaviour/brains/net_player_brain.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "actors/actor.h"
#include "game/game.h"

std::array<net_player_brain*, net_player_count> net_player_brains{};

net_player_devices::net_player_devices() {
    mouse.device_field[1] = 640;
    mouse.device_field[2] = 480;
    joystick.device_field[1] = 256;
    joystick.device_field[2] = 256;
}

void net_player_devices::count_presses() {
    keys.update_counts();
    mouse.update_counts();
    joystick.update_counts();
}

namespace {

net_player_device_table* g_given_devices = nullptr;

net_player_device_table& device_table() {
    static net_player_device_table own;
    return g_given_devices != nullptr ? *g_given_devices : own;
}

}  // namespace

net_player_devices& net_player_devices_of(int32_t index) {
    return device_table()[index >= 0 && index < net_player_count ? static_cast<size_t>(index) : 0u];
}

void use_net_player_devices(net_player_device_table* table) { g_given_devices = table; }

namespace {

int32_t index_of(const ::actor* driven) {
    const int32_t n = driven != nullptr ? driven->number : -1;
    return n >= 0 && n < net_player_count ? n : -1;
}

net_player_devices& devices_for(const ::actor* driven) { return net_player_devices_of(std::max(index_of(driven), 0)); }

}  // namespace

// The base class keeps plain pointers into the device table, so that table has to outlive the
// brain.
net_player_brain::net_player_brain(::actor* driven)
    : player_brain(&devices_for(driven).keys, &devices_for(driven).mouse, &devices_for(driven).joystick, driven),
      player_index(index_of(driven)) {
    last_packet[0] = '$';
    if (player_index >= 0) net_player_brains[static_cast<size_t>(player_index)] = this;
}

net_player_brain::~net_player_brain() {
    // A newer brain may have taken over this index, so only entries that still point here are
    // cleared.
    for (net_player_brain*& entry : net_player_brains)
        if (entry == this) entry = nullptr;
}

void net_player_brain::apply_input_packet(const uint8_t* packet, size_t size) {
    // A packet cut short is not a packet: the step goes on with the state
    // of the last one.
    if (packet == nullptr || size < static_cast<size_t>(packet_size)) return;
    std::memcpy(last_packet.data(), packet, last_packet.size());
    auto& pointer = *static_cast<::input_device*>(mouse);
    auto& stick = *static_cast<::input_device*>(joystick);
    // Both devices get the same bytes from offset 4, each through its own set_state.
    pointer.set_state(packet + 4);
    stick.set_state(packet + 4);
    // For example 69 (64 + 4 + 1) gives field 4 the value 1, field 5 the value 0, and setting 5.
    const uint8_t setting = packet[21];
    // has_rudder and has_hat of the joystick.
    stick.device_field[4] = (setting & 64) != 0 ? 1 : 0;
    stick.device_field[5] = (setting & 128) != 0 ? 1 : 0;
    // Six schemes exist: values 6 and 7 from a peer change none.
    const int32_t value = setting & 7;
    // In a network game load is 0, so the joystick, mouse and gamepad settings change mode without
    // rewriting the bindings.
    const int32_t load = network_running() != 0 ? 0 : 1;
    if (value < scheme_count) {
        if (value != scheme) set_scheme(value, load);
        if (value != control_mode()) set_sword_mode(value, load);
    }
    auto& queue = *static_cast<key_queue*>(keyboard);
    const int32_t count = std::min<int32_t>(packet[22], key_queue::events_per_step);
    for (int32_t i = 0; i < count; ++i) {
        // Four events of two bytes fill offsets 13 to 20, just short of the setting at 21 and the
        // count at 22.
        const uint8_t* e = packet + 13 + 2 * i;
        queue.push(key_event{e[0], e[1]});
    }
    queue.apply_queued();
}
