#pragma once
// IFF ILBM pictures: FORM ILBM with BMHD, CMAP and BODY, big-endian, the
// body plain or packed with byte runs.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace writers {

struct iff_picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // top row first, width bytes a row
    std::vector<uint8_t> cmap;    // 8-bit red, green, blue per colour
};

struct iff_extra_chunk {
    std::string tag;
    std::vector<uint8_t> data;
};

// Variations a few test files need; the defaults write a packed picture.
struct iff_layout {
    bool byte_run = true;
    uint8_t planes = 8;
    bool mask_plane = false;        // masking 1: an all-set mask plane in every row
    bool pad_odd_chunks = true;     // a zero after every chunk of odd size
    int32_t outer_forms = 0;        // FORMs of type "TEST" wrapped around the picture's FORM
    std::vector<iff_extra_chunk> before_cmap;  // chunks between BMHD and CMAP
};

// Bytes of a plane row: padded to an even count.
size_t ilbm_plane_row_bytes(int32_t width);
// One packed plane row (the standard byte-run packer: literal runs n + 1 for
// control n < 128, repeats 257 - n for n > 128).
std::vector<uint8_t> byte_run_pack(const uint8_t* bytes, size_t count);
// The BODY data: every row's planes, packed each on its own when asked.
std::vector<uint8_t> ilbm_body(const iff_picture& picture, const iff_layout& layout = {});
std::vector<uint8_t> iff_bytes(const iff_picture& picture, const iff_layout& layout = {});
bool write_iff_file(const std::filesystem::path& path, const iff_picture& picture, const iff_layout& layout = {});

}  // namespace writers
