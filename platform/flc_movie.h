#pragma once
// The player of FLC animations: a 128-byte header, then frame chunks whose
// palette, run-length and delta sub-chunks are decoded straight into the
// page's 8-bit picture, paced by the header's speed on the run-time clock.
// Every decoder stops at the end of its sub-chunk and clips to the picture;
// a file whose chunks run past its end ends the movie with a message.
#include <array>
#include <cstdint>
#include <vector>

#include "base/data_file.h"
#include "platform/movie_player.h"

class flc_movie : public movie_player {
public:
    static constexpr int32_t frame_chunk = 0xF1FA;

    // Opens the data file and reads the header.
    explicit flc_movie(const char* name);

    int32_t advance() override;
    int32_t finished() override;
    int32_t frame_count() override { return frames(); }
    // Decodes up to the frame that is due; the number of frames decoded.
    int32_t draw(movie_picture& target) override;
    int32_t width() override { return header_u16(8); }
    int32_t height() override { return header_u16(10); }

    int32_t frames() const { return header_u16(6); }
    // Milliseconds per frame (at least 1).
    int32_t speed() const;

    struct chunk_header {
        uint32_t size = 0;
        uint16_t type = 0;
    };

    data_file_ref file;
    std::array<uint8_t, 128> header{};
    chunk_header chunk{};
    int32_t target_frame = -1;
    int32_t decoded_frame = -1;
    int32_t remaining_ms = 0;
    int32_t last_clock = 0;
    int32_t started = 0;
    // Set when the file cannot be decoded further; the movie is then over.
    int32_t failed = 0;

private:
    int32_t header_u16(size_t at) const { return header[at] | (header[at + 1] << 8); }
    void stop(const char* message);
    void decode_frame(const uint8_t* body, size_t size, movie_picture& target);

    std::vector<uint8_t> body_;
};
