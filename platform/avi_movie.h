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

// The movie's sound track as a streamed source: 16-bit PCM read from the
// file's sound stream, which the movie holds.
// TODO: derive from sound_source and wrap into the movie's streamed sample
// once the sound system exists; until then it only reads.
class avi_sound_stream {
public:
    explicit avi_sound_stream(host::movie_stream* audio_stream);

    // Up to count bytes (whole samples); the bytes delivered, 0 once the
    // stream is dropped or at its end.
    int32_t read(void* destination, int32_t count);
    void rewind() { position = 0; }

    // The format the sound system is given.
    int32_t format_tag = 1;
    int32_t channels = 0;
    int32_t sample_rate = 0;
    int32_t bytes_per_second = 0;
    int32_t block_align = 0;
    int32_t bits_per_sample = 16;
    int32_t data_size = 0;
    int32_t half_second_size = 0;

    host::movie_stream* stream = nullptr;  // null once dropped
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
        std::unique_ptr<host::movie_stream> audio;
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
    // TODO: sound_track becomes the sound system's streamed sample of this
    // source, with its sound_handle, once the sound system exists.
    std::unique_ptr<avi_sound_stream> sound_source;
    int32_t failed = 0;

private:
    void fail(const char* message);
    // The page palette's lookup for true-colour frames in an 8-bit picture.
    std::vector<uint8_t> colour_lookup_;
};
