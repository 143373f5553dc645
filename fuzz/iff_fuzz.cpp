// The IFF ILBM reader on any bytes, then its palette and pixels, and the
// texture loader on the same file.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "fuzz/picture_fuzz.h"
#include "render/iff.h"
#include "render/palette_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::use_scratch_data_root();
    fuzz::write_scratch_file("fuzz.iff", data, size);
    try {
        iff_image image;
        image.read("fuzz.iff");
        std::vector<uint8_t> pixels(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
        image.copy_pixels(pixels.data());
        palette_manager manager;
        image.apply_palette(manager);
    } catch (const std::runtime_error&) {
    } catch (const fuzz::fatal_stop_reached&) {
    }
    fuzz::load_as_texture("fuzz.iff", (size & 1) != 0);
    return 0;
}
