#pragma once
// A golden strip of panels also written as an animated GIF beside the test's
// output, one panel a frame, so that a person can watch the motion.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// The GIF89a bytes of the frames (each width x height 8-bit pixels, the
// palette 6-bit as the golden frames'), looping, delay_cs hundredths of a
// second apart.
std::vector<uint8_t> gif_bytes(const std::vector<std::vector<uint8_t>>& frames, int32_t width, int32_t height,
                               const std::array<uint8_t, 768>& palette, int32_t delay_cs);

// The panels of a strip laid side by side (panel_count panels of width x
// height) become frames of "<build>/tests/<name>.gif". True when written.
bool write_strip_gif(const std::string& name, const std::vector<uint8_t>& strip, int32_t panel_width,
                     int32_t panel_height, int32_t panel_count, const std::array<uint8_t, 768>& palette,
                     int32_t delay_cs);

}  // namespace test_support
