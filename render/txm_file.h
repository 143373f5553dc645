#pragma once
// The .txm texture file: a 36-byte header (a length word, then eight 32-bit
// little-endian fields), then for each frame level 0 and, when the header
// says so, the three reduced levels at half, quarter and eighth size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/data_file.h"

inline constexpr int32_t txm_max_frames = 32;
inline constexpr int32_t txm_min_side = 8;
inline constexpr int32_t txm_level_count = 4;

// The header of a .txm file and the texture loader's working record.
struct texture_description {
    int32_t header_length = 32;  // bytes of header after this word
    int32_t width = 0;
    int32_t height = 0;
    int32_t transparent = 0;
    int32_t levels = 0;  // 1: each frame is followed by its three reduced levels
    int32_t half_width = 0;
    int32_t half_height = 0;
    int32_t frame_count = 0;
    int32_t animation_kind = 0;

    // Texels of level k (0..3) of one frame.
    size_t level_bytes(int32_t level) const;
    // Bytes one frame takes in the file.
    size_t frame_bytes_in_file() const;
};

// Bytes of the block that holds the four levels of one frame, one after
// another: 85 x (width/8) x (height/8) texels of texel_size bytes.
size_t texture_block_bytes(int32_t width, int32_t height, int32_t texel_size);
// Where level k starts in such a block (in texels).
size_t texture_level_offset(int32_t width, int32_t height, int32_t level);

class txm_file {
public:
    // Opens the data file and reads its header. Refused with file_error naming
    // the file: a header length outside 8..32, sizes that are not powers of
    // two of at least 8, a frame count outside 1..32 or a file too short for
    // the frames it announces. A missing file is the data layer's error.
    void open(const char* name);
    // The next (width >> level) x (height >> level) texels of the file.
    void read_level(uint8_t* out, int32_t level);
    void skip_level(int32_t level);
    // The next frame into a block laid out as texture_block_bytes says:
    // level 0 and, when the file holds them, levels 1 to 3 (otherwise they
    // are left as they are).
    void read_frame(uint8_t* block);

    texture_description description;
    std::string name;
    data_file_ref file;
};

// Level `level` (0..3) of frame 0 of a .txm file, with its size. A reduced
// level of a file that holds none throws file_error naming the file.
std::vector<uint8_t> read_txm_level(const char* name, int32_t level, int32_t& width, int32_t& height);
