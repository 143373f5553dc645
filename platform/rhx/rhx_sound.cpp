// The RHX sound stream: one sound-data or silence segment per frame, written
// into a looping buffer of the sound device behind its play cursor.
#include "platform/rhx/rhx_sound.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/audio.h"
#include "host/clock.h"
#include "platform/rhx/rhx_state.h"

namespace {

// Maps a delta byte to the signed step that rhx_sound_rdecoder::decode adds to the previous
// sample. Small codes step finely and larger ones grow roughly exponentially.
constexpr std::array<int16_t, 256> make_delta_table() {
    // Entries 44 to 127; the last eight are 16-bit wrap-arounds of values
    // above 32767 and are used as stored.
    constexpr int16_t upper[84] = {
        47,    51,    56,    61,     66,     72,     79,     86,     94,     102,   112,   122,
        133,   145,   158,   173,    189,    206,    225,    245,    267,    292,   318,   348,
        379,   414,   452,   493,    538,    587,    640,    699,    763,    832,   908,   991,
        1081,  1180,  1288,  1405,   1534,   1673,   1826,   1993,   2175,   2373,  2590,  2826,
        3084,  3365,  3672,  4008,   4373,   4772,   5208,   5683,   6202,   6767,  7385,  8059,
        8794,  9597,  10472, 11428,  12471,  13609,  14851,  16206,  17685,  19298, 21060, 22981,
        25078, 27367, 29864, 32589,  -29973, -26728, -23186, -19322, -15105, -10503, -5481, -1};
    std::array<int16_t, 256> t{};
    for (int i = 0; i < 44; ++i) t[static_cast<size_t>(i)] = static_cast<int16_t>(i);
    for (int i = 44; i < 128; ++i) t[static_cast<size_t>(i)] = upper[i - 44];
    t[128] = 1;
    // The upper half mirrors the lower with the sign flipped, so byte 255 gives -1 and byte 200
    // gives -t[56] = -133. No entry is -32768, so every negation fits in 16 bits.
    for (int i = 129; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<int16_t>(-t[static_cast<size_t>(256 - i)]);
    return t;
}

// Slots in the ring of segment starts. One stays unused so that equal play and write indexes can
// only mean an empty ring.
constexpr int32_t k_ring = 60;
// Larger sound buffers are taken as a broken file.
constexpr uint32_t k_largest_buffer = 16u << 20;

// Shared by all functions here. The device is only pointed to, the buffer is owned. Volume, pan
// and format flags outlive the buffer, so they can be set or kept while none exists.
struct sound_state {
    host::audio_device* device = nullptr;
    std::unique_ptr<host::audio_buffer> buffer;
    int32_t volume = 0;
    int32_t pan = 0;
    bool stereo = false;
    bool sixteen_bit = false;
    bool compressed = false;
    uint32_t size = 0;   // S
    // Buffer offset where the next segment goes, kept below size.
    uint32_t write = 0;  // W
    // Buffer offset at which each queued segment begins, indexed by play_index and write_index.
    std::array<uint32_t, k_ring> starts{};
    int32_t play_index = 0;   // c
    int32_t write_index = 0;  // w
    // Length of the latest accepted segment, recorded even when nothing could be written to the
    // buffer.
    uint32_t last_length = 0;
};

sound_state g_sound;

void put16(uint8_t* out, int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    out[0] = static_cast<uint8_t>(u & 0xFF);
    out[1] = static_cast<uint8_t>(u >> 8);
}

// [a, b) on the ring.
bool in_range(uint32_t x, uint32_t a, uint32_t b) { return a <= b ? a <= x && x < b : x >= a || x < b; }

// Takes a signed value so that offsets may be subtracted past zero: ring_mod(100 - 300, 1000) is
// 800. The size must not be zero.
uint32_t ring_mod(int64_t v, uint32_t size) {
    const int64_t m = v % static_cast<int64_t>(size);
    return static_cast<uint32_t>(m < 0 ? m + size : m);
}

void release_buffer() {
    if (!g_sound.buffer) return;
    g_sound.buffer->stop();
    g_sound.buffer.reset();
}

}  // namespace

const std::array<int16_t, 256> rhx_delta_table = make_delta_table();

// Stored bytes needed for length decoded bytes. Compressed stereo of 12 bytes needs 4 for the
// first pair and one per remaining 16-bit sample, (12 - 4) / 2 = 4, so 8.
size_t rhx_sound_decoder::input_size(size_t length) const {
    if (silence) return 0;
    if (!compressed) return length;
    const size_t start = stereo ? 4 : 2;
    if (length <= start) return length;
    return start + (length - start) / 2;
}

void rhx_sound_decoder::decode(uint8_t* out, size_t length) {
    if (silence) {
        // Zero is the midpoint of signed 16-bit samples, 0x80 that of unsigned 8-bit ones.
        // Compressed data always decodes to 16 bits.
        std::memset(out, sixteen_bit || compressed ? 0x00 : 0x80, length);
        return;
    }
    const size_t have = std::min(available, input_size(length));
    if (!compressed) {
        std::memcpy(out, data, have);
        std::memset(out + have, 0, length - have);
        return;
    }
    // The first sample (or pair) is stored whole, then one delta byte each.
    std::memset(out, 0, length);
    const size_t channels = stereo ? 2 : 1;
    const size_t start = 2 * channels;
    const size_t copied = std::min({start, length, have});
    std::memcpy(out, data, copied);
    if (length < start || have < start) return;
    int16_t sample[2] = {};
    for (size_t c = 0; c < channels; ++c)
        sample[c] = static_cast<int16_t>(data[2 * c] | (data[2 * c + 1] << 8));
    // Start is also the size of one output frame. A partial frame at the end stays zero: stereo
    // with length 14 gives (14 - 4) / 4 = 2 frames and two zero bytes.
    const size_t frames = (length - start) / start;
    size_t in = start;
    uint8_t* o = out + start;
    for (size_t f = 0; f < frames; ++f)
        for (size_t c = 0; c < channels; ++c, o += 2) {
            if (in >= have) return;
            // The sum must wrap at 16 bits, because the table's last positive steps are stored
            // wrapped: 10000 plus the entry -29973 gives -19973, the same as adding 35563.
            sample[c] = static_cast<int16_t>(static_cast<uint16_t>(sample[c]) +
                                             static_cast<uint16_t>(rhx_delta_table[data[in++]]));
            put16(o, sample[c]);
        }
}

void rhx_sound_set_device(host::audio_device* device) {
    // A buffer belongs to the device that created it, so a change drops it. Sound then stays off
    // until the next rhx_sound_setup.
    if (device != g_sound.device) release_buffer();
    g_sound.device = device;
}

void rhx_sound_set_volume(int32_t volume) {
    g_sound.volume = volume;
    if (g_sound.buffer) g_sound.buffer->set_volume(volume);
}

void rhx_sound_set_pan(int32_t pan) {
    g_sound.pan = pan;
    if (g_sound.buffer) g_sound.buffer->set_pan(pan);
}

int32_t rhx_sound_setup(int32_t version, const uint8_t* data, size_t length) {
    // Version 1 and up stores the buffer size in four bytes at offset 6, earlier versions in two.
    if (length < (version >= 1 ? 10u : 8u)) return RHX_ERR_BADFMT;
    const uint16_t flags = static_cast<uint16_t>(data[2] | (data[3] << 8));
    // Kept without a device too: the data segments are checked against them.
    g_sound.stereo = (flags & 1) != 0;
    g_sound.sixteen_bit = (flags & 2) != 0;
    g_sound.compressed = version >= 1 && (flags & 4) != 0;
    // Without a sound device the movie plays silently.
    if (g_sound.device == nullptr) return RHX_OK;
    const uint32_t rate = static_cast<uint32_t>(data[4] | (data[5] << 8));
    const uint32_t minimum = version >= 1 ? static_cast<uint32_t>(data[6] | (data[7] << 8) | (data[8] << 16)) |
                                                (static_cast<uint32_t>(data[9]) << 24)
                                          : static_cast<uint32_t>(data[6] | (data[7] << 8));
    rhx_state& s = rhx();
    // Lets the current frame run out its time before the old buffer is cut off.
    if (s.timer_running) rhx_wait_until(s.deadline);
    release_buffer();
    g_sound.play_index = 0;
    g_sound.write_index = 0;
    // One and a half times the stated minimum, rounded down to a multiple of 4 so that it holds
    // whole frames in every format: 10001 becomes 15001, then 15000. The 64-bit sum cannot
    // overflow before the limit check.
    const uint64_t bytes = (uint64_t{minimum} + minimum / 2) & ~uint64_t{3};
    if (bytes > k_largest_buffer) return RHX_ERR_SND;
    host::buffer_desc desc;
    desc.flags = host::buffer_ctrl_frequency | host::buffer_ctrl_pan | host::buffer_ctrl_volume;
    desc.bytes = static_cast<uint32_t>(bytes);
    const bool sixteen = g_sound.sixteen_bit || g_sound.compressed;
    desc.format.format_tag = 1;
    desc.format.channels = static_cast<uint16_t>(g_sound.stereo ? 2 : 1);
    desc.format.samples_per_sec = rate;
    desc.format.bits_per_sample = static_cast<uint16_t>(sixteen ? 16 : 8);
    desc.format.block_align = static_cast<uint16_t>(desc.format.channels * (sixteen ? 2 : 1));
    desc.format.avg_bytes_per_sec = desc.format.block_align * rate;
    if (g_sound.device->create_buffer(desc, g_sound.buffer) != host::audio_result::ok || !g_sound.buffer) {
        g_sound.buffer.reset();
        return RHX_ERR_SND;
    }
    g_sound.buffer->set_volume(g_sound.volume);
    g_sound.buffer->set_pan(g_sound.pan);
    g_sound.write = 0;
    uint32_t caps_flags = 0;
    // Ring arithmetic uses the size the buffer reports, not the one requested. Zero is refused
    // because ring_mod divides by it.
    if (g_sound.buffer->caps(caps_flags, g_sound.size) != host::audio_result::ok || g_sound.size == 0) {
        g_sound.buffer.reset();
        return RHX_ERR_SND;
    }
    return RHX_OK;
}

// Paces the video against the play cursor, starts or stops the buffer, then moves on to the next
// queued segment. A failing device call returns early and leaves play_index where it was.
void rhx_sound_frame() {
    sound_state& g = g_sound;
    if (g.device == nullptr || !g.buffer) return;
    rhx_state& s = rhx();
    const uint32_t size = g.size;
    const uint32_t start = g.starts[static_cast<size_t>(g.play_index)];
    uint32_t status = 0;
    uint32_t play = 0;
    uint32_t ignored = 0;
    // Hold the video back while the sound has not reached this frame's data;
    // a device that stops moving is given up on rather than waited for.
    const int64_t give_up = rhx_now_us() + std::max<int64_t>(2 * s.period, 100000);
    bool waited = false;
    for (;;) {
        if (g.buffer->status(status) != host::audio_result::ok ||
            g.buffer->current_position(play, ignored) != host::audio_result::ok)
            return;
        // Waits while the point one segment before this frame's start is still unplayed. With size
        // 1000, start 600, length 200 and write 800, x is 400, so a cursor at 300 waits and one at
        // 401 goes on.
        const uint32_t x = ring_mod(int64_t{start} - g.last_length, size);
        if ((status & host::status_playing) == 0 || !in_range(x, play, g.write)) break;
        if (rhx_now_us() >= give_up) break;
        waited = true;
        host::sleep_ms(1);
    }
    if (waited) rhx_restart_timer(s.period + s.period / 4);
    if ((status & host::status_playing) == 0) {
        const uint32_t y = start % size;
        // Playback begins only if this frame's data is already queued; otherwise the buffer stays
        // stopped and a later frame tries again.
        if (in_range(y, play, g.write)) {
            if (g.buffer->set_current_position(y) != host::audio_result::ok ||
                g.buffer->play(true) != host::audio_result::ok)
                return;
            rhx_restart_timer(s.period);
        }
    } else {
        // If nothing is queued behind this frame's segment, its end equals g.write, which in_range
        // excludes, so the sound counts as run dry.
        const uint32_t end = ring_mod(int64_t{start} + g.last_length, size);
        const uint32_t queued = ring_mod(int64_t{g.write} - play, size);
        const uint32_t margin = size - queued <= 2 ? size - queued - 1 : size / 2;
        const uint32_t earliest = ring_mod(int64_t{play} - margin, size);
        // The sound has run dry: stop, and start again once data is there.
        if (!in_range(end, earliest, g.write)) g.buffer->stop();
    }
    // With an empty ring the index stays, waiting for the slot rhx_sound_data fills next.
    if (g.play_index != g.write_index) g.play_index = (g.play_index + 1) % k_ring;
}

int32_t rhx_sound_data(const uint8_t* data, size_t available, uint32_t length, bool silence) {
    sound_state& g = g_sound;
    rhx_sound_decoder decoder{silence, g.sixteen_bit, g.compressed, g.stereo, data, available};
    // Checked before any state changes, so a segment that is too short leaves the stream as it
    // was.
    if (!silence && decoder.input_size(length) > available) return RHX_ERR_BADFMT;
    g.last_length = length;
    if (g.device == nullptr || !g.buffer || length == 0) return RHX_OK;
    // The ring holds at most 59 frames.
    if (g.write_index == (g.play_index + k_ring - 1) % k_ring) return RHX_OK;
    uint32_t play = 0;
    uint32_t ignored = 0;
    uint8_t* part1 = nullptr;
    uint8_t* part2 = nullptr;
    uint32_t size1 = 0;
    uint32_t size2 = 0;
    if (g.buffer->current_position(play, ignored) != host::audio_result::ok ||
        g.buffer->lock(g.write, length, part1, size1, part2, size2) != host::audio_result::ok)
        return RHX_OK;
    // Decoded whole, so that a segment that wraps carries its samples across.
    std::vector<uint8_t> out(length);
    decoder.decode(out.data(), length);
    if (part1 != nullptr) std::memcpy(part1, out.data(), size1);
    if (part2 != nullptr) std::memcpy(part2, out.data() + size1, size2);
    const uint32_t old = g.write;
    // A second part begins at offset 0, so its size is the new write offset: size 1000, write 900
    // and length 200 give two parts of 100 and a write offset of 100. A segment ending exactly at
    // the buffer's end is wrapped to 0 below.
    g.write = size2 > 0 ? size2 : g.write + size1;
    if (g.write >= g.size) g.write = 0;
    g.buffer->unlock();
    g.starts[static_cast<size_t>(g.write_index)] = old;
    g.write_index = (g.write_index + 1) % k_ring;
    return RHX_OK;
}

// Keeps the buffer and the queued segments, so rhx_sound_frame can start playback again.
void rhx_sound_pause() {
    if (g_sound.buffer) g_sound.buffer->stop();
}

void rhx_sound_release() { release_buffer(); }

// A snapshot; its buffer pointer is null without a buffer and dangles once the buffer is released
// or set up anew.
rhx_sound_view rhx_sound_state() {
    return {g_sound.buffer.get(), g_sound.size, g_sound.write, g_sound.play_index, g_sound.write_index};
}
