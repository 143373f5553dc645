/*
 * Gives movie tests a palette that remembers its colours, a frame comparison and a picture with
 * its own memory. Colours set through set_color land in entries, and colour_lookup searches these
 * anew on each call, so a later change reaches the table only through another call.
 */
#include "tests/support/movie_support.h"

#include <filesystem>

#include "tools/writers/bmp_writer.h"

namespace test_support {

void recording_palette::set_color(uint8_t r, uint8_t g, uint8_t b, int32_t index) {
    // Counted before the range check, so a rejected index shows in set_calls too.
    ++set_calls;
    if (index < 0 || index > 255) {
        ADD_FAILURE() << "palette index " << index;
        return;
    }
    entries[static_cast<size_t>(3 * index)] = r;
    entries[static_cast<size_t>(3 * index + 1)] = g;
    entries[static_cast<size_t>(3 * index + 2)] = b;
}

// The returned pointer leads into lookup, which the next call overwrites.
const uint8_t* recording_palette::colour_lookup() {
    lookup.assign(32768, 0);
    for (int32_t c = 0; c < 32768; ++c) {
        // Each 5-bit channel is doubled to 0 to 62: c = 0x7C1F gives r 62, g 0, b 62.
        const int32_t r = (c >> 10) * 2, g = ((c >> 5) & 31) * 2, b = (c & 31) * 2;
        int32_t best = 0, best_d = 1 << 30;
        for (int32_t i = 0; i < 256; ++i) {
            const int32_t dr = entries[static_cast<size_t>(3 * i)] - r;
            const int32_t dg = entries[static_cast<size_t>(3 * i + 1)] - g;
            const int32_t db = entries[static_cast<size_t>(3 * i + 2)] - b;
            const int32_t d = dr * dr + dg * dg + db * db;
            // Strictly less, so the lowest index wins a tie. Entries not yet set take part as
            // black.
            if (d < best_d) {
                best_d = d;
                best = i;
            }
        }
        lookup[static_cast<size_t>(c)] = static_cast<uint8_t>(best);
    }
    return lookup.data();
}

::testing::AssertionResult frames_equal(const std::string& name, const std::vector<uint8_t>& got,
                                        const std::vector<uint8_t>& expected, int32_t width, int32_t height,
                                        const std::array<uint8_t, 768>& palette) {
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (got.size() == size && got == expected) return ::testing::AssertionSuccess();
    size_t wrong = 0;
    // Only the part both frames have is compared, so a frame of the wrong size can fail with 0
    // pixels counted.
    for (size_t i = 0; i < size && i < got.size() && i < expected.size(); ++i) wrong += got[i] != expected[i];
    const std::filesystem::path folder = std::filesystem::path(TALVANE_BINARY_DIR) / "test_output";
    std::filesystem::create_directories(folder);
    for (const auto& [suffix, pixels] : {std::pair{"got", &got}, std::pair{"expected", &expected}}) {
        writers::bmp_picture p;
        p.width = width;
        p.height = height;
        p.pixels = *pixels;
        // Pads a short frame with 0 or cuts a long one, so the pixels match the picture's width
        // and height.
        p.pixels.resize(size, 0);
        p.palette = palette;
        writers::write_bmp_file(folder / (name + "_" + suffix + ".bmp"), p);
    }
    return ::testing::AssertionFailure() << name << ": " << wrong << " pixels differ; see "
                                         << (folder / (name + "_got.bmp")).string() << " and "
                                         << (folder / (name + "_expected.bmp")).string();
}

picture_buffer::picture_buffer(int32_t width, int32_t height, int32_t bytes_per_pixel, uint8_t fill)
    : pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bytes_per_pixel), fill) {
    // picture points into pixels, so resizing the vector can leave it on the old storage.
    picture.pixels = pixels.data();
    picture.width = width;
    picture.height = height;
    picture.stride = width * bytes_per_pixel;
    picture.bytes_per_pixel = bytes_per_pixel;
}

}  // namespace test_support
