#pragma once
// .txm texture files: the 36-byte header (a length word of 32, then width,
// height, transparent flag, levels flag, width / 2, height / 2, frame count
// and animation kind, little-endian), then every frame's texels.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace writers {

struct txm_texture {
    int32_t width = 0;
    int32_t height = 0;
    int32_t transparent = 0;
    int32_t animation_kind = 0;
    bool levels = true;
    // Per frame: level 0, then (with levels) levels 1, 2 and 3, each row by row.
    std::vector<std::vector<uint8_t>> frames;
};

std::vector<uint8_t> txm_bytes(const txm_texture& texture);
bool write_txm_file(const std::filesystem::path& path, const txm_texture& texture);

}  // namespace writers
