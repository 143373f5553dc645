/*
 * Checks control sets from their text to their stored form: how bindings are named, what the
 * defaults are, how a set is saved and loaded, and how clashing bindings are found. A set loads
 * itself from the registry when it is made and falls back to its defaults if the stored value is
 * missing or malformed. The storage tests therefore put a value in place first and then build a
 * set to see what came of it. Joystick sets also depend on the hat and rudder flags at the moment
 * they are built.
 */
#include "frontend/control_sets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/registry_key.h"
#include "game/record_bytes.h"
#include "host/debug_output.h"
#include "host/registry_store.h"
#include "platform/joystick.h"
#include "render/font.h"

namespace {

key_binding one(int32_t device, int32_t code) {
    key_binding b;
    // kind is the number of inputs in use, so the second code counts for nothing here.
    b.kind = 1;
    b.codes[0] = {device, code};
    return b;
}

key_binding two(input_code a, input_code b) {
    key_binding k;
    k.kind = 2;
    k.codes = {a, b};
    return k;
}

// A null text becomes "(none)", which keeps it apart from an empty one. The difference matters
// below: an action without a key gives "", an unknown action gives null.
std::string text_of(const char* text) { return text != nullptr ? text : "(none)"; }

TEST(binding_text, names_keys_buttons_and_chords) {
    struct binding_case {
        int32_t kind;
        key_binding binding;
        const char* text;
    };
    // The first number is the kind of set, and it decides the wording: code 1 of device 2 is
    // "Button 2" in set 2 but "B Button" in set 5. Two different inputs are joined as a chord, the
    // same one twice is a double tap, and a negative code stands for an input that must be
    // released.
    const binding_case cases[] = {
        {-1, one(0, 72), "Keypad 8"},
        {-1, one(0, 57), "Space"},
        {2, one(2, 1), "Button 2"},
        {5, one(2, 1), "B Button"},
        {4, one(1, 0), "Left Button"},
        {5, two({2, 7}, {2, 23}), "Right Trigger <D=+> Pad Right"},
        {5, two({2, 3}, {2, 3}), "X Button <D=(>double tap<D=)>"},
        {5, two({2, 23}, {2, -7}), "Pad Right"},  // a released input has no name
        {2, two({2, 0}, {2, 27}), "Trigger"},     // nor has the hat centred
        {-1, one(0, -30), "(none)"},
        {-1, key_binding{}, "(none)"},
    };
    for (const binding_case& c : cases) EXPECT_EQ(text_of(binding_text(c.kind, c.binding)), c.text) << c.text;
}

TEST(control_sets, the_keyboard_set_has_its_defaults_and_names_the_keys_of_actions) {
    const control_set keys;
    EXPECT_EQ(keys.kind, -1);
    EXPECT_STREQ(keys.name.data(), "Control Set");
    EXPECT_EQ(text_of(binding_text(-1, keys.bindings[0])), "W");
    EXPECT_EQ(text_of(binding_text(-1, keys.bindings[15])), "Keypad 5");
    EXPECT_EQ(text_of(binding_text(-1, keys.bindings[26])), "Keypad 5");
    // The controls from 41 on start without a key.
    for (int32_t id = 41; id < control_count; ++id) EXPECT_EQ(keys.bindings[static_cast<size_t>(id)].kind, 0) << id;
    EXPECT_STREQ(control_set::control_set_numbered(3).name.data(), "Control Set 3");

    // The Control setting's set binds nothing yet: the keyboard set answers.
    EXPECT_EQ(text_of(control_key_text("JUMP_KEY")), "Space");
    // The names of actions are matched without regard to case.
    EXPECT_EQ(text_of(control_key_text("jump_key")), "Space");
    EXPECT_EQ(text_of(control_key_text("RESET_ELEV_KEY")), "");  // an action, unbound
    EXPECT_EQ(text_of(control_key_text("NOT_AN_ACTION")), "(none)");

    // The lookup is global, so it is removed again after the check. A name it doesn't know stays
    // in the text as written, with its caret and the full stop after it.
    set_key_text_lookup(control_key_text);
    EXPECT_STREQ(expand_key_names("Press ^JUMP_KEY to jump, ^NOT_AN_ACTION."), "Press Space to jump, ^NOT_AN_ACTION.");
    set_key_text_lookup(nullptr);
}

class stored_sets : public ::testing::Test {
protected:
    // Every test starts on an empty registry held in memory and collects the debug output in a
    // string of its own.
    void SetUp() override {
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
        host::capture_debug_output(&debug_);
    }
    void TearDown() override {
        // The capture points to a member of this object, so it ends before the object goes.
        host::capture_debug_output(nullptr);
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
        g_joystick.has_rudder() = 0;
        g_joystick.has_hat() = 0;
        g_cheat_controls = 0;
    }
    static void store(const char* name, std::vector<uint8_t> bytes, uint32_t type = host::registry_binary) {
        host::registry_value value;
        value.type = type;
        value.data = std::move(bytes);
        // The key is created before the value is set, since a fresh registry has none.
        host::registry().create_key(host::registry_root::current_user, g_user_key_path);
        host::registry().set(host::registry_root::current_user, g_user_key_path, name, value);
    }
    // A value that isn't there comes back as an empty one, so tests can check for absence by its
    // data.
    static host::registry_value stored(const char* name) {
        host::registry_value value;
        host::registry().query(host::registry_root::current_user, g_user_key_path, name, value);
        return value;
    }
    std::string debug_;
};

TEST_F(stored_sets, a_fresh_registry_gives_the_defaults_and_a_saved_set_is_1000_bytes) {
    control_set keys;
    EXPECT_EQ(text_of(binding_text(-1, keys.bindings[0])), "W");
    EXPECT_TRUE(stored("Control Set").data.empty()) << "loading writes nothing";
    keys.bindings[7] = key_binding(input_code{0, 30}, input_code{0, 30});
    keys.save();
    const host::registry_value value = stored("Control Set");
    EXPECT_EQ(value.type, host::registry_binary);
    ASSERT_EQ(value.data.size(), 1000u);
    // Each binding takes 20 bytes: the count, then device and code for the first input and the
    // same for the second. Binding 7 starts at 140, so its count is at 140 and its two codes are
    // at 148 and 156.
    EXPECT_EQ(record_bytes::get_i32(&value.data[7 * 20]), 2);
    EXPECT_EQ(record_bytes::get_i32(&value.data[7 * 20 + 8]), 30);
    EXPECT_EQ(record_bytes::get_i32(&value.data[7 * 20 + 16]), 30);
    const control_set again;
    EXPECT_EQ(again.bindings[7], keys.bindings[7]);
    EXPECT_EQ(again.bindings[0], keys.bindings[0]);
    EXPECT_EQ(debug_, "");
}

TEST_F(stored_sets, a_stored_set_that_is_not_one_gives_the_defaults_with_a_message) {
    const control_set defaults;
    // Made while the registry is empty, so these are the bytes of the defaults, and every broken
    // value below starts from them.
    const std::array<uint8_t, 1000> good = defaults.to_bytes();
    // Returns a copy of the good bytes with one 32-bit word replaced, so each case breaks one
    // thing. Offset 20 * 4 is the count of binding 4; 4 bytes on is its first device and 8 bytes
    // on its first code.
    auto with = [&](int offset, int32_t word) {
        std::vector<uint8_t> bytes(good.begin(), good.end());
        record_bytes::put_i32(&bytes[static_cast<size_t>(offset)], word);
        return bytes;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t type;
    } cases[] = {
        {"too short", std::vector<uint8_t>(good.begin(), good.begin() + 980), host::registry_binary},
        {"too long", std::vector<uint8_t>(1200, 0), host::registry_binary},
        {"empty", {}, host::registry_binary},
        {"a count of 3", with(20 * 4, 3), host::registry_binary},
        {"a negative count", with(20 * 4, -1), host::registry_binary},
        {"device 3", with(20 * 4 + 4, 3), host::registry_binary},
        {"scan code 256", with(20 * 4 + 8, 256), host::registry_binary},
        {"scan code -300", with(20 * 4 + 8, -300), host::registry_binary},
        {"a text value", std::vector<uint8_t>(good.begin(), good.end()), host::registry_string},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The message must come from this case's load and not from the one before.
        debug_.clear();
        store("Control Set", c.bytes, c.type);
        const control_set keys;
        // The whole set falls back: one bad word in binding 4 costs all the stored bindings, not
        // just that one.
        EXPECT_EQ(keys.to_bytes(), good);
        EXPECT_NE(debug_.find("!!!: The stored \"Control Set\" is no control set"), std::string::npos) << debug_;
    }
    // The unbound forms and a second code that is not in use are well formed.
    auto fine = with(20 * 4 + 8, code_key_0_up);
    // Byte 112 is the second device of binding 5. It isn't checked, because that binding has only
    // one input, so even 77 passes.
    record_bytes::put_i32(&fine[20 * 5 + 12], 77);
    store("Control Set", fine);
    debug_.clear();
    const control_set keys;
    EXPECT_EQ(keys.bindings[4].codes[0].code, code_key_0_up);
    EXPECT_EQ(debug_, "");
}

TEST_F(stored_sets, the_joystick_sets_follow_the_stick_and_name_their_inputs) {
    // The flag is set before the set is made. With a hat the plain trigger also needs the hat
    // centred, code 27, so that it doesn't fire along with the chord "POV Back" and trigger.
    g_joystick.has_hat() = 1;
    const control_set stick = control_set::control_set_numbered(2);
    EXPECT_EQ(text_of(binding_text(2, stick.bindings[26])), "Trigger");
    EXPECT_EQ(stick.bindings[26], key_binding(input_code{2, 0}, input_code{2, 27}));
    EXPECT_EQ(text_of(binding_text(2, stick.bindings[25])), "POV Back <D=+> Trigger");
    EXPECT_EQ(text_of(binding_text(2, stick.bindings[2])), "Stick Right");
    EXPECT_EQ(stick.bindings[4].kind, 0);
    g_joystick.has_rudder() = 1;
    // A new set is made because the first keeps its bindings. With a rudder, control 2 moves from
    // the stick to the rudder and control 4, unbound until now, gets the stick.
    const control_set rudder = control_set::control_set_numbered(2);
    EXPECT_EQ(text_of(binding_text(2, rudder.bindings[2])), "Rudder Right");
    EXPECT_EQ(text_of(binding_text(2, rudder.bindings[4])), "Stick Right");

    const control_set pad = control_set::control_set_numbered(5);
    EXPECT_EQ(text_of(binding_text(5, pad.bindings[28])), "X Button <D=(>double tap<D=)>");
    EXPECT_EQ(text_of(binding_text(5, pad.bindings[4])), "Right Trigger <D=+> Pad Right");
    EXPECT_EQ(text_of(binding_text(5, pad.bindings[2])), "Pad Right");
    const control_set qelm = control_set::control_set_numbered(3);
    EXPECT_EQ(text_of(binding_text(3, qelm.bindings[0])), "POV Forward");
    const control_set mouse = control_set::control_set_numbered(4);
    EXPECT_EQ(text_of(binding_text(4, mouse.bindings[21])), "Left Button");
    for (int32_t kind : {0, 1})
        for (const key_binding& b : control_set::control_set_numbered(kind).bindings) EXPECT_EQ(b.kind, 0) << kind;
}

TEST_F(stored_sets, conflicts_are_found_and_shadowed_keys_wait_for_their_modifier) {
    control_set set;
    // The defaults are cleared, so only the bindings placed here can clash.
    set.bindings = {};
    constexpr int32_t left_shift = 42;
    set.bindings[3] = key_binding(input_code{0, 30});
    set.bindings[12] = key_binding(input_code{0, 30}, input_code{0, 30});
    EXPECT_EQ(control_set::check_conflicts(set, 12), 0) << "a double tap of the key is no conflict";
    set.bindings[12] = key_binding(input_code{0, 30});
    EXPECT_EQ(control_set::check_conflicts(set, 12), 1);
    // Controls 3 and 12 still clash, but only clashes of the control passed in are reported.
    EXPECT_EQ(control_set::check_conflicts(set, 20), 0) << "neither control is the one asked about";

    set.bindings = {};
    set.bindings[3] = key_binding(input_code{0, 30});
    set.bindings[5] = key_binding(input_code{0, left_shift}, input_code{0, 30});
    EXPECT_EQ(control_set::check_conflicts(set, 5), 0);
    // Shift with the key is the chord of control 5, so the plain key of control 3 is rewritten to
    // need Shift released, written as -42. Otherwise the chord would set off both controls.
    EXPECT_EQ(set.bindings[3], key_binding(input_code{0, 30}, input_code{0, -left_shift}));
    // A second, different modifier of the same key is a conflict and rewrites nothing.
    set.bindings[3] = key_binding(input_code{0, 30});
    // A binding has room for one released modifier beside its key, and here 42 and 29 would both
    // need it, so the clash is reported instead.
    set.bindings[6] = key_binding(input_code{0, 29}, input_code{0, 30});
    EXPECT_EQ(control_set::check_conflicts(set, 6), 1);
    EXPECT_EQ(set.bindings[3], key_binding(input_code{0, 30}));
    // Without any modifier left, a released form becomes a plain key again.
    set.bindings = {};
    set.bindings[3] = key_binding(input_code{0, 30}, input_code{0, -left_shift});
    // The call is made for its rewriting alone; the result isn't looked at.
    control_set::check_conflicts(set, 3);
    EXPECT_EQ(set.bindings[3], key_binding(input_code{0, 30}));
    // Hat modifiers are axes: several of them still rewrite to the hat centred.
    set.bindings = {};
    set.bindings[26] = key_binding(input_code{2, 0});
    // Codes 29 and 31 are two directions of one hat, so the single centred code 27 rules out both
    // chords at once and no clash is left.
    set.bindings[25] = key_binding(input_code{2, 29}, input_code{2, 0});
    set.bindings[27] = key_binding(input_code{2, 31}, input_code{2, 0});
    EXPECT_EQ(control_set::check_conflicts(set, 26), 0);
    EXPECT_EQ(set.bindings[26], key_binding(input_code{2, 0}, input_code{2, 27}));
    // A chord and the same chord in the other order.
    set.bindings = {};
    set.bindings[1] = key_binding(input_code{0, 29}, input_code{0, 30});
    set.bindings[2] = key_binding(input_code{0, 30}, input_code{0, 29});
    // The order of the two inputs makes no difference to a clash.
    EXPECT_EQ(control_set::check_conflicts(set, 2), 1);

    // Controls from 39 on take part only with the cheat switch.
    set.bindings = {};
    set.bindings[40] = key_binding(input_code{0, 30});
    set.bindings[45] = key_binding(input_code{0, 30});
    EXPECT_EQ(control_set::check_conflicts(set, 45), 0);
    // The bindings are the same as before; the switch alone turns the answer from 0 to 1. TearDown
    // sets it back.
    g_cheat_controls = 1;
    EXPECT_EQ(control_set::check_conflicts(set, 45), 1);
}

}  // namespace

