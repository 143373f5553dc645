#include "tests/support/golden_frame.h"

#include <cstdio>
#include <filesystem>

#include "tools/writers/bmp_writer.h"

namespace test_support {

uint64_t frame_hash(const std::vector<uint8_t>& pixels) {
    uint64_t h = 14695981039346656037ull;
    for (uint8_t p : pixels) {
        h ^= p;
        h *= 1099511628211ull;
    }
    return h;
}

testing::AssertionResult matches_golden_frame(const std::string& name, const std::vector<uint8_t>& pixels,
                                              int32_t width, int32_t height, const std::array<uint8_t, 768>& palette,
                                              uint64_t expected_hash) {
    const uint64_t got = frame_hash(pixels);
    if (got == expected_hash) return testing::AssertionSuccess();
    writers::bmp_picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels = pixels;
    picture.palette = palette;
    const std::filesystem::path file = std::filesystem::path(TALVANE_BINARY_DIR) / "tests" / (name + ".bmp");
    const bool written = writers::write_bmp_file(file, picture);
    char hash[32];
    std::snprintf(hash, sizeof hash, "0x%016llx", static_cast<unsigned long long>(got));
    return testing::AssertionFailure() << "frame " << name << " hashes to " << hash << "; "
                                       << (written ? "written to " : "could not write ") << file.string();
}

}  // namespace test_support
