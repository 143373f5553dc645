#pragma once
// The procedural texture set of the sample data: 64x64 8-bit pictures on the
// game's palette, each with its reduced levels (.bm2 half, .bm3 quarter,
// .bm4 eighth size).
#include <filesystem>
#include <string>
#include <vector>

#include "tools/make_sample_data/procedural.h"

namespace sample {

inline constexpr int32_t texture_side = 64;

struct texture_design {
    const char* name;            // file base name
    ramp_picture (*make)();      // the picture at level 0
    std::vector<ramp_id> ramps;  // the ramps its reduced levels are matched to
};

const std::vector<texture_design>& texture_designs();
ramp_picture make_texture(const char* name);

// Writes one picture as base.bmp with its levels base.bm2 to base.bm4, the
// levels matched to the ramps given.
void write_texture(const std::filesystem::path& base, const ramp_picture& picture, const std::vector<ramp_id>& ramps);
// Writes one picture as a texture map file (.TXM) of one frame holding level
// 0 and its three reduced levels, matched to the ramps given.
void write_txm_texture(const std::filesystem::path& file, const ramp_picture& picture, const std::vector<ramp_id>& ramps);
// Writes every texture of the set, name.bmp and name.bm2 to name.bm4, into
// the folder (created when missing); throws std::runtime_error on failure.
void write_texture_set(const std::filesystem::path& folder);

}  // namespace sample
