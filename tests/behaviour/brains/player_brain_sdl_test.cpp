// The player brain on the input layer's real SDL devices: the mouse moved in
// a private X server (Xvfb, by xdotool) and a joystick SDL makes up swing
// the sword arm under their QELM schemes. Without Xvfb or xdotool the mouse
// test skips and says why.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/config/run_flags.h"
#include "behaviour/brains/player_brain.h"
#include "host/input.h"
#include "host/video.h"
#include "host/window.h"
#include "platform/direct_input.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "tests/behaviour/brains/player_rig.h"
#include "tests/support/environment_value.h"
#include "tests/support/x_display.h"

// The X libraries keep some memory to the end: none of it is the program's.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using namespace player_rig;

using test_support::environment_value;

// Runs play steps (window events pumped, devices polled, the brain's step)
// until the condition holds; false when it never does. The wait is on what
// the devices read, never a fixed time.
bool step_until(rig& r, const std::function<bool()>& done,
                std::chrono::steady_clock::duration patience = std::chrono::seconds(60)) {
    const auto give_up = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < give_up) {
        host::window_event e;
        while (host::poll_window_event(e)) {
        }
        input_device::poll_all();
        r.brain->think();
        if (done()) return true;
        SDL_Delay(1);
    }
    return false;
}

// On a heavily loaded machine SDL's X11 driver can find a just-started
// Xvfb not yet taking clients ("x11 not available") although the server
// has announced its display; the window is asked for again for a while.
bool create_window_on_fresh_server() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!host::create_window("Talvane", true)) {
        if (std::chrono::steady_clock::now() >= give_up) return false;
        SDL_Delay(100);
    }
    return true;
}

TEST(player_brain_sdl, the_mouse_moved_in_the_x_server_swings_the_sword_across) {
    test_support::x_display x;
    if (!x.usable()) GTEST_SKIP() << "no X server: " << x.problem();
    if (!x.xdotool("getmouselocation")) GTEST_SKIP() << "no xdotool";
    const environment_value driver("SDL_VIDEODRIVER", "x11");
    const environment_value display("DISPLAY", x.name());
    host::use_sdl_input();
    host::use_real_video();
    ASSERT_TRUE(create_window_on_fresh_server()) << host::window_error();
    // Without a window manager the input focus follows the pointer.
    ASSERT_TRUE(x.xdotool("mousemove 320 240"));
    rig r;
    g_app_active = 1;
    g_share_mouse = 0;
    g_mouse.acquire();
    ASSERT_EQ(g_mouse.present(), 1);
    r.brain = std::make_unique<player_brain>(&g_keyboard, &g_mouse, &r.stick, &r.f);
    r.brain->set_sword_mode(control_scheme::mouse_qelm, 0);
    ASSERT_TRUE(step_until(r, [] { return host::input().acquire(host::input_kind::mouse) == host::input_result::ok; }))
        << "the window never had the focus";

    // Far to the left, then far to the right: the pointer is held at the
    // screen's edges, and the swing follows it. A move is sent again while
    // the pointer has not got there (motion still on its way from before
    // may have carried it elsewhere); more of the same move keeps it there.
    const auto move_until = [&](const std::string& move, const std::function<bool()>& there) {
        for (int attempt = 0; attempt < 30; ++attempt) {
            if (!x.xdotool(move)) return false;
            if (step_until(r, there, std::chrono::seconds(2))) return true;
        }
        return false;
    };
    g_mouse.set_position(320, 240);
    ASSERT_TRUE(move_until("mousemove_relative -- -400 0", [] { return g_mouse.x == 0; })) << "x " << g_mouse.x;
    const float left = r.target(0, 'A');
    EXPECT_FLOAT_EQ(left, a_limits.low);
    ASSERT_TRUE(move_until("mousemove_relative 600 0", [] { return g_mouse.x >= 560; })) << "x " << g_mouse.x;
    EXPECT_GT(r.target(0, 'A'), left + 0.75f * (a_limits.high - a_limits.low)) << "the arm swung right";

    g_mouse.release();
    r.brain.reset();
    host::destroy_window();
}

TEST(player_brain_sdl, a_joystick_sdl_makes_up_steers_the_sword) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 1);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    host::use_sdl_input();
    // The joystick is looked for as the device is made.
    joystick_device device;
    ASSERT_EQ(device.present(), 1);
    rig r;
    r.brain = std::make_unique<player_brain>(&r.keys, &r.mouse, &device, &r.f);
    r.brain->set_sword_mode(control_scheme::joystick_qelm, 0);
    const auto lean = [&](int16_t x, int16_t y) {
        EXPECT_EQ(SDL_JoystickSetVirtualAxis(stick, 0, x), 0);
        EXPECT_EQ(SDL_JoystickSetVirtualAxis(stick, 1, y), 0);
        device.poll();
        r.brain->think();
    };
    lean(-32768, 0);
    EXPECT_NEAR(r.target(0, 'A'), a_limits.low, 0.5f) << "full left";
    lean(32767, 0);
    EXPECT_NEAR(r.target(0, 'A'), a_limits.high, 0.5f) << "full right";
    // The vertical axis is inverted: pulled back the blade rises (servo B
    // towards its low end), pushed forward it comes down.
    lean(0, 32767);
    const float pulled = r.target(0, 'B');
    lean(0, -32768);
    const float pushed = r.target(0, 'B');
    EXPECT_GT(pushed - pulled, 0.5f * (b_limits.high - b_limits.low));
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

}  // namespace
