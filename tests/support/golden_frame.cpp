/*
 * Turns frames into something a test can check or a person can open. A frame is reduced to one
 * 64-bit hash, and a match returns at once, so a picture reaches the disk only on a mismatch. The
 * 24-bit writer stands apart from that path and lays out its BMP bytes by hand.
 */
#include "tests/support/golden_frame.h"

#include <cstdio>
#include <filesystem>

#include "tools/writers/bmp_writer.h"

namespace test_support {

uint64_t frame_hash(const std::vector<uint8_t>& pixels) {
    uint64_t h = 14695981039346656037ull;
    for (uint8_t p : pixels) {
        // The xor comes before the multiply; swapping them would change the hashes and break the
        // stored expected values.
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

std::string write_bmp24(const std::string& path, const std::vector<uint32_t>& frame, int32_t width, int32_t height) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    const int32_t row = (3 * width + 3) & ~3;
    // The vector starts zeroed, so row padding and header fields not set below, such as
    // compression (0, none), are already right.
    std::vector<uint8_t> file(54 + static_cast<size_t>(row * height));
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    file[26] = 1;
    file[28] = 24;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // A positive height means the bottom row is stored first, so y = 0 takes the frame's
            // last row.
            const uint32_t c = frame[static_cast<size_t>((height - 1 - y) * width + x)];
            uint8_t* p = &file[54 + static_cast<size_t>(y * row + 3 * x)];
            p[0] = static_cast<uint8_t>(c);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c >> 16);
        }
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    return path;
}

}  // namespace test_support
