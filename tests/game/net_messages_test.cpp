/*
 * Puts packets made by hand through the message code of play, from single bytes up to whole play
 * frames. Small helpers build sound and broken packets, which the first tests hand straight to the
 * decoder. Two offline tests then send and take a local input without a transport, and the
 * net_play fixture connects a host and two joiners in memory whose packets reach the same receive
 * call. A step needs an input from each present slot, so several tests send for some slots, look
 * at the result and then send the rest. Rings, ready slots, message queue and clock are globals,
 * reset around the tests.
 */
#include "game/net_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actors/fighter.h"
#include "base/config/game_config.h"
#include "behaviour/brains/net_player_brain.h"
#include "base/config/run_flags.h"
#include "frontend/melee_setup.h"
#include "game/game.h"
#include "game/game_page.h"
#include "game/game_step.h"
#include "frontend/melee_loading_page.h"
#include "game/record_bytes.h"
#include "host/clock.h"
#include "host/debug_output.h"
#include "host/net_memory.h"
#include "platform/keyboard.h"
#include "platform/net_transport.h"
#include "tests/support/memory_devices.h"
#include "tests/support/net_peers.h"
#include "ui/message_queue.h"

namespace {

using record_bytes::put_u32;

// Goes through frame_input's own to_bytes, so length 36 and kind 0 come from its defaults. The
// array is copied into a vector so that the other helpers can change or resize it.
std::vector<uint8_t> input_bytes(uint32_t number, uint8_t frame_byte, uint32_t checksum = 0) {
    frame_input f;
    f.input_number = number;
    f.frame_byte = frame_byte;
    f.checksum = checksum;
    const auto b = f.to_bytes();
    return {b.begin(), b.end()};
}

// The bytes with one changed.
std::vector<uint8_t> with(std::vector<uint8_t> b, size_t at, uint8_t v) {
    // The vector came in by value, so the caller's packet stays whole. The index is not checked
    // and must lie inside the packet.
    b[at] = v;
    return b;
}

// A message of the kind and length, all zero after its frame.
std::vector<uint8_t> message_of(uint8_t kind, size_t length) {
    std::vector<uint8_t> b(length, 0);
    // The length byte holds at most 255; a longer packet would get a byte that does not match its
    // size.
    b[0] = static_cast<uint8_t>(length);
    b[1] = kind;
    return b;
}

std::vector<uint8_t> leaving_for(uint32_t slot) {
    // Kind 5 in 8 bytes, with the leaving slot in bytes 4 to 7. That slot is free to differ from
    // the sender, which the decoder has to notice.
    std::vector<uint8_t> b = message_of(5, 8);
    put_u32(&b[4], slot);
    return b;
}

// A frame input made longer than its kind.
std::vector<uint8_t> stretched_input(uint32_t number, size_t length) {
    std::vector<uint8_t> b = input_bytes(number, static_cast<uint8_t>(number));
    b.resize(length);
    // The length byte is brought in line with the new size, so the frame is sound and the fault is
    // wrong_length. A byte that disagrees with the size gives bad_frame instead.
    b[0] = static_cast<uint8_t>(length);
    return b;
}

TEST(frame_input, the_fields_sit_at_their_offsets) {
    frame_input f;
    EXPECT_EQ(f.length, 36);
    EXPECT_EQ(f.kind, 0);
    f.axis_x = -2;
    f.axis_y = 300;
    f.axis_z = 128;
    f.buttons = 0x01020304;
    // The first key event is left zero, so 57 at offset 15 shows that the events start at 13 and
    // take two bytes each.
    f.keys[1] = key_event{57, 1};
    f.scheme = 3 | 64 | 128;
    f.key_count = 2;
    f.input_number = 0x0A0B0C0D;
    f.frame_byte = 9;
    f.checksum = 0xDEADBEEF;
    const auto b = f.to_bytes();
    // Low bytes come first: -2 is FE FF, and 300 is 0x012C, so 2C 01. The buttons start at the odd
    // offset 9, so an ordinarily aligned struct would not have this layout. The scheme at offset
    // 21 is 3 + 64 + 128 = 195, or C3, and the key count follows at 22; the decoder cases below
    // change these two bytes.
    const std::array<uint8_t, 36> expected{36, 0, 0, 0, 0xFE, 0xFF, 0x2C, 0x01, 128, 4, 3, 2, 1, 0, 0, 57, 1, 0, 0,
                                           0, 0, 0xC3, 2, 0, 0x0D, 0x0C, 0x0B, 0x0A, 9, 0, 0, 0, 0xEF, 0xBE, 0xAD, 0xDE};
    EXPECT_EQ(b, expected);
    const frame_input back = frame_input::from_bytes(b.data());
    EXPECT_EQ(back.to_bytes(), b);
    // The two high bits are flags and must be taken off before the scheme serves as an index: 195
    // gives 3 again.
    EXPECT_EQ(back.scheme_index(), 3);
    EXPECT_TRUE(back.has_rudder());
    EXPECT_TRUE(back.has_hat());
}

TEST(input_ring, holds_eighteen_in_order_and_never_overwrites) {
    input_ring ring;
    // A round puts 19 inputs through, one more than the ring holds, so the next round starts at a
    // different place and its eighteen run over the end of the storage. Numbers in steps of 100
    // keep an input of an earlier round from passing as a new one.
    for (uint32_t round = 0; round < 3; ++round) {
        for (uint32_t i = 0; i < 18; ++i) {
            frame_input f;
            f.input_number = round * 100 + i;
            EXPECT_TRUE(ring.append(f));
        }
        frame_input extra;
        // A full ring refuses the new input; the takes that follow would show a lost or replaced
        // entry.
        EXPECT_FALSE(ring.append(extra));
        for (uint32_t i = 0; i < 18; ++i) {
            frame_input f;
            ASSERT_TRUE(ring.take(f));
            EXPECT_EQ(f.input_number, round * 100 + i);
        }
        frame_input none;
        EXPECT_FALSE(ring.take(none));
        frame_input one;
        ring.append(one);
        ring.take(one);  // the head is now not at 0
    }
}

TEST(decode_game_message, takes_only_what_a_player_of_the_game_may_send) {
    message_context context;
    // Slot 3 is absent, slot 0 is this machine and slot 1 has input 5 as its next. The sender
    // cases use input 0, the number due from slots 0 and 3, so that the sender is what is wrong
    // with them.
    context.present = {1, 1, 1, 0};
    context.local_slot = 0;
    context.next_input = {0, 5, 0, 0};
    const std::vector<uint8_t> long_input = stretched_input(5, 40);
    const std::vector<uint8_t> unknown = message_of(200, 12);
    const std::vector<uint8_t> melee_sync = message_of(3, 12);
    // Frame byte 255 is accepted for input 5 while 40 is refused as ahead, so the byte, which
    // wraps at 256, is not judged by plain size. Sender 7 lies past the four slots, so its range
    // has to be checked before the slot is looked up.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t sender;
        message_fault fault;
    } cases[] = {
        {"the next input", input_bytes(5, 5), 1, message_fault::none},
        {"an input made steps after its step", input_bytes(5, 255), 1, message_fault::none},
        {"from a slot not in the game", input_bytes(0, 0), 3, message_fault::sender_not_in_game},
        {"from no slot", input_bytes(0, 0), 7, message_fault::sender_not_in_game},
        {"from this machine's own slot", input_bytes(0, 0), 0, message_fault::sender_not_in_game},
        {"longer than its kind", long_input, 1, message_fault::wrong_length},
        {"a length byte that lies", with(input_bytes(5, 5), 0, 30), 1, message_fault::bad_frame},
        {"five key events", with(input_bytes(5, 5), 22, 5), 1, message_fault::bad_key_count},
        {"scheme 6", with(input_bytes(5, 5), 21, 6), 1, message_fault::bad_scheme},
        {"far ahead", input_bytes(500, 0), 1, message_fault::input_out_of_turn},
        {"one again", input_bytes(4, 4), 1, message_fault::input_out_of_turn},
        {"a step ahead of its input", input_bytes(5, 40), 1, message_fault::frame_ahead},
        {"leaving itself", leaving_for(1), 1, message_fault::none},
        {"leaving for another", leaving_for(2), 1, message_fault::bad_leaving_slot},
        {"a kind of the set-up pages", melee_sync, 1, message_fault::not_for_play},
        {"a kind that is none", unknown, 1, message_fault::unknown_kind},
        {"three bytes", {3, 0, 0}, 1, message_fault::bad_frame},
    };
    for (const auto& c : cases) {
        game_message m;
        m.kind = 99;
        EXPECT_EQ(decode_game_message(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.sender, context, m),
                  c.fault)
            << c.what;
        if (c.fault != message_fault::none) {
            EXPECT_EQ(m.kind, 99) << c.what << ": nothing decoded";
        }
    }
    // A chat text without its end is ended at the last byte.
    std::vector<uint8_t> chat(132, 'a');
    chat[0] = 132;
    chat[1] = 7;
    game_message m;
    ASSERT_EQ(decode_game_message(chat.data(), 132, 2, context, m), message_fault::none);
    // Of the 132 bytes 4 come before the text, which leaves 128; the last of them becomes the end,
    // so 127 letters remain.
    EXPECT_EQ(std::strlen(m.chat.data()), 127u);
}

TEST(receive_frame_inputs, offline_the_local_input_is_applied_in_the_same_call) {
    reset_network_game_state();
    g_frames_sent = 0;
    // The checksum of step 0 travels in the input, so the 77 has to turn up again in the applied
    // input.
    g_state_checksums[0] = 77;
    test_support::memory_devices devices;
    g_keyboard.poll();  // the keyboard is acquired, and lets go of what it held before
    devices.input().push_key(17, true);
    send_frame_input();
    EXPECT_EQ(g_input_rings[0].count, 1);
    // Without a transport the one present slot is this machine's, so its own input is enough for a
    // step.
    EXPECT_EQ(receive_frame_inputs(nullptr), 1);
    EXPECT_EQ(g_input_rings[0].count, 0);
    EXPECT_EQ(g_applied_inputs[0].checksum, 77u);
    EXPECT_EQ(g_applied_inputs[0].key_count, 1);
    EXPECT_EQ(g_applied_inputs[0].keys[0].code, 17);
    EXPECT_EQ(g_desync_detected, 0);
    EXPECT_EQ(receive_frame_inputs(nullptr), 0) << "no input, no step";
    EXPECT_EQ(player_present(0), 1);
    EXPECT_EQ(player_present(1), 0);
    reset_network_game_state();
}

TEST(receive_frame_inputs, the_input_drives_the_slots_network_player_brain) {
    reset_network_game_state();
    g_frames_sent = 0;
    test_support::memory_devices devices;
    g_keyboard.poll();
    fighter hero;
    hero.number = 0;
    // The constructor enters the brain in the table under its fighter's number, so the number has
    // to be set first. Declared after the fighter, the brain is also destroyed before it.
    net_player_brain brain(&hero);
    ASSERT_EQ(net_player_brains[0], &brain);
    key_queue& keys = net_player_devices_of(0).keys;
    devices.input().push_key(17, true);
    send_frame_input();
    ASSERT_EQ(receive_frame_inputs(nullptr), 1);
    EXPECT_EQ(keys.is_down(17), 1) << "the key event reached the brain's key queue in the same step";
    EXPECT_EQ(keys.event_count, 1);
    // Offset 22 of the packet is the key count.
    EXPECT_EQ(brain.last_packet[22], 1) << "the brain keeps the packet";
    // No key moved since the last input, so this one carries no events. A held key stays down,
    // while the event count belongs to a single step and falls back to 0.
    send_frame_input();
    ASSERT_EQ(receive_frame_inputs(nullptr), 1);
    EXPECT_EQ(keys.is_down(17), 1) << "an input without events changes no key";
    EXPECT_EQ(keys.event_count, 0);
    reset_network_game_state();
}

// This machine is the host of a session of three; the two joiners send what
// the test writes, as any peer could.
class net_play : public ::testing::Test {
protected:
    // The host is peer 0 and the two joiners are 1 and 2, which matches the ready slots; slot 3
    // stays empty. The joiners are drained before the host listens, so that set-up traffic is not
    // mistaken for messages of play.
    void SetUp() override {
        host::use_virtual_clock(1000);
        host::capture_debug_output(&debug_);
        peers_ = test_support::make_net_session(hub_, 2);
        g_net_transport = peers_[0]->transport.get();
        melee_setup_object.ready = {1, 1, 1, 0};
        reset_network_game_state();
        g_frames_sent = 0;
        settle();
        // The host hears who is in the session, as its arena page did.
        uint8_t buffer[net_max_packet]{};
        int32_t from = -1;
        EXPECT_EQ(g_net_transport->receive(buffer, from, 0, 60.0f), 0);
    }
    void TearDown() override {
        // The global transport points into peers_ and the debug capture writes into debug_. Both
        // members die with the fixture, so the two are let go here.
        g_net_transport = nullptr;
        melee_setup_object = melee_setup("Dovan");
        reset_network_game_state();
        host::capture_debug_output(nullptr);
        host::use_real_clock();
    }
    // The joiners hear everything the host sent, and so acknowledge it.
    void settle() {
        for (size_t i = 1; i < peers_.size(); ++i) {
            uint8_t buffer[net_max_packet]{};
            int32_t from = -1;
            while (peers_[i]->transport->receive(buffer, from, 0, 60.0f) != 0) {
            }
        }
    }
    // The peer's index is also its slot on the host. The bytes are handed over as they are, broken
    // frames included.
    void send_from(size_t peer, std::vector<uint8_t> bytes) { peers_[peer]->transport->send(bytes.data(), flag_set{}); }

    // Declared before the peers and so destroyed after them, since their transports were made on
    // this hub.
    host::memory_net_hub hub_;
    std::vector<std::unique_ptr<test_support::net_peer>> peers_;
    std::string debug_;
};

TEST_F(net_play, every_present_player_must_have_an_input_before_a_step) {
    send_frame_input();
    send_from(1, input_bytes(0, 0));
    EXPECT_EQ(receive_frame_inputs(nullptr), 0) << "player 2 has sent nothing";
    EXPECT_EQ(g_input_rings[0].count, 1) << "nothing is taken while one waits";
    EXPECT_EQ(g_input_rings[1].count, 1);
    send_from(2, input_bytes(0, 0));
    EXPECT_EQ(receive_frame_inputs(nullptr), 1);
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(g_input_rings[static_cast<size_t>(slot)].count, 0) << slot;
    EXPECT_EQ(g_desync_detected, 0);
    EXPECT_EQ(debug_.find("!!!"), std::string::npos) << debug_;

    // Another machine's world differs at step 0.
    g_frames_sent = 1;
    send_frame_input();
    send_from(1, input_bytes(1, 0, 12345));
    send_from(2, input_bytes(1, 0));
    // The step is still taken: a checksum that differs is recorded as a desync but does not hold
    // play up. Frame byte 0 says which step the 12345 belongs to.
    EXPECT_EQ(receive_frame_inputs(nullptr), 1);
    EXPECT_EQ(g_desync_detected, 1);
}

TEST_F(net_play, what_a_slot_outside_the_game_sends_is_dropped_and_logged_never_applied) {
    melee_setup_object.ready[2] = 0;  // slot 2 is connected but not in the game
    send_from(2, input_bytes(0, 0));
    send_from(2, message_of(7, 132));
    send_frame_input();
    // Slot 1 has yet to send, so there is no step. Slot 2 is not waited for, as the step after
    // slot 1's input shows.
    EXPECT_EQ(receive_frame_inputs(nullptr), 0);
    EXPECT_EQ(g_input_rings[2].count, 0);
    EXPECT_NE(debug_.find("!!!: A game message (kind 0, 36 bytes) from player 2 was dropped: its sender is not in "
                          "the game."),
              std::string::npos)
        << debug_;
    // Play goes on with the players of the game.
    send_from(1, input_bytes(0, 0));
    EXPECT_EQ(receive_frame_inputs(nullptr), 1);
    // The second packet of slot 2 was a chat, and it leaves no line either.
    EXPECT_EQ(g_message_queue.records.count(), 0);
}

// A player of the game whose message cannot be taken has lost its turn for
// good: play ends, with the reason on the message line, instead of every
// machine waiting for an input that can never come in turn.
TEST_F(net_play, a_message_of_a_player_of_the_game_that_cannot_be_taken_ends_play_saying_why) {
    const struct {
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {stretched_input(0, 50), "its length is not that of its kind"},
        {input_bytes(900, 0), "its input number is not the sender's next"},
        {leaving_for(0), "a player can only say that it leaves itself"},
        {with(input_bytes(0, 0), 22, 5), "more than four key events"},
        {with(input_bytes(0, 0), 21, 6), "no such control scheme"},
        {message_of(77, 12), "no message has its kind"},
    };
    melee_setup_object.set_player_name("Brom", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // Deleting the last round's game clears ready[0], because the network is running, so the
        // ready slots are set again below. The reset takes the expected input numbers back to 0,
        // which the good inputs of this round rely on.
        delete game_object;
        game_object = new game;
        reset_network_game_state();
        g_message_queue.records.clear();
        melee_setup_object.ready = {1, 1, 1, 0};
        send_from(1, c.bytes);
        // Its real next input after it changes nothing.
        send_from(1, input_bytes(0, 0));
        send_from(2, input_bytes(0, 0));
        send_frame_input();
        // Slots 0 and 2 have their inputs, but slot 1 lost its turn with the bad packet, so no
        // step is made. The reason is put on the queue once, although slot 1 went on sending.
        EXPECT_EQ(receive_frame_inputs(game_object), 0);
        EXPECT_EQ(game_object->stop_requested, 1u);
        EXPECT_EQ(game_object->stop_kind, 1);
        ASSERT_EQ(g_message_queue.records.count(), 1);
        EXPECT_EQ(std::string(g_message_queue.records[0].text.data()),
                  std::string("Brom sent what play cannot take: ") + c.reason + ".");
        EXPECT_EQ(g_message_queue.records[0].seconds, 10);
        // The stop is a request: this machine counts as ready until its game is deleted.
        EXPECT_EQ(melee_setup_object.ready[0], 1);
    }
    delete game_object;
    game_object = nullptr;
    g_message_queue.records.clear();
}

TEST_F(net_play, a_player_who_leaves_is_dropped_after_its_last_input_and_chat_is_shown) {
    std::vector<uint8_t> chat = message_of(7, 132);
    // The eleven letters are copied without an end; the zeros from message_of supply it.
    std::memcpy(&chat[4], "well fought", 11);
    melee_setup_object.set_player_name("Brom", 1);
    send_from(1, chat);
    send_from(2, input_bytes(0, 0));
    // Sent behind slot 2's input 0, which has to be used up before the slot is dropped.
    send_from(2, leaving_for(2));
    send_frame_input();
    send_from(1, input_bytes(0, 0));
    // Its last input is applied with the others', as on every machine.
    EXPECT_EQ(receive_frame_inputs(nullptr), 1);
    EXPECT_EQ(g_input_rings[2].count, 0);
    EXPECT_EQ(melee_setup_object.ready[2], 1);
    // Then it is waited for no more.
    g_frames_sent = 1;
    send_frame_input();
    send_from(1, input_bytes(1, 1));
    // Two inputs now make a step. Slot 2 goes in this call and not in the one before, though its
    // leaving message had been sent by then.
    EXPECT_EQ(receive_frame_inputs(nullptr), 1);
    EXPECT_EQ(melee_setup_object.ready[2], 0);
    EXPECT_EQ(player_present(2), 0);
    bool shown = false;
    for (const message_record& r : g_message_queue.records)
        if (std::string(r.text.data()) == "Brom: well fought") shown = r.seconds == 4;
    EXPECT_TRUE(shown);
}

// A game that ends while the network runs tells every player that this one
// leaves, and this slot is no longer ready.
TEST_F(net_play, deleting_the_game_sends_the_leaving_message) {
    game_object = new game;
    delete game_object;
    game_object = nullptr;
    EXPECT_EQ(melee_setup_object.ready[0], 0);
    for (size_t peer = 1; peer < peers_.size(); ++peer) {
        uint8_t buffer[net_max_packet]{};
        int32_t from = -1;
        // One receive is made for each joiner, so the leaving message has to be the first thing it
        // hears: 8 bytes, kind 5, slot 0.
        ASSERT_EQ(peers_[peer]->transport->receive(buffer, from, 0, 60.0f), 8) << peer;
        EXPECT_EQ(from, 0);
        EXPECT_EQ(buffer[1], 5);
        EXPECT_EQ(record_bytes::get_u32(buffer + 4), 0u);
    }
}

// The link-up waits a frame at a time: it takes a frame input that comes
// first as the player's word, tells who it still waits for after a second,
// and gives up after the session's silence limit, or at the player's word.
TEST_F(net_play, the_link_up_waits_a_frame_at_a_time_and_gives_up_after_the_silence_limit) {
    struct link_case {
        const char* what;
        bool second_sends_an_input;
        bool escape;
    };
    // In the first round both joiners are heard and the link-up ends at once. In the other two
    // slot 2 stays silent, and the wait ends at the limit or by giving up.
    for (const link_case& c : {link_case{"everyone there", true, false}, link_case{"one silent", false, false},
                               link_case{"escape", false, true}}) {
        SCOPED_TRACE(c.what);
        delete game_object;
        game_object = new game;
        melee_setup_object.ready = {1, 1, 1, 0};
        melee_setup_object.set_player_name("Brom", 1);
        melee_setup_object.set_player_name("Cael", 2);
        reset_network_game_state();
        g_message_queue.records.clear();
        g_game_keyboard = 1;
        link_up_players();
        // Slot 1 is heard through this packet in each round, so the notice below names slot 2
        // alone.
        send_from(1, message_of(7, 132));
        if (c.second_sends_an_input) send_from(2, input_bytes(0, 0));
        const int32_t first = link_up_frame(game_object);
        if (c.second_sends_an_input) {
            EXPECT_EQ(first, 1);
            EXPECT_EQ(g_link_up.active, 0);
            EXPECT_EQ(g_input_rings[2].count, 1) << "the input waits for the first step";
            EXPECT_EQ(g_game_keyboard, 1);
            continue;
        }
        EXPECT_EQ(first, 0);
        EXPECT_EQ(g_game_keyboard, 0) << "the page takes the keys meanwhile";
        host::advance_virtual_clock(link_up_notice_ms);
        EXPECT_EQ(link_up_frame(game_object), 0);
        ASSERT_EQ(g_message_queue.records.count(), 1);
        EXPECT_STREQ(g_message_queue.records[0].text.data(), "Waiting for Cael.");
        if (c.escape) {
            give_up_link_up(exchange_left_text);
            EXPECT_STREQ(g_link_up.failure.data(), exchange_left_text);
        } else {
            // The notice time has passed already, so this brings the wait to one millisecond under
            // the limit, and the single millisecond after it reaches it.
            host::advance_virtual_clock(link_up_silence_ms - link_up_notice_ms - 1);
            EXPECT_EQ(link_up_frame(game_object), 0);
            EXPECT_EQ(g_link_up.failure[0], '\0') << "still within the limit";
            host::advance_virtual_clock(1);
            EXPECT_EQ(link_up_frame(game_object), 0);
            EXPECT_STREQ(g_link_up.failure.data(), exchange_silent_text);
        }
        EXPECT_EQ(g_link_up.active, 0);
        // The play loop ends play at once: the page goes back to the arena.
        stop_request stop;
        char name[260]{};
        EXPECT_EQ(run_game_frame(game_object, stop, name), 1);
        // Clears the failure text, which would otherwise outlast the round.
        g_link_up = link_up_wait{};
    }
    delete game_object;
    game_object = nullptr;
    g_message_queue.records.clear();
}

// Play that waits for a player's input says for whom after a short stall,
// and the keys go to the page, where Escape leaves play.
TEST_F(net_play, a_match_that_waits_for_a_player_says_for_whom_and_escape_leaves) {
    melee_setup_object.set_player_name("Cael", 2);
    g_message_queue.records.clear();
    game_object = new game;
    g_game_keyboard = 1;
    g_play_wait = play_wait{};
    // The stall is counted from the last step, so it has to start at the virtual present, which
    // SetUp put at 1000 and not at 0.
    g_play_wait.last_step_ms = host::time_ms();
    stop_request stop;
    char name[260]{};
    send_from(1, input_bytes(0, 0));
    EXPECT_EQ(run_game_frame(game_object, stop, name), 0);
    host::advance_virtual_clock(play_stall_notice_ms - 1);
    EXPECT_EQ(run_game_frame(game_object, stop, name), 0);
    EXPECT_EQ(g_message_queue.records.count(), 0) << "a short wait says nothing";
    EXPECT_EQ(g_game_keyboard, 1);
    host::advance_virtual_clock(1);
    EXPECT_EQ(run_game_frame(game_object, stop, name), 0);
    ASSERT_EQ(g_message_queue.records.count(), 1);
    EXPECT_STREQ(g_message_queue.records[0].text.data(), "Waiting for Cael.");
    EXPECT_EQ(g_game_keyboard, 0);
    // 27 is the character code of Escape. The page accepts it now that the keys are its own; the
    // next frame acts on it and returns 1 with a stop of kind 1.
    EXPECT_EQ(g_game_pages[0].typed_char(27), 1);
    EXPECT_EQ(run_game_frame(game_object, stop, name), 1);
    EXPECT_EQ(stop.kind, 1);
    delete game_object;
    game_object = nullptr;
    g_message_queue.records.clear();
    g_play_wait = play_wait{};
}

TEST_F(net_play, sync_reports_compare_in_either_order) {
    // A report is 16 bytes of kind 10: its number at 4, an integer at 8 and a float at 12. Reports
    // are paired by number, counted from 0.
    auto report = [](uint32_t id, uint32_t value, float f) {
        std::vector<uint8_t> b(16, 0);
        b[0] = 16;
        b[1] = 10;
        put_u32(&b[4], id);
        put_u32(&b[8], value);
        record_bytes::put_f32(&b[12], f);
        return b;
    };
    check_sync("first", 5, 1.5f);
    send_from(1, report(0, 5, 1.5f));  // after the own report: they match
    send_from(1, report(1, 6, 2.0f));  // before the own report
    send_frame_input();
    // No joiner sent an input, so no step can come of this call, but the reports are read. Number
    // 0 meets its counterpart and matches; number 1 has none yet and is kept.
    receive_frame_inputs(nullptr);
    EXPECT_EQ(g_desync_detected, 0);
    EXPECT_EQ(g_pending_peer_reports.size(), 1u);
    // This report meets the one kept: 6 equals 6, but 2.5 is not 2.0, so it is a desync, and the
    // kept report is used up.
    check_sync("second", 6, 2.5f);
    EXPECT_EQ(g_desync_detected, 1);
    EXPECT_TRUE(g_pending_peer_reports.empty());
    EXPECT_EQ(g_sync_report_id, 2);
    g_sync_reports.clear();
}

}  // namespace
