// The RHX library's entry points, reading, the segment dispatcher, the frame
// timer, the video buffers, the palette and the frame reader.
#include <algorithm>
#include <cstring>
#include <utility>

#include "host/clock.h"
#include "host/video.h"
#include "platform/rhx/rhx.h"
#include "platform/rhx/rhx_state.h"
#include "platform/rhx/rhx_video.h"

namespace {

// The single state the functions here work on. A frame reader swaps its own state in for the
// length of a call, so code below must go through g_state and keep no copy of its fields across
// calls.
rhx_state g_state;

// The 20 magic bytes and three 16-bit words: header size, version and check word.
constexpr size_t k_header_size = 26;
constexpr uint16_t k_version = 0x0100;
// Version and check word must add up to this in 16 bits, so version 0x0100 needs the check word
// 0x1133.
constexpr uint16_t k_check_sum = 0x1233;
constexpr char k_magic[20] = "Quorvanta RHX File\x1a";  // the 20th byte is the NUL
// A frame period beyond this is taken as a broken file rather than waited for.
constexpr int64_t k_longest_period_us = 10'000'000;

const std::array<uint8_t, 768> k_black_table{};

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The palette reaches the display device, 8-bit components.
void default_palette_callback(const uint8_t* table, int32_t first, int32_t count) {
    // show_frame calls the palette callback for frames without a palette change too, with a count
    // of 0, which ends here.
    if (first < 0 || first >= 256 || count <= 0) return;
    count = std::min(count, 256 - first);
    std::array<uint8_t, 768> rgb8{};
    // The table is read from entry `first` while rgb8 is filled from its start. Shifting by 2
    // turns 0 to 63 into 0 to 252.
    for (int32_t i = 0; i < 3 * count; ++i)
        rgb8[static_cast<size_t>(i)] = static_cast<uint8_t>(table[3 * first + i] << 2);
    host::video().set_palette(first, count, rgb8.data());
}

// Reads the next count bytes of the file into s.io, replacing the buffer if it is too small. Old
// contents are not carried over, so pointers into the buffer end with this call. A caller's buffer
// that is too small is dropped, not released.
bool read_bytes(rhx_state& s, uint32_t count) {
    if (count > s.io_capacity || s.io == nullptr) {
        if (s.io_owned && s.io != nullptr && s.release != nullptr) s.release(s.io);
        s.io = nullptr;
        s.io_capacity = 0;
        s.io_owned = false;
        if (s.allocate == nullptr) return false;
        s.io = static_cast<uint8_t*>(s.allocate(count + 100));
        if (s.io == nullptr) return false;
        s.io_capacity = count + 100;
        s.io_owned = true;
    }
    return s.read != nullptr && s.read(s.file, s.io, count) != 0;
}

// The body of the next chunk and the header of the one after it.
bool read_next_chunk(rhx_state& s) {
    // The length comes from the header saved by the previous read. A chunk of 1000 bytes is read
    // as 1004, and the last four are kept as the header of the chunk after it; one read per chunk
    // is enough.
    const uint32_t length = u16(s.next_header.data());
    if (!read_bytes(s, length + 4)) return false;
    s.chunk_length = length;
    std::copy_n(s.io + length, 4, s.next_header.begin());
    s.position = 0;
    // The mask and the map point into the I/O buffer that has just been overwritten or replaced,
    // so they must not outlive the chunk.
    s.change_mask = nullptr;
    s.change_mask_size = 0;
    s.block_map = nullptr;
    s.block_map_size = 0;
    return true;
}

// Expects at least 26 readable bytes. The magic comparison takes in the closing NUL.
bool header_valid(const uint8_t* h) {
    if (std::memcmp(h, k_magic, 20) != 0) return false;
    const uint16_t size = u16(h + 20);
    const uint16_t version = u16(h + 22);
    const uint16_t check = u16(h + 24);
    return size == k_header_size && version == k_version &&
           static_cast<uint16_t>(version + check) == k_check_sum;
}

// Reads and checks the header and the first chunk: 0, -8 or -2.
int32_t open_file(rhx_state& s, void* file) {
    s.file = file;
    // The first chunk's header is read along with the file header. A failed read gives the same
    // result here as a wrong header.
    if (!read_bytes(s, k_header_size + 4) || !header_valid(s.io)) return RHX_ERR_BADFMT;
    std::copy_n(s.io + k_header_size, 4, s.next_header.begin());
    if (!read_next_chunk(s)) return RHX_ERR_IO;
    return RHX_OK;
}

// The smallest rectangle around both, where an empty one adds nothing: {0, 0, 8, 8} and {16, 8, 8,
// 8} give {0, 0, 24, 16}.
rhx_rect union_of(const rhx_rect& a, const rhx_rect& b) {
    if (a.width <= 0 || a.height <= 0) return b;
    if (b.width <= 0 || b.height <= 0) return a;
    const int32_t x0 = std::min(a.x, b.x);
    const int32_t y0 = std::min(a.y, b.y);
    const int32_t x1 = std::max(a.x + a.width, b.x + b.width);
    const int32_t y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

void release_surfaces(rhx_state& s) {
    s.surface_a.reset();
    s.surface_b.reset();
}

// Moves the deadline on by one period from the old deadline, not from the present time, so a late
// wake-up does not shift the frames that follow.
void wait_for_deadline(rhx_state& s) {
    if (!s.timer_running) return;
    rhx_wait_until(s.deadline);
    s.deadline += s.period;
}

// A repeated segment with the same period leaves the running timer's rhythm alone. A new period
// first lets the current frame's time run out and then counts from now.
void create_timer(rhx_state& s, int64_t period) {
    if (s.timer_running && s.period == period) return;
    wait_for_deadline(s);
    s.period = period;
    s.deadline = rhx_now_us() + period;
    s.timer_running = true;
}

// Waits for a quarter period past the deadline and decides whether the coming frame may be
// dropped. With a period of 40000 and a deadline of 100000 the target is 110000; waking at 135000
// is 25000 late, more than half a period, so the movie is behind.
void pace_sound_frame(rhx_state& s) {
    if (s.timer_running) {
        const int64_t target = s.deadline + s.period / 4;
        rhx_wait_until(target);
        const int64_t late = rhx_now_us() - target;
        s.deadline += s.period;
        // The frame after a skipped one does not count as behind, so two frames in a row are not
        // dropped.
        s.behind = late > s.period / 2 && !s.skipped_last;
    } else {
        s.behind = false;
    }
    // Cleared after its use above; show_frame sets it again if it skips the next frame.
    s.skipped_last = false;
}

int32_t create_buffers(rhx_state& s, int32_t version, const uint8_t* d, size_t length, bool reader) {
    // Width and height in blocks, then the field count from version 1 on and the colour word from
    // version 2 on.
    const size_t need = version >= 2 ? 8 : (version >= 1 ? 6 : 4);
    if (length < need) return RHX_ERR_BADFMT;
    const int32_t blocks_w = u16(d);
    const int32_t blocks_h = u16(d + 2);
    const int32_t fields = version >= 1 ? u16(d + 4) : 1;
    const int32_t hicolour = version >= 2 ? u16(d + 6) : 0;
    // The old buffers go before the new size is checked. After an error there are none, and
    // video_segment refuses to draw.
    release_surfaces(s);
    const int32_t width = 8 * blocks_w;
    int64_t lines = 8 * int64_t{blocks_h} * fields;
    // Any nonzero screen flag halves the buffer: 24 block rows of one field give 192 lines, or 96
    // with a flag set.
    if (s.screen_flags != 0) lines /= 2;
    // No 16-bit pixel format is ever offered, so hi-colour buffers cannot be made.
    if (hicolour != 0) return RHX_ERR_NF;
    if (reader && fields != 1) return RHX_ERR_BADFMT;
    if (width <= 0 || lines <= 0) return RHX_ERR_NF;
    // No screen has this many lines, and no buffer could hold them.
    if (lines > 0xFFFF) return reader ? RHX_ERR_NF : RHX_ERR_GFX_FIT;
    const auto height = static_cast<int32_t>(lines);
    if (!reader) {
        // The fit test counts whole groups of 16 columns, so a width of 328 is taken as 320. A
        // negative position means centred and is tested as 0.
        const int32_t counted = width & ~15;
        if (std::max(0, s.place_x) + counted > s.screen_width ||
            std::max(0, s.place_y) + height > s.screen_height)
            return RHX_ERR_GFX_FIT;
    }
    if (s.direct_draw == nullptr) return RHX_ERR_DD;
    // The decoders step from line to line by the width, so a surface with any other pitch cannot
    // be used.
    if (s.direct_draw->create_surface(width, height, 1, s.surface_a) != host::video_result::ok ||
        s.direct_draw->create_surface(width, height, 1, s.surface_b) != host::video_result::ok ||
        s.surface_a->pitch() != width || s.surface_b->pitch() != width) {
        release_surfaces(s);
        return RHX_ERR_NF;
    }
    s.buffer_width = width;
    s.buffer_height = height;
    s.fields = fields;
    s.hicolour = hicolour;
    s.row_step = width * fields;
    s.block_row_step = 8 * width * fields;
    s.seven_row_step = 7 * width * fields;
    // The index is a byte read as signed: entries 0 to 127 lead down, and entry 255 holds one row
    // up.
    for (int32_t i = 0; i < 256; ++i) s.row_offsets[static_cast<size_t>(i)] = static_cast<int8_t>(i) * width;
    return RHX_OK;
}

// Draws one video segment into buffer A. Position and size, in blocks, and the flags come from a
// 14-byte head; the rest is the decoder's data.
int32_t video_segment(rhx_state& s, int32_t opcode, int32_t version, const uint8_t* d, size_t length) {
    if (length < 14) return RHX_ERR_BADFMT;
    if (opcode == 17 && version < 3) return RHX_ERR_BADFMT;
    if (s.hicolour != 0 && s.screen_flags != 0) return RHX_ERR_BADFMT;
    if (!s.surface_a || !s.surface_b) return RHX_ERR_BADFMT;
    const int32_t x = u16(d + 4);
    const int32_t y = u16(d + 6);
    const int32_t w = u16(d + 8);
    const int32_t h = u16(d + 10);
    const int32_t flags = u16(d + 12);
    // Exchanging the buffers makes the picture drawn last the copy source B. Without the flag,
    // drawing goes on over the picture in A. The swap must come before the locks, since those give
    // the addresses.
    if ((flags & 1) != 0) std::swap(s.surface_a, s.surface_b);

    uint8_t* a = nullptr;
    uint8_t* b = nullptr;
    if (s.surface_a->lock(&a) != host::video_result::ok) return RHX_ERR_LOST;
    if (s.surface_b->lock(&b) != host::video_result::ok) {
        // A must not stay locked when B cannot be locked.
        s.surface_a->unlock();
        return RHX_ERR_LOST;
    }
    const rhx_buffers buffers{a, b, s.buffer_width, s.buffer_height, s.fields};
    const uint8_t* data = d + 14;
    const size_t data_size = length - 14;
    int32_t r = RHX_OK;
    rhx_rect changed{};
    if (opcode == 17) {
        const int32_t half = s.screen_flags & 3;
        r = rhx_decode_coded_blocks(buffers, s.block_map, s.block_map_size, data, data_size, x, y, w, h,
                                    half == 1 || half == 2, changed);
    } else if (opcode == 6) {
        // Opcode 6 carries its map in front of the raw blocks, one word for each block of each
        // field: 40 by 25 blocks in one field take 2000 bytes. Opcode 16 uses the mask and map
        // that segments 14 and 15 left behind.
        const size_t map_size = 2 * static_cast<size_t>(s.fields) * static_cast<size_t>(w) * static_cast<size_t>(h);
        if (map_size > data_size)
            r = RHX_ERR_BADFMT;
        else
            r = rhx_decode_block_copy(buffers, nullptr, 0, data, map_size, data + map_size, data_size - map_size, x,
                                      y, w, h, changed);
    } else if (s.change_mask == nullptr || s.block_map == nullptr) {
        r = RHX_ERR_BADFMT;
    } else {
        r = rhx_decode_block_copy(buffers, s.change_mask, s.change_mask_size, s.block_map, s.block_map_size, data,
                                  data_size, x, y, w, h, changed);
    }
    // Both buffers are unlocked whatever the decoder returned.
    s.surface_b->unlock();
    s.surface_a->unlock();
    // A frame drawn in several pieces shows all of them.
    if (r == RHX_OK) s.changed = s.changed_since_show ? union_of(s.changed, changed) : changed;
    // Stays set until show_frame clears it, so that later pieces of the same frame are joined to
    // the rectangle.
    s.changed_since_show = true;
    return r;
}

// Builds two colour grids, each from a start entry, a row count and a column count. Red rises by
// row in the first and green in the second; blue rises by column in both, up to 63 * 5 / 8 = 39.
// Row 3 of 8 gets 63 * 3 / 7 = 27. Zero rows or columns write nothing.
void palette_gradients(rhx_state& s, const uint8_t* a) {
    // A single row or column gets divisor 1 (its one step is then 0).
    auto step = [](int32_t i, int32_t count) { return 63 * i / std::max(count - 1, 1); };
    for (int32_t block = 0; block < 2; ++block) {
        const int32_t first = a[3 * block];
        const int32_t rows = a[3 * block + 1];
        const int32_t columns = a[3 * block + 2];
        for (int32_t i = 0; i < rows; ++i)
            for (int32_t j = 0; j < columns; ++j) {
                const int32_t entry = first + i * columns + j;
                // Entries past the end of the palette are dropped and do not wrap to its start.
                if (entry > 255) continue;
                uint8_t* e = s.palette.data() + 3 * entry;
                const int32_t ramp = step(i, rows);
                e[0] = static_cast<uint8_t>(block == 0 ? ramp : 0);
                e[1] = static_cast<uint8_t>(block == 0 ? 0 : ramp);
                e[2] = static_cast<uint8_t>(step(j, columns) * 5 / 8);
            }
    }
}

// Changes the stored palette; the host sees it when show_frame passes on the range. The data must
// hold all the entries announced, even those beyond 255, which are then left out.
int32_t palette_entries(rhx_state& s, const uint8_t* d, size_t length) {
    if (length < 4) return RHX_ERR_BADFMT;
    const size_t first = u16(d);
    const size_t count = u16(d + 2);
    if (4 + 3 * count > length) return RHX_ERR_BADFMT;
    for (size_t i = 0; i < count && first + i < 256; ++i)
        std::copy_n(d + 4 + 3 * i, 3, s.palette.begin() + static_cast<ptrdiff_t>(3 * (first + i)));
    return RHX_OK;
}

// Sends changed entries alone: for each group of 8 a mask byte, lowest bit first, then three bytes
// per set bit. Mask 0x05 in group 2 replaces entries 16 and 18 and is followed by 6 bytes. All 32
// masks must be there, so an unchanged palette still takes 32 bytes.
int32_t palette_update(rhx_state& s, const uint8_t* d, size_t length) {
    size_t at = 0;
    for (size_t group = 0; group < 32; ++group) {
        if (at >= length) return RHX_ERR_BADFMT;
        const uint8_t mask = d[at++];
        for (size_t bit = 0; bit < 8; ++bit) {
            if ((mask >> bit & 1) == 0) continue;
            if (at + 3 > length) return RHX_ERR_BADFMT;
            std::copy_n(d + at, 3, s.palette.begin() + static_cast<ptrdiff_t>(3 * (8 * group + bit)));
            at += 3;
        }
    }
    return RHX_OK;
}

void direct_screen_copy(rhx_state& s, int32_t flags, int32_t destination_x, int32_t destination_y);

void show_frame(rhx_state& s, int32_t version, const uint8_t* d) {
    // The range is cut to the table: first 250 with count 20 leaves 6 entries, and a first of 256
    // or more leaves none.
    int32_t first = std::min<int32_t>(u16(d), 256);
    int32_t count = std::min<int32_t>(u16(d + 2), 256 - first);
    const int32_t show_flags = version >= 1 ? u16(d + 4) : 0;
    // Skipped frames are counted here too, so frames_skipped is a part of this number.
    ++s.frames_shown;
    s.changed_since_show = false;
    // On a palette change the range goes black, then the picture is shown, then the real colours
    // follow, so the old picture does not flash in the new colours or the new one in the old. A
    // change mask in the same step turns this off, as does a hi-colour screen.
    const bool black_first = count > 0 && s.change_mask == nullptr && s.screen_hicolour == 0;
    if (s.palette_callback != nullptr)
        s.palette_callback(black_first ? k_black_table.data() : s.palette.data(), first, count);
    // A frame with a palette change is shown even when late. A skipped frame has been decoded
    // already, since later frames copy from it.
    if (s.behind && count == 0) {
        s.skipped_last = true;
        ++s.frames_skipped;
    } else if (s.surface_a) {
        const int32_t width = s.buffer_width;
        // The width used for centring. For 320 it is 12 + 304 = 316; on a 640-wide screen that
        // gives x = 162, which the mask below brings to 160, a multiple of 4.
        const int32_t counted = 12 + ((width - 12) & ~15);
        int32_t x = s.place_x < 0 ? (s.screen_width - counted) / 2 : s.place_x;
        x &= ~3;
        const int32_t y = s.place_y < 0 ? (s.screen_height - s.buffer_height) / 2 : s.place_y;
        // Without a screen address the direct copy has nowhere to go, so such
        // frames are shown through the host as well.
        if (show_flags != 0 && s.screen_address != nullptr)
            direct_screen_copy(s, show_flags, x, y);
        else if (s.show != nullptr)
            s.show(s.surface_a.get(), s.buffer_width, s.buffer_height, s.changed.x, s.changed.y, s.changed.width,
                   s.changed.height, x, y, s.hicolour);
    }
    // The second half of the change: the real colours arrive once the picture is in place.
    if (black_first && s.palette_callback != nullptr) s.palette_callback(s.palette.data(), first, count);
}

// Rows of buffer A straight into the declared screen, every other line.
void direct_screen_copy(rhx_state& s, int32_t flags, int32_t destination_x, int32_t destination_y) {
    uint8_t* a = nullptr;
    if (s.surface_a->lock(&a) != host::video_result::ok) return;
    const rhx_rect r = s.changed;
    const int64_t line_pitch = 2 * static_cast<int64_t>(s.screen_pitch);
    int64_t screen_x = destination_x + r.x;
    // A rectangle starting in the right half is moved left by half the buffer: with a width of
    // 640, source column 320 lands at destination_x.
    if (r.x >= s.buffer_width / 2) screen_x -= s.buffer_width / 2;
    const int64_t screen_y = destination_y + r.y;
    int64_t offset = screen_y * line_pitch + screen_x;
    if ((flags & 1) != 0) offset += s.screen_pitch;
    const int64_t screen_size = static_cast<int64_t>(s.screen_pitch) * s.screen_height;
    // Stretched, each group of 4 takes 3 new source bytes and the first byte of the next group.
    // Taking 1 off the width keeps that fourth byte inside the rectangle: 320 columns give 319 / 3
    // * 4 = 424 bytes.
    const bool stretch = s.plane_mode == 3;
    // Stretched, every 4 screen bytes take source bytes 3j to 3j + 3.
    const int64_t out_bytes = stretch ? static_cast<int64_t>(std::max(r.width - 1, 0)) / 3 * 4 : r.width / 4 * 4;
    // No bank is chosen yet, so the first byte written forces a switch.
    int32_t bank = -1;
    for (int32_t row = 0; row < r.height; ++row, offset += line_pitch) {
        const uint8_t* from = a + static_cast<int64_t>(r.y + row) * s.buffer_width + r.x;
        // The row is made up here first, because a banked screen may need it in two or more
        // pieces. Its size also limits a row to 4096 bytes.
        std::array<uint8_t, 4096> line{};
        const int64_t bytes = std::min<int64_t>(out_bytes, static_cast<int64_t>(line.size()));
        for (int64_t i = 0; i < bytes; ++i)
            line[static_cast<size_t>(i)] = stretch ? from[i / 4 * 3 + std::min<int64_t>(i % 4, 3)] : from[i];
        // A row that does not lie fully inside the screen memory is left out as a whole.
        if (offset < 0 || offset + bytes > screen_size) continue;
        if (s.bank_switch == nullptr) {
            std::memcpy(s.screen_address + offset, line.data(), static_cast<size_t>(bytes));
            continue;
        }
        // A window smaller than a bank would leave parts of the screen out of reach.
        if (s.bank_size <= 0 || s.window_size < s.bank_size) continue;
        // Banked: the window shows window_size bytes of the screen from the
        // start of the bank last switched to.
        int64_t done = 0;
        // Each turn switches the bank or copies at least one byte. With banks and a window of
        // 65536, 100 bytes at offset 65500 are copied as 36 in bank 0 and, after a switch, 64 in
        // bank 1.
        while (done < bytes) {
            const int64_t at = offset + done;
            const int64_t window_start = static_cast<int64_t>(bank) * s.bank_size;
            if (bank < 0 || at < window_start) {
                bank = static_cast<int32_t>(at / s.bank_size);
                s.bank_switch(bank, s.bank_argument);
                continue;
            }
            if (at >= window_start + s.window_size) {
                // On to the window that follows this one.
                bank += std::max(1, s.window_size / s.bank_size);
                s.bank_switch(bank, s.bank_argument);
                continue;
            }
            const int64_t n = std::min(window_start + s.window_size - at, bytes - done);
            std::memcpy(s.screen_address + (at - window_start), line.data() + done, static_cast<size_t>(n));
            done += n;
        }
    }
    s.surface_a->unlock();
}

// Ends the playing movie along with reporting the error, so a further StepMovie returns
// RHX_ERR_PREP until PrepMovie succeeds again.
int32_t fail(int32_t code) {
    StopMovie();
    return code;
}

// Runs segments until a frame is shown (0) or something ends the step.
int32_t run_segments(bool reader, rhx_segment_callback_fn segments, host::video_surface** surface,
                     int32_t* width, int32_t* height) {
    rhx_state& s = g_state;
    // Mask and map last for one step, so they must come in the same frame as the video segment
    // that uses them.
    s.change_mask = nullptr;
    s.change_mask_size = 0;
    s.block_map = nullptr;
    s.block_map_size = 0;
    auto stop = [reader](int32_t code) { return reader ? code : fail(code); };
    for (;;) {
        // The segment's head and then its full length are checked against the chunk, so the
        // handlers can rely on length bytes at d.
        if (s.io == nullptr || s.position + 4 > s.chunk_length) return stop(RHX_ERR_BADFMT);
        const uint8_t* segment = s.io + s.position;
        const size_t length = u16(segment);
        const int32_t opcode = segment[2];
        const int32_t version = segment[3];
        if (s.position + 4 + length > s.chunk_length) return stop(RHX_ERR_BADFMT);
        const uint8_t* d = segment + 4;
        // The position stays on the end segment, so calling again gives the end again. The movie
        // is not stopped here; PlayMovie does that itself, and a caller stepping on its own has
        // to.
        if (opcode == 0) return RHX_ERR_EOF;
        // Moved on before the segment is handled: a step that ends at a shown frame resumes behind
        // it, and read_next_chunk can set the position to 0 without it being changed afterwards.
        s.position += static_cast<uint32_t>(4 + length);
        int32_t r = RHX_OK;
        if (reader) {
            switch (opcode) {
                case 1:
                    // Replaces the buffer that segment and d point into, so neither may be used
                    // after it.
                    if (!read_next_chunk(s)) return RHX_ERR_IO;
                    continue;
                case 5: r = create_buffers(s, version, d, length, true); break;
                case 15:
                    s.block_map = d;
                    s.block_map_size = length;
                    break;
                case 17: r = video_segment(s, opcode, version, d, length); break;
                case 7:
                    // The surface stays the reader's own. A later segment may draw on it, swap it
                    // or release it, so the caller must be done with the picture before the next
                    // ReadFrame.
                    if (surface != nullptr) *surface = s.surface_a.get();
                    if (width != nullptr) *width = s.buffer_width;
                    if (height != nullptr) *height = s.buffer_height;
                    return s.surface_a ? RHX_OK : RHX_ERR_BADFMT;
                default:
                    if (segments != nullptr) r = segments(opcode, version, d, static_cast<int32_t>(length));
                    // The position has already moved on, so the next ReadFrame continues behind a
                    // segment whose callback ended this one.
                    if (r != 0) return r;
                    break;
            }
            if (r != RHX_OK) return r;
            continue;
        }
        switch (opcode) {
            case 1:
                if (!read_next_chunk(s)) return fail(RHX_ERR_IO);
                break;
            case 2: {
                if (length < 6) return fail(RHX_ERR_BADFMT);
                const int64_t rate = u32(d);
                const int64_t subdivision = u16(d + 4);
                // Microseconds per frame: a rate of 8341 with subdivision 8 gives 66728 + 4 =
                // 66732. 64 bits are needed, because a 32-bit rate times a 16-bit subdivision can
                // exceed 32 bits.
                const int64_t period = rate * subdivision + subdivision / 2;
                if (period > k_longest_period_us) return fail(RHX_ERR_BADFMT);
                create_timer(s, period);
                break;
            }
            case 3: r = rhx_sound_setup(version, d, length); break;
            case 4:
                // The wait comes before the sound call, and it also settles whether the show
                // segment that follows may skip its frame.
                pace_sound_frame(s);
                rhx_sound_frame();
                break;
            case 5: r = create_buffers(s, version, d, length, false); break;
            case 6:
            case 16:
            case 17: r = video_segment(s, opcode, version, d, length); break;
            case 7:
                if (length < (version >= 1 ? 6u : 4u)) return fail(RHX_ERR_BADFMT);
                show_frame(s, version, d);
                // One shown or skipped frame ends the step; what follows in the chunk is left for
                // the next call.
                return RHX_OK;
            case 8:
            case 9: {
                if (length < 6) return fail(RHX_ERR_BADFMT);
                // The segment names its tracks as a bit mask, and those without the chosen track
                // are passed over. With a track mask of 0 no sound data gets through.
                if ((u16(d + 2) & s.track_mask) == 0) break;
                r = rhx_sound_data(d + 6, length - 6, u16(d + 4), opcode == 9);
                break;
            }
            case 10:
                // No mode is set here. With the mode unlocked, the movie's mode must match
                // current_mode or the step fails.
                if (s.mode_locked) break;
                if (length < 6) return fail(RHX_ERR_BADFMT);
                if (u16(d + 4) != s.current_mode) r = RHX_ERR_GFX_FAIL;
                break;
            case 11:
                if (length < 6) return fail(RHX_ERR_BADFMT);
                palette_gradients(s, d);
                break;
            case 12: r = palette_entries(s, d, length); break;
            case 13: r = palette_update(s, d, length); break;
            case 14:
                // Just the address is kept. The bytes stay in the I/O buffer and are good until
                // the next chunk is read.
                s.change_mask = d;
                s.change_mask_size = length;
                break;
            case 15:
                s.block_map = d;
                s.block_map_size = length;
                break;
            default: break;  // opcodes above 17 are not ours
        }
        if (r != RHX_OK) return fail(r);
    }
}

}  // namespace

// Gives the reader's state while a frame reader call is running, and the library's otherwise.
rhx_state& rhx() { return g_state; }

int64_t rhx_now_us() {
    // Unwrapped from the 32-bit millisecond clock; a virtual clock set back
    // in a test moves it back with it.
    static uint32_t last = host::time_ms();
    static int64_t total = 0;
    const uint32_t now = host::time_ms();
    // The signed difference carries the count across the 32-bit wrap: from 0xFFFFFFF0 to
    // 0x00000010 adds 32 ms. It holds as long as less than 2^31 ms pass between two calls.
    total += static_cast<int32_t>(now - last);
    last = now;
    return total * 1000;
}

void rhx_wait_until(int64_t time_us) {
    for (;;) {
        const int64_t now = rhx_now_us();
        if (now >= time_us) return;
        // At least 1 ms is slept, so that a remainder under 1000 us does not turn into a busy
        // loop. The time is read again after each sleep, as a sleep need not last exactly as long
        // as asked.
        host::sleep_ms(static_cast<uint32_t>(std::max<int64_t>(1, (time_us - now) / 1000)));
    }
}

// Moves the next deadline and leaves the period as it is; without a running timer nothing happens.
void rhx_restart_timer(int64_t delay_us) {
    if (!g_state.timer_running) return;
    g_state.deadline = rhx_now_us() + delay_us;
}

// The two belong together: a buffer from allocate is later given to whatever release is set at
// that time. Change them while the library holds no buffer of its own.
void SetMemoryCallbacks(rhx_alloc_callback_fn allocate, rhx_free_callback_fn release) {
    g_state.allocate = allocate;
    g_state.release = release;
}
void SetReadCallback(rhx_read_callback_fn read) { g_state.read = read; }
void SetShowFrameCallback(rhx_show_frame_callback_fn show) { g_state.show = show; }
void SetPaletteCallback(rhx_palette_callback_fn palette) {
    g_state.palette_callback = palette != nullptr ? palette : default_palette_callback;
}
void SetPollCallback(rhx_poll_callback_fn poll) { g_state.poll = poll; }

void SetScreen(int32_t width, int32_t height, int32_t pitch, int32_t bank_argument, uint8_t* screen,
               int32_t window_size, int32_t bank_size, rhx_bank_switch_fn bank_switch, int32_t hicolour) {
    rhx_state& s = g_state;
    s.screen_width = width;
    s.screen_height = height;
    // The doubling is worked out here, so SetScreenFlags has to be called before SetScreen for bit
    // 2 to reach the pitch.
    s.screen_pitch = (s.screen_flags & 4) != 0 ? 2 * pitch : pitch;
    s.bank_argument = bank_argument;
    s.screen_address = screen;
    s.window_size = window_size;
    s.bank_size = bank_size;
    s.bank_switch = bank_switch;
    s.screen_hicolour = hicolour;
    s.mode_locked = true;
}

void SetScreenFlags(int32_t flags) { g_state.screen_flags = flags; }
void SetPlaneMode(int32_t mode) { g_state.plane_mode = mode; }
void SetSoundDevice(host::audio_device* device) { rhx_sound_set_device(device); }
void SetDirectDraw(host::video_device* device) { g_state.direct_draw = device; }
void SetPrimarySurface(host::video_surface* surface) { g_state.primary = surface; }
void SetSoundVolume(int32_t volume) { rhx_sound_set_volume(volume); }
void SetSoundPan(int32_t pan) { rhx_sound_set_pan(pan); }

// Not for use during a movie: the chunk being played lies in the old buffer and is not copied
// over. A null buffer makes the next read allocate one.
void SetIoBuffer(void* buffer, uint32_t size) {
    rhx_state& s = g_state;
    if (s.io_owned && s.io != nullptr && s.release != nullptr) s.release(s.io);
    s.io = static_cast<uint8_t*>(buffer);
    s.io_capacity = buffer != nullptr ? size : 0;
    s.io_owned = false;
}

void EnableModeSetting() {
    g_state.mode_locked = false;
    g_state.current_mode = 0;
}

int32_t PrepMovie(void* file, int32_t x, int32_t y, int32_t track) {
    rhx_state& s = g_state;
    rhx_prepare_pattern_tables();
    if (s.palette_callback == nullptr) s.palette_callback = default_palette_callback;
    if (s.direct_draw == nullptr) return RHX_ERR_DD;
    s.place_x = x;
    s.place_y = y;
    // Track 3 becomes mask 8. A track outside 0 to 15 matches no sound segment, so the movie plays
    // without sound data.
    s.track_mask = track >= 0 && track < 16 ? 1u << track : 0u;
    const int32_t r = open_file(s, file);
    if (r != RHX_OK) {
        // Does something only if an earlier movie was still prepared; its I/O buffer has been
        // reused by now, so it cannot go on.
        StopMovie();
        return r;
    }
    // Set last, once the header and first chunk are in, because StepMovie and StopMovie take it as
    // proof of a movie to work on.
    s.prepared = true;
    s.paused = false;
    s.frames_shown = 0;
    s.frames_skipped = 0;
    return RHX_OK;
}

int32_t StepMovie() {
    rhx_state& s = g_state;
    if (!s.prepared) return RHX_ERR_PREP;
    s.paused = false;
    return run_segments(false, nullptr, nullptr, nullptr, nullptr);
}

// The sound is paused on the first call, but the wait is made on each one. That moves the deadline
// along during a pause and lets PlayMovie's polling loop turn once per period instead of spinning.
void PauseMovie() {
    rhx_state& s = g_state;
    if (!s.prepared) return;
    if (!s.paused) rhx_sound_pause();
    s.paused = true;
    wait_for_deadline(s);
}

// Waits first, so the last frame keeps its full time on the screen. The video and I/O buffers
// remain for the next movie until EndMovie. A second call does nothing.
void StopMovie() {
    rhx_state& s = g_state;
    if (!s.prepared) return;
    wait_for_deadline(s);
    s.timer_running = false;
    rhx_sound_release();
    s.prepared = false;
}

void EndMovie() {
    rhx_state& s = g_state;
    StopMovie();
    // A buffer set through SetIoBuffer stays in place and can serve the next movie.
    if (s.io_owned && s.io != nullptr && s.release != nullptr) s.release(s.io);
    if (s.io_owned) {
        s.io = nullptr;
        s.io_capacity = 0;
        s.io_owned = false;
    }
    release_surfaces(s);
}

int32_t PlayMovie(void* file, int32_t x, int32_t y, int32_t track) {
    int32_t r = PrepMovie(file, x, y, track);
    if (r != RHX_OK) return r;
    // Three ways out: the end of the movie, an error from StepMovie, or a poll result other than 0
    // and -1, which is handed to the caller as it is.
    for (;;) {
        r = StepMovie();
        if (r != RHX_OK) break;
        if (g_state.poll == nullptr) continue;
        int32_t p = g_state.poll();
        while (p == -1) {
            PauseMovie();
            p = g_state.poll();
        }
        if (p != 0) {
            r = p;
            break;
        }
    }
    // Needed after the end or a poll result; after an error StepMovie has stopped the movie
    // already and this does nothing.
    StopMovie();
    return r == RHX_ERR_EOF ? RHX_OK : r;
}

void GetFrameCounts(int32_t* shown, int32_t* skipped) {
    if (shown != nullptr) *shown = g_state.frames_shown;
    if (skipped != nullptr) *skipped = g_state.frames_skipped;
}

int32_t GetFrameClock() {
    if (!g_state.timer_running) return 0;
    return static_cast<int32_t>(rhx_now_us() - g_state.deadline);
}

const char* MovieErrorText(int32_t code) {
    // The library's own codes are 0 or below, so positive values can come from the poll callback
    // by way of PlayMovie.
    if (code >= 2) return "Movie aborted with special code";
    switch (code) {
        case 1: return "Movie aborted";
        case 0:
        case -1: return "Movie completed normally";
        case -2: return "File I/O error or Unable to allocate I/O buffers";
        case -3: return "Unable to create timer";
        case -4: return "Unable to allocate sound buffers";
        case -5: return "Unable to allocate video buffers";
        case -6: return "Insufficient screen resolution for movie";
        case -7: return "Unable to setup graphics mode used by movie";
        case -8: return "Invalid movie file";
        case -9: return "Incorrect screen color mode";
        case -10: return "StepMovie() without PrepMovie()";
        case -11: return "Unable to initialize DirectDraw";
        case -12: return "DirectDraw Surface Lost";
        default: return "Unknown movie error code";
    }
}

struct rhx_frame_reader {
    rhx_state state;
    rhx_segment_callback_fn segments = nullptr;
};

namespace {

// Runs `work` on the reader's own state, then puts the library's back.
template <typename Work>
auto on_reader_state(rhx_frame_reader* reader, Work work) {
    // From here until the guard is destroyed, everything that uses g_state works on the reader.
    // The read and segment callbacks run inside this span too, so a library call made from them
    // acts on the reader and not on a playing movie.
    std::swap(g_state, reader->state);
    struct restore {
        rhx_frame_reader* reader;
        // Swaps back on each way out of the function, an exception included, after the result has
        // been formed.
        ~restore() { std::swap(g_state, reader->state); }
    } guard{reader};
    return work();
}

// Works on g_state, so for a reader it must be called inside on_reader_state; outside it would
// empty the library's own state.
void release_reader_memory() {
    rhx_state& s = g_state;
    if (s.io_owned && s.io != nullptr && s.release != nullptr) s.release(s.io);
    s.io = nullptr;
    s.io_capacity = 0;
    s.io_owned = false;
    release_surfaces(s);
}

}  // namespace

rhx_frame_reader* OpenFrameReader(void* file, rhx_segment_callback_fn segments) {
    rhx_prepare_pattern_tables();
    auto* reader = new rhx_frame_reader;
    reader->segments = segments;
    rhx_state& r = reader->state;
    // The callbacks and device are copied once, so later Set calls do not reach an open reader.
    // The I/O buffer is not shared; the reader allocates its own, which makes the memory callbacks
    // a precondition.
    r.allocate = g_state.allocate;
    r.release = g_state.release;
    r.read = g_state.read;
    r.direct_draw = g_state.direct_draw != nullptr ? g_state.direct_draw : &host::video();
    const int32_t result = on_reader_state(reader, [file] {
        const int32_t code = open_file(g_state, file);
        // Done while the reader's state is still swapped in, before the reader is deleted.
        if (code != RHX_OK) release_reader_memory();
        return code;
    });
    if (result != RHX_OK) {
        delete reader;
        return nullptr;
    }
    return reader;
}

int32_t ReadFrame(rhx_frame_reader* reader, host::video_surface** surface, int32_t* width, int32_t* height) {
    if (reader == nullptr) return RHX_ERR_PREP;
    return on_reader_state(reader, [&] { return run_segments(true, reader->segments, surface, width, height); });
}

// Gives back the I/O buffer and both surfaces, so a surface obtained from ReadFrame must not be
// used afterwards. Null is accepted.
void CloseFrameReader(rhx_frame_reader* reader) {
    if (reader == nullptr) return;
    on_reader_state(reader, [] {
        release_reader_memory();
        return 0;
    });
    delete reader;
}
