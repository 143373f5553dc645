/*
 * Turns a strip of panels into an animated GIF without an outside encoder. write_strip_gif() cuts
 * the strip into frames, gif_bytes() lays out the header, palette and one image per frame, and
 * put_image_data() packs the pixels. The packing uses fixed 9-bit codes and finds no repeats,
 * trading file size for simplicity.
 */
#include "tests/support/strip_movie.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace test_support {

namespace {

// Low byte first, as GIF stores its numbers: 320 becomes 0x40, 0x01.
void put16(std::vector<uint8_t>& out, int32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}

// LZW with 8-bit symbols whose table is cleared before it grows past 9-bit
// codes: larger than a full encoder's output, but every decoder reads it.
void put_image_data(std::vector<uint8_t>& out, const std::vector<uint8_t>& pixels) {
    constexpr uint32_t clear = 256, end = 257;
    std::vector<uint8_t> packed;
    uint32_t bits = 0, count = 0;
    // Adds a 9-bit code above the bits still waiting and emits whole bytes from the bottom; fewer
    // than 8 bits stay between calls. The opening clear (256) emits 0x00 and leaves a single 1; a
    // pixel of 5 then makes 1 + (5 << 1) = 11 and emits 0x0b.
    const auto code = [&](uint32_t c) {
        bits |= c << count;
        count += 9;
        while (count >= 8) {
            packed.push_back(static_cast<uint8_t>(bits & 0xff));
            bits >>= 8;
            count -= 8;
        }
    };
    // After a clear the decoder adds an entry per code from the second on;
    // 254 literals keep the table below 512 entries.
    int32_t run = 0;
    code(clear);
    for (uint8_t p : pixels) {
        // The first literal after a clear adds no entry, so 254 of them fill entries 258 to 510
        // and the decoder stays at 9 bits.
        if (run == 254) {
            code(clear);
            run = 0;
        }
        code(p);
        ++run;
    }
    code(end);
    // The last partial byte goes out with zeros in its upper bits.
    if (count > 0) packed.push_back(static_cast<uint8_t>(bits & 0xff));
    out.push_back(8);
    // A block's length is one byte, so 600 packed bytes go out as blocks of 255, 255 and 90. The
    // zero after the loop ends the list.
    for (size_t i = 0; i < packed.size(); i += 255) {
        const size_t n = std::min<size_t>(255, packed.size() - i);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(i),
                   packed.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    out.push_back(0);
}

}  // namespace

// Each frame must hold width * height pixels; this is not checked.
std::vector<uint8_t> gif_bytes(const std::vector<std::vector<uint8_t>>& frames, int32_t width, int32_t height,
                               const std::array<uint8_t, 768>& palette, int32_t delay_cs) {
    std::vector<uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
    put16(out, width);
    put16(out, height);
    out.push_back(0xf7);  // a global table of 256 colours, 8 bits each
    out.push_back(0);
    out.push_back(0);
    // Widens 6 bits to 8 by repeating the top two bits at the bottom, so 63 becomes 255 and 32
    // becomes 130.
    for (uint8_t c : palette) out.push_back(static_cast<uint8_t>((c & 63) << 2 | (c & 63) >> 4));
    // Loop for ever.
    const uint8_t loop[] = {0x21, 0xff, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    out.insert(out.end(), std::begin(loop), std::end(loop));
    for (const std::vector<uint8_t>& f : frames) {
        // The zero flags mean no transparency, so the colour index written after the delay has no
        // effect.
        const uint8_t control[] = {0x21, 0xf9, 4, 0};
        out.insert(out.end(), std::begin(control), std::end(control));
        put16(out, delay_cs);
        out.push_back(0);
        out.push_back(0);
        out.push_back(0x2c);
        put16(out, 0);
        put16(out, 0);
        put16(out, width);
        put16(out, height);
        // No local palette: each frame uses the global one.
        out.push_back(0);
        put_image_data(out, f);
    }
    out.push_back(0x3b);
    return out;
}

bool write_strip_gif(const std::string& name, const std::vector<uint8_t>& strip, int32_t panel_width,
                     int32_t panel_height, int32_t panel_count, const std::array<uint8_t, 768>& palette,
                     int32_t delay_cs) {
    std::vector<std::vector<uint8_t>> frames(static_cast<size_t>(panel_count));
    const int32_t row = panel_width * panel_count;
    for (int32_t k = 0; k < panel_count; ++k) {
        std::vector<uint8_t>& f = frames[static_cast<size_t>(k)];
        f.reserve(static_cast<size_t>(panel_width * panel_height));
        for (int32_t y = 0; y < panel_height; ++y)
            for (int32_t x = 0; x < panel_width; ++x)
                f.push_back(strip[static_cast<size_t>(y * row + k * panel_width + x)]);
    }
    const std::vector<uint8_t> bytes = gif_bytes(frames, panel_width, panel_height, palette, delay_cs);
    const std::filesystem::path file = std::filesystem::path(TALVANE_BINARY_DIR) / "tests" / (name + ".gif");
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream does not create folders, so a missing one gives false.
    return static_cast<bool>(out);
}

}  // namespace test_support
