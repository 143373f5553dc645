/*
 * Drives the configuration record through its setters and checks what each leaves behind, in the
 * record and outside it. The edges of the view are globals and not members, so the tests copy them
 * into one value to compare them. Calls that reach the display, the cameras or the consoles go out
 * through a global table of hooks, which one test fills with recorders and empties again. The last
 * tests swap the registry store before they build a record, because the record reads its user
 * value while it is constructed. Hooks, window state, game mode and store are shared by the whole
 * process, so a test that changes one puts it back.
 */
#include "base/config/game_config.h"
#include "base/config/game_mode.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/registry_key.h"
#include "host/registry_store.h"
#include "host/window.h"
#include "tests/support/user_values.h"

namespace {

// A copy of the six view globals taken at one moment, so that a single comparison covers them all
// and a failure shows the whole window.
struct view_window {
    int32_t left, top, right, bottom, centre_x, centre_y;
    bool operator==(const view_window&) const = default;
};

view_window current_view() { return {view_left, view_top, view_right, view_bottom, view_centre_x, view_centre_y}; }

// Found by the test library through the type's own namespace; without it a failed comparison would
// print raw bytes.
std::ostream& operator<<(std::ostream& out, const view_window& v) {
    return out << "(" << v.left << "," << v.top << ")-(" << v.right << "," << v.bottom << ") centre (" << v.centre_x
               << "," << v.centre_y << ")";
}

}  // namespace

TEST(game_config, a_new_record_holds_the_initial_values) {
    const game_config c;
    EXPECT_EQ(std::string(c.language.data()), "English");
    EXPECT_EQ(std::string(c.capture_prefix.data()), "FR");
    EXPECT_EQ(c.camera_count, 1);
    EXPECT_EQ(c.camera_list, (std::array<int32_t, 8>{2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(c.real_time, 1);
    EXPECT_EQ(c.true_gamma, 1);
    EXPECT_EQ(c.show_scores, 1);
    EXPECT_EQ(c.gore_level, 1);
    EXPECT_EQ(c.gore_effects_level, 1);
    EXPECT_EQ(c.gore_textures_off, 0);
    EXPECT_EQ(c.view_detail, 4);
    EXPECT_EQ(c.character_count, 8);
    EXPECT_EQ(c.difficulty, 2);
    EXPECT_EQ(c.layout, 0);
    EXPECT_EQ(c.video_mode, 0);
    EXPECT_EQ(c.view_scale, 1.0f);
    EXPECT_EQ(c.flash_steps, 0);
    // The edges are inclusive: 320 by 200 pixels end at 319 and 199. The centre is half of that
    // last edge, cut to a whole number: 319 / 2 gives 159 and 199 / 2 gives 99.
    EXPECT_EQ(current_view(), (view_window{0, 0, 319, 199, 159, 99}));
    EXPECT_EQ(std::string(g_hero_folder.data()), "the_hero");
    EXPECT_EQ(g_quit_on_desync, 1);
}

TEST(game_config, video_mode_sets_the_view_window_only_in_the_normal_layout) {
    game_config c;
    c.set_video_mode(1);
    EXPECT_EQ(c.video_mode, 1);
    EXPECT_EQ(c.view_scale, 2.0f);
    EXPECT_EQ(current_view(), (view_window{0, 0, 639, 479, 319, 239}));
    c.set_video_mode(0);
    EXPECT_EQ(current_view(), (view_window{0, 0, 319, 199, 159, 99}));

    // This layout brings its own window, 320 by 240 with the centre at 160 and 120, and from here
    // on the mode and the scale step are frozen: both later calls leave the stored values at 0.
    c.set_layout(1);
    EXPECT_EQ(current_view(), (view_window{0, 0, 319, 239, 160, 120}));
    c.set_video_mode(1);
    EXPECT_EQ(c.video_mode, 0);
    EXPECT_EQ(c.view_scale, 1.0f);
    EXPECT_EQ(current_view(), (view_window{0, 0, 319, 239, 160, 120}));
    c.set_view_scale(2);
    EXPECT_EQ(c.view_scale_index, 0);
    EXPECT_EQ(current_view(), (view_window{0, 0, 319, 239, 160, 120}));
}

TEST(game_config, view_scale_steps_shrink_the_window_and_an_unknown_step_is_refused) {
    game_config c;
    c.set_view_scale(1);
    // In float 1 - 0.85 is 0.14999998, so the top edge is trunc(14.999998) = 14.
    EXPECT_EQ(c.view_scale, 0.85f);
    // The left edge is cut like the top one: 160 times 0.14999998 falls just short of 24 and gives
    // 23. The right edge is 295 because the margin is taken from 319 before the cut, not after it.
    EXPECT_EQ(current_view(), (view_window{23, 14, 295, 184, 159, 99}));
    c.set_video_mode(1);
    // The factor 2 of mode 1 multiplies the factor of the step already chosen: 2 times 0.85.
    EXPECT_EQ(c.view_scale, 1.7f);
    c.set_view_scale(4);
    // Step 4 leaves 0.4 of the screen, 256 by 192 of 640 by 480. The margins are 192 and 144 on
    // both sides, so the far edges are 639 - 192 = 447 and 479 - 144 = 335, and the centre stays.
    EXPECT_EQ(current_view(), (view_window{192, 144, 447, 335, 319, 239}));
    // Only steps 0..4 exist; others leave everything as it was.
    c.set_view_scale(5);
    c.set_view_scale(-1);
    EXPECT_EQ(c.view_scale_index, 4);
    EXPECT_EQ(current_view(), (view_window{192, 144, 447, 335, 319, 239}));
}

TEST(game_config, flash_steps_follow_each_flag_on_its_own) {
    game_config c;
    c.set_demo_flag(1);
    EXPECT_EQ(c.flash_steps, 7);
    c.tick();
    c.tick();
    EXPECT_EQ(c.flash_steps, 5);
    // Switching on the second flag starts the count again at 7, although the first flag is still
    // on and had counted down to 5.
    c.set_overlay_flag(1);
    EXPECT_EQ(c.flash_steps, 7);
    c.set_overlay_flag(1);
    c.tick();
    EXPECT_EQ(c.flash_steps, 6);
    // Switching one flag off ends the flash at once, even with the other flag still on; a tick at
    // 0 then stays at 0 and does not go negative.
    c.set_demo_flag(0);
    EXPECT_EQ(c.flash_steps, 0);
    c.tick();
    EXPECT_EQ(c.flash_steps, 0);
}

TEST(game_config, view_detail_render_mode_and_cameras_stay_in_their_ranges) {
    game_config c;
    // The detail runs from 0 to 7: growing at 7 and shrinking at 0 change nothing, while the
    // growth from 0 shows that a step is 1.
    c.set_view_detail(7);
    c.grow_view();
    EXPECT_EQ(c.view_detail, 7);
    c.set_view_detail(0);
    c.shrink_view();
    EXPECT_EQ(c.view_detail, 0);
    c.grow_view();
    EXPECT_EQ(c.view_detail, 1);

    // Four modes, 0 to 3, so the step after 3 wraps to 0.
    c.render_mode = 3;
    EXPECT_EQ(c.cycle_mode4(), 0);
    EXPECT_EQ(c.cycle_mode4(), 1);

    c.clear_cameras();
    // Nine cameras, 10 to 18, are offered to a list of eight places: the ninth is dropped, and the
    // count stays at 8.
    for (int32_t i = 0; i < 9; ++i) c.add_camera(10 + i);
    EXPECT_EQ(c.camera_count, 8);
    EXPECT_EQ(c.camera_list, (std::array<int32_t, 8>{10, 11, 12, 13, 14, 15, 16, 17}));
    EXPECT_EQ(c.select_camera("nobody", 0), -1);

    c.set_windowed(1);
    EXPECT_EQ(c.windowed, 1);
}

namespace {

struct hook_calls {
    std::vector<std::string> calls;
};
// The recording hooks capture nothing, so they find the running test's list through this pointer.
// While it is null, a call is not recorded.
hook_calls* g_calls = nullptr;

void record(const std::string& call) {
    if (g_calls != nullptr) g_calls->calls.push_back(call);
}

}  // namespace

TEST(game_config, a_network_game_plays_at_champion_and_the_cameras_reach_the_camera) {
    game_config c;
    c.difficulty = 0;
    EXPECT_EQ(c.difficulty_for_new_game(0), 0);
    // The network game's level is not just returned: it replaces the stored difficulty too.
    EXPECT_EQ(c.difficulty_for_new_game(1), 2);
    EXPECT_EQ(c.difficulty, 2);

    hook_calls calls;
    g_calls = &calls;
    g_game_config_hooks.switch_display = [](int32_t mode, int32_t windowed) {
        record("display " + std::to_string(mode) + " " + std::to_string(windowed));
    };
    g_game_config_hooks.place_consoles = [] { record("consoles"); };
    g_game_config_hooks.make_camera_current = [](int32_t index) { record("camera " + std::to_string(index)); };
    g_game_config_hooks.set_camera_projection = [](float f) { record("projection " + std::to_string(int(f))); };
    // Stands in for the camera lookup: one known name, and -1 for the others, which select_camera
    // passes on unchanged.
    g_game_config_hooks.select_camera = [](const char* name, environment_reference*) { return std::string(name) == "fpv" ? 4 : -1; };
    c.set_video_mode(1);
    c.clear_cameras();
    c.add_camera(3);
    c.add_camera(1);
    c.start_cameras();
    EXPECT_EQ(c.select_camera("fpv", 0), 4);
    EXPECT_EQ(c.select_camera("nobody", 0), -1);
    c.set_layout(1);
    c.set_video_mode(0);  // frozen by the development layout
    // The whole list is compared, so it also shows what did not happen: camera 1 was never made
    // current, only the first of the two in the list, and the frozen mode change asked for no
    // second display switch.
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"display 1 0", "projection -200", "camera 3", "consoles"}));
    g_game_config_hooks = {};
    // The list is a local of this test, so the pointer must not outlive it.
    g_calls = nullptr;
}

// Windowed mode on gives the window its frame, off takes it away again; a
// value it already has restyles nothing.
TEST(game_config, the_window_follows_the_windowed_switch_both_ways) {
    host::use_memory_window(true);
    host::memory_window& w = host::memory_window_state();
    w = {};
    game_config c;
    c.set_windowed(1);
    EXPECT_TRUE(w.restyled);
    EXPECT_TRUE(w.windowed);
    // Cleared by hand, so that a restyle by the second, equal call would show.
    w.restyled = false;
    c.set_windowed(1);
    EXPECT_FALSE(w.restyled) << "no change, no restyle";
    c.set_windowed(0);
    EXPECT_TRUE(w.restyled);
    EXPECT_FALSE(w.windowed) << "full screen again";
    EXPECT_EQ(c.windowed, 0);
    w = {};
    host::use_memory_window(false);
}

TEST(game_mode, set_stores_the_type_and_its_feature_bits) {
    // Type 10 is the one that is stored as another: it becomes 7 but keeps features of its own,
    // 44, which is the 12 of type 7 plus 32. Types without features, a negative one included, are
    // still stored as given.
    const struct {
        int32_t type, stored_type, features;
    } cases[] = {{0, 0, 56}, {3, 3, 9}, {4, 4, 1}, {5, 5, 1}, {6, 6, 1}, {7, 7, 12},
                 {8, 8, 60}, {10, 7, 44}, {1, 1, 0}, {2, 2, 0}, {9, 9, 0}, {-3, -3, 0}};
    for (const auto& c : cases) {
        game_mode::set(c.type);
        EXPECT_EQ(game_mode::type, c.stored_type) << c.type;
        EXPECT_EQ(game_mode::features, c.features) << c.type;
    }
    // The mode is global, so later tests get type 0 back.
    game_mode::set(0);
}

namespace {

using test_support::stored_user_value;

// Only a value beginning with a small y counts as seen: "yes" and "y" give nine characters, "Y"
// and "no" give eight.
TEST(game_config, a_mantis_seen_before_adds_the_ninth_character) {
    struct mantis_case {
        const char* stored;  // null: no value yet
        int32_t characters;
    };
    for (const mantis_case& c : {mantis_case{nullptr, 8}, mantis_case{"yes", 9}, mantis_case{"y", 9},
                                 mantis_case{"Y", 8}, mantis_case{"no", 8}, mantis_case{"", 8}}) {
        SCOPED_TRACE(c.stored == nullptr ? "missing" : c.stored);
        // Each case needs a fresh store, in place before the record is built, or it would read the
        // value of the case before.
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
        if (c.stored != nullptr) user_registry().set_string("mantis_seen", c.stored);
        const game_config config;
        EXPECT_EQ(config.character_count, c.characters);
        // A missing value is stored with its default.
        EXPECT_EQ(stored_user_value("mantis_seen"), c.stored == nullptr ? "n" : c.stored);
    }
    host::set_registry_store(std::make_unique<host::memory_registry_store>());
}

// The program's own configuration is built before the entry function, and
// reads the user key while it is built: a fresh copy of this program shows
// what its static objects left in the store.
TEST(game_config_death_test, the_static_configuration_reads_the_user_key_as_it_is_built) {
    // This style runs the program anew for the child. A plain fork would carry over the stores
    // that earlier tests put in place, and not what the static objects wrote.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool read = stored_user_value("mantis_seen") == "n" && game_config_object.character_count == 8;
            std::exit(read ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
