#pragma once
// AVI movies encoded through libavformat and libavcodec: uncompressed 8-bit
// frames with their palette, or Cinepak from the frames' colours, and
// 16-bit PCM sound.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/writers/movie_content.h"

namespace writers {

enum class avi_video_codec { raw8, cinepak };

struct avi_plan {
    avi_video_codec codec = avi_video_codec::raw8;
    int32_t width = 320;
    int32_t height = 240;
    int32_t frames = 24;
    int32_t frames_per_second = 12;
    bool sound = true;
    int32_t sample_rate = 22050;
};

// Writes the movie and returns the frames it holds; throws runtime_error
// when the file cannot be made.
std::vector<movie_frame> write_avi(const std::filesystem::path& path, const avi_plan& plan);

}  // namespace writers
