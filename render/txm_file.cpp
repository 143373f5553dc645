/*
 * Reads texture files front to back: open checks the header and leaves the file at the first
 * texel, and each later read continues where the last one ended. The description that open fills
 * in supplies the sizes for those reads, so they need a successful open first. A frame's levels go
 * back to back into one memory block, whose size and level offsets are worked out here as well.
 * read_txm_level runs the whole sequence for a single level of frame 0.
 */
#include "render/txm_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "render/bitmap_file.h"

namespace {

constexpr const char* k_reader = "txm_file::open()";
constexpr int32_t k_min_header = 8;  // width and height at least
constexpr int32_t k_max_header = 32;

// A power of two has one bit set, which v & (v - 1) clears: 64 & 63 is 0, but 96 & 95 is 64. The
// minimum of 8 shuts out zero and negative sides and leaves level 3 at least one texel across.
bool is_texture_side(int32_t v) { return v >= txm_min_side && (v & (v - 1)) == 0; }

int32_t le32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) |
                                (uint32_t{p[3]} << 24));
}

}  // namespace

size_t texture_description::level_bytes(int32_t level) const {
    return static_cast<size_t>(width >> level) * static_cast<size_t>(height >> level);
}

size_t texture_description::frame_bytes_in_file() const {
    size_t bytes = level_bytes(0);
    if (levels != 0)
        for (int32_t k = 1; k < txm_level_count; ++k) bytes += level_bytes(k);
    return bytes;
}

// Each 8 x 8 tile of level 0 takes 64 + 16 + 4 + 1 = 85 texels over the four levels. For 64 x 32
// that is 85 x 8 x 4 = 2720, the same as 2048 + 512 + 128 + 32.
size_t texture_block_bytes(int32_t width, int32_t height, int32_t texel_size) {
    return static_cast<size_t>(texel_size) * 85 * static_cast<size_t>(width / 8) * static_cast<size_t>(height / 8);
}

// Sums the levels before the wanted one: in a 64 x 32 texture level 2 starts at 2048 + 512 = 2560.
// For texels wider than a byte the caller must scale the result.
size_t texture_level_offset(int32_t width, int32_t height, int32_t level) {
    size_t at = 0;
    for (int32_t k = 0; k < level; ++k) at += static_cast<size_t>(width >> k) * static_cast<size_t>(height >> k);
    return at;
}

void txm_file::open(const char* file_name) {
    name = file_name != nullptr ? file_name : "";
    const char* n = name.c_str();
    file.open(n, 0);
    description = texture_description{};
    uint8_t length[4]{};
    if (file.read(length, 4) != 4) throw picture_error(k_reader, "truncated header", n);
    const int32_t header_length = le32(length);
    if (header_length < k_min_header || header_length > k_max_header)
        throw picture_error(k_reader, "bad header length", n);
    std::array<uint8_t, k_max_header> bytes{};
    if (file.read(bytes.data(), static_cast<size_t>(header_length)) != static_cast<size_t>(header_length))
        throw picture_error(k_reader, "truncated header", n);
    std::array<int32_t, k_max_header / 4> words{};
    for (int32_t i = 0; i < header_length / 4; ++i) words[static_cast<size_t>(i)] = le32(&bytes[static_cast<size_t>(4 * i)]);
    texture_description& d = description;
    d.header_length = header_length;
    d.width = words[0];
    d.height = words[1];
    d.transparent = words[2];
    d.levels = words[3];
    // A header under 28 bytes ends before word 6, so it means one frame; other words it lacks keep
    // the array's zeros.
    d.frame_count = header_length >= 28 ? words[6] : 1;
    d.animation_kind = words[7];
    if (!is_texture_side(d.width) || !is_texture_side(d.height))
        throw picture_error(k_reader, "size not a power of two of at least 8", n);
    // The written halvings are not trusted.
    d.half_width = d.width / 2;
    d.half_height = d.height / 2;
    if (d.frame_count < 1 || d.frame_count > txm_max_frames) throw picture_error(k_reader, "frame count outside 1..32", n);
    // Divided, not multiplied: 32 frames of the largest sides overflow 64 bits.
    const uint64_t left = static_cast<uint64_t>(std::max(0, file.remaining()));
    // The quotient rounds down without harm, since a frame is whole bytes: 1000 bytes left for 3
    // frames allow 333 each.
    if (uint64_t{d.frame_bytes_in_file()} > left / static_cast<uint64_t>(d.frame_count))
        throw picture_error(k_reader, "file shorter than its frames", n);
}

void txm_file::read_level(uint8_t* out, int32_t level) {
    const size_t bytes = description.level_bytes(level);
    if (file.read(out, bytes) != bytes) throw picture_error(k_reader, "truncated texels", name.c_str());
}

void txm_file::skip_level(int32_t level) {
    // Skipping reads into a scratch buffer, so a file that ends early throws here just as in
    // read_level.
    std::vector<uint8_t> discard(description.level_bytes(level));
    read_level(discard.data(), level);
}

void txm_file::read_frame(uint8_t* block) {
    const texture_description& d = description;
    read_level(block, 0);
    if (d.levels == 0) return;
    for (int32_t k = 1; k < txm_level_count; ++k) read_level(block + texture_level_offset(d.width, d.height, k), k);
}

std::vector<uint8_t> read_txm_level(const char* name, int32_t level, int32_t& width, int32_t& height) {
    txm_file txm;
    txm.open(name);
    // Past level 0 of a file without reduced levels lies the next frame.
    if (level > 0 && txm.description.levels == 0) throw picture_error(k_reader, "no reduced levels", name);
    for (int32_t k = 0; k < level; ++k) txm.skip_level(k);
    std::vector<uint8_t> texels(txm.description.level_bytes(level));
    txm.read_level(texels.data(), level);
    width = txm.description.width >> level;
    height = txm.description.height >> level;
    return texels;
}
