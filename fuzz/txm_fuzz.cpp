// The .txm reader on any bytes: every frame into a texture block, and each
// level of the first frame as an animated bitmap's frame reads it, and the
// whole file through the texture loader.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "fuzz/picture_fuzz.h"
#include "render/txm_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::use_scratch_data_root();
    fuzz::write_scratch_file("fuzz.txm", data, size);
    try {
        txm_file txm;
        txm.open("fuzz.txm");
        const texture_description& d = txm.description;
        std::vector<uint8_t> block(texture_block_bytes(d.width, d.height, 1));
        for (int32_t f = 0; f < d.frame_count; ++f) txm.read_frame(block.data());
    } catch (const std::runtime_error&) {
    }
    for (int32_t level = 0; level < 4; ++level) {
        try {
            int32_t w = 0, h = 0;
            const std::vector<uint8_t> texels = read_txm_level("fuzz.txm", level, w, h);
            if (texels.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) __builtin_trap();
        } catch (const std::runtime_error&) {
        }
    }
    fuzz::load_as_texture("fuzz.txm", (size & 1) != 0);
    return 0;
}
