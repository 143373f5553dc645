// Frames shown in the real window wait for the display's vertical blank
// where the video driver has a display, so that a 60 Hz screen paces the
// menu pages; without one (the dummy driver) nothing waits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "host/video.h"
#include "host/window.h"
#include "tests/support/environment_value.h"
#include "tests/support/x_display.h"

// The X and GL libraries keep some memory to the end (and the GL driver is
// unloaded before the leak check can name it): none of it is the program's.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// Shows one frame in a new real window on the driver the environment names.
bool waits_after_a_frame() {
    host::use_real_video();
    if (!host::create_window("Talvane", true)) return false;
    const std::vector<uint8_t> frame(64 * 48, 7);
    host::video().present_window(frame.data(), 64, 48, 64, 1);
    const bool waits = host::window_output_waits_for_vertical_blank();
    host::destroy_window();
    return waits;
}

using test_support::environment_value;

TEST(window_output, the_dummy_driver_keeps_the_program_s_own_pace) {
    const environment_value driver("SDL_VIDEODRIVER", "dummy");
    EXPECT_FALSE(waits_after_a_frame());
    EXPECT_FALSE(host::window_output_waits_for_vertical_blank());  // no window, no output
}

TEST(window_output, a_display_paces_the_frames_by_its_vertical_blank) {
    test_support::x_display x;
    if (!x.usable()) GTEST_SKIP() << "no X server: " << x.problem();
    const environment_value driver("SDL_VIDEODRIVER", "x11");
    const environment_value display("DISPLAY", x.name());
    EXPECT_TRUE(waits_after_a_frame());
}

}  // namespace
