// The AVI path on any bytes: opened under the second root as the player
// opens it, every frame made due on the virtual clock and drawn into 8-bit
// and 16-bit pictures, and the sound read. Pictures larger than 320 x 240
// stop the program by design, so such inputs are passed over here.
#include <cstdint>
#include <string>
#include <cstdio>
#include <vector>

#include "base/data_file.h"
#include "fuzz/fuzz_support.h"
#include "host/clock.h"
#include "host/debug_output.h"
#include "host/movie.h"
#include "platform/avi_movie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        host::use_virtual_clock(1000);
        const std::string root = fuzz::scratch_folder() + "/";
        std::snprintf(g_source_data_root.data(), g_source_data_root.size(), "%s", root.c_str());
        set_source_data_root();
        return true;
    }();
    (void)ready;
    // The players' notes would drown the fuzzer's own.
    static std::string notes;
    notes.clear();
    host::capture_debug_output(&notes);
    const std::string path = fuzz::write_scratch_file("fuzz_avi", data, size);
    {
        auto file = host::movie_file::open(path);
        auto video = file ? file->video_stream() : nullptr;
        if (video && (video->video_format().width > avi_movie::largest_width ||
                      video->video_format().height > avi_movie::largest_height))
            return 0;
    }
    for (int32_t bytes : {1, 2}) {
        avi_movie movie("fuzz_avi");
        std::vector<uint8_t> pixels(static_cast<size_t>(200 * 100 * bytes));
        movie_picture picture{pixels.data(), 200, 100, 200 * bytes, bytes};
        movie.advance();
        movie.draw(picture);
        for (int i = 0; i < 200 && movie.finished() == 0; ++i) {
            host::advance_virtual_clock(100);
            if (movie.advance() != 0) movie.draw(picture);
        }
        if (movie.sound_track) {
            // As the streaming thread reads it.
            sound_source_ref& source = movie.sound_track.get()->variants[0].source;
            std::vector<uint8_t> sound(4096);
            for (int i = 0; i < 50; ++i) source.read(sound.data(), static_cast<int32_t>(sound.size()));
        }
    }
    return 0;
}
