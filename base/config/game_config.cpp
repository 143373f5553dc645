/*
 * Holds the view rectangle, video mode, camera list and display switches. Changes reach the
 * camera, the display and the consoles through g_game_config_hooks, where an empty hook is
 * skipped. set_video_mode() sets the full rectangle and set_view_scale() then shrinks it about its
 * middle; both do nothing while layout is not 0.
 */
#include "base/config/game_config.h"

#include <cstring>

#include "base/registry_key.h"
#include "host/window.h"

int32_t view_left = 0;
int32_t view_top = 0;
int32_t view_right = 0;
int32_t view_bottom = 0;
int32_t view_centre_x = 0;
int32_t view_centre_y = 0;

std::array<char, hero_folder_size> g_hero_folder{"the_hero"};
int32_t g_automonk = 0;
int32_t g_scene_hidden = 0;
int32_t g_sound_memory_report = 0;
int32_t g_quit_on_desync = 1;

// Must stay above game_config_object: objects in one source file are built in the order they are
// defined, and the constructor reads the hooks.
game_config_hooks g_game_config_hooks;
game_config game_config_object;

namespace {

void set_view_window(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    view_left = left;
    view_top = top;
    view_right = right;
    view_bottom = bottom;
}

// Whole-number division rounds down here: 0 to 319 gives 159, while set_layout() sets 160
// directly.
void recentre_view() {
    view_centre_x = (view_right + view_left) / 2;
    view_centre_y = (view_bottom + view_top) / 2;
}

}  // namespace

// The layout has to be 0 before the scale and video mode are set, or those calls would return
// early.
game_config::game_config() {
    set_demo_flag(0);
    set_overlay_flag(0);
    set_layout(0);
    set_view_scale(0);
    set_video_mode(0);
    set_view_detail(4);
    // Intelligence 2, plom, is the fighting camera. The camera fills the
    // hook when it is built; built after this record, it starts with plom.
    if (g_game_config_hooks.make_camera_current != nullptr) g_game_config_hooks.make_camera_current(2);
    // Only the first character counts: "yes" is seen, "Y" is not.
    char mantis_seen[32] = "n";
    user_registry().get_string("mantis_seen", mantis_seen);
    if (mantis_seen[0] == 'y') character_count = 9;
    std::strcpy(language.data(), "English");
}

// Mode 1 fixes a 320 by 240 window that later scale and video mode calls leave alone. Going back
// to 0 does not restore the rectangle; that takes a new set_video_mode() call.
void game_config::set_layout(int32_t mode) {
    layout = mode;
    if (mode != 1) return;
    set_view_window(0, 0, 319, 239);
    view_centre_x = 160;
    view_centre_y = 120;
    view_scale = 1.0f;
    // g_debug_console (320, 0)-(639, 239) and g_script_console (0, 240)-(639, 479).
    // TODO: the text consoles' owner fills place_consoles.
    if (g_game_config_hooks.place_consoles != nullptr) g_game_config_hooks.place_consoles();
}

void game_config::set_video_mode(int32_t mode) {
    if (layout != 0) return;
    video_mode = mode;
    if (mode == 0) {
        set_view_window(0, 0, 319, 199);
        view_scale = 1.0f;
    } else {
        set_view_window(0, 0, 639, 479);
        view_scale = 2.0f;
    }
    recentre_view();
    // Applies the chosen step to the new size, replacing the rectangle and scale set just above.
    set_view_scale(view_scale_index);
    // The game page's hook switches the display on an in-game page.
    if (g_game_config_hooks.switch_display != nullptr) g_game_config_hooks.switch_display(mode, windowed);
}

void game_config::set_view_scale(int32_t index) {
    if (layout != 0) return;
    static constexpr std::array<float, 5> fractions{1.0f, 0.85f, 0.7f, 0.55f, 0.4f};
    // Only steps 0..4 have a fraction.
    if (index < 0 || index >= static_cast<int32_t>(fractions.size())) return;
    view_scale_index = index;
    const float f = fractions[static_cast<std::size_t>(index)];
    view_scale = video_mode == 1 ? f * 2.0f : f;
    const int32_t w = (video_mode == 1 ? 640 : 320) / 2;
    const int32_t h = (video_mode == 1 ? 480 : 200) / 2;
    view_top = static_cast<int32_t>(static_cast<float>(h) * (1.0f - f));
    view_bottom = static_cast<int32_t>(static_cast<float>(h) * (1.0f + f) - 1.0f);
    view_left = static_cast<int32_t>(static_cast<float>(w) * (1.0f - f));
    view_right = static_cast<int32_t>(static_cast<float>(w) * (1.0f + f) - 1.0f);
    recentre_view();
}

// Only a change from off to on starts the seven steps; setting it on again does not restart them.
// The counter is shared with the demo flag, so switching either one off ends the count.
void game_config::set_overlay_flag(int32_t on) {
    if (!overlay_flag && on) flash_steps = 7;
    if (overlay_flag && !on) flash_steps = 0;
    overlay_flag = on;
}

void game_config::set_demo_flag(int32_t on) {
    if (!demo_flag && on) flash_steps = 7;
    if (demo_flag && !on) flash_steps = 0;
    demo_flag = on;
}

void game_config::tick() {
    if (flash_steps > 0) --flash_steps;
}

void game_config::set_view_detail(int32_t level) { view_detail = level; }

void game_config::grow_view() {
    if (view_detail < 7) ++view_detail;
}

void game_config::shrink_view() {
    if (view_detail > 0) --view_detail;
}

int32_t game_config::cycle_mode4() {
    render_mode = (render_mode + 1) % 4;
    return render_mode;
}

// Only the change into windowed mode restyles the window; the change back is just recorded.
void game_config::set_windowed(int32_t on) {
    if (on == windowed) return;
    windowed = on;
    if (windowed != 0) host::restyle_window_for_windowed();
}

void game_config::clear_cameras() {
    camera_count = 0;
    if (g_game_config_hooks.set_camera_projection != nullptr) g_game_config_hooks.set_camera_projection(-200.0f);
}

// A full list ignores further cameras.
void game_config::add_camera(int32_t index) {
    if (camera_count < 0 || camera_count >= static_cast<int32_t>(camera_list.size())) return;
    camera_list[static_cast<std::size_t>(camera_count)] = index;
    ++camera_count;
}

void game_config::start_cameras() {
    if (g_game_config_hooks.make_camera_current != nullptr) g_game_config_hooks.make_camera_current(camera_list[0]);
}

// Answers -1 when there is no hook or no name.
int32_t game_config::select_camera(const char* name, environment_reference* env) {
    if (g_game_config_hooks.select_camera == nullptr || name == nullptr) return -1;
    return g_game_config_hooks.select_camera(name, env);
}

// A network game stores 2 in the setting itself, so later calls return it as well.
int32_t game_config::difficulty_for_new_game(int32_t network_game) {
    if (network_game != 0) difficulty = 2;
    return difficulty;
}
