/*
 * Reads AVI files through FFmpeg: compressed video frames, PCM sound, and pictures drawn into
 * caller memory. Opening a file only checks that it opens; asking it for a stream opens the path
 * again, so each stream owns its demuxer and read position. Video goes from read to the caller and
 * then into decompress, while sound is decoded and converted inside read. A decompressor keeps a
 * pointer to its stream, both for the starting colour table and for palette changes noticed during
 * reads, so the stream must outlive it. Injected test failures are checked before the real work.
 */
#include "host/movie.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace host {

namespace {

struct failure {
    movie_result result = movie_result::ok;
    int32_t times = 0;
};

std::mutex g_failure_lock;
// One slot per movie_call value, indexed by the enum itself, so count_ must stay last.
std::array<failure, static_cast<size_t>(movie_call::count_)> g_failures{};

// Uses up one injected failure for the call. With times at 2, the next two calls fail and the
// third goes through; result is written only when true is returned.
bool take_failure(movie_call call, movie_result& result) {
    std::lock_guard<std::mutex> guard(g_failure_lock);
    failure& f = g_failures[static_cast<size_t>(call)];
    if (f.times <= 0) return false;
    --f.times;
    result = f.result;
    return true;
}

struct format_closer {
    // FFmpeg's close and free functions want the address of the pointer so they can null it; here
    // they null only the by-value parameter.
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct codec_closer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct packet_closer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct frame_closer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct swr_closer {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct sws_closer {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

using format_ptr = std::unique_ptr<AVFormatContext, format_closer>;
using codec_ptr = std::unique_ptr<AVCodecContext, codec_closer>;
using packet_ptr = std::unique_ptr<AVPacket, packet_closer>;
using frame_ptr = std::unique_ptr<AVFrame, frame_closer>;

format_ptr open_avi(const std::string& path) {
    // The players report what goes wrong in their own words.
    static const bool quiet = [] {
        // Runs once, on the first open, because it initialises a static; the level applies to
        // FFmpeg's logging in the whole process.
        av_log_set_level(AV_LOG_FATAL);
        return true;
    }();
    (void)quiet;
    // Only the AVI demuxer: a file that merely calls itself .avi is not
    // probed as anything else.
    const AVInputFormat* avi = av_find_input_format("avi");
    AVFormatContext* context = nullptr;
    // On failure avformat_open_input leaves nothing to free, so a plain null is enough.
    if (avi == nullptr || avformat_open_input(&context, path.c_str(), avi, nullptr) < 0) return nullptr;
    return format_ptr(context);
}

// Gives an opened decoder or null. The parameters must be copied in before avcodec_open2, and
// codec_ptr frees a half-prepared context on the early returns.
codec_ptr open_decoder(const AVCodecParameters* parameters) {
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr) return nullptr;
    codec_ptr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), parameters) < 0) return nullptr;
    // One thread: frames come out in order, the same on every machine.
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
    return context;
}

int channel_count(const AVCodecParameters* p) { return p->ch_layout.nb_channels; }

}  // namespace

// State of one stream, video or sound; the video flag decides which half is in use. There is no
// lock here, so reads on the same stream must not overlap.
struct movie_stream::impl {
    format_ptr format;
    int index = -1;
    bool video = false;
    movie_stream_info info{};
    movie_video_format bitmap{};
    // Video: the frame the next packet holds; the palette the last packet changed.
    int32_t next_frame = 0;
    // Set by read_video when a packet brings a palette, and cleared by decompress once that
    // palette is attached to a packet for the decoder.
    bool palette_pending = false;
    std::array<uint8_t, 1024> palette{};
    packet_ptr packet{av_packet_alloc()};

    // Sound: decoded and converted samples not handed out yet.
    codec_ptr audio;
    std::unique_ptr<SwrContext, swr_closer> resampler;
    frame_ptr audio_frame{av_frame_alloc()};
    std::vector<uint8_t> pending;
    // Byte offset of the first unread byte in pending. Reading moves this offset, and the used
    // front is erased only when more sound is decoded.
    size_t pending_at = 0;
    int32_t out_channels = 0;
    int32_t out_rate = 0;
    int64_t position = 0;  // samples handed out or skipped
    bool audio_end = false;

    AVStream* stream() const { return format->streams[index]; }

    // Leaves the stream's next packet in packet, valid until the next call. End of file and a read
    // error both answer false.
    bool next_packet() {
        for (;;) {
            av_packet_unref(packet.get());
            if (av_read_frame(format.get(), packet.get()) < 0) return false;
            if (packet->stream_index == index) return true;
        }
    }

    // Bytes of one sample across all channels: 2 for mono, 4 for stereo. It is used as a divisor,
    // so out_channels must be set first.
    size_t frame_bytes() const { return 2 * static_cast<size_t>(out_channels); }

    // Decodes more sound into `pending`; false at the end of the stream.
    bool decode_more() {
        while (!audio_end) {
            const int got = avcodec_receive_frame(audio.get(), audio_frame.get());
            if (got == 0) {
                // An upper bound that includes samples the resampler still holds; swr_convert may
                // make fewer, so only the samples actually made are appended below.
                const int64_t most = swr_get_out_samples(resampler.get(), audio_frame->nb_samples);
                if (most < 0) return false;
                std::vector<uint8_t> out(static_cast<size_t>(most) * frame_bytes());
                uint8_t* planes[1] = {out.data()};
                const int made = swr_convert(resampler.get(), planes, static_cast<int>(most),
                                             const_cast<const uint8_t**>(audio_frame->extended_data),
                                             audio_frame->nb_samples);
                av_frame_unref(audio_frame.get());
                if (made < 0) return false;
                // Drop what was already handed out before appending, so pending does not grow with
                // the length of the stream.
                pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(pending_at));
                pending_at = 0;
                pending.insert(pending.end(), out.begin(), out.begin() + static_cast<ptrdiff_t>(made) *
                                                                            static_cast<ptrdiff_t>(frame_bytes()));
                // The resampler can take a frame and give nothing yet; the loop then goes on, so
                // that true means there are new samples.
                if (made > 0) return true;
                continue;
            }
            if (got == AVERROR_EOF) {
                audio_end = true;
                return false;
            }
            // EAGAIN means that the decoder wants another packet; other errors end this call
            // without marking the end of the sound.
            if (got != AVERROR(EAGAIN)) return false;
            if (!next_packet()) {
                // A null packet starts draining: the decoder hands over the frames it still holds
                // and then reports AVERROR_EOF, which sets audio_end.
                avcodec_send_packet(audio.get(), nullptr);
                continue;
            }
            // A packet the decoder refuses is passed over.
            avcodec_send_packet(audio.get(), packet.get());
        }
        return false;
    }

    // Returns to the first sample. The decoder must be flushed as well, since after draining it
    // takes no more packets until then, and old samples in the resampler or pending would
    // otherwise precede the new ones.
    void rewind_audio() {
        av_seek_frame(format.get(), index, 0, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(audio.get());
        swr_init(resampler.get());
        pending.clear();
        pending_at = 0;
        position = 0;
        audio_end = false;
    }

    size_t pending_samples() const { return (pending.size() - pending_at) / frame_bytes(); }

    movie_result read_audio(int32_t start, int32_t samples, uint8_t* out, int32_t size, int32_t& bytes,
                            int32_t& samples_read) {
        // Sound is positioned by counting decoded samples. Going back therefore restarts at zero
        // and decodes forward again, while reading on from the last position costs nothing extra.
        if (start < position) rewind_audio();
        while (position < start) {
            if (pending_samples() == 0 && !decode_more()) break;
            // Skips at most what is pending. From position 0 to start 3000 with 1152 samples per
            // decoded block, the steps are 1152, 1152 and 696, and the rest of the third block
            // stays for the reader.
            const int64_t skip = std::min<int64_t>(start - position, static_cast<int64_t>(pending_samples()));
            pending_at += static_cast<size_t>(skip) * frame_bytes();
            position += skip;
        }
        // Whole samples that fit the buffer: 10 bytes of stereo hold 2, and a negative size holds
        // none.
        const int32_t fit = static_cast<int32_t>(static_cast<size_t>(std::max(0, size)) / frame_bytes());
        const int32_t want = std::min(samples, fit);
        int32_t done = 0;
        while (done < want) {
            // Running out of sound is not an error: the loop stops, and the caller sees fewer
            // samples, or zero, with an ok result.
            if (pending_samples() == 0 && !decode_more()) break;
            const int32_t n = std::min<int32_t>(want - done, static_cast<int32_t>(pending_samples()));
            std::memcpy(out + static_cast<size_t>(done) * frame_bytes(), pending.data() + pending_at,
                        static_cast<size_t>(n) * frame_bytes());
            pending_at += static_cast<size_t>(n) * frame_bytes();
            done += n;
        }
        position += done;
        samples_read = done;
        bytes = done * static_cast<int32_t>(frame_bytes());
        return movie_result::ok;
    }

    movie_result read_video(int32_t start, uint8_t* out, int32_t size, int32_t& bytes, int32_t& samples_read) {
        if (start < 0 || start >= info.length) return movie_result::file_read;
        // Frames read in sequence need no seek; next_frame tracks where the demuxer stands.
        if (start != next_frame) {
            // AVSEEK_FLAG_ANY allows landing on frames that are not key frames, which is needed
            // because the caller asks for the bytes of exactly this frame.
            if (av_seek_frame(format.get(), index, start, AVSEEK_FLAG_ANY) < 0) return movie_result::file_read;
            next_frame = start;
        }
        if (!next_packet()) return movie_result::file_read;
        // Updated before the size check, since the packet is already consumed. If frame 5 does not
        // fit, next_frame is 6, and asking for 5 again seeks back to it.
        next_frame = start + 1;
        size_t side_size = 0;
        const uint8_t* side = av_packet_get_side_data(packet.get(), AV_PKT_DATA_PALETTE, &side_size);
        if (side != nullptr && side_size >= AVPALETTE_SIZE) {
            // Native-endian 0xAARRGGBB entries, taken as blue, green, red, 0.
            for (size_t i = 0; i < 256; ++i) {
                uint32_t v;
                std::memcpy(&v, side + 4 * i, 4);
                // The value 0xFF102030 becomes the bytes 30, 20, 10, 0.
                palette[4 * i] = static_cast<uint8_t>(v & 0xFF);
                palette[4 * i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
                palette[4 * i + 2] = static_cast<uint8_t>((v >> 16) & 0xFF);
                palette[4 * i + 3] = 0;
            }
            palette_pending = true;
        }
        if (packet->size > size) return movie_result::buffer_too_small;
        if (packet->size > 0) std::memcpy(out, packet->data, static_cast<size_t>(packet->size));
        bytes = packet->size;
        samples_read = 1;
        return movie_result::ok;
    }
};

movie_file::~movie_file() = default;

std::unique_ptr<movie_file> movie_file::open(const std::string& os_path) {
    movie_result ignored{};
    if (take_failure(movie_call::open, ignored)) return nullptr;
    // The context is closed again at once; this only proves that the demuxer accepts the file, and
    // stream() opens its own.
    if (!open_avi(os_path)) return nullptr;
    // The constructor is private, so make_unique cannot be used.
    std::unique_ptr<movie_file> file(new movie_file);
    file->path_ = os_path;
    return file;
}

std::unique_ptr<movie_stream> movie_file::video_stream() { return stream(true); }
std::unique_ptr<movie_stream> movie_file::audio_stream() { return stream(false); }

std::unique_ptr<movie_stream> movie_file::stream(bool video) {
    auto s = std::make_unique<movie_stream::impl>();
    s->format = open_avi(path_);
    if (!s->format || !s->packet || !s->audio_frame) return nullptr;
    AVFormatContext* f = s->format.get();
    const AVMediaType kind = video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    for (unsigned i = 0; i < f->nb_streams; ++i) {
        // The first stream of the wanted kind wins. All others, later ones of the same kind
        // included, are marked for the demuxer to discard.
        if (s->index < 0 && f->streams[i]->codecpar->codec_type == kind)
            s->index = static_cast<int>(i);
        else
            f->streams[i]->discard = AVDISCARD_ALL;
    }
    if (s->index < 0) return nullptr;
    s->video = video;
    AVStream* st = s->stream();
    const AVCodecParameters* p = st->codecpar;
    const AVRational base = st->time_base;
    // Both parts are used as rates or divisors later, so a time base without positive values is
    // refused.
    if (base.num <= 0 || base.den <= 0) return nullptr;
    movie_stream_info& info = s->info;
    info.handler = p->codec_tag;
    if (video) {
        // The time base is seconds per frame, so it maps directly: 1/15 gives scale 1 and rate 15,
        // or 15 frames a second.
        info.scale = static_cast<uint32_t>(base.num);
        info.rate = static_cast<uint32_t>(base.den);
        // The frame count comes from the first source that has one: the header count, the duration
        // in time base units, then the number of index entries.
        int64_t frames = st->nb_frames;
        if (frames <= 0 && st->duration > 0) frames = st->duration;
        if (frames <= 0) frames = avformat_index_get_entries_count(st);
        info.length = static_cast<int32_t>(std::clamp<int64_t>(frames, 0, INT32_MAX));
        movie_video_format& b = s->bitmap;
        b.width = p->width;
        b.height = p->height;
        b.bit_count = p->bits_per_coded_sample;
        b.compression = p->codec_tag;
        if (b.bit_count > 0 && b.bit_count <= 8 && p->extradata != nullptr) {
            // The colour table follows the bitmap header in the file; the
            // demuxer may have added a "BottomUp" mark after it.
            int size = p->extradata_size;
            // The mark is 9 bytes with its terminating zero. An extradata of 1033 bytes is cut to
            // 1024, which gives 256 entries.
            if (size >= 9 && std::memcmp(p->extradata + size - 9, "BottomUp", 9) == 0) size -= 9;
            // Never more than the bit depth can address, so 4 bits give at most 16 entries and 8
            // bits at most 256, which just fills the 1024-byte table.
            b.colours = std::min(size / 4, 1 << b.bit_count);
            std::memcpy(b.colour_table.data(), p->extradata, static_cast<size_t>(4 * b.colours));
            for (int i = 0; i < b.colours; ++i) b.colour_table[static_cast<size_t>(4 * i + 3)] = 0;
        }
        s->palette = b.colour_table;
    } else {
        s->audio = open_decoder(p);
        const int channels = channel_count(p);
        if (!s->audio || channels <= 0 || p->sample_rate <= 0) return nullptr;
        // More than two channels are mixed down to stereo by the resampler; the sample rate stays
        // that of the stream.
        s->out_channels = std::min(channels, 2);
        s->out_rate = p->sample_rate;
        AVChannelLayout out_layout{};
        av_channel_layout_default(&out_layout, s->out_channels);
        SwrContext* resampler = nullptr;
        // The input side is taken from the opened decoder, not from the stream parameters, because
        // the decoder decides the sample format it delivers.
        if (swr_alloc_set_opts2(&resampler, &out_layout, AV_SAMPLE_FMT_S16, s->out_rate, &s->audio->ch_layout,
                                s->audio->sample_fmt, s->audio->sample_rate, 0, nullptr) < 0 ||
            resampler == nullptr)
            return nullptr;
        s->resampler.reset(resampler);
        if (swr_init(resampler) < 0) return nullptr;
        info.sample_size = static_cast<uint32_t>(2 * s->out_channels);
        info.scale = info.sample_size;
        // Bytes a second over bytes a sample, so rate / scale is the sample rate: stereo at 22050
        // gives 88200 / 4.
        info.rate = static_cast<uint32_t>(s->out_rate) * info.sample_size;
        // The stream header's length counts units of the stream's time base.
        const int64_t units = st->duration > 0 ? st->duration : st->nb_frames;
        int64_t samples = 0;
        // Converts time base units to samples: 1000 units of 1/10 second at 22050 are 100 seconds,
        // or 2205000 samples.
        if (units > 0) samples = av_rescale_q(units, base, AVRational{1, s->out_rate});
        info.length = static_cast<int32_t>(std::clamp<int64_t>(samples, 0, INT32_MAX));
    }
    std::unique_ptr<movie_stream> out(new movie_stream);
    out->impl_ = std::move(s);
    return out;
}

// Defined here, where impl is complete, because destroying the unique_ptr needs the full type and
// the header only declares it.
movie_stream::~movie_stream() = default;
bool movie_stream::is_video() const { return impl_->video; }
const movie_stream_info& movie_stream::info() const { return impl_->info; }
const movie_video_format& movie_stream::video_format() const { return impl_->bitmap; }
int32_t movie_stream::channels() const { return impl_->out_channels; }
int32_t movie_stream::sample_rate() const { return impl_->out_rate; }

int32_t movie_stream::time_to_sample(int32_t milliseconds) const {
    const movie_stream_info& i = impl_->info;
    if (i.scale == 0) return 0;
    // The product is taken in 64 bits, as milliseconds times a byte rate soon passes 32. The
    // division truncates: at 15 frames a second, 2000 ms gives 30 and 1999 ms gives 29.
    const int64_t sample = static_cast<int64_t>(milliseconds) * i.rate / (static_cast<int64_t>(i.scale) * 1000);
    return static_cast<int32_t>(std::clamp<int64_t>(sample, INT32_MIN, INT32_MAX));
}

movie_result movie_stream::read(int32_t start, int32_t samples, void* buffer, int32_t size, int32_t& bytes,
                                int32_t& samples_read) {
    // Cleared first, so an injected failure or a failed read reports no data.
    bytes = 0;
    samples_read = 0;
    movie_result injected{};
    if (take_failure(impl_->video ? movie_call::read_video : movie_call::read_audio, injected)) return injected;
    auto* out = static_cast<uint8_t*>(buffer);
    if (impl_->video) return impl_->read_video(start, out, size, bytes, samples_read);
    return impl_->read_audio(start, samples, out, size, bytes, samples_read);
}

struct video_decompressor::impl {
    // Not owned. It supplies the initial colour table and later the pending palette, so the stream
    // must live as long as this decompressor.
    movie_stream::impl* stream = nullptr;
    codec_ptr codec;
    uint32_t flags = 0;
    packet_ptr packet{av_packet_alloc()};
    frame_ptr frame{av_frame_alloc()};
    // Receives each decoded picture first. avcodec_receive_frame clears its target even when no
    // picture comes, so receiving straight into frame would lose the picture that empty frames
    // repeat.
    frame_ptr scratch{av_frame_alloc()};
    bool have_frame = false;
    std::array<uint8_t, 1024> palette{};
    std::unique_ptr<SwsContext, sws_closer> scaler;
    std::vector<uint16_t> rgb;

    // The decoded frame as 5-5-5 pixels, width x height.
    bool to_rgb555() {
        const int w = frame->width;
        const int h = frame->height;
        // sws_getCachedContext takes over the old context and either returns it or frees it and
        // makes another, so scaler must let go first and then adopt the result.
        SwsContext* s = sws_getCachedContext(scaler.release(), w, h, static_cast<AVPixelFormat>(frame->format), w,
                                             h, AV_PIX_FMT_RGB555, SWS_POINT, nullptr, nullptr, nullptr);
        scaler.reset(s);
        if (s == nullptr) return false;
        rgb.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(rgb.data()), nullptr, nullptr, nullptr};
        // Rows are packed without padding, which draw relies on when it steps through rgb by the
        // frame's width.
        int strides[4] = {2 * w, 0, 0, 0};
        return sws_scale(s, frame->data, frame->linesize, 0, h, planes, strides) == h;
    }

    movie_result draw(const movie_frame_target& to) {
        // Clips to the smaller of picture and target, keeping the top left corner; nothing is
        // stretched. A target without rows or area counts as drawn.
        const int32_t w = std::min(frame->width, to.width);
        const int32_t h = std::min(frame->height, to.height);
        if (to.top_row == nullptr || w <= 0 || h <= 0) return movie_result::ok;
        // Paletted pictures carry their colours in the second plane. They are copied out on each
        // draw, so that palette() reports what the latest drawn picture uses.
        if (frame->format == AV_PIX_FMT_PAL8 && frame->data[1] != nullptr) {
            for (size_t i = 0; i < 256; ++i) {
                uint32_t v;
                std::memcpy(&v, frame->data[1] + 4 * i, 4);
                palette[4 * i] = static_cast<uint8_t>(v & 0xFF);
                palette[4 * i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
                palette[4 * i + 2] = static_cast<uint8_t>((v >> 16) & 0xFF);
                palette[4 * i + 3] = 0;
            }
            if (to.bytes_per_pixel == 1) {
                // An 8-bit target takes the indices as they are; a 16-bit target goes on to the
                // conversion below.
                for (int32_t y = 0; y < h; ++y)
                    std::memcpy(to.top_row + static_cast<intptr_t>(to.stride) * y,
                                frame->data[0] + static_cast<intptr_t>(frame->linesize[0]) * y,
                                static_cast<size_t>(w));
                return movie_result::ok;
            }
        }
        if (!to_rgb555()) return movie_result::bad_data;
        for (int32_t y = 0; y < h; ++y) {
            const uint16_t* from = rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(frame->width);
            // The signed offset lets stride be negative for bottom-up pictures: with -320, row 2
            // lies 640 bytes before top_row.
            uint8_t* row = to.top_row + static_cast<intptr_t>(to.stride) * y;
            if (to.bytes_per_pixel == 2) {
                std::memcpy(row, from, 2 * static_cast<size_t>(w));
            } else {
                // The mask keeps the index within 15 bits, so the lookup table needs 32768
                // entries. Without a table the pixels become 0.
                for (int32_t x = 0; x < w; ++x)
                    row[x] = to.colour_lookup != nullptr ? to.colour_lookup[from[x] & 0x7FFF] : 0;
            }
        }
        return movie_result::ok;
    }
};

video_decompressor::~video_decompressor() = default;

std::unique_ptr<video_decompressor> video_decompressor::locate(movie_stream& stream) {
    if (!stream.is_video()) return nullptr;
    auto d = std::make_unique<impl>();
    d->stream = stream.impl_.get();
    const AVCodecParameters* p = d->stream->stream()->codecpar;
    d->codec = open_decoder(p);
    if (!d->codec || !d->packet || !d->frame || !d->scratch) return nullptr;
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(p->codec_id);
    // The compress flag means that FFmpeg also has an encoder for this codec; the temporal flag
    // means that its frames may depend on earlier ones.
    if (avcodec_find_encoder(p->codec_id) != nullptr) d->flags |= codec_compress_frames;
    if (descriptor != nullptr && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY) == 0) d->flags |= codec_temporal;
    d->palette = d->stream->bitmap.colour_table;
    std::unique_ptr<video_decompressor> out(new video_decompressor);
    out->impl_ = std::move(d);
    return out;
}

uint32_t video_decompressor::flags() const { return impl_->flags; }

void video_decompressor::palette(std::array<uint8_t, 1024>& blue_green_red) const {
    blue_green_red = impl_->palette;
}

// Frames must come in stream order for codecs that build on earlier pictures. A size of zero or
// less skips decoding and redraws the last picture.
movie_result video_decompressor::decompress(const uint8_t* data, int32_t size, const movie_frame_target& target) {
    movie_result injected{};
    if (take_failure(movie_call::decompress, injected)) return injected;
    impl& d = *impl_;
    if (size > 0) {
        av_packet_unref(d.packet.get());
        // The data is copied because av_new_packet adds the zeroed padding that FFmpeg decoders
        // need behind the input.
        if (av_new_packet(d.packet.get(), size) < 0) return movie_result::memory;
        std::memcpy(d.packet->data, data, static_cast<size_t>(size));
        if (d.stream->palette_pending) {
            // The palette the file changed at this frame, as the decoder takes it.
            uint8_t* side = av_packet_new_side_data(d.packet.get(), AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
            if (side == nullptr) return movie_result::memory;
            for (size_t i = 0; i < 256; ++i) {
                // Reverses the unpacking in read_video: the bytes 30, 20, 10 become 0xFF102030,
                // with alpha full.
                const uint32_t v = 0xFF000000u | (uint32_t{d.stream->palette[4 * i + 2]} << 16) |
                                   (uint32_t{d.stream->palette[4 * i + 1]} << 8) | d.stream->palette[4 * i];
                std::memcpy(side + 4 * i, &v, 4);
            }
            d.stream->palette_pending = false;
        }
        const int sent = avcodec_send_packet(d.codec.get(), d.packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN)) return movie_result::bad_data;
        for (;;) {
            const int got = avcodec_receive_frame(d.codec.get(), d.scratch.get());
            // The decoder has given all it can for this packet. Pictures received before this were
            // already drawn, and with none the target stays unchanged.
            if (got == AVERROR(EAGAIN)) return movie_result::ok;
            if (got < 0) return movie_result::bad_data;
            av_frame_unref(d.frame.get());
            av_frame_move_ref(d.frame.get(), d.scratch.get());
            d.have_frame = true;
            const movie_result r = d.draw(target);
            if (r != movie_result::ok) return r;
        }
    }
    // An empty frame repeats the last picture.
    if (d.have_frame) return d.draw(target);
    return movie_result::ok;
}

void fail_movie_call(movie_call call, movie_result result, int32_t times) {
    std::lock_guard<std::mutex> guard(g_failure_lock);
    // Replaces what was left of an earlier request for the same call; the counts do not add up.
    g_failures[static_cast<size_t>(call)] = {result, times};
}

void reset_movie_failures() {
    std::lock_guard<std::mutex> guard(g_failure_lock);
    g_failures.fill({});
}

}  // namespace host
