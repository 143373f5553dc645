#pragma once
// A private X server (Xvfb) and real key presses into it, for the one test
// that needs the program to see keys through SDL's own X11 driver: recording
// a key stream. The keys go through the X test extension from python3.
// Without Xvfb, python3 or the X libraries the display reports itself
// unusable and the test skips.
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// A key pressed once a file the program writes holds what is asked for: a
// number of lines ("3") or a text ("=ready"); or, for the condition
// "@window", once a window is shown on the display. The program's own
// progress paces the keys, never a delay. No key name: only the wait.
struct x_key_press {
    std::string file;
    std::string condition;
    std::string keysym;  // an X key name: "space", "Escape", "Print"
};

class x_display {
public:
    // Starts Xvfb with one screen of that size (640x480 by default, so that
    // a 640x480 window covers it).
    explicit x_display(int width = 640, int height = 480);
    ~x_display();
    x_display(const x_display&) = delete;
    x_display& operator=(const x_display&) = delete;

    bool usable() const { return !name_.empty(); }
    // Why it is not usable.
    const std::string& problem() const { return problem_; }
    // ":<number>" for DISPLAY.
    const std::string& name() const { return name_; }

    // Presses and releases each key in turn, each once its file holds what
    // it asks for, the pointer over the screen's middle (without a window
    // manager the keyboard follows the pointer). False when the keys could
    // not be sent, or a file never came to hold its text.
    bool press_keys(const std::vector<x_key_press>& keys) const;

    // Runs xdotool on the display with these arguments ("mousemove 10 20
    // click 1", "key Tab"); false when it fails.
    bool xdotool(const std::string& arguments) const;
    // The screen's pixels as 0x00RRGGBB, top row first (through xwd); empty
    // when it cannot be read.
    std::vector<uint32_t> screenshot(int& width, int& height) const;

private:
    std::string folder_;
    std::string name_;
    std::string problem_;
    std::string server_pid_;
};

}  // namespace test_support
