// Key queues and the network player brain: input packets into the
// per-player devices, the Control setting they carry, and the ring.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "actors/fighter.h"
#include "behaviour/brains/key_queue.h"
#include "behaviour/brains/net_player_brain.h"
#include "host/registry_store.h"

namespace {

using packet = std::array<uint8_t, net_player_brain::packet_size>;

// "$", the pointer state, the setting byte and up to four key events (the
// count byte says as many as given unless told otherwise).
packet make_packet(int16_t x, int16_t y, uint32_t flags, uint8_t setting, const std::vector<key_event>& events,
                   int count = -1) {
    // Starts all zero, so event slots that are not filled read as code 0 and state 0.
    packet p{};
    p[0] = '$';
    // Both coordinates go low byte first in two's complement: -3 is 0xFFFD and is stored as 0xFD,
    // 0xFF.
    p[4] = static_cast<uint8_t>(x & 0xFF);
    p[5] = static_cast<uint8_t>((x >> 8) & 0xFF);
    p[6] = static_cast<uint8_t>(y & 0xFF);
    p[7] = static_cast<uint8_t>((y >> 8) & 0xFF);
    for (int i = 0; i < 4; ++i) p[static_cast<size_t>(9 + i)] = static_cast<uint8_t>(flags >> (8 * i));
    // The pairs fill bytes 13 to 20. Stopping at four keeps a longer list from running into the
    // setting byte at 21.
    for (size_t i = 0; i < events.size() && i < 4; ++i) {
        p[13 + 2 * i] = events[i].code;
        p[14 + 2 * i] = events[i].state;
    }
    p[21] = setting;
    // A count of zero or more is written as given, even when it disagrees with the events, which
    // lets a test send a false count.
    p[22] = static_cast<uint8_t>(count >= 0 ? count : static_cast<int>(events.size()));
    return p;
}

class net_player_brain_test : public ::testing::Test {
protected:
    void SetUp() override {
        // The in-memory store is put in place before the brain is made, so each test begins with
        // an empty registry and leaves the machine's own alone.
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
        f.attributes->alive = 1;
        f.number = 2;
        brain = std::make_unique<net_player_brain>(&f);
    }
    void TearDown() override {
        // The brain goes first, while the fighter and the store it was made with still exist.
        brain.reset();
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
    }

    // Plays one step: count_presses comes before the packet, so the presses read afterwards belong
    // to this packet and not to the one before.
    void apply(const packet& p) {
        devices().count_presses();
        brain->apply_input_packet(p.data(), p.size());
    }
    net_player_devices& devices() { return net_player_devices_of(2); }

    // Declared before the brain, so it is destroyed after it; the brain keeps a pointer to this
    // fighter.
    fighter f;
    std::unique_ptr<net_player_brain> brain;
};

TEST_F(net_player_brain_test, a_packets_four_key_events_show_in_one_step_in_order) {
    ASSERT_EQ(net_player_brains[2], brain.get());
    ASSERT_EQ(brain->keyboard, &devices().keys);
    // State 0 is a press and 1 a release: key 17 goes down and up again within the packet, while
    // 30 and 57 stay down.
    const std::vector<key_event> events{{17, 0}, {30, 0}, {17, 1}, {57, 0}};
    apply(make_packet(0, 0, 0, 0, events));
    key_queue& keys = devices().keys;
    ASSERT_EQ(keys.event_count, 4);
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(keys.events[i].code, events[i].code) << i;
        EXPECT_EQ(keys.events[i].state, events[i].state) << i;
    }
    EXPECT_EQ(keys.held(17), 0) << "pressed and let go in the step";
    EXPECT_EQ(keys.control_state(17), 3);
    EXPECT_EQ(keys.held(30), 1);
    EXPECT_EQ(keys.held(57), 1);
    // The packet is also kept in raw form; byte 13 is the code of its first event.
    EXPECT_EQ(brain->last_packet[13], 17);

    apply(make_packet(0, 0, 0, 0, {}));
    EXPECT_EQ(keys.event_count, 0);
    EXPECT_EQ(keys.held(30), 1) << "no key events: held keys stay held";
    EXPECT_EQ(keys.control_state(30), 0);
}

TEST_F(net_player_brain_test, the_pointer_state_reaches_both_devices) {
    // The negative x checks that the sign survives: the same two bytes read as unsigned would give
    // 65533. The two high bits of the setting byte describe the joystick, apart from the control
    // setting in the low bits.
    apply(make_packet(-3, 200, 0x10000001u, 64 | 128, {}));
    for (const ::input_device* d : {&devices().mouse, &devices().joystick}) {
        EXPECT_EQ(d->x, -3);
        EXPECT_EQ(d->y, 200);
        EXPECT_EQ(d->current.bits(), 0x10000001u);
    }
    EXPECT_EQ(devices().joystick.device_field[4], 1) << "has a throttle";
    EXPECT_EQ(devices().joystick.device_field[5], 1) << "has a hat";
    EXPECT_EQ(devices().mouse.device_field[1], 640);
    EXPECT_EQ(devices().joystick.device_field[2], 256);
}

TEST_F(net_player_brain_test, a_packets_control_setting_switches_scheme_and_sword_mode) {
    apply(make_packet(0, 0, 0, control_scheme::mouse_qelm, {}));
    EXPECT_EQ(brain->scheme, control_scheme::mouse_qelm);
    EXPECT_EQ(brain->control_mode(), control_scheme::mouse_qelm);
    EXPECT_EQ(brain->sword_device, brain->mouse);
    EXPECT_EQ(brain->invert, 0);
    bool added = false;
    // One binding with two chords is enough to show that the defaults were joined to it.
    for (const control_binding& b : brain->bindings) added = added || b.count == 2;
    EXPECT_TRUE(added) << "outside a network game the layout's defaults join the bindings";

    apply(make_packet(0, 0, 0, control_scheme::keyboard_arcade, {}));
    EXPECT_EQ(brain->control_mode(), control_scheme::keyboard_arcade);
    EXPECT_EQ(brain->sword_device, nullptr);
    for (const control_binding& b : brain->bindings) EXPECT_LE(b.count, 1) << "cut to the first chord";
}

TEST_F(net_player_brain_test, a_peers_bad_fields_are_refused) {
    struct bad_case {
        const char* name;
        uint8_t setting;
        int count;
        size_t size;
        int events_seen;
    };
    const bad_case cases[] = {
        {"a count above four reads four", 0, 200, net_player_brain::packet_size, 4},
        {"no such setting", 7, 4, net_player_brain::packet_size, 4},
        {"a packet cut short", 0, 4, 22, 0},
    };
    const std::vector<key_event> events{{2, 0}, {3, 0}, {4, 0}, {5, 0}};
    for (const bad_case& c : cases) {
        // Each case starts from the setting whose control mode is 1, so a refused setting shows as
        // a mode still at 1.
        brain->set_sword_mode(control_scheme::keyboard_qelm, 0);
        brain->set_scheme(control_scheme::keyboard_qelm, 0);
        devices().count_presses();
        const packet p = make_packet(0, 0, 0, c.setting, events, c.count);
        // Zeroed so that the 0 expected for the short packet is not confused with the four events
        // left by the case before.
        devices().keys.event_count = 0;
        brain->apply_input_packet(p.data(), c.size);
        EXPECT_EQ(devices().keys.event_count, c.events_seen) << c.name;
        // The count sits in byte 22, so fewer than 23 bytes are refused whole. Setting 7 is above
        // 5 and is ignored, but that packet's four events are still taken. The first case is valid
        // in its setting and moves the mode from 1 to 0.
        EXPECT_EQ(brain->control_mode(), c.size < 23 || c.setting > 5 ? 1 : c.setting) << c.name;
        EXPECT_TRUE(devices().keys.empty()) << c.name << ": nothing is left queued";
    }
}

TEST_F(net_player_brain_test, only_player_indices_0_to_3_enter_the_table) {
    fighter stranger;
    stranger.number = 7;
    {
        // Lives only in this inner scope, so its destructor has run before the table is checked
        // again below.
        net_player_brain other(&stranger);
        EXPECT_EQ(other.player_index, -1);
        for (net_player_brain* entry : net_player_brains) EXPECT_NE(entry, &other);
    }
    EXPECT_EQ(net_player_brains[2], brain.get()) << "a stranger's end leaves the table alone";
    // Destroying the registered brain empties its slot. The reset in TearDown then finds an empty
    // pointer and does nothing.
    brain.reset();
    EXPECT_EQ(net_player_brains[2], nullptr);
}

TEST(key_queue, the_ring_holds_255_and_a_step_takes_four) {
    key_queue q;
    // Codes wrap after 255, but only the first 255 pushes are kept, so the codes in the ring run
    // from 0 to 254 and each equals its place in the queue.
    for (int i = 0; i < 300; ++i) q.push(key_event{static_cast<uint8_t>(i), 0});
    int steps = 0;
    int taken = 0;
    while (!q.empty()) {
        q.apply_queued();
        EXPECT_LE(q.event_count, 4);
        // The number taken so far is also the code expected next, which proves the order across
        // steps and not just within one.
        EXPECT_EQ(q.events[0].code, static_cast<uint8_t>(taken)) << "oldest first";
        taken += q.event_count;
        ++steps;
    }
    EXPECT_EQ(taken, 255) << "a full ring drops what would overwrite it";
    // 63 steps of four take 252 events, and the last step takes the remaining 3.
    EXPECT_EQ(steps, 64);
}

}  // namespace
