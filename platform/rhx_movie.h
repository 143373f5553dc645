#pragma once
// The player of RHX movies: configures the RHX library once, opens the file
// through the data layer and turns the library's callbacks and result codes
// into the movie player's protocol. Frames are 8-bit, 320 x 240.
#include <cstdint>

#include "base/data_file.h"
#include "platform/movie_player.h"

class rhx_movie : public movie_player {
public:
    // The data file `name`, such as "cuts\intro.rhx". A movie that cannot be
    // prepared ends at its first frame.
    explicit rhx_movie(const char* name);
    // No file: finished already.
    rhx_movie();
    ~rhx_movie() override;

    int32_t advance() override { return 1; }
    int32_t finished() override { return finished_flag; }
    int32_t frame_count() override { return 0; }
    int32_t draw(movie_picture& target) override;
    int32_t width() override { return 320; }
    int32_t height() override { return 240; }
    int32_t bits_per_pixel() override { return 8; }

    static void setup_library();

    data_file_ref file;
    int32_t finished_flag = 0;
};

// The movie volume in hundredths of a decibel for a master gain of 0 to 1.
int32_t rhx_volume_for_gain(float gain);
// The name of a result code of the library, or null for codes it does not know.
const char* rhx_result_name(int32_t code);
