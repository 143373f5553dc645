// The network player brain on any run of input packets, as peers send them:
// the input is cut into packets of 36 bytes (the last one shorter). No
// packet may crash or overrun; the key queue never holds more than the
// events the packets carried, and the brain's scheme stays one of the six.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "actors/fighter.h"
#include "behaviour/brains/net_player_brain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Fresh devices for each input, as a new game gives them.
    const auto devices = std::make_unique<net_player_device_table>();
    use_net_player_devices(devices.get());
    fighter body;
    body.number = static_cast<int32_t>(size > 0 ? data[0] % 6 : 0) - 1;  // -1 to 4: slots and no slot
    net_player_brain brain(&body);
    for (std::size_t at = size > 0 ? 1 : 0; at < size; at += net_player_brain::packet_size) {
        const std::size_t left = size - at;
        const std::size_t n = left < net_player_brain::packet_size ? left : net_player_brain::packet_size;
        brain.apply_input_packet(data + at, n);
        if (brain.scheme < 0 || brain.scheme >= net_player_brain::scheme_count) std::abort();
        const key_queue& keys = net_player_devices_of(brain.player_index < 0 ? 0 : brain.player_index).keys;
        if (keys.event_count < 0 || keys.event_count > key_queue::events_per_step) std::abort();
    }
    use_net_player_devices(nullptr);
    return 0;
}
