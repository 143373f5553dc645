#pragma once
// FLC animations: the 128-byte header, top-level chunks (frames and others
// such as the prefix chunk) and the sub-chunk encoders of a frame.
#include <array>
#include <cstdint>
#include <vector>

#include "tools/writers/le_writer.h"
#include "tools/writers/movie_content.h"

namespace writers {

inline constexpr uint16_t flc_frame_type = 0xF1FA;
inline constexpr uint16_t flc_prefix_type = 0xF100;

struct flc_sub_chunk {
    uint16_t type = 0;
    std::vector<uint8_t> body;
};

class flc_writer {
public:
    flc_writer(uint16_t width, uint16_t height, uint32_t speed_ms);
    // A chunk at the top level: its size is the body's plus 6.
    void chunk(uint16_t type, const std::vector<uint8_t>& body);
    void frame(const std::vector<flc_sub_chunk>& subs);
    // The header's frame count is `frames` (the ring frame not counted).
    std::vector<uint8_t> finish(uint16_t frames);

private:
    le_writer out_;
};

std::vector<uint8_t> flc_frame_body(const std::vector<flc_sub_chunk>& subs);
// One colour packet for entries first .. first + count - 1 (count 256 is
// written as 0); 256-level components are the 6-bit ones times 4.
flc_sub_chunk flc_colours(const std::array<uint8_t, 768>& palette, int32_t first, int32_t count, bool level_256);
flc_sub_chunk flc_byte_run(const std::vector<uint8_t>& pixels, int32_t width, int32_t height);
flc_sub_chunk flc_copy(const std::vector<uint8_t>& pixels);
flc_sub_chunk flc_byte_delta(const std::vector<uint8_t>& before, const std::vector<uint8_t>& now, int32_t width,
                             int32_t height);
// Even widths only.
flc_sub_chunk flc_word_delta(const std::vector<uint8_t>& before, const std::vector<uint8_t>& now, int32_t width,
                             int32_t height);

struct flc_encoded_movie {
    std::vector<uint8_t> bytes;
    std::vector<movie_frame> frames;
    std::array<int32_t, 20> sub_chunks{};  // by type, 19 for any other
};

// The sample animation: a prefix chunk, every sub-chunk type the player
// decodes, an unknown one, and a ring frame.
flc_encoded_movie flc_sample_movie(int32_t frames = 30, int32_t width = 320, int32_t height = 240,
                                   uint32_t speed_ms = 66);

}  // namespace writers
