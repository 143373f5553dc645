/*
 * Turns the keyboard's state into the actions of play that control no fighter, in a fixed order. A
 * typed character in end state 2 is looked at first and ends the call; then come the development
 * keys, the screen aids, pause, chat, Escape and the sound tuning. All of them read the shared
 * g_keyboard arrays, so the keyboard must have been polled before the call. Results leave as
 * global flags, fields of the game or page messages: the options menu is only asked for here and
 * built when its message is handled.
 */
#include "game/ingame_keys.h"

#include <cmath>
#include <cstdlib>

#include "actors/fighter.h"
#include "base/config/game_config.h"
#include "base/mono_screen.h"
#include "behaviour/camera/camera.h"
#include "game/game.h"
#include "game/game_page.h"
#include "game/game_step.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/net_transport.h"
#include "render/compass.h"
#include "render/palette_manager.h"
#include "render/texture.h"
#include "ui/message_queue.h"
#include "ui/page.h"
#include "ui/text_box.h"
#include "game/game_render.h"

int32_t g_debug_keys = 0;
int32_t g_sound_twiddle = 0;
std::array<float, 5> g_tuning_curve{};
int32_t g_tentacles_frozen = 0;
int32_t g_tentacle_keep_target = 0;
float g_joystick_arm_scale = 225.0f;
int32_t g_keys_drain = 0;
int32_t g_drop_lock_a = 0;
int32_t g_drop_lock_b = 0;

// The length is quip_count from the header, which also bounds the random index. Raising the count
// without adding a text would leave null pointers at the end.
const std::array<const char*, quip_count> g_quips{
    "Make me a sandwich.",
    "I need more RAM.",
    "How would you like to have dinner sometime?",
    "Could you replace my operating system with something real?",
    "Buy more Quillfen products.",
    "I'm hungry.",
    "Go kill more kobolds.",
    "I want a cookie.",
    "I want some milk.",
    "Touch my monkey.  Touch it.",
    "Hold F1 and type tibox to look through another fighter's eyes.",
};

namespace {

// DirectInput scan codes.
enum scan : int32_t {
    escape = 0x01,
    key_2 = 0x03,
    key_3 = 0x04,
    key_5 = 0x06,
    key_e = 0x12,
    key_r = 0x13,
    key_u = 0x16,
    key_i = 0x17,
    key_o = 0x18,
    key_p = 0x19,
    left_bracket = 0x1A,
    right_bracket = 0x1B,
    left_ctrl = 0x1D,
    key_f = 0x21,
    key_g = 0x22,
    key_j = 0x24,
    key_k = 0x25,
    key_l = 0x26,
    semicolon = 0x27,
    apostrophe = 0x28,
    grave = 0x29,
    key_z = 0x2C,
    key_c = 0x2E,
    key_v = 0x2F,
    key_b = 0x30,
    key_n = 0x31,
    comma = 0x33,
    period = 0x34,
    f3 = 0x3D,
    f4 = 0x3E,
    f5 = 0x3F,
    f6 = 0x40,
    f9 = 0x43,
    print_screen = 0xB7,
    up = 0xC8,
    left = 0xCB,
    right = 0xCD,
    down = 0xD0,
};

bool held(int32_t s) { return g_keyboard.down[static_cast<size_t>(s)] != 0; }
// Takes any odd value of the change entry, where pressed takes exactly 1: an entry of 3 counts
// here but not there.
bool went_down(int32_t s) { return (g_keyboard.changes[static_cast<size_t>(s)] & 1) != 0; }
bool pressed(int32_t s) { return g_keyboard.changes[static_cast<size_t>(s)] == 1; }

void toggle(int32_t& flag) { flag = flag != 0 ? 0 : 1; }

// Moves along the world's axes whichever way the camera looks. The camera's body is set to the
// same position, or the two would drift apart.
void move_camera(float dx, float dy, float dz) {
    camera_object.position.x += dx;
    camera_object.position.y += dy;
    camera_object.position.z += dz;
    camera_object.own_body.set_position(camera_object.position);
}

// Called only with left Ctrl down and no network running. Keys tested with held act again on each
// call, those tested with pressed once per change. F and V are tested both ways, so one press
// turns the camera and also does its second job.
void development_keys(game& g) {
    if (g_debug_keys != 0) {
        if (g_mouse.held(0) != 0) {
            camera_object.rotation.set(0, g_mouse.x % 256, g_mouse.y % 256);
            camera_object.update_view_matrix();
        }
        if (held(key_j)) move_camera(-10.0f, 0.0f, 0.0f);
        if (held(key_l)) move_camera(10.0f, 0.0f, 0.0f);
        if (held(key_i)) move_camera(0.0f, 10.0f, 0.0f);
        if (held(key_k)) move_camera(0.0f, -10.0f, 0.0f);
        if (held(key_u)) move_camera(0.0f, 0.0f, 10.0f);
        if (held(key_o)) move_camera(0.0f, 0.0f, -10.0f);
        if (held(key_f)) camera_object.turn(0, 4, 0);
        // 252 is 256 - 4, so on a circle of 256 units this is the opposite of the turn by 4 above.
        if (held(key_v)) camera_object.turn(0, 252, 0);
        if (held(up)) camera_object.step_depth_back();
        if (held(down)) camera_object.step_depth_forward();
        if (held(left)) camera_object.turn(4, 0, 0);
        if (held(right)) camera_object.turn(252, 0, 0);
        if (pressed(key_z)) toggle(g_tentacles_frozen);
        if (pressed(key_c)) toggle(g_tentacle_keep_target);
        if (pressed(key_v)) g.show_tmap = g.show_tmap != 0 ? 0 : 1;
        // Without texture maps there is nothing to step through.
        const int32_t maps = tmap_list.count();
        if (maps > 0) {
            // Adding maps before the remainder keeps the index from going negative: with 5 maps,
            // stepping back from 0 gives (0 - 1 + 5) % 5 = 4.
            if (held(key_b)) g.shown_tmap = (g.shown_tmap - 1 + maps) % maps;
            if (held(key_n)) g.shown_tmap = (g.shown_tmap + 1) % maps;
        }
        if (held(key_g))
            if (fighter* first = g.cast.actors[0].get()) first->fade_limbs_step();
        if (pressed(key_r)) g_joystick_arm_scale += 1.0f;
        if (pressed(key_e)) g_joystick_arm_scale -= 1.0f;
        if (pressed(key_f)) {
            palette_manager_object.recompute(0, 256);
            palette_manager_object.upload(0, 256);
        }
        // The count and interval are set only when the capture comes on; switching it off leaves
        // them as they were.
        if (pressed(key_5)) {
            toggle(g_capture_on);
            if (g_capture_on != 0) {
                g_capture_frames_left = -1;
                g_capture_interval = 1;
            }
        }
        // Sets rather than toggles, so pressing again during a capture starts the count over at
        // 20. Key 3 differs only in the interval.
        if (went_down(key_2)) {
            g_capture_on = 1;
            g_capture_frames_left = 20;
            g_capture_interval = 1;
        }
        if (went_down(key_3)) {
            g_capture_on = 1;
            g_capture_frames_left = 20;
            g_capture_interval = 3;
        }
    }
    // Stands outside the g_debug_keys test, so left Ctrl with Print Screen is enough. The
    // remainder gives 0 to 10, which matches the eleven quips.
    if (pressed(print_screen) && g_net_transport == nullptr) {
        int32_t id = 0;
        g_message_queue.add(id, g_quips[static_cast<size_t>(std::rand() % quip_count)], 2, nullptr);
    }
}

void screen_aids(game& g) {
    game_config& c = game_config_object;
    if (went_down(f3)) toggle(c.overlays_key);
    if (went_down(f4)) c.set_demo_flag(c.demo_flag != 0 ? 0 : 1);
    if (went_down(f5)) {
        // The heading is taken from the camera only while both compass switches are 0, so this
        // test has to come before the toggle changes one of them.
        if (c.compass_brain == 0 && c.compass_key == 0 && g.level_compass != nullptr)
            g.level_compass->set_heading(camera_object.rotation);
        toggle(c.compass_key);
    }
    if (went_down(f6)) toggle(c.show_scores);
}

void escape_key(game& g) {
    // In end state 1 Escape opens no menu: a quest game asks for the restore by message, any other
    // game is told to stop with kind 1.
    if (g.end_state == 1) {
        if (g.quest_game != 0) {
            post_page_message(name_string("Death Restore", 0));
        } else {
            g.stop_requested = 1;
            g.stop_kind = 1;
            g.stop_movie = 0;
        }
        return;
    }
    // With the flag at 0 something else has the keys, such as the chat line or the menu already
    // open, so Escape is not taken a second time.
    if (g_game_keyboard == 0) return;
    g_game_keyboard = 0;
    // Only a game without a network is paused; in a network game play goes on behind the menu.
    if (network_running() == 0) g_paused = 1;
    g_keyboard.flush();
    g_keys_drain = 1;
    post_page_message(name_string("open_options_menu", 0));
}

// Needs no Ctrl, only g_sound_twiddle. The references write straight into the shared curve, and
// the table below is filled after the key tests, so the mono screen shows the new values.
void tuning_keys() {
    float& factor = g_tuning_curve[0];
    float& offset = g_tuning_curve[1];
    float& peg = g_tuning_curve[2];
    float& minimum = g_tuning_curve[3];
    if (pressed(right_bracket)) factor += 10.0f;
    if (pressed(left_bracket)) factor -= 10.0f;
    if (pressed(period)) peg += 100.0f;
    if (pressed(comma)) peg -= 100.0f;
    if (pressed(semicolon)) minimum -= 0.01f;
    if (pressed(apostrophe)) minimum += 0.01f;
    if (pressed(key_o)) offset -= 50.0f;
    if (pressed(key_p)) offset += 50.0f;
    const struct {
        int32_t row;
        const char* label;
        float value;
    } lines[] = {{15, "Distance offset: ", offset},
                 {16, "Sound minimum: ", minimum},
                 {17, "Distance factor: ", factor},
                 {18, "Distance peg: ", peg}};
    for (const auto& l : lines) {
        g_mono.column = 20;
        g_mono.row = l.row;
        g_mono.write(l.label).write_float(l.value);
    }
    // Recomputed on every call, so it also follows changes made elsewhere. With offset 50, factor
    // 50 and minimum 0.5 it is 0.785 + 1.571 - 0.5, about 1.856.
    g_tuning_curve[4] = std::atan(offset / factor) + 3.14159265f / 2.0f - minimum;
}

}  // namespace

void handle_game_keys(game* g) {
    if (g == nullptr) return;
    // Returns before the drop locks are cleared and before any other key is looked at.
    if (g_keyboard.has_char() && g->end_state == 2) {
        g_quit_key_pressed = 1;
        return;
    }
    const bool network = network_running() != 0;
    if (!network && held(left_ctrl)) development_keys(*g);
    screen_aids(*g);
    if (pressed(f9) && !network) toggle(g_paused);
    if (pressed(grave) && network) {
        // Play gives up the keyboard and its waiting keys before the chat line takes the focus, so
        // that typing does not also act as game keys.
        g_game_keyboard = 0;
        g_keyboard.flush();
        if (g_chat_line != nullptr) {
            show_window(g_chat_line, true);
            g_chat_line->set_focus(1, 0);
        }
        g_keys_drain = 1;
    }
    // A drop's lock holds Escape back for the one step in which it was set.
    if (pressed(escape) && g_drop_lock_a == 0 && g_drop_lock_b == 0) escape_key(*g);
    g_drop_lock_a = 0;
    g_drop_lock_b = 0;
    if (g_sound_twiddle != 0) tuning_keys();
}
