/*
 * Encodes a generated movie into an AVI file through FFmpeg's libraries and returns the frames it
 * was made from. The streams are set up first, then the file is opened and its header written,
 * since the header describes the streams. Each round of the loop sends one picture and, with sound
 * on, the samples that play during it, and drains the finished packets into the file. At the end
 * both encoders are flushed before the trailer is written.
 */
#include "tools/writers/avi_writer.h"

#include <cstring>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace writers {

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("write_avi: " + what); }

void check(int result, const char* what) {
    if (result < 0) fail(what);
}

// Holds the FFmpeg objects for the length of one write and frees them when it goes out of scope,
// also when a failed check throws. The pointers start null, so the destructor copes with a setup
// that stopped halfway.
struct output {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* video_stream = nullptr;
    AVStream* audio_stream = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();

    ~output() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format != nullptr) {
            // The file handle hangs on the format context, so it is closed before the context is
            // freed.
            if (format->pb != nullptr) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    void drain(AVCodecContext* codec, AVStream* stream) {
        for (;;) {
            const int r = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants more input, EOF that it has been flushed empty; both
            // end the drain normally.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
            check(r, "encode");
            // The encoder stamps packets in its own time base, while writing the header may have
            // changed the stream's, so the stamps are converted for each packet.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank, ready for the next
            // receive.
            check(av_interleaved_write_frame(format, packet), "write packet");
        }
    }
};

// Adds a stream to the container and opens an encoder for it. The setup is a plain function
// pointer, so the lambdas passed in capture nothing and get the plan as an argument.
AVCodecContext* open_encoder(AVCodecID id, output& o, AVStream*& stream, void (*setup)(AVCodecContext*, const avi_plan&),
                             const avi_plan& plan) {
    const AVCodec* codec = avcodec_find_encoder(id);
    if (codec == nullptr) fail("no encoder");
    stream = avformat_new_stream(o.format, nullptr);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (stream == nullptr || c == nullptr) fail("out of memory");
    setup(c, plan);
    // Has to be set before the encoder opens: such containers want the codec's headers in the
    // stream parameters, not in the packets.
    if ((o.format->oformat->flags & AVFMT_GLOBALHEADER) != 0) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(c, codec, nullptr), "open encoder");
    // Copied after opening, when the encoder has filled in its final parameters and any extra
    // data.
    check(avcodec_parameters_from_context(stream->codecpar, c), "stream parameters");
    stream->time_base = c->time_base;
    return c;
}

}  // namespace

std::vector<movie_frame> write_avi(const std::filesystem::path& path, const avi_plan& plan) {
    std::filesystem::create_directories(path.parent_path());
    output o;
    if (o.packet == nullptr || o.frame == nullptr) fail("out of memory");
    check(avformat_alloc_output_context2(&o.format, nullptr, "avi", path.string().c_str()), "output");
    const bool raw = plan.codec == avi_video_codec::raw8;
    o.video = open_encoder(
        raw ? AV_CODEC_ID_RAWVIDEO : AV_CODEC_ID_CINEPAK, o, o.video_stream,
        [](AVCodecContext* c, const avi_plan& p) {
            c->width = p.width;
            c->height = p.height;
            // One tick per picture, so a frame's number serves as its timestamp.
            c->time_base = AVRational{1, p.frames_per_second};
            c->framerate = AVRational{p.frames_per_second, 1};
            c->pix_fmt = p.codec == avi_video_codec::raw8 ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_RGB24;
            c->gop_size = 12;
        },
        plan);
    if (plan.sound)
        o.audio = open_encoder(
            AV_CODEC_ID_PCM_S16LE, o, o.audio_stream,
            [](AVCodecContext* c, const avi_plan& p) {
                c->sample_fmt = AV_SAMPLE_FMT_S16;
                c->sample_rate = p.sample_rate;
                av_channel_layout_default(&c->ch_layout, 1);
                // One tick per sample, so sound timestamps count samples.
                c->time_base = AVRational{1, p.sample_rate};
            },
            plan);
    check(avio_open(&o.format->pb, path.string().c_str(), AVIO_FLAG_WRITE), "create file");
    check(avformat_write_header(o.format, nullptr), "header");

    // Whole samples only: 22050 Hz at 15 pictures a second gives 1470. The frame rate must not be
    // zero.
    const int32_t samples_per_frame = plan.sample_rate / plan.frames_per_second;
    const std::vector<int16_t> tone = sample_movie_tone(plan.sample_rate, samples_per_frame * plan.frames, 330);
    std::vector<movie_frame> frames;
    for (int32_t k = 0; k < plan.frames; ++k) {
        movie_frame f = sample_movie_frame(k, plan.width, plan.height);
        AVFrame* v = o.frame;
        // Picture and sound share this one frame, so the previous buffers and fields are dropped
        // before it is filled again.
        av_frame_unref(v);
        v->format = raw ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_RGB24;
        v->width = plan.width;
        v->height = plan.height;
        check(av_frame_get_buffer(v, 0), "frame");
        for (int32_t y = 0; y < plan.height; ++y) {
            // Rows are copied one by one because linesize can exceed the width through alignment
            // padding.
            uint8_t* row = v->data[0] + static_cast<ptrdiff_t>(y) * v->linesize[0];
            const uint8_t* from = f.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(plan.width);
            if (raw) {
                std::memcpy(row, from, static_cast<size_t>(plan.width));
            } else {
                // Cinepak gets RGB, so each index is looked up in the palette. Times 4, a
                // component of 63 becomes 252; 64 or more would wrap in the byte.
                for (int32_t x = 0; x < plan.width; ++x)
                    for (int32_t c = 0; c < 3; ++c)
                        row[3 * x + c] = static_cast<uint8_t>(f.palette[3 * size_t{from[x]} + static_cast<size_t>(c)] * 4);
            }
        }
        if (raw) {
            for (size_t i = 0; i < 256; ++i) {
                // The second plane of a PAL8 frame holds 256 colours as native-endian 32-bit ARGB.
                // A palette entry of 63, 0, 10 becomes 0xFFFC0028, with alpha fully opaque.
                const uint32_t argb = 0xFF000000u | (uint32_t{f.palette[3 * i]} * 4 << 16) |
                                      (uint32_t{f.palette[3 * i + 1]} * 4 << 8) | (uint32_t{f.palette[3 * i + 2]} * 4);
                std::memcpy(v->data[1] + 4 * i, &argb, 4);
            }
        }
        v->pts = k;
        check(avcodec_send_frame(o.video, v), "send frame");
        o.drain(o.video, o.video_stream);

        if (o.audio != nullptr) {
            AVFrame* a = o.frame;
            av_frame_unref(a);
            a->format = AV_SAMPLE_FMT_S16;
            a->sample_rate = plan.sample_rate;
            av_channel_layout_default(&a->ch_layout, 1);
            a->nb_samples = samples_per_frame;
            check(av_frame_get_buffer(a, 0), "sound frame");
            // Mono 16-bit sound takes 2 bytes a sample; picture k uses the kth slice of the tone.
            std::memcpy(a->data[0], tone.data() + static_cast<size_t>(k) * static_cast<size_t>(samples_per_frame),
                        2 * static_cast<size_t>(samples_per_frame));
            // At 1470 samples a picture, the sound of picture 2 starts at 2940.
            a->pts = static_cast<int64_t>(k) * samples_per_frame;
            check(avcodec_send_frame(o.audio, a), "send sound");
            o.drain(o.audio, o.audio_stream);
        }
        frames.push_back(std::move(f));
    }
    // A null frame tells the encoder that no more input comes, so the drain after it also collects
    // packets held back until now.
    check(avcodec_send_frame(o.video, nullptr), "flush");
    o.drain(o.video, o.video_stream);
    if (o.audio != nullptr) {
        check(avcodec_send_frame(o.audio, nullptr), "flush sound");
        o.drain(o.audio, o.audio_stream);
    }
    // Completes the AVI once all packets are in; the file itself is closed when the output object
    // goes out of scope.
    check(av_write_trailer(o.format), "trailer");
    return frames;
}

}  // namespace writers
