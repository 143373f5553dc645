// The RHX sound stream: one sound-data or silence segment per frame, written
// into a looping buffer of the sound device behind its play cursor.
#include "platform/rhx/rhx_sound.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/rhx/rhx_state.h"

namespace {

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
    for (int i = 129; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<int16_t>(-t[static_cast<size_t>(256 - i)]);
    return t;
}

struct sound_state {
    host::audio_device* device = nullptr;
    int32_t volume = 0;
    int32_t pan = 0;
    bool stereo = false;
    bool sixteen_bit = false;
    bool compressed = false;
    uint32_t last_length = 0;
};

sound_state g_sound;

void put16(uint8_t* out, int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    out[0] = static_cast<uint8_t>(u & 0xFF);
    out[1] = static_cast<uint8_t>(u >> 8);
}

}  // namespace

const std::array<int16_t, 256> rhx_delta_table = make_delta_table();

size_t rhx_sound_decoder::input_size(size_t length) const {
    if (silence) return 0;
    if (!compressed) return length;
    const size_t start = stereo ? 4 : 2;
    if (length <= start) return length;
    return start + (length - start) / 2;
}

void rhx_sound_decoder::decode(uint8_t* out, size_t length) {
    if (silence) {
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
    const size_t frames = (length - start) / start;
    size_t in = start;
    uint8_t* o = out + start;
    for (size_t f = 0; f < frames; ++f)
        for (size_t c = 0; c < channels; ++c, o += 2) {
            if (in >= have) return;
            sample[c] = static_cast<int16_t>(static_cast<uint16_t>(sample[c]) +
                                             static_cast<uint16_t>(rhx_delta_table[data[in++]]));
            put16(o, sample[c]);
        }
}

void rhx_sound_set_device(host::audio_device* device) { g_sound.device = device; }
void rhx_sound_set_volume(int32_t volume) { g_sound.volume = volume; }
void rhx_sound_set_pan(int32_t pan) { g_sound.pan = pan; }

int32_t rhx_sound_setup(int32_t version, const uint8_t* data, size_t length) {
    if (length < (version >= 1 ? 10u : 8u)) return RHX_ERR_BADFMT;
    const uint16_t flags = static_cast<uint16_t>(data[2] | (data[3] << 8));
    // Kept without a device too: the data segments are checked against them.
    g_sound.stereo = (flags & 1) != 0;
    g_sound.sixteen_bit = (flags & 2) != 0;
    g_sound.compressed = version >= 1 && (flags & 4) != 0;
    // Without a sound device the movie plays silently.
    if (g_sound.device == nullptr) return RHX_OK;
    // TODO: the looping buffer of the sound system.
    return RHX_OK;
}

void rhx_sound_frame() {
    if (g_sound.device == nullptr) return;
    // TODO: hold the video back while the sound lags; start and stop the buffer.
}

int32_t rhx_sound_data(const uint8_t* data, size_t available, uint32_t length, bool silence) {
    rhx_sound_decoder decoder{silence, g_sound.sixteen_bit, g_sound.compressed, g_sound.stereo, data, available};
    if (!silence && decoder.input_size(length) > available) return RHX_ERR_BADFMT;
    g_sound.last_length = length;
    if (g_sound.device == nullptr) return RHX_OK;
    // TODO: write into the looping buffer behind the play cursor.
    return RHX_OK;
}

void rhx_sound_pause() {}
void rhx_sound_release() {}
