// "misc\system.fnt" from any bytes: a file of the wrong size is a file_error;
// a loaded font draws every code, 128 to 255 included, onto a 320x200 screen
// and through a console, never outside the glyph table or the screen.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "base/data_file.h"
#include "fuzz/fuzz_support.h"
#include "host/video.h"
#include "platform/screen.h"
#include "render/system_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool screen_ready = [] {
        host::use_memory_video();
        g_screen.set_mode(320, 200, 1, screen::windowed);
        return true;
    }();
    (void)screen_ready;
    fuzz::write_scratch_file("system.fnt", data, size);
    set_data_root_only((fuzz::scratch_folder() + "/").c_str());
    g_packs_on = 0;
    try {
        text_stream_object.load_font("system.fnt");
        std::string every;
        for (int c = 1; c < 256; ++c) every.push_back(static_cast<char>(c));
        text_stream_object.row = 24;
        text_stream_object.column = 30;
        text_stream_object.put_string(every.c_str());
        text_console console(160, 100, 319, 199);
        console.write(every.c_str());
        console.write("\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
        console.redraw();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
