/*
 * Plays an animation chunk by chunk from a data file. advance() turns elapsed clock time into
 * target_frame, and draw() decodes frame after frame until decoded_frame has caught up. None may
 * be left out, since a delta frame changes only parts of the picture, so the caller must pass
 * draw() a picture that still holds the previous result. Sub-chunk decoders read through a
 * body_reader and write pixels through a canvas, or colours into the current movie palette. A bad
 * outer chunk sets failed and ends the movie.
 */
#include "platform/flc_movie.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "host/clock.h"
#include "host/debug_output.h"

namespace {

// Sub-chunk types.
constexpr uint16_t colour_256 = 4;
constexpr uint16_t word_delta = 7;
constexpr uint16_t colour_64 = 11;
constexpr uint16_t byte_delta = 12;
constexpr uint16_t black_frame = 13;
constexpr uint16_t byte_run = 15;
constexpr uint16_t copy_frame = 16;

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads a sub-chunk's body; past its end every read fails and yields 0.
class body_reader {
public:
    body_reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }
    uint8_t u8() {
        if (at_ >= size_) {
            ok_ = false;
            return 0;
        }
        return data_[at_++];
    }
    // The low byte is read in a statement of its own: the operands of | have no fixed order, so
    // two calls in one expression could swap the bytes.
    uint16_t u16() {
        const uint8_t lo = u8();
        return static_cast<uint16_t>(lo | (u8() << 8));
    }
    // Hands out n bytes or none. A short read moves to the end, so later u8() calls fail too
    // instead of taking the leftovers for new data.
    const uint8_t* take(size_t n) {
        if (size_ - at_ < n) {
            ok_ = false;
            at_ = size_;
            return nullptr;
        }
        const uint8_t* p = data_ + at_;
        at_ += n;
        return p;
    }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t at_ = 0;
    bool ok_ = true;
};

// The animation's area of the picture; writes outside it are dropped.
class canvas {
public:
    // A missing picture or one that is not 8-bit gets a size of 0, so clip() refuses each write
    // while palette changes still take effect.
    canvas(movie_picture& target, int32_t width, int32_t height)
        : target_(target),
          width_(target.pixels != nullptr && target.bytes_per_pixel == 1 ? std::min(width, target.width) : 0),
          height_(target.pixels != nullptr && target.bytes_per_pixel == 1 ? std::min(height, target.height) : 0) {}

    void fill(int64_t x, int64_t y, int64_t count, uint8_t value) {
        if (!clip(x, y, count)) return;
        std::memset(target_.row(static_cast<int32_t>(y)) + x, value, static_cast<size_t>(count));
    }
    void copy(int64_t x, int64_t y, const uint8_t* from, int64_t count) {
        // clip() may raise x to 0, and the source must then skip as many bytes: x = -3 with count
        // 10 copies 7 bytes from from + 3.
        int64_t start = x;
        if (!clip(x, y, count)) return;
        std::memcpy(target_.row(static_cast<int32_t>(y)) + x, from + (x - start), static_cast<size_t>(count));
    }
    // Pairs of bytes repeated.
    void fill_words(int64_t x, int64_t y, int64_t words, uint8_t lo, uint8_t hi) {
        for (int64_t i = 0; i < words; ++i) {
            fill(x + 2 * i, y, 1, lo);
            fill(x + 2 * i + 1, y, 1, hi);
        }
    }

private:
    bool clip(int64_t& x, int64_t y, int64_t& count) const {
        if (y < 0 || y >= height_ || count <= 0) return false;
        if (x < 0) {
            count += x;
            x = 0;
        }
        count = std::min<int64_t>(count, width_ - x);
        return count > 0;
    }

    movie_picture& target_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

// Each packet skips some entries, then sets a run of them, where a count of 0 means 256. A skip of
// 10 and a count of 0 cover 10 to 265: entries up to 255 are set, the rest are read and dropped,
// and the upload gets 10 and 256, one past the last entry. shift brings 8-bit components down to 6
// bits (255 >> 2 = 63).
void colour_packets(body_reader& in, int32_t shift) {
    movie_palette* palette = current_movie_palette();
    const int32_t packets = in.u16();
    int32_t index = 0;
    int32_t lowest = 256;
    for (int32_t p = 0; p < packets && in.ok(); ++p) {
        index += in.u8();
        int32_t count = in.u8();
        if (count == 0) count = 256;
        for (int32_t i = 0; i < count; ++i, ++index) {
            const uint8_t* rgb = in.take(3);
            if (rgb == nullptr) break;
            // Entries past the last one are not ours to change.
            if (index > 255) continue;
            if (palette != nullptr)
                palette->set_color(static_cast<uint8_t>(rgb[0] >> shift), static_cast<uint8_t>(rgb[1] >> shift),
                                   static_cast<uint8_t>(rgb[2] >> shift), index);
            lowest = std::min(lowest, index);
        }
    }
    const int32_t end = std::min(index, 256);
    if (palette != nullptr && lowest < end) {
        palette->recompute(lowest, end);
        palette->upload(lowest, end);
    }
}

void decode_byte_run(body_reader& in, canvas& c, int32_t width, int32_t height) {
    for (int32_t y = 0; y < height && in.ok(); ++y) {
        in.u8();  // the packet count of the line is not needed
        int64_t x = 0;
        while (x < width && in.ok()) {
            // A negative count announces literal bytes and a positive one a run, the reverse of
            // decode_byte_delta: 0xFD is -3 and takes three bytes, 0x05 repeats the next byte five
            // times.
            const auto n = static_cast<int8_t>(in.u8());
            if (n < 0) {
                const uint8_t* literal = in.take(static_cast<size_t>(-n));
                if (literal == nullptr) break;
                c.copy(x, y, literal, -n);
                x += -n;
            } else {
                const uint8_t v = in.u8();
                c.fill(x, y, n, v);
                x += n;
            }
        }
    }
}

void decode_copy(body_reader& in, canvas& c, int32_t width, int32_t height) {
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = in.take(static_cast<size_t>(width));
        if (row == nullptr) return;
        c.copy(0, y, row, width);
    }
}

void decode_byte_delta(body_reader& in, canvas& c) {
    int64_t y = in.u16();
    const int32_t lines = in.u16();
    for (int32_t line = 0; line < lines && in.ok(); ++line, ++y) {
        const int32_t packets = in.u8();
        int64_t x = 0;
        for (int32_t p = 0; p < packets && in.ok(); ++p) {
            x += in.u8();
            const auto n = static_cast<int8_t>(in.u8());
            if (n > 0) {
                const uint8_t* literal = in.take(static_cast<size_t>(n));
                if (literal == nullptr) return;
                c.copy(x, y, literal, n);
                x += n;
            } else {
                const uint8_t v = in.u8();
                c.fill(x, y, -n, v);
                x += -n;
            }
        }
    }
}

void decode_word_delta(body_reader& in, canvas& c) {
    const int32_t lines = in.u16();
    int64_t y = 0;
    for (int32_t line = 0; line < lines && in.ok(); ++line, ++y) {
        bool has_last = false;
        uint8_t last = 0;
        int32_t packets = 0;
        // Control words precede a line's packets until one with its top two bits clear gives the
        // packet count. With both bits set the word is a negative line skip: 0xFFFD is -3 and
        // moves y down 3 without using up the line count.
        for (;;) {
            const uint16_t word = in.u16();
            if (!in.ok()) return;
            const uint16_t kind = word >> 14;
            if (kind == 0) {
                packets = word;
                break;
            }
            if (kind == 3) {
                y += -static_cast<int16_t>(word);
            } else if (kind == 2) {
                last = static_cast<uint8_t>(word & 0xFF);
                has_last = true;
            }
        }
        int64_t x = 0;
        for (int32_t p = 0; p < packets && in.ok(); ++p) {
            x += in.u8();
            const auto n = static_cast<int8_t>(in.u8());
            if (n > 0) {
                const uint8_t* words = in.take(2 * static_cast<size_t>(n));
                if (words == nullptr) return;
                c.copy(x, y, words, 2 * n);
            } else {
                const uint8_t lo = in.u8();
                const uint8_t hi = in.u8();
                c.fill_words(x, y, -n, lo, hi);
            }
            x += 2 * (n > 0 ? n : -n);
        }
        if (has_last) c.fill(x, y, 1, last);
    }
}

}  // namespace

flc_movie::flc_movie(const char* name) {
    file.open(name, 0);
    if (file.read(header.data(), header.size()) != header.size()) stop("FLC:  File too short for its header.\n");
}

int32_t flc_movie::speed() const {
    const uint32_t ms = u32(header.data() + 16);
    // 0 would never let the clock's debt be paid.
    return static_cast<int32_t>(std::clamp<uint32_t>(ms, 1, 0x3FFFFFFF));
}

// At most one frame falls due per call, and later calls work off the debt left in remaining_ms. At
// 100 ms a frame with 30 left, 250 elapsed gives -220, then -120 and a frame; two more immediate
// calls leave -20 and 80, with a frame each.
int32_t flc_movie::advance() {
    const auto now = static_cast<int32_t>(host::time_ms());
    // The first call only starts the clock: it returns 1 but target_frame stays as it was, so no
    // frame is due yet.
    if (started == 0) {
        started = 1;
        remaining_ms = speed();
        last_clock = now;
        return 1;
    }
    // Unsigned subtraction carries the interval across a wrap of the clock: from 0xFFFFFFF0 to
    // 0x10 is 32 ms.
    const int64_t elapsed = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(last_clock));
    last_clock = now;
    int64_t remaining = static_cast<int64_t>(remaining_ms) - elapsed;
    const int64_t step = speed();
    int32_t result = 0;
    if (remaining < 0) {
        remaining += step;
        if (target_frame < frames()) {
            ++target_frame;
            result = 1;
        } else if (remaining < 0) {
            // Past the last frame the debt only runs down.
            remaining = step + remaining % step;
        }
    }
    remaining_ms = static_cast<int32_t>(std::clamp<int64_t>(remaining, INT32_MIN, INT32_MAX));
    return result;
}

// Frames count from 0, so a movie of 10 is over once target_frame is 9, whether or not draw() has
// decoded that far.
int32_t flc_movie::finished() { return failed != 0 || frames() - 1 <= target_frame ? 1 : 0; }

void flc_movie::stop(const char* message) {
    if (failed == 0) host::debug_output(message);
    failed = 1;
}

int32_t flc_movie::draw(movie_picture& target) {
    if (failed != 0 || decoded_frame >= target_frame) return 0;
    int32_t decoded = 0;
    while (decoded_frame < target_frame) {
        std::array<uint8_t, 6> h{};
        if (file.read(h.data(), h.size()) != h.size()) {
            stop("FLC:  No frame left in the file.\n");
            break;
        }
        chunk.size = u32(h.data());
        chunk.type = u16(h.data() + 4);
        // The size includes the 6 header bytes. It is checked before the resize, so a damaged
        // value cannot ask for a huge buffer; a negative remainder counts as 0 because the cast
        // would make it large.
        if (chunk.size < 6 || chunk.size - 6 > static_cast<uint32_t>(std::max(0, file.remaining()))) {
            stop("FLC:  Chunk runs past the end of the file.\n");
            break;
        }
        body_.resize(chunk.size - 6);
        if (file.read(body_.data(), body_.size()) != body_.size()) {
            stop("FLC:  Chunk runs past the end of the file.\n");
            break;
        }
        if (chunk.type != frame_chunk) continue;
        decode_frame(body_.data(), body_.size(), target);
        // Counts even when decode_frame() gave up early, so a damaged frame does not hold back the
        // ones after it.
        ++decoded_frame;
        ++decoded;
    }
    return decoded;
}

void flc_movie::decode_frame(const uint8_t* body, size_t size, movie_picture& target) {
    if (size < 10) {
        host::debug_output("FLC:  Frame chunk too short.\n");
        return;
    }
    const int32_t count = u16(body);
    const int32_t w = width();
    const int32_t h = height();
    canvas c(target, w, h);
    // The sub-chunk count and eight unused bytes come first. From here on at never exceeds size,
    // so size - at cannot wrap.
    size_t at = 10;
    for (int32_t i = 0; i < count; ++i) {
        if (size - at < 6) {
            host::debug_output("FLC:  Sub-chunk runs past its frame.\n");
            return;
        }
        const uint32_t sub_size = u32(body + at);
        const uint16_t type = u16(body + at + 4);
        if (sub_size < 6 || sub_size > size - at) {
            host::debug_output("FLC:  Sub-chunk runs past its frame.\n");
            return;
        }
        body_reader in(body + at + 6, sub_size - 6);
        switch (type) {
            case colour_256: colour_packets(in, 2); break;
            case colour_64: colour_packets(in, 0); break;
            case word_delta: decode_word_delta(in, c); break;
            case byte_delta: decode_byte_delta(in, c); break;
            case byte_run: decode_byte_run(in, c, w, h); break;
            case copy_frame: decode_copy(in, c, w, h); break;
            case black_frame: throw std::runtime_error("FLC chunk FLI_BLACK not supported.  Kick Pelk.");
            case frame_chunk: throw std::runtime_error("FLC chunk FLI_FRAME not supported.  Kick Pelk.");
            default: break;
        }
        if (!in.ok()) host::debug_output("FLC:  Sub-chunk data ends early.\n");
        // The step comes from the sub-chunk's own size, not from what the decoder read, so one
        // that stops early or leaves bytes over does not disturb the next.
        at += sub_size;
    }
}
