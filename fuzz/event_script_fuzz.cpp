// An event script from any bytes, read as a level's script through the data
// layer (it may include itself), and then run: the first few of its names
// launched and a few steps of their threads. A fault is an error with its
// file and line; the reader and the runner never run past a table, a text or
// the stack, and a script that never waits does not hold the step for ever.
#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "base/data_file.h"
#include "events/event.h"
#include "events/event_script.h"
#include "events/event_thread.h"
#include "fuzz/fuzz_support.h"
#include "game/game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        set_data_root_only((fuzz::scratch_folder() + "/").c_str());
        g_packs_on = 0;
        return true;
    }();
    (void)ready;
    fuzz::write_scratch_file("fuzz.evt", data, size);
    game_object = new game;
    try {
        load_event_script("fuzz.evt");
        const int32_t names = std::min(event_name_count(), 8);
        for (int32_t id = 0; id < names; ++id) {
            try {
                launch_event(id, nullptr);
            } catch (const std::runtime_error&) {
            }
        }
        for (int step = 0; step < 10; ++step) run_event_threads();
    } catch (const std::runtime_error&) {
    }
    delete game_object;
    game_object = nullptr;
    return 0;
}
