#pragma once
// Runs of the real program along a road of the menus by one key stream:
// the keys written one after another with their waits, and a run that ends
// once its capture (the last frame, written by SysRq) is whole.
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_run.h"

namespace test_support {

inline constexpr uint8_t key_escape = 1, key_enter = 28, key_space = 57, key_down = 208, key_up = 200,
                         key_sysrq = 183, key_tab = 15, key_page_down = 209;

// Key taps one after another, each followed by its wait in ticks.
struct tap_writer {
    std::vector<key_record> keys;
    int32_t tick = 10;
    void operator()(uint8_t scan, int32_t wait) {
        add_tap(keys, tick, scan);
        tick += wait;
    }
    // Past the logos, down `downs` items of the main menu and in, naming a
    // new user "Ann Lee" on the way (3 downs: Arena; 4: Tournament).
    void to_the_menu_item_as_a_new_user(int downs);
    // Past the logos and down `downs` items of the main menu, in.
    void to_the_menu_item(int downs, int32_t wait = 150);
};

// Polls every 20 ms for up to two minutes.
template <class condition>
bool wait_for(condition done) {
    for (int waited = 0; waited < 120000; waited += 20) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// Runs the program on the keys in a folder of its own, at 640x480 play,
// until its capture is whole, then ends it as a closed window is; false
// when no capture came. The settings file of the folder is kept, so a run
// after another in the same folder starts with what the first stored.
bool run_to_capture(program_folder& folder, const std::vector<key_record>& keys, run_result& r,
                    const std::string& environment = "", const std::string& renderer = "none");

}  // namespace test_support
