#pragma once
// A small picture for the sprite projectiles of a test's own data set: an
// 8x8 spark, bright at its heart, its corners left out.
#include <cstdint>
#include <filesystem>

#include "tools/writers/bmp_writer.h"

namespace test_support {

inline bool write_spark_picture(const std::filesystem::path& file) {
    writers::bmp_picture p;
    p.width = p.height = 8;
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const int32_t d = (2 * x - 7) * (2 * x - 7) + (2 * y - 7) * (2 * y - 7);
            p.pixels.push_back(d > 49 ? 0 : static_cast<uint8_t>(255 - d));
        }
    for (int32_t i = 0; i < 256; ++i) {
        p.palette[static_cast<size_t>(3 * i)] = static_cast<uint8_t>(i / 4);
        p.palette[static_cast<size_t>(3 * i + 1)] = static_cast<uint8_t>(i / 5);
        p.palette[static_cast<size_t>(3 * i + 2)] = static_cast<uint8_t>(i / 12);
    }
    return writers::write_bmp_file(file, p);
}

}  // namespace test_support
