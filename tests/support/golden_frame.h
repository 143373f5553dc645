#pragma once
// Golden frames: an 8-bit frame is compared by its hash; when the hash is not
// the one expected the frame is written as a BMP in the test build's folder,
// and the failure names the file so that a person can look at it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// FNV-1a over the pixels, row by row.
uint64_t frame_hash(const std::vector<uint8_t>& pixels);

// Success, or a failure that names "<build>/tests/<name>.bmp" (palette: 6-bit).
testing::AssertionResult matches_golden_frame(const std::string& name, const std::vector<uint8_t>& pixels,
                                              int32_t width, int32_t height, const std::array<uint8_t, 768>& palette,
                                              uint64_t expected_hash);

// A colour frame (0x00RRGGBB, top row first) written as a 24-bit BMP named
// `path`, to be looked at; answers the path.
std::string write_bmp24(const std::string& path, const std::vector<uint32_t>& frame, int32_t width, int32_t height);

}  // namespace test_support
