// The FLC player on any bytes through the data layer: every frame the file
// claims is made due on the virtual clock and drawn into a picture smaller
// than most headers ask for. The black-frame and nested-frame chunks throw
// their runtime_error; nothing else may escape, and nothing may leave the
// picture.
#include <cstdint>
#include <string>
#include <stdexcept>
#include <vector>

#include "base/data_file.h"
#include "fuzz/fuzz_support.h"
#include "host/clock.h"
#include "host/debug_output.h"
#include "platform/flc_movie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        host::use_virtual_clock(1000);
        g_packs_on = 0;
        set_data_root_only((fuzz::scratch_folder() + "/").c_str());
        return true;
    }();
    (void)ready;
    // The players' notes would drown the fuzzer's own.
    static std::string notes;
    notes.clear();
    host::capture_debug_output(&notes);
    fuzz::write_scratch_file("fuzz_flc", data, size);
    // Exactly the picture's bytes, rows 100 apart, so any step outside shows.
    std::vector<uint8_t> pixels(100 * 60);
    movie_picture picture{pixels.data(), 100, 60, 100, 1};
    try {
        flc_movie movie("fuzz_flc");
        movie.advance();
        for (int i = 0; i < 300 && movie.finished() == 0; ++i) {
            host::advance_virtual_clock(static_cast<uint32_t>(movie.speed()) + 1);
            if (movie.advance() != 0) movie.draw(picture);
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
