#pragma once
// RHX movies: the header, chunks of segments, and an encoder of 8-bit frames
// into coded-block and block-copy video that keeps the decoder's two buffers
// as the decoder will hold them, so every frame decodes exactly.
#include <array>
#include <cstdint>
#include <vector>

#include "tools/writers/le_writer.h"
#include "tools/writers/movie_content.h"

namespace writers {

inline constexpr uint16_t rhx_version = 0x0100;
inline constexpr uint16_t rhx_check = 0x1133;

// The 26-byte header; the defaults give a valid one.
std::vector<uint8_t> rhx_header(uint16_t size = 26, uint16_t version = rhx_version, uint16_t check = rhx_check);

class rhx_writer {
public:
    rhx_writer();
    explicit rhx_writer(std::vector<uint8_t> header);

    void segment(uint8_t opcode, uint8_t version, const std::vector<uint8_t>& data);
    // Bytes of the open chunk's body.
    size_t chunk_size() const { return chunk_.size(); }
    // Adds the end-of-chunk segment and closes the chunk.
    void end_chunk(uint16_t type = 0);
    // Adds the end-of-movie segment, closes the chunk and writes the empty
    // chunk header that the reader takes with the last chunk.
    std::vector<uint8_t> finish(uint16_t type = 0);
    // The chunk as it is, without an end segment (for broken files).
    void close_chunk_raw(uint16_t type = 0);
    std::vector<uint8_t> take() { return out_.take(); }

private:
    le_writer out_;
    std::vector<uint8_t> chunk_;
};

// Segment data.
std::vector<uint8_t> rhx_timer_data(uint32_t rate, uint16_t subdivision);
// Layout version 1: flags bit 0 stereo, bit 1 16-bit, bit 2 compressed.
std::vector<uint8_t> rhx_sound_setup_data(uint16_t flags, uint16_t rate, uint32_t minimum_length);
// Layout version 2.
std::vector<uint8_t> rhx_video_buffers_data(uint16_t blocks_w, uint16_t blocks_h, uint16_t fields, uint16_t hicolour);
// Layout version 1.
std::vector<uint8_t> rhx_show_data(uint16_t first, uint16_t count, uint16_t flags = 0);
std::vector<uint8_t> rhx_video_data(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t flags,
                                    const std::vector<uint8_t>& coded);
std::vector<uint8_t> rhx_sound_data(uint16_t track_mask, uint16_t length, const std::vector<uint8_t>& data);
std::vector<uint8_t> rhx_palette_entries_data(uint16_t first, uint16_t count, const uint8_t* rgb);
// Every entry of `now` that differs from `before`.
std::vector<uint8_t> rhx_palette_update_data(const std::array<uint8_t, 768>& before,
                                             const std::array<uint8_t, 768>& now);

// The block codings the encoder can choose; each layout of a mode counts.
enum class rhx_block_kind : int32_t {
    same_in_b,        // 0
    unchanged,        // 1
    skip,             // 6
    near_ahead,       // 2
    near_behind,      // 3
    far_in_b,         // 4
    vector_in_b,      // 5
    two_rows,         // 7, P0 <= P1
    two_squares,      // 7, P0 > P1
    two_quadrants,    // 8, P0 <= P1
    two_halves_lr,    // 8, halves left and right
    two_halves_tb,    // 8, halves top and bottom
    four_pixels,      // 9, both pairs ordered
    four_squares,     // 9, P2 > P3
    four_pairs,       // 9, P0 > P1
    four_columns,     // 9, both reversed
    four_quadrants,   // 10, P0 <= P1
    four_halves_lr,   // 10, left and right
    four_halves_tb,   // 10, top and bottom
    raw,              // 11
    squares,          // 12
    quadrants,        // 13
    fill,             // 14
    checkerboard,     // 15
    copy_raw,         // block copy: 64 raw bytes
    copy_from_a,      // block copy: from this frame's buffer
    copy_from_b,      // block copy: from the previous frame
    mask_unchanged,   // masked block copy: a clear mask bit
    count_
};

class rhx_block_encoder {
public:
    rhx_block_encoder(int32_t width, int32_t height);

    struct coded {
        std::vector<uint8_t> map;
        std::vector<uint8_t> data;
    };
    // Coded-block video of block rows block_y .. block_y + block_h - 1 at
    // full width. `exchange`: the decoder swaps the buffers first.
    coded encode_coded(const std::vector<uint8_t>& frame, int32_t block_y, int32_t block_h, bool exchange);

    struct block_copy {
        std::vector<uint8_t> mask;    // masked only
        std::vector<uint8_t> map;     // 16-bit words
        std::vector<uint8_t> pixels;  // 64 bytes per raw block
    };
    block_copy encode_block_copy(const std::vector<uint8_t>& frame, bool masked, bool exchange);

    // Offsets where moved content may be found in the previous frame.
    std::vector<std::array<int32_t, 2>> motions;
    // Try the codings in turn wherever more than one fits, so that a movie
    // uses every one of them.
    bool showcase = false;
    std::array<int32_t, static_cast<size_t>(rhx_block_kind::count_)> usage{};

private:
    using block = std::array<uint8_t, 64>;
    block read(const std::vector<uint8_t>& buffer, int64_t offset) const;
    bool fits(int64_t offset) const;
    bool encode_block(const block& target, int64_t at, int32_t& mode, std::vector<uint8_t>& bytes);
    void write_block(std::vector<uint8_t>& buffer, int64_t at, const block& b) const;

    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint8_t> a_;
    std::vector<uint8_t> b_;
    int32_t turn_ = 0;
};

// Delta coding of 16-bit sound: the first sample (or pair) stored whole,
// then one table byte per sample that comes closest.
std::vector<uint8_t> rhx_delta_encode(const std::vector<int16_t>& samples, int32_t channels);

// Frames of sound the sample movie writes ahead of its pictures.
inline constexpr int32_t rhx_sound_lead = 4;

struct rhx_movie_plan {
    int32_t frames = 45;
    int32_t width = 320;   // a multiple of 16
    int32_t height = 240;  // a multiple of 8
    uint32_t period_us = 66667;   // 15 frames a second
    int32_t sample_rate = 22050;
    bool sound = true;
};

struct rhx_encoded_movie {
    std::vector<uint8_t> bytes;
    std::vector<movie_frame> frames;  // what each shown frame holds
    std::vector<bool> masked;         // frames whose chunk carries a change mask
    std::vector<int16_t> sound;       // the decoded sound of track 0, in order
    std::array<int32_t, static_cast<size_t>(rhx_block_kind::count_)> usage{};
    std::array<int32_t, 19> opcodes{};  // segments written by opcode, 18 for any above 17
};

// The sample movie: every segment opcode, every block coding, sound as
// delta-coded 16-bit mono with a few frames of silence.
rhx_encoded_movie rhx_sample_movie(const rhx_movie_plan& plan = {});

}  // namespace writers
