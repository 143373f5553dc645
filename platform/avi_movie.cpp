/*
 * Opens a movie, then splits playback between two calls: advance reads the next compressed frame
 * once the clock has reached it, and draw decodes it into the caller's picture. The first draw
 * decodes nothing; it sets the palette, starts the sound and zeroes the clock, and until then
 * advance keeps answering 1. advance moves read_index and draw brings shown_index up to it, so the
 * difference tells a new frame from a redraw. Damaged data sets failed, after which both calls
 * return 0 and finished returns 1, while lack of memory ends the program.
 */
#include "platform/avi_movie.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/data_file.h"
#include "base/global.h"
#include "host/clock.h"
#include "host/debug_output.h"
#include "host/files.h"

namespace {

void write_codec_flags(uint32_t flags) {
    host::debug_output("Codec Flags\n");
    static constexpr struct {
        uint32_t flag;
        const char* name;
    } k_names[] = {
        {host::codec_compress_frames, "COMPRESSFRAMES\n"},
        {host::codec_crunch, "CRUNCH\n"},
        {host::codec_draw, "DRAW\n"},
        {host::codec_fast_temporal_compress, "FASTTEMPORALC\n"},
        {host::codec_fast_temporal_decompress, "FASTTEMPORALD\n"},
        {host::codec_quality, "QUALITY\n"},
        {host::codec_temporal, "TEMPORAL\n"},
    };
    // Flags can be combined, so each bit is tested on its own; a value of 0 leaves just the
    // heading.
    for (const auto& n : k_names)
        if ((flags & n.flag) != 0) host::debug_output(n.name);
}

}  // namespace

avi_sound_stream::avi_sound_stream(std::unique_ptr<host::movie_stream> audio_stream)
    : stream(std::move(audio_stream)) {
    if (!stream) return;
    info = stream->info();
    // Both values are divisors below. A header with either at zero drops the stream, and read then
    // delivers silence.
    if (info.sample_size == 0 || info.scale == 0) {
        stream.reset();
        return;
    }
    const auto align = static_cast<uint16_t>(info.sample_size);
    // The header counts bytes: with rate 88200, scale 4 and sample size 4 this gives two 16-bit
    // channels at 22050 samples a second.
    set_format(1, static_cast<uint16_t>(info.sample_size / 2), info.rate / info.scale, align, 16);
    set_bytes_per_second(info.rate);
    // The product is taken in 64 bits and capped, so a very long track cannot wrap to a negative
    // size.
    data_size = static_cast<int32_t>(std::min<int64_t>(int64_t{info.length} * align, INT32_MAX));
    // The fallback below rounds half a second down to whole samples: rate 22050 with align 4 gives
    // 11025, then 11024.
    half_second_size = static_cast<int32_t>(info.initial_frames * info.suggested_buffer_size);
    // Most files give neither, and a streaming buffer of no bytes plays nothing.
    if (half_second_size <= 0) half_second_size = static_cast<int32_t>(info.rate / 2 / align * align);
}

// Fills all count bytes whatever happens to the stream. The count is in bytes while position is in
// samples, hence the division by the block size.
void avi_sound_stream::read(void* destination, int32_t count) {
    if (count <= 0) return;
    int32_t bytes = 0;
    int32_t samples = 0;
    const int32_t align = block_align();
    if (stream && align > 0) {
        switch (stream->read(position, count / align, destination, count, bytes, samples)) {
            case host::movie_result::memory: fatal_error("AVI sound stream:  Memory.");
            case host::movie_result::buffer_too_small: fatal_error("AVI sound stream:  Buffer too small.");
            // Moves on by what was really delivered, so a short read continues at the right sample
            // next time.
            case host::movie_result::ok: position += samples; break;
            default:
                // Silence from here on.
                stream.reset();
                // Forgets a partial delivery, so the fill below silences the whole request.
                bytes = 0;
                break;
        }
    }
    // Also covers a tail smaller than a sample: 10 bytes with align 4 ask for 2 samples, and the
    // last 2 bytes become zero.
    std::memset(static_cast<uint8_t*>(destination) + bytes, 0, static_cast<size_t>(count - bytes));
}

avi_movie::avi_movie(const char* name) {
    const std::optional<std::string> path = host::resolve_data_path(get_source_data_root(), name);
    {
        // A trial open tells a missing file, which is reported, from one that exists but is no
        // movie, which just counts as finished.
        host::file_stream check;
        if (!path || !check.open(*path, "rb")) report_missing_file(name);
    }
    avi.file = host::movie_file::open(*path);
    if (avi.file) avi.video = avi.file->video_stream();
    if (!avi.video) {
        avi.file.reset();
        failed = 1;
        return;
    }
    avi.input_format = avi.video->video_format();
    if (avi.input_format.width <= 0 || avi.input_format.height <= 0) {
        // Nothing to show.
        avi.video.reset();
        avi.file.reset();
        failed = 1;
        return;
    }
    if (avi.input_format.width > largest_width || avi.input_format.height > largest_height) {
        avi.video.reset();
        avi.file.reset();
        fatal_error("AVI size too large");
    }
    length = avi.video->info().length;
    // Only 8-bit movies keep their depth; every other format is decoded to 16 bits.
    avi.output_bits = avi.input_format.bit_count == 8 ? 8 : 16;
    avi.output_image_size = avi.output_bits / 8 * avi.input_format.width * avi.input_format.height;
    avi.info = avi.video->info();
    // Formats below 8 bits would give a buffer of no bytes, and a file's own
    // bit count is not to be trusted beyond 32.
    avi.buffer_size = std::clamp(avi.input_format.bit_count, 8, 32) / 8 * avi.output_image_size;
    // The file's suggestion can only lower the estimate. A 24-bit 320 x 240 movie starts at 3 *
    // 153600 = 460800 bytes, and a suggestion of 20000 replaces that. A frame that does not fit
    // ends the movie in advance.
    if (avi.info.suggested_buffer_size != 0 &&
        avi.info.suggested_buffer_size < static_cast<uint32_t>(avi.buffer_size))
        avi.buffer_size = static_cast<int32_t>(avi.info.suggested_buffer_size);
    // A missing decompressor is not a failure yet; the first draw reports it, before any sound
    // starts.
    avi.decompressor = host::video_decompressor::locate(*avi.video);
    if (avi.decompressor) write_codec_flags(avi.decompressor->flags());
    compressed.assign(static_cast<size_t>(std::max(avi.buffer_size, 0)), 0);
    not_started = 1;
    if (auto audio = avi.file->audio_stream())
        sound_track = sample_ref::from_source(sound_source_ref(new avi_sound_stream(std::move(audio))), load_streamed);
}

// The sound goes first because its streaming thread may still be reading from the file. The file
// goes last, after the decompressor and the video stream that were obtained from it.
avi_movie::~avi_movie() {
    sound_handle.stop();
    sound_track.release();
    avi.decompressor.reset();
    avi.video.reset();
    avi.file.reset();
}

// Logs the first failure only; later ones leave the flag as it is.
void avi_movie::fail(const char* message) {
    if (failed == 0) host::debug_output(message);
    failed = 1;
}

// read_index reaches length one step after the last frame, so 10 ends a movie with frames 0 to 9.
// A movie of length 0 is finished before it starts.
int32_t avi_movie::finished() { return failed != 0 || read_index >= length ? 1 : 0; }

int32_t avi_movie::advance() {
    if (failed != 0) return 0;
    // The first draw starts the movie and the clock.
    if (not_started != 0) return 1;
    due_index = avi.video->time_to_sample(static_cast<int32_t>(host::time_ms() - start_time));
    // Frame n is read when the clock reaches it, frame 0 first.
    if (due_index <= read_index) return 0;
    // One frame per call, even when late: with frame 5 due and 2 read, this call reads 3 and the
    // next reads 4. Frames are not skipped, since a compressed frame may build on the one before.
    ++read_index;
    if (shown_index >= read_index || read_index >= length) return 0;
    int32_t bytes = 0;
    int32_t samples = 0;
    const host::movie_result r = avi.video->read(read_index, 1, compressed.data(),
                                                 static_cast<int32_t>(compressed.size()), bytes, samples);
    switch (r) {
        case host::movie_result::memory: fatal_error("AVI:  Memory.");
        // A damaged file ends the movie rather than the program.
        case host::movie_result::file_read: fail("AVI:  File read.\n"); return 0;
        case host::movie_result::buffer_too_small: fail("AVI:  Buffer too small.\n"); return 0;
        default: break;
    }
    // draw passes this size on, as the buffer is usually larger than the frame in it.
    compressed_bytes = bytes;
    return 1;
}

int32_t avi_movie::draw(movie_picture& target) {
    if (failed != 0) return 0;
    if (not_started != 0) {
        if (!avi.decompressor) {
            fail("AVI:  No decompression to that format.\n");
            return 0;
        }
        movie_palette* palette = current_movie_palette();
        // Entries take four bytes with blue first, and the page palette wants 6-bit levels: 255
        // becomes 63 and 128 becomes 32.
        if (avi.output_bits == 8 && palette != nullptr) {
            std::array<uint8_t, 1024> colours{};
            avi.decompressor->palette(colours);
            for (int32_t i = 0; i < 256; ++i) {
                const uint8_t* e = colours.data() + 4 * i;
                palette->set_color(static_cast<uint8_t>(e[2] / 4), static_cast<uint8_t>(e[1] / 4),
                                   static_cast<uint8_t>(e[0] / 4), i);
            }
            palette->recompute(0, 256);
            palette->upload(0, 256);
        }
        // Copied after the movie's own colours are in, so that the lookup matches them and later
        // draws need no palette.
        if (palette != nullptr) {
            const uint8_t* lookup = palette->colour_lookup();
            if (lookup != nullptr) colour_lookup_.assign(lookup, lookup + 32768);
        }
        // The clock is read after the sound has been started, so time spent starting it does not
        // make the first frames late.
        sound_handle = sound_track.play(32767.0f, 0, 0x8000, 0, 1.0f, 0);
        start_time = host::time_ms();
        not_started = 0;
        due_index = 0;
        // Frame 0 is the first one read, so the decoder starts on the key frame.
        read_index = -1;
        // With both indexes at -1, the next advance finds frame 0 due and reads it, and draw then
        // sees it as new.
        shown_index = -1;
        return 1;
    }
    host::movie_frame_target to;
    to.top_row = target.pixels;
    to.stride = target.stride;
    to.width = target.width;
    to.height = target.height;
    to.bytes_per_pixel = target.bytes_per_pixel;
    to.colour_lookup = colour_lookup_.empty() ? nullptr : colour_lookup_.data();
    // A redraw without a new frame shows the last picture again.
    const bool fresh = shown_index < read_index;
    const host::movie_result r =
        avi.decompressor->decompress(compressed.data(), fresh ? compressed_bytes : 0, to);
    if (r == host::movie_result::memory) fatal_error("AVI:  Memory.");
    if (r != host::movie_result::ok) {
        fail("AVI:  Decompression failed.\n");
        return 0;
    }
    // Marks the frame as shown, so draws before the next advance count as redraws.
    shown_index = read_index;
    return 1;
}
