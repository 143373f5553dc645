#pragma once
// Helpers of the movie tests: a palette that records what the players set,
// and frame comparison that leaves pictures of a mismatch to look at.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/movie_player.h"

namespace test_support {

class recording_palette : public movie_palette {
public:
    void set_color(uint8_t r, uint8_t g, uint8_t b, int32_t index) override;
    void recompute(int32_t first, int32_t end) override { recomputes.push_back({first, end}); }
    void upload(int32_t first, int32_t end) override { uploads.push_back({first, end}); }
    // The nearest entry for each 15-bit colour, over the entries set so far.
    const uint8_t* colour_lookup() override;

    std::array<uint8_t, 768> entries{};
    int32_t set_calls = 0;
    std::vector<std::array<int32_t, 2>> recomputes;
    std::vector<std::array<int32_t, 2>> uploads;
    std::vector<uint8_t> lookup;
};

// Connects the palette to the players for the life of the object.
class scoped_movie_palette {
public:
    explicit scoped_movie_palette(movie_palette& palette) { set_movie_palette(&palette); }
    ~scoped_movie_palette() { set_movie_palette(nullptr); }
    scoped_movie_palette(const scoped_movie_palette&) = delete;
    scoped_movie_palette& operator=(const scoped_movie_palette&) = delete;
};

// Equal 8-bit frames; otherwise both are written as BMP files under the
// build's "test_output" folder and the failure names them.
::testing::AssertionResult frames_equal(const std::string& name, const std::vector<uint8_t>& got,
                                        const std::vector<uint8_t>& expected, int32_t width, int32_t height,
                                        const std::array<uint8_t, 768>& palette);

// A picture of a movie_picture's size with its own pixels.
struct picture_buffer {
    picture_buffer(int32_t width, int32_t height, int32_t bytes_per_pixel = 1, uint8_t fill = 0);
    std::vector<uint8_t> pixels;
    movie_picture picture;
};

}  // namespace test_support
