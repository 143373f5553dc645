#pragma once
// The player of AVI movies under the second data root: frames are read from
// the file's first video stream, decoded by the platform's decompressor into
// the page's 8-bit or 16-bit picture and paced by the wall clock; the first
// sound stream plays as a streamed sample.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/movie.h"
#include "platform/movie_player.h"
#include "platform/sound_source.h"
#include "platform/sound_system.h"

// The movie's sound track as a streamed sound source: 16-bit PCM read from
// the file's first sound stream, which it holds (the sound system may read
// it on its streaming thread until it lets the source go).
class avi_sound_stream : public sound_source {
public:
    explicit avi_sound_stream(std::unique_ptr<host::movie_stream> audio_stream);

    // Whole samples from `position`; what the stream does not have is silence.
    void read(void* destination, int32_t count) override;
    void rewind() override { position = 0; }

    std::unique_ptr<host::movie_stream> stream;  // null once dropped
    host::movie_stream_info info{};
    int32_t position = 0;  // samples
};

class avi_movie : public movie_player {
public:
    static constexpr int32_t largest_width = 320;
    static constexpr int32_t largest_height = 240;

    // `name` is a data name such as "cuts\intro.avi", looked up under the
    // second root only. A missing file is the data layer's missing file; a
    // file that is not an AVI or has no video is finished at once; a picture
    // larger than 320 x 240 stops the program.
    explicit avi_movie(const char* name);
    ~avi_movie() override;

    int32_t advance() override;
    int32_t finished() override;
    int32_t frame_count() override { return length; }
    int32_t draw(movie_picture& target) override;
    int32_t width() override { return avi.input_format.width; }
    int32_t height() override { return avi.input_format.height; }
    int32_t bits_per_pixel() override { return avi.output_bits; }

    // The movie's platform objects.
    struct platform_block {
        std::unique_ptr<host::movie_file> file;
        std::unique_ptr<host::movie_stream> video;
        host::movie_video_format input_format{};
        int32_t output_bits = 8;
        int32_t output_image_size = 0;
        int32_t buffer_size = 0;
        host::movie_stream_info info{};
        std::unique_ptr<host::video_decompressor> decompressor;
    };

    platform_block avi;
    int32_t due_index = 0;
    int32_t length = 0;
    int32_t shown_index = 0;
    uint32_t start_time = 0;
    int32_t not_started = 1;
    std::vector<uint8_t> compressed;
    int32_t compressed_bytes = 0;
    int32_t read_index = 0;
    // Empty without a sound stream.
    sample_ref sound_track;
    ::sound_handle sound_handle{};
    int32_t failed = 0;

private:
    void fail(const char* message);
    // The page palette's lookup for true-colour frames in an 8-bit picture.
    std::vector<uint8_t> colour_lookup_;
};
