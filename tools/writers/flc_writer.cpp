/*
 * Encodes 8-bit frames as FLC data in memory. The sub-chunk encoders turn pixels or palettes into
 * typed bodies, flc_frame_body joins those into one frame, and flc_writer appends frames and other
 * chunks behind its header. The delta encoders need the picture the player will have on screen at
 * that moment, so frames must be encoded in playing order. The size and frame count in the header
 * stay zero until finish fills them in, which makes it the last call on a writer.
 */
#include "tools/writers/flc_writer.h"

#include <algorithm>
#include <stdexcept>

namespace writers {

namespace {

using bytes = std::vector<uint8_t>;

// Low byte first; bits above the lowest 16 are dropped.
void put16(bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// Length of the run of equal bytes (or words) from i, at most `most`.
int32_t run_length(const uint8_t* row, int32_t i, int32_t end, int32_t step, int32_t most) {
    int32_t n = 1;
    // The bound is tested before the comparison, so a unit that would reach past `end` is never
    // read.
    while (n < most && i + (n + 1) * step <= end &&
           std::equal(row + i, row + i + step, row + i + n * step))
        ++n;
    return n;
}

// A positive count repeats one byte, a negative one copies that many literal bytes. The row 5 5 5
// 5 7 8 becomes 02 04 05 FE 07 08: two packets, a run of four, then two literals.
void byte_run_row(bytes& out, const uint8_t* row, int32_t width) {
    bytes packets;
    int32_t count = 0;
    int32_t x = 0;
    while (x < width) {
        // 127 is the largest positive count a signed byte holds; literals may reach 128, since
        // -128 fits too.
        const int32_t run = run_length(row, x, width, 1, 127);
        if (run >= 3) {
            packets.push_back(static_cast<uint8_t>(run));
            packets.push_back(row[x]);
            x += run;
        } else {
            int32_t n = 0;
            while (x + n < width && n < 128 && run_length(row, x + n, width, 1, 3) < 3) ++n;
            if (n == 0) n = 1;
            packets.push_back(static_cast<uint8_t>(-n));
            packets.insert(packets.end(), row + x, row + x + n);
            x += n;
        }
        ++count;
    }
    // The count keeps its low byte alone, so for a row of more than 255 packets a reader has to go
    // by the width instead.
    out.push_back(static_cast<uint8_t>(count & 0xFF));
    out.insert(out.end(), packets.begin(), packets.end());
}

// Packets of one line of a delta: `step` 1 for bytes, 2 for words. Returns
// the packet count.
int32_t delta_line(bytes& out, const uint8_t* before, const uint8_t* now, int32_t width, int32_t step) {
    int32_t packets = 0;
    int32_t x = 0;
    auto differs = [&](int32_t i) { return !std::equal(now + i, now + i + step, before + i); };
    // Skips are counted in bytes even when the units are words, so the longest one for words must
    // be even to stay on a word boundary.
    const int32_t longest_skip = step == 1 ? 255 : 254;
    while (x < width) {
        int32_t i = x;
        while (i < width && !differs(i)) i += step;
        // Unchanged pixels at the end of a line need no packet, and an unchanged line returns 0.
        if (i >= width) break;
        while (i - x > longest_skip) {
            // A packet of count 0 only moves along.
            out.push_back(static_cast<uint8_t>(longest_skip));
            out.push_back(0);
            out.insert(out.end(), now, now + step);
            x += longest_skip;
            ++packets;
        }
        out.push_back(static_cast<uint8_t>(i - x));
        // The signs are the reverse of those in byte_run_row: here a negative count is a run and a
        // positive one is literal data. Both count units, not bytes, so a word run of 3 covers six
        // pixels.
        const int32_t run = run_length(now, i, width, step, 128);
        if (run >= 3) {
            out.push_back(static_cast<uint8_t>(-run));
            out.insert(out.end(), now + i, now + i + step);
            x = i + run * step;
        } else {
            int32_t n = 0;
            // Changed pixels and short gaps between them, up to 127.
            while (i + n * step < width && n < 127) {
                // Three equal units are left for the next packet, which codes them as a run.
                if (run_length(now, i + n * step, width, step, 3) >= 3) break;
                bool near = false;
                // Looks at this unit and the two after it, so a gap of one or two unchanged units
                // is copied along and a gap of three ends the packet. For bytes, copying two costs
                // no more than the skip and count of a new packet.
                for (int32_t g = 0; g < 3 && i + (n + g) * step < width; ++g) near = near || differs(i + (n + g) * step);
                if (!near) break;
                ++n;
            }
            if (n == 0) n = 1;
            out.push_back(static_cast<uint8_t>(n));
            out.insert(out.end(), now + i, now + i + n * step);
            x = i + n * step;
        }
        ++packets;
    }
    return packets;
}

}  // namespace

// The fields take 20 bytes and zeros fill the rest up to 128. The first field, the file size, and
// the 16-bit frame count at offset 6 are placeholders.
flc_writer::flc_writer(uint16_t width, uint16_t height, uint32_t speed_ms) {
    out_.u32(0).u16(0xAF12).u16(0).u16(width).u16(height).u16(8).u16(3).u32(speed_ms);
    out_.zeros(128 - out_.size());
}

void flc_writer::chunk(uint16_t type, const std::vector<uint8_t>& body) {
    out_.u32(static_cast<uint32_t>(body.size() + 6)).u16(type).bytes(body);
}

void flc_writer::frame(const std::vector<flc_sub_chunk>& subs) { chunk(flc_frame_type, flc_frame_body(subs)); }

std::vector<uint8_t> flc_writer::finish(uint16_t frames) {
    // The total is known only now that the chunks are in, and it includes the header.
    out_.patch_u32(0, static_cast<uint32_t>(out_.size()));
    std::vector<uint8_t> data = out_.take();
    data[6] = static_cast<uint8_t>(frames & 0xFF);
    data[7] = static_cast<uint8_t>(frames >> 8);
    return data;
}

std::vector<uint8_t> flc_frame_body(const std::vector<flc_sub_chunk>& subs) {
    bytes out;
    put16(out, static_cast<uint32_t>(subs.size()));
    // Eight zero bytes follow the count. With the six bytes of size and type that chunk() puts in
    // front, the frame header comes to 16.
    out.resize(10, 0);
    for (const flc_sub_chunk& s : subs) {
        const auto size = static_cast<uint32_t>(s.body.size() + 6);
        put16(out, size & 0xFFFF);
        put16(out, size >> 16);
        put16(out, s.type);
        out.insert(out.end(), s.body.begin(), s.body.end());
    }
    return out;
}

// The type tells the player the scale of the components: 4 for 0 to 255, 11 for 0 to 63.
flc_sub_chunk flc_colours(const std::array<uint8_t, 768>& palette, int32_t first, int32_t count, bool level_256) {
    flc_sub_chunk s{static_cast<uint16_t>(level_256 ? 4 : 11), {}};
    put16(s.body, 1);
    s.body.push_back(static_cast<uint8_t>(first));
    s.body.push_back(static_cast<uint8_t>(count & 0xFF));
    for (int32_t i = first; i < first + count; ++i)
        for (int32_t c = 0; c < 3; ++c) {
            const uint8_t v = palette[static_cast<size_t>(3 * i + c)];
            // Adding the top bits stretches the range to its full end: 63 gives 252 + 3 = 255, and
            // 32 gives 128 + 2 = 130. Components must not exceed 63, or the byte overflows.
            s.body.push_back(level_256 ? static_cast<uint8_t>(v * 4 + (v >> 4)) : v);
        }
    return s;
}

// Codes every row without looking at an earlier frame, so it can start a movie. `pixels` must hold
// width * height bytes.
flc_sub_chunk flc_byte_run(const std::vector<uint8_t>& pixels, int32_t width, int32_t height) {
    flc_sub_chunk s{15, {}};
    for (int32_t y = 0; y < height; ++y) byte_run_row(s.body, pixels.data() + static_cast<size_t>(y) * width, width);
    return s;
}

flc_sub_chunk flc_copy(const std::vector<uint8_t>& pixels) { return {16, pixels}; }

// Stores the span from the first changed line to the last. Unchanged lines inside the span still
// take a byte, a packet count of 0.
flc_sub_chunk flc_byte_delta(const std::vector<uint8_t>& before, const std::vector<uint8_t>& now, int32_t width,
                             int32_t height) {
    flc_sub_chunk s{12, {}};
    int32_t first = -1;
    int32_t last = -1;
    for (int32_t y = 0; y < height; ++y) {
        const size_t at = static_cast<size_t>(y) * width;
        if (!std::equal(now.begin() + static_cast<ptrdiff_t>(at), now.begin() + static_cast<ptrdiff_t>(at + width),
                        before.begin() + static_cast<ptrdiff_t>(at))) {
            if (first < 0) first = y;
            last = y;
        }
    }
    // Two equal pictures still give a valid body: one line, number 0, with no packets, written as
    // 00 00 01 00 00.
    if (first < 0) first = last = 0;
    put16(s.body, static_cast<uint32_t>(first));
    put16(s.body, static_cast<uint32_t>(last - first + 1));
    for (int32_t y = first; y <= last; ++y) {
        bytes line;
        const size_t at = static_cast<size_t>(y) * width;
        const int32_t packets = delta_line(line, before.data() + at, now.data() + at, width, 1);
        // The count has one byte here, and a cut-off count would make the player misread the lines
        // that follow.
        if (packets > 255) throw std::runtime_error("FLC line with too many packets");
        s.body.push_back(static_cast<uint8_t>(packets));
        s.body.insert(s.body.end(), line.begin(), line.end());
    }
    return s;
}

flc_sub_chunk flc_word_delta(const std::vector<uint8_t>& before, const std::vector<uint8_t>& now, int32_t width,
                             int32_t height) {
    flc_sub_chunk s{7, {}};
    bytes lines;
    int32_t coded = 0;
    int32_t skipped = 0;
    for (int32_t y = 0; y < height; ++y) {
        const size_t at = static_cast<size_t>(y) * width;
        bytes line;
        const int32_t packets = delta_line(line, before.data() + at, now.data() + at, width, 2);
        if (packets == 0) {
            ++skipped;
            continue;
        }
        if (skipped > 0) put16(lines, static_cast<uint16_t>(-skipped));
        skipped = 0;
        put16(lines, static_cast<uint32_t>(packets));
        lines.insert(lines.end(), line.begin(), line.end());
        ++coded;
    }
    // Counts the lines that have packets, not the skips, and is known only after the loop.
    // Unchanged lines at the bottom are not mentioned at all.
    put16(s.body, static_cast<uint32_t>(coded));
    s.body.insert(s.body.end(), lines.begin(), lines.end());
    return s;
}

// The width must be even once a frame uses the word delta, which first happens at k = 3.
flc_encoded_movie flc_sample_movie(int32_t frames, int32_t width, int32_t height, uint32_t speed_ms) {
    flc_encoded_movie movie;
    flc_writer w(static_cast<uint16_t>(width), static_cast<uint16_t>(height), speed_ms);
    w.chunk(flc_prefix_type, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    auto count = [&](const std::vector<flc_sub_chunk>& subs) {
        // Type 18 has a slot of its own; larger types share slot 19. The ring frame does not pass
        // through here.
        for (const auto& s : subs) ++movie.sub_chunks[std::min<size_t>(s.type, 19)];
    };
    movie_frame previous;
    for (int32_t k = 0; k < frames; ++k) {
        movie_frame f = sample_movie_frame(k, width, height);
        std::vector<flc_sub_chunk> subs;
        if (k == 0) {
            subs.push_back(flc_colours(f.palette, 0, 256, true));
            subs.push_back({18, {1, 2, 3, 4}});  // a stamp the player passes over
            subs.push_back(flc_byte_run(f.pixels, width, height));
        } else {
            // Each changed palette entry gets its own sub-chunk, in 256 levels on even frames and
            // 64 on odd ones, so both colour types appear.
            for (int32_t i = 0; i < 256; ++i)
                if (!std::equal(f.palette.begin() + 3 * i, f.palette.begin() + 3 * i + 3, previous.palette.begin() + 3 * i))
                    subs.push_back(flc_colours(f.palette, i, 1, k % 2 == 0));
            // Frame 1 is a plain copy and frames 5, 9 and so on are byte runs; remainder 2 is a
            // byte delta, remainders 0 and 3 are word deltas.
            switch (k % 4) {
                case 1: subs.push_back(k == 1 ? flc_copy(f.pixels) : flc_byte_run(f.pixels, width, height)); break;
                case 2: subs.push_back(flc_byte_delta(previous.pixels, f.pixels, width, height)); break;
                default: subs.push_back(flc_word_delta(previous.pixels, f.pixels, width, height)); break;
            }
        }
        count(subs);
        w.frame(subs);
        if (k == 0) w.chunk(0xF1FB, {9, 9});  // an unknown chunk between frames
        movie.frames.push_back(f);
        // The next deltas are taken against this frame, so it must be replaced after encoding, not
        // before.
        previous = f;
    }
    // The ring frame, which the player never reaches.
    const movie_frame first = sample_movie_frame(0, width, height);
    // It repeats the pixels of frame 0 without a palette, and is left out of movie.frames and the
    // header's count.
    w.frame({flc_byte_run(first.pixels, width, height)});
    movie.bytes = w.finish(static_cast<uint16_t>(frames));
    return movie;
}

}  // namespace writers
