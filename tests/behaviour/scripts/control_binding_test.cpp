/*
 * Exercises player controls from their names to their byte form. An input_code names a key on one
 * device, a key_binding joins one or two codes into a chord, and a control_binding holds up to two
 * alternative chords. The devices fixture feeds bits into three input_device objects step by step,
 * and the bindings then say whether they are down, have changed or were double-tapped. Those
 * answers depend on earlier steps as well as the latest, so the order of steps matters. The last
 * tests encode a set of controls and check that decoding restores it or refuses it untouched.
 */
#include "behaviour/scripts/control_binding.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/input_device.h"

namespace {

TEST(key_id_from_name, finds_a_control_without_regard_to_case) {
    EXPECT_EQ(key_id_from_name("RESET_ELEV_KEY"), 49);
    EXPECT_EQ(key_id_from_name("reset_elev_key"), 49);
    EXPECT_EQ(key_id_from_name("MOVE_FORWARD_KEY"), 0);
    EXPECT_EQ(key_id_from_name("ENEMY_TOGGLE_KEY"), 42);
    EXPECT_EQ(key_id_from_name("NOT_A_KEY"), -1);
    EXPECT_EQ(key_id_from_name(""), -1);
    // Id 41 has no name, and a null name finds that entry instead of giving -1.
    EXPECT_EQ(key_id_from_name(nullptr), 41);
    EXPECT_STREQ(control_key_name(26), "ARCADE_ATTACK_KEY1");
    EXPECT_EQ(control_key_name(41), nullptr);
    EXPECT_EQ(control_key_name(50), nullptr);
}

// A negative code means the key is not held, and flipping changes the sign: 30 becomes -30. Zero
// has no negative, so key 0 flips to code_key_0_up, which itself flips to 0x10000000 rather than
// back to 0. On device 2 codes 28 and 31 are axes and flip to 27, a code that counts as unbound
// there but not on device 1.
TEST(input_code, unbound_axis_and_released_forms) {
    const struct {
        input_code code;
        bool unbound, axis;
        input_code flipped;
    } cases[] = {
        {{0, 30}, false, false, {0, -30}},
        {{0, 0}, false, false, {0, code_key_0_up}},
        {{0, -30}, true, false, {0, 30}},
        {{0, code_key_0_up}, true, false, {0, 0x10000000}},
        {{2, 27}, true, false, {2, -27}},
        {{1, 27}, false, false, {1, -27}},
        {{2, 28}, false, true, {2, 27}},
        {{2, 31}, false, true, {2, 27}},
        {{0, 31}, false, false, {0, -31}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.code.is_unbound(), c.unbound) << c.code.device << ":" << c.code.code;
        EXPECT_EQ(c.code.is_axis(), c.axis) << c.code.device << ":" << c.code.code;
        EXPECT_EQ(c.code.flip_axis(), c.flipped) << c.code.device << ":" << c.code.code;
    }
}

// The brain's three devices, stepped as the game step does: the press
// counters count first, then the step's input arrives. Each is a device of
// 32 controls, so the keyboard here has codes 0 to 31 only.
class devices : public ::testing::Test {
protected:
    void step(uint32_t keyboard_bits, uint32_t joystick_bits = 0) {
        for (input_device* d : {&keys_, &mouse_, &stick_}) d->update_counts();
        for (auto [d, bits] : {std::pair{&keys_, keyboard_bits}, std::pair{&mouse_, 0u}, std::pair{&stick_, joystick_bits}}) {
            // The old bits must be saved before assign replaces them, because a transition is the
            // difference between two steps.
            d->previous = d->current;
            d->current.assign(bits);
        }
    }
    static constexpr uint32_t bit(int n) { return 1u << n; }

    input_device keys_;
    input_device mouse_;
    input_device stick_;
    control_devices all_{&keys_, &mouse_, &stick_};
};

TEST_F(devices, a_not_held_code_is_held_while_its_key_is_up) {
    const key_binding up(input_code{0, -30});
    step(0);
    EXPECT_EQ(up.is_down(all_), 1);
    step(bit(30));
    EXPECT_EQ(up.is_down(all_), 0);
    EXPECT_EQ(up.transition(all_), 2) << "the condition stopped holding";
    step(0);
    EXPECT_EQ(up.transition(all_), 1);
    const key_binding key0_up(input_code{0, code_key_0_up});
    EXPECT_EQ(key0_up.is_down(all_), 1);
    step(bit(0));
    EXPECT_EQ(key0_up.is_down(all_), 0);
    EXPECT_EQ(key0_up.double_tapped(all_), 0);
}

TEST_F(devices, a_double_tap_counts_within_six_steps) {
    // The same code twice does not mean a chord of two keys but two presses of one key.
    const key_binding tap(input_code{0, 5}, input_code{0, 5});
    const control_binding control(tap);
    for (int apart : {2, 6, 7}) {
        // Ten empty steps push the previous round's presses out of the six-step window, so the
        // next press is a first one again.
        for (int i = 0; i < 10; ++i) step(0);
        step(bit(5));
        EXPECT_EQ(control.is_down(all_), 0) << "a first press alone is no double tap";
        // With apart at 6 this gives five empty steps, so the second press falls six steps after
        // the first.
        for (int i = 1; i < apart; ++i) step(0);
        step(bit(5));
        const int expected = apart <= 6 ? 1 : 0;
        EXPECT_EQ(control.is_down(all_), expected) << apart << " steps apart";
        // A double tap holds for one step, so it begins and ends at once: 1 for the start plus 2
        // for the end makes 3.
        EXPECT_EQ(control.transition(all_), 3 * expected) << apart << " steps apart";
        EXPECT_EQ(control.double_tapped(all_), 0) << "a double-tap chord answers no double tap of its own";
        step(bit(5));
        EXPECT_EQ(control.is_down(all_), 0) << "only in the step of the second press";
    }
}

TEST_F(devices, a_chord_of_two_keys_reports_completion_and_release_once) {
    const control_binding chord(input_code{0, 29}, input_code{0, 17});
    const struct {
        uint32_t bits;
        int down, transition;
    } steps[] = {
        {0, 0, 0},
        {bit(29), 0, 0},
        {bit(29) | bit(17), 1, 1},  // the second key completes the chord
        {bit(29) | bit(17), 1, 0},
        {bit(29), 0, 2},             // one key let go
        {bit(29), 0, 0},
        {bit(29) | bit(17), 1, 1},
        {0, 0, 2},                   // both at once
        {0, 0, 0},
    };
    int n = 0;
    for (const auto& s : steps) {
        // Transitions describe the whole chord, not its keys, and depend on the row before: going
        // from both keys to none gives a single 2, and still holding 29 after 17 was let go gives
        // 0. The rows therefore cannot be reordered.
        step(s.bits);
        EXPECT_EQ(chord.is_down(all_), s.down) << "step " << n;
        EXPECT_EQ(chord.transition(all_), s.transition) << "step " << n;
        ++n;
    }
}

TEST_F(devices, a_modifier_released_chord_double_taps_only_while_the_modifier_is_up) {
    // The gamepad's turn: pad right while the right trigger is not held.
    const key_binding turn(input_code{2, 23}, input_code{2, -7});
    const key_binding with_trigger(input_code{2, 7}, input_code{2, 23});
    step(0);
    // Key 23 is pressed twice, two steps apart and so inside the window, with 7 up throughout: the
    // binding with -7 answers and the one with 7 does not.
    step(0, bit(23));
    step(0, 0);
    step(0, bit(23));
    EXPECT_EQ(turn.double_tapped(all_), 1);
    EXPECT_EQ(turn.is_down(all_), 1);
    EXPECT_EQ(with_trigger.double_tapped(all_), 0);
    // The same taps with 7 held turn both answers round. This step also releases 23, so that the
    // next one is a new press.
    step(0, bit(7));
    step(0, bit(7) | bit(23));
    step(0, bit(7));
    step(0, bit(7) | bit(23));
    EXPECT_EQ(turn.double_tapped(all_), 0);
    EXPECT_EQ(turn.is_down(all_), 0);
    EXPECT_EQ(with_trigger.double_tapped(all_), 1);
    EXPECT_EQ(with_trigger.is_down(all_), 1);
}

TEST_F(devices, alternatives_join_and_an_empty_control_never_acts) {
    control_binding either(input_code{0, 17});
    either.add_chord(key_binding(input_code{1, 0}));
    either.add_chord(key_binding(input_code{0, 18}));  // a third is refused
    EXPECT_EQ(either.count, 2);
    step(0);
    // step feeds the mouse zero, so its bit is set by hand afterwards; previous is still zero and
    // the button counts as just pressed.
    mouse_.current.assign(1);
    EXPECT_EQ(either.is_down(all_), 1);
    EXPECT_EQ(either.transition(all_) & 1, 1);
    // The mouse bit is still set, so the control goes quiet because its second chord is gone.
    either.keep_first();
    EXPECT_EQ(either.is_down(all_), 0);
    EXPECT_EQ(either.first_kind(), 1);
    EXPECT_EQ(either.first_code(0), 17);

    const control_binding none;
    const control_devices missing{};
    for (uint32_t bits : {0u, 0xFFFFFFFFu}) {
        step(bits);
        EXPECT_EQ(none.is_down(all_) | none.transition(all_) | none.double_tapped(all_), 0);
        EXPECT_EQ(either.is_down(missing), 0) << "a device the brain lacks holds nothing";
    }
}

TEST(key_binding, equality_compares_the_codes_in_use) {
    key_binding a(input_code{0, 17});
    key_binding b(input_code{0, 17});
    b.codes[1] = {2, 9};  // unused by a one-code chord
    EXPECT_EQ(a, b);
    EXPECT_FALSE(key_binding(input_code{0, 17}, input_code{0, 18}) == key_binding(input_code{0, 18}, input_code{0, 17}));
    EXPECT_FALSE(a == key_binding());
    EXPECT_EQ(key_binding(), key_binding());
}


// A set of one-key controls 0..49 on keys 100 + id, with control 7 (jump)
// rebound to a mouse-and-key chord plus a joystick alternative.
control_binding_set rebound_set() {
    control_binding_set set;
    for (int32_t id = 0; id < control_count; ++id)
        set[static_cast<size_t>(id)] = control_binding(input_code{device_keyboard, 100 + id});
    set[7] = control_binding(input_code{device_mouse, 1}, input_code{device_keyboard, -42});
    set[7].add_chord(key_binding(input_code{device_joystick, joystick_first_axis_code}));
    set[12] = control_binding();
    return set;
}

// Compares the raw fields because == skips codes that a chord does not use, and the wire form must
// carry those too.
void expect_same_fields(const control_binding_set& a, const control_binding_set& b) {
    for (size_t id = 0; id < a.size(); ++id) {
        ASSERT_EQ(a[id].count, b[id].count) << id;
        for (size_t i = 0; i < 2; ++i) {
            ASSERT_EQ(a[id].chords[i].kind, b[id].chords[i].kind) << id;
            ASSERT_EQ(a[id].chords[i].codes, b[id].chords[i].codes) << id;
        }
    }
}

TEST(control_binding_set, a_rebound_set_survives_the_wire_form_field_for_field) {
    const control_binding_set sent = rebound_set();
    // With the 0xEE filler, a byte that the encoder leaves unwritten cannot pass for a zero.
    std::vector<uint8_t> bytes(control_binding_set_bytes, 0xEE);
    encode_control_bindings(sent, bytes.data());
    // Control 7 starts at 7 x 44: count 2, then chord 0 of kind 2 on device 1.
    const std::vector<uint8_t> jump(bytes.begin() + 7 * 44, bytes.begin() + 7 * 44 + 12);
    EXPECT_EQ(jump, (std::vector<uint8_t>{2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}));
    // A control takes 44 bytes: a 4-byte count and two chords of 20, each a 4-byte kind and two
    // codes of 8 with the device first. Offset 20 is 4 + 4 + 8 + 4, the second code of chord 0;
    // -42 is 0xFFFFFFD6, and its low byte comes first.
    EXPECT_EQ(bytes[7 * 44 + 20], 0xD6) << "-42 little-endian";
    control_binding_set got;
    ASSERT_TRUE(decode_control_bindings(bytes.data(), bytes.size(), got));
    expect_same_fields(sent, got);
    EXPECT_FALSE(got[7].chords[0] == control_binding_set{}[7].chords[0]);
}

TEST(control_binding_set, a_damaged_record_is_refused_and_leaves_the_set_as_it_was) {
    struct damage {
        const char* what;
        size_t offset;  // of the int32 written, within the record
        int32_t value;
        size_t size;    // of the record handed over
    };
    const size_t full = control_binding_set_bytes;
    const damage cases[] = {
        {"count 3", 3 * 44, 3, full},
        {"count -1", 49 * 44, -1, full},
        {"kind 3 of a chord in use", 5 * 44 + 4, 3, full},
        {"device 3 of a code in use", 9 * 44 + 8, 3, full},
        {"device -1 of the second chord in use", 7 * 44 + 24 + 4, -1, full},
        {"a record one byte short", 0, 1, full - 1},
        {"a record one byte long", 0, 1, full + 1},
        {"no record", 0, 1, 0},
    };
    const control_binding_set sent = rebound_set();
    for (const damage& d : cases) {
        // One byte longer than a record, so that the case handing over full + 1 stays inside the
        // buffer.
        std::vector<uint8_t> bytes(full + 1, 0);
        encode_control_bindings(sent, bytes.data());
        const auto value = static_cast<uint32_t>(d.value);
        // Written low byte first, as the encoder does. The size cases put 1 over the count of
        // control 0, which is 1 already, so their size alone is at fault.
        for (size_t i = 0; i < 4; ++i) bytes[d.offset + i] = static_cast<uint8_t>(value >> (8 * i));
        control_binding_set kept;
        // Not a default set, so a decoder that cleared or partly filled its target before refusing
        // would be noticed.
        kept[0] = control_binding(input_code{device_keyboard, 5});
        const control_binding_set before = kept;
        EXPECT_FALSE(decode_control_bindings(bytes.data(), d.size, kept)) << d.what;
        expect_same_fields(before, kept);
    }
    // Fields no chord uses are the sender's business: a stray device there
    // is kept, not refused.
    std::vector<uint8_t> bytes(full, 0);
    encode_control_bindings(sent, bytes.data());
    bytes[20 * 44 + 24] = 9;  // the second chord of a one-chord control
    bytes[20 * 44 + 4 + 12] = 9;  // the second code of a one-code chord
    control_binding_set got;
    ASSERT_TRUE(decode_control_bindings(bytes.data(), bytes.size(), got));
    EXPECT_EQ(got[20].chords[1].kind, 9);
    EXPECT_EQ(got[20].chords[0].codes[1].device, 9);
}

}  // namespace
