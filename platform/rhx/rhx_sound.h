#pragma once
// The RHX sound stream's sample decoding, shared with the encoder's tests.
#include <array>
#include <cstddef>
#include <cstdint>

// Deltas of the compressed 16-bit sound, one byte per sample.
extern const std::array<int16_t, 256> rhx_delta_table;

// The decoder of one data or silence segment, carried across the two parts
// of a locked region.
struct rhx_sound_decoder {
    bool silence = false;
    bool sixteen_bit = false;
    bool compressed = false;
    bool stereo = false;
    const uint8_t* data = nullptr;
    size_t available = 0;

    // Writes the segment's `length` output bytes.
    void decode(uint8_t* out, size_t length);
    // Data bytes a segment of `length` output bytes carries.
    size_t input_size(size_t length) const;
};
