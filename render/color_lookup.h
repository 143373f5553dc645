#pragma once
// Nearest palette index for every 15-bit colour at once, kept in
// "misc\rgblook.bin" (the table, then the fallback as 4 bytes LE).
#include <array>
#include <cstdint>
#include <string>

#include "render/palette.h"

class color_lookup {
public:
    static constexpr size_t k_table_size = 32768;
    static constexpr size_t k_file_size = k_table_size + 4;

    // Nothing when already loaded: 32768 searches over all entries.
    void build(const rgb_palette& palette);
    // 6-bit components.
    int32_t find(int32_t r, int32_t g, int32_t b, bool use_fallback) const;
    // 0 when the data file does not exist; a file that is not exactly
    // 32772 bytes is corrupt.
    int32_t load(const char* name);
    // Writes under the data root; 0 when the file cannot be written.
    int32_t save(const char* name) const;

    // The file layout, for load, save and the sample data.
    bool from_bytes(const uint8_t* bytes, size_t size);
    std::string to_bytes() const;

    int32_t loaded = 0;
    std::array<uint8_t, k_table_size> table{};
    int32_t fallback = 0;
};
