// Palette effects run by their threads: what a statement has done to the
// shown palette or to the game's palette level after some steps, whether its
// thread still holds it, and the faults of the statements.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "events/palette_effects.h"
#include "render/palette_manager.h"
#include "tests/events/script_fixture.h"

namespace {

using test_support::script_test;

// Fixture for the effects that work directly on the global palette manager and for those that
// write the game state's fade level. The manager outlives a test, so both of its palettes are
// copied before the known colours go in and put back afterwards; otherwise a cycled range would
// leak into the next test.
class palette_effects_test : public script_test {
protected:
    void SetUp() override {
        script_test::SetUp();
        saved_ = palette_manager_object.shown;
        saved_adjusted_ = palette_manager_object.adjusted;
        // Entries 16 to 23 hold reds 1 to 8; every other entry is grey 30.
        for (int32_t i = 0; i < 256; ++i)
            for (int32_t k = 0; k < 3; ++k) {
                // An entry is three consecutive bytes, red first, so colour k of entry i lies at 3
                // * i + k: the red of entry 16 is byte 48.
                const auto at = static_cast<size_t>(3 * i + k);
                palette_manager_object.adjusted.entries[at] = 30;
                palette_manager_object.shown.entries[at] = 30;
            }
        for (int32_t i = 16; i <= 23; ++i) {
            // Only the red byte is replaced, so green and blue of these entries stay 30. Giving
            // all eight a different red lets a rotation be read off exactly.
            palette_manager_object.adjusted.entries[static_cast<size_t>(3 * i)] = static_cast<uint8_t>(i - 15);
            palette_manager_object.shown.entries[static_cast<size_t>(3 * i)] = static_cast<uint8_t>(i - 15);
        }
    }
    void TearDown() override {
        palette_manager_object.shown = saved_;
        palette_manager_object.adjusted = saved_adjusted_;
        // The fade test sets this switch and leaves it set, so it is cleared here for whichever
        // test runs next.
        g_palette_fading_off = 0;
        script_test::TearDown();
    }
    // Reads the shown palette, not the adjusted one, because the shown one is where the cyclers
    // and oscillators leave their result.
    static std::array<uint8_t, 8> reds() {
        std::array<uint8_t, 8> out{};
        for (int32_t i = 0; i < 8; ++i) out[static_cast<size_t>(i)] = palette_manager_object.shown.red(16 + i);
        return out;
    }

    rgb_palette saved_;
    rgb_palette saved_adjusted_;
};

using reds = std::array<uint8_t, 8>;
constexpr reds in_place{1, 2, 3, 4, 5, 6, 7, 8};

// One run from a fresh start: the statement, how many steps of 1/18 s its thread gets, and the
// reds expected in entries 16 to 23.
struct cycle_case {
    const char* statement;
    int32_t steps;
    reds after;
};

// A thread launched from outside the runner first runs with 1/18 s, so the
// first step of one colour (1/8 s) falls in the third step.
TEST_F(palette_effects_test, cyclers_and_oscillators_move_the_range_and_never_finish) {
    // At speed 1.0 the eight colours make one full turn a second, and only whole colours count.
    // Nine steps are 0.5 s, so the range moves by 4 and begins with 5; seventeen steps give 7.55,
    // so it moves by 7 and begins with 8. Speed 4.0 after two steps gives 3.55, so 3. A negative
    // speed turns the other way, while speed zero or a range of one entry leaves the colours in
    // place.
    const cycle_case cases[] = {
        {"color_cycler(16, 23, 1.0)", 2, in_place},
        {"color_cycler(16, 23, 1.0)", 3, {2, 3, 4, 5, 6, 7, 8, 1}},
        {"color_cycler(16, 23, 1.0)", 18, in_place},
        {"color_cycler(16, 23, -1.0)", 3, {8, 1, 2, 3, 4, 5, 6, 7}},
        {"color_cycler(16, 23, 1.0)", 9, {5, 6, 7, 8, 1, 2, 3, 4}},
        {"color_cycler(16, 23, 1.0)", 17, {8, 1, 2, 3, 4, 5, 6, 7}},
        {"color_cycler(16, 23, 1.0)", 18 * 60, in_place},
        {"color_cycler(16, 23, 4.0)", 2, {4, 5, 6, 7, 8, 1, 2, 3}},
        {"color_cycler(16, 23, 0.0)", 18, in_place},
        {"color_cycler(16, 16, 1.0)", 18, in_place},
        // A flat wave of 1 copies the adjusted colours; of 2 doubles them.
        {"color_oscillator(16, 23, 0.0, 0.0, 1.0, 0.0)", 1, in_place},
        {"color_oscillator(16, 23, 0.0, 0.0, 2.0, 0.0, 1.0)", 1, {2, 4, 6, 8, 10, 12, 14, 16}},
    };
    for (const cycle_case& c : cases) {
        // Drops the previous row's thread, which never ends by itself; without this the count of
        // one below would fail from the second row on.
        delete_all_events();
        // A cycler leaves the shown range rotated, so each row begins by putting the reds back in
        // order. The adjusted palette keeps the values from SetUp.
        for (int32_t i = 16; i <= 23; ++i)
            palette_manager_object.shown.entries[static_cast<size_t>(3 * i)] = static_cast<uint8_t>(i - 15);
        load(std::string("s { ") + c.statement + "; }");
        launch("s");
        steps(c.steps);
        EXPECT_EQ(reds(), c.after) << c.statement << " after " << c.steps;
        EXPECT_EQ(event_threads.count, 1) << c.statement;
        // Entry 24 lies just above the range, so its grey shows that the effect did not write past
        // its high end.
        EXPECT_EQ(palette_manager_object.shown.red(24), 30) << c.statement;
    }
}

// The level is the state's fade percentage, and done tells whether the thread must have ended by
// the last of the steps.
struct fade_case {
    const char* statement;
    int32_t steps;
    float level;
    std::array<int32_t, 3> colour;
    bool done;
};

TEST_F(palette_effects_test, fades_and_washes_take_the_game_s_level_and_end_after_their_time) {
    // A fade of 2.0 s takes 36 steps: 18 of them leave 50 percent, and 35 leave about 2.78 with
    // the thread still running. Outward fades and wash_out fall to 0, inward ones and wash_in rise
    // to 100. A finished wash_in also returns the colour to black, whereas a finished wash_out
    // keeps its own.
    const fade_case cases[] = {
        {"palette_fader(0, 255, \"fade_out\", 2.0)", 18, 50.0f, {0, 0, 0}, false},
        {"palette_fader(0, 255, \"fade_out\", 2.0)", 35, 100.0f - 35.0f / 36.0f * 100.0f, {0, 0, 0}, false},
        {"palette_fader(0, 255, \"fade_out\", 2.0)", 36, 0.0f, {0, 0, 0}, true},
        {"palette_fader(0, 255, \"fade_outward\", 2.0)", 36, 0.0f, {0, 0, 0}, true},
        {"palette_fader(0, 255, \"fade_in\", 2.0)", 9, 25.0f, {0, 0, 0}, false},
        {"palette_fader(0, 255, \"fade_in\", 2.0)", 36, 100.0f, {0, 0, 0}, true},
        {"palette_washer(0, 255, \"wash_in\", 1.0, 63, 0, 0)", 9, 50.0f, {63, 0, 0}, false},
        {"palette_washer(0, 255, \"wash_in\", 1.0, 63, 0, 0)", 18, 100.0f, {0, 0, 0}, true},
        {"palette_washer(0, 255, \"wash_out\", 1.0, 0, 0, 40)", 9, 50.0f, {0, 0, 40}, false},
        {"palette_washer(0, 255, \"wash_out\", 1.0, 0, 0, 40)", 18, 0.0f, {0, 0, 40}, true},
    };
    for (const fade_case& c : cases) {
        delete_all_events();
        *game_object->state = game_state{};
        load(std::string("s { ") + c.statement + "; }");
        launch("s");
        steps(c.steps);
        const game_state& state = *game_object->state;
        // The elapsed time is a sum of rounded fractions of a second, so the level is compared
        // with a tolerance.
        EXPECT_NEAR(state.fade_percent, c.level, 0.01f) << c.statement << " after " << c.steps;
        EXPECT_EQ(state.fade_colour, c.colour) << c.statement << " after " << c.steps;
        // Comparing the two truths catches a thread that ends too early as well as one that stays
        // too long.
        EXPECT_EQ(event_threads.count == 0, c.done) << c.statement << " after " << c.steps;
        // The frame shows the state's level and colour.
        const palette_tint tint = current_palette_tint();
        EXPECT_EQ(tint.percent, state.fade_percent);
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::array<int32_t, 3>{tint.r, tint.g, tint.b}), state.fade_colour);
    }
    // With the console's no-fade switch a fade is done at once.
    g_palette_fading_off = 1;
    for (const auto& [statement, level] : {std::pair{"palette_fader(0, 255, \"fade_out\", 2.0)", 0.0f},
                                           std::pair{"palette_washer(0, 255, \"wash_in\", 2.0, 9, 9, 9)", 100.0f}}) {
        delete_all_events();
        *game_object->state = game_state{};
        load(std::string("s { ") + statement + "; }");
        launch("s");
        steps(1);
        // Exact equality is meant here: with the switch on, a two-second effect must stand at its
        // end value after a single step.
        EXPECT_EQ(game_object->state->fade_percent, level) << statement;
        EXPECT_EQ(event_threads.count, 0) << statement;
    }
}

TEST_F(palette_effects_test, a_range_past_the_palette_or_an_unknown_direction_stops_the_load) {
    // The limits are checked at their edges: 256 is the first entry too many and -1 the first too
    // few. In the last row the time and the direction are swapped, and the message counts
    // parameters from zero, so the third argument is parameter 2.
    const std::pair<const char*, const char*> cases[] = {
        {"color_cycler(20, 10, 1.0)", "palette_sfx: high must be >= low"},
        {"color_cycler(0, 256, 1.0)", "palette_sfx: must be < 256"},
        {"color_oscillator(-1, 10, 1.0, 1.0, 1.0, 0.0)", "palette_sfx: low must be >= 0"},
        {"palette_fader(0, 255, \"fade_up\", 1.0)", "palette_fader:  fade direction invalid"},
        {"palette_washer(0, 255, \"washin\", 1.0, 1, 2, 3)", "palette_washer:  wash direction invalid"},
        {"palette_fader(0, 255, 1.0, \"fade_in\")", "Expected string in parameter 2"},
    };
    for (const auto& [statement, error] : cases)
        EXPECT_EQ(load_error(statement), std::string("test.evt (line 2):  Event parsing error: ") + error) << statement;
}

}  // namespace
