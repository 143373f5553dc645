#pragma once
// The picture and sound of the sample movies: banded backgrounds with a
// checkerboard, stripes and a dithered panel, a title in block letters whose
// colour pulses, and shapes that move at known speeds over it; a tone with a
// fade for sound. Every writer and test draws from here, so a decoded frame
// can be compared with the frame that was encoded.
#include <array>
#include <cstdint>
#include <vector>

namespace writers {

struct movie_frame {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;          // palette indices, top row first
    std::array<uint8_t, 768> palette{};   // 6-bit red, green, blue
};

// Entries the content uses: the gradient blocks follow the RHX gradient
// rule (red and blue ramps from entry 16, green and blue from 32).
inline constexpr int32_t movie_title_colour = 48;
inline constexpr int32_t movie_gradient_first = 16;

movie_frame sample_movie_frame(int32_t index, int32_t width, int32_t height);

// How far the shapes move from one frame to the next, as (dx, dy): a block
// of frame k is found in frame k - 1 at (x - dx, y - dy).
std::vector<std::array<int32_t, 2>> sample_movie_motions();

// The RHX gradient rule for one block of entries (red ramp when red is set,
// else green), blue ramping across the columns.
void rhx_gradient_block(std::array<uint8_t, 768>& palette, int32_t first, int32_t rows, int32_t columns, bool red);

// A tone at `hz` with a short fade at both ends, mono 16-bit.
std::vector<int16_t> sample_movie_tone(int32_t sample_rate, int32_t samples, int32_t hz);

// 0x00RRGGBB of a frame's pixels through its palette (components times 4).
std::vector<uint32_t> movie_frame_rgb(const movie_frame& frame);

}  // namespace writers
