#pragma once
// Movie files and their decompressors: AVI files read with FFmpeg's AVI
// demuxer, their video decoded with whatever decoder FFmpeg has for the
// stream (Cinepak, Microsoft Video 1, RLE, uncompressed and others) and
// their sound decoded to 16-bit PCM. Every stream reads on a file context of
// its own, so video and sound may be read from different threads.
//
// Tests make single calls fail by name.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace host {

enum class movie_result : int32_t {
    ok,
    memory,            // out of memory
    file_read,         // the file could not be read there
    buffer_too_small,  // the frame does not fit the buffer given
    bad_data,          // the decoder refused the data
};

// A stream's header.
struct movie_stream_info {
    uint32_t handler = 0;  // the codec's four-character code
    uint32_t scale = 1;    // rate / scale samples (video: frames) a second
    uint32_t rate = 0;
    int32_t length = 0;    // samples
    uint32_t initial_frames = 0;
    uint32_t suggested_buffer_size = 0;  // 0 when the file gives none
    uint32_t sample_size = 0;            // bytes of one sample as read; 0 for video
};

// A video stream's bitmap header and colour table.
struct movie_video_format {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bit_count = 0;
    uint32_t compression = 0;
    int32_t colours = 0;                        // entries of the colour table
    std::array<uint8_t, 1024> colour_table{};  // blue, green, red, 0
};

class movie_stream;

class movie_file {
public:
    ~movie_file();
    // Null when the file cannot be opened as an AVI.
    static std::unique_ptr<movie_file> open(const std::string& os_path);
    // The first video or sound stream; null when there is none.
    std::unique_ptr<movie_stream> video_stream();
    std::unique_ptr<movie_stream> audio_stream();

private:
    movie_file() = default;
    std::unique_ptr<movie_stream> stream(bool video);
    std::string path_;
};

class movie_stream {
public:
    ~movie_stream();
    bool is_video() const;
    const movie_stream_info& info() const;
    const movie_video_format& video_format() const;
    // Sound as read: 16-bit samples of this many channels.
    int32_t channels() const;
    int32_t sample_rate() const;
    int32_t time_to_sample(int32_t milliseconds) const;
    // Video: the compressed bytes of frame `start` (samples is 1). Sound:
    // up to `samples` samples from `start`, 16-bit interleaved; none past
    // the end.
    movie_result read(int32_t start, int32_t samples, void* buffer, int32_t size, int32_t& bytes,
                      int32_t& samples_read);

    struct impl;

private:
    friend class movie_file;
    friend class video_decompressor;
    std::unique_ptr<impl> impl_;
};

// Capability flags of a decompressor.
inline constexpr uint32_t codec_compress_frames = 0x1;
inline constexpr uint32_t codec_crunch = 0x2;
inline constexpr uint32_t codec_draw = 0x4;
inline constexpr uint32_t codec_fast_temporal_compress = 0x8;
inline constexpr uint32_t codec_fast_temporal_decompress = 0x10;
inline constexpr uint32_t codec_quality = 0x20;
inline constexpr uint32_t codec_temporal = 0x40;

// A picture to decompress into: rows `stride` bytes apart from the top row.
struct movie_frame_target {
    uint8_t* top_row = nullptr;
    int32_t stride = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytes_per_pixel = 1;  // 1: palette indices, 2: 5-5-5 with red highest
    // 8-bit pictures of true-colour frames: the entry for each 15-bit colour.
    const uint8_t* colour_lookup = nullptr;
};

class video_decompressor {
public:
    ~video_decompressor();
    // Null when no decoder takes the stream's codec.
    static std::unique_ptr<video_decompressor> locate(movie_stream& stream);
    uint32_t flags() const;
    // The palette of 8-bit frames: the stream's until the data changes it.
    void palette(std::array<uint8_t, 1024>& blue_green_red) const;
    // Decodes one compressed frame into the target, clipped to it; a frame
    // the decoder holds back draws nothing.
    movie_result decompress(const uint8_t* data, int32_t size, const movie_frame_target& target);

    struct impl;

private:
    video_decompressor() = default;
    std::unique_ptr<impl> impl_;
};

// The calls a test can make fail.
enum class movie_call : int32_t { open, read_video, read_audio, decompress, count_ };
// The next `times` calls of `call` answer `result` (open: fails).
void fail_movie_call(movie_call call, movie_result result, int32_t times = 1);
void reset_movie_failures();

}  // namespace host
