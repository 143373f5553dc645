/*
 * Maps a colour to a palette index through a table of 32 steps per component. The table comes from
 * build, which searches the palette, or from load, which reads a saved copy; either sets loaded,
 * and until then find returns 0. from_bytes and to_bytes share one layout for load and save.
 */
#include "render/color_lookup.h"

#include <vector>

#include "base/data_file.h"
#include "base/errors.h"

void color_lookup::build(const rgb_palette& palette) {
    if (loaded != 0) return;
    // Each 5-bit step is doubled to the 6-bit scale, so 31 is searched as 62.
    for (int32_t r5 = 0; r5 < 32; ++r5)
        for (int32_t g5 = 0; g5 < 32; ++g5)
            for (int32_t b5 = 0; b5 < 32; ++b5)
                table[static_cast<size_t>((r5 << 10) + (g5 << 5) + b5)] = static_cast<uint8_t>(
                    palette.nearest_color(static_cast<float>(2 * r5), static_cast<float>(2 * g5),
                                          static_cast<float>(2 * b5), false));
    fallback = palette.nearest_color(0, 0, 0, true);
    loaded = 1;
}

int32_t color_lookup::find(int32_t r, int32_t g, int32_t b, bool use_fallback) const {
    if (loaded == 0) return 0;
    // Components wrap at 64 and lose their low bit: (63, 0, 0) reads entry 31 * 1024 = 31744.
    const size_t at = static_cast<size_t>((((r & 63) >> 1) << 10) + (((g & 63) >> 1) << 5) + ((b & 63) >> 1));
    const int32_t v = table[at];
    return v == 0 && use_fallback ? fallback : v;
}

bool color_lookup::from_bytes(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size != k_file_size) return false;
    std::copy(bytes, bytes + k_table_size, table.begin());
    const uint8_t* f = bytes + k_table_size;
    fallback = static_cast<int32_t>(uint32_t{f[0]} | (uint32_t{f[1]} << 8) | (uint32_t{f[2]} << 16) |
                                    (uint32_t{f[3]} << 24));
    // An index outside the palette would be handed out as a colour.
    if (fallback < 0 || fallback > 255) return false;
    loaded = 1;
    return true;
}

std::string color_lookup::to_bytes() const {
    std::string out(k_file_size, '\0');
    std::copy(table.begin(), table.end(), out.begin());
    for (size_t i = 0; i < 4; ++i)
        out[k_table_size + i] = static_cast<char>(static_cast<uint32_t>(fallback) >> (8 * i));
    return out;
}

int32_t color_lookup::load(const char* name) {
    if (data_file_exists(name) == 0) return 0;
    data_file_ref file;
    file.open(name, 0);
    // The spare byte exposes a file that is too long: it reads as 32773 bytes and fails the size
    // test.
    std::vector<uint8_t> bytes(k_file_size + 1);
    const size_t got = file.read(bytes.data(), bytes.size());
    if (!from_bytes(bytes.data(), got)) {
        // The table may already be overwritten when the fallback is refused, so an earlier load no
        // longer counts.
        loaded = 0;
        throw file_error("Restore file corrupt.");
    }
    return 1;
}

int32_t color_lookup::save(const char* name) const {
    const std::string bytes = to_bytes();
    data_file_ref file;
    try {
        file.open(name, 1);
    } catch (const file_error&) {
        return 0;
    }
    if (file.file() == nullptr || file.file()->stream() == nullptr) return 0;
    // A short write counts as failure.
    return file.file()->stream()->write(bytes.data(), bytes.size()) == bytes.size() ? 1 : 0;
}
