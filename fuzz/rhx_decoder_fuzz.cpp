// The RHX video decoders straight on any bytes: the first 12 give the buffer
// size, the rectangle, the field count, the half-height choice and the split
// between map (or change mask) and data; the rest is the map and the data.
// Every block written or read must lie in the buffers.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/rhx/rhx_video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 12) return 0;
    const int32_t width = 8 * (1 + data[0] % 16);
    const int32_t fields = 1 + data[7] % 3;
    const int32_t height = 8 * (1 + data[1] % 16) * fields;
    const int32_t x = data[2] % 20, y = data[3] % 20, w = data[4] % 20, h = data[5] % 20;
    const bool half = (data[6] & 1) != 0;
    const size_t split = static_cast<size_t>(data[8] | (data[9] << 8));
    const size_t map_size = std::min(split, size - 12);
    const uint8_t* map = data + 12;
    const uint8_t* rest = map + map_size;
    const size_t rest_size = size - 12 - map_size;
    const size_t mask_size = std::min<size_t>(data[10], rest_size);

    // Exact sizes, so that the sanitizer sees any step outside.
    rhx_rect changed;
    {
        const int32_t lines = height / fields;
        std::vector<uint8_t> a(static_cast<size_t>(width * lines), 1);
        std::vector<uint8_t> b(static_cast<size_t>(width * lines), 2);
        const rhx_buffers one{a.data(), b.data(), width, lines, 1};
        rhx_decode_coded_blocks(one, map, map_size, rest, rest_size, x, y, w, h, half, changed);
    }
    std::vector<uint8_t> a(static_cast<size_t>(width * height), 1);
    std::vector<uint8_t> b(static_cast<size_t>(width * height), 2);
    const rhx_buffers many{a.data(), b.data(), width, height, fields};
    rhx_decode_block_copy(many, nullptr, 0, map, map_size, rest, rest_size, x, y, w, h, changed);
    if ((data[11] & 1) != 0)
        rhx_decode_block_copy(many, rest, mask_size, map, map_size, rest + mask_size, rest_size - mask_size, x, y, w,
                              h, changed);
    return 0;
}
