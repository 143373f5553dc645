#include "frontend/control_sets.h"

#include <gtest/gtest.h>

#include <string>

#include "render/font.h"

namespace {

key_binding one(int32_t device, int32_t code) {
    key_binding b;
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

std::string text_of(const char* text) { return text != nullptr ? text : "(none)"; }

TEST(binding_text, names_keys_buttons_and_chords) {
    struct binding_case {
        int32_t kind;
        key_binding binding;
        const char* text;
    };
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
    for (int32_t id = 41; id < control_count; ++id) EXPECT_EQ(keys.bindings[static_cast<size_t>(id)].kind, 0) << id;
    EXPECT_STREQ(control_set::control_set_numbered(3).name.data(), "Control Set 3");

    // The Control setting's set binds nothing yet: the keyboard set answers.
    EXPECT_EQ(text_of(control_key_text("JUMP_KEY")), "Space");
    EXPECT_EQ(text_of(control_key_text("jump_key")), "Space");
    EXPECT_EQ(text_of(control_key_text("RESET_ELEV_KEY")), "");  // an action, unbound
    EXPECT_EQ(text_of(control_key_text("NOT_AN_ACTION")), "(none)");

    set_key_text_lookup(control_key_text);
    EXPECT_STREQ(expand_key_names("Press ^JUMP_KEY to jump, ^NOT_AN_ACTION."), "Press Space to jump, ^NOT_AN_ACTION.");
    set_key_text_lookup(nullptr);
}

}  // namespace
