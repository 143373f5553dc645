// The Targa reader on any bytes, then both conversions of what it accepts,
// and the file as a texture's true-colour form in 16-bit colour.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "fuzz/picture_fuzz.h"
#include "platform/screen.h"
#include "render/palette.h"
#include "render/targa.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::use_scratch_data_root();
    fuzz::write_scratch_file("fuzz.tga", data, size);
    try {
        targa_image t;
        t.read("fuzz.tga");
        const std::size_t count = static_cast<std::size_t>(t.width()) * static_cast<std::size_t>(t.height());
        std::vector<uint8_t> indices(count);
        rgb_palette palette;
        for (int32_t i = 0; i < 256; ++i) palette.set_color(i, static_cast<uint8_t>(i & 63), static_cast<uint8_t>(i >> 2), 7);
        t.to_palette(indices.data(), palette, true);
        std::vector<uint16_t> wide(count);
        t.to_rgb555(wide.data());
        const targa_image copy(t);
        (void)copy;
    } catch (const std::runtime_error&) {
    } catch (const fuzz::fatal_stop_reached&) {
    }
    // In 16-bit colour a texture's Targa form is loaded in its place.
    colour_mode_16 = 1;
    fuzz::load_as_texture("fuzz.bmp", (size & 1) != 0);
    colour_mode_16 = 0;
    return 0;
}
