#pragma once
// The RHX video decoders on locked 8-bit buffers. Every decoder checks the
// data it reads and the blocks it reads and writes against the buffers and
// answers RHX_ERR_BADFMT rather than leave them; a frame that fails may be
// partly drawn.
#include <array>
#include <cstddef>
#include <cstdint>

// Two buffers of width x height bytes, rows exactly width apart: A is being
// decoded (and shown), B holds the frame shown before.
struct rhx_buffers {
    uint8_t* a = nullptr;
    uint8_t* b = nullptr;
    int32_t width = 0;   // pixels, a multiple of 8
    int32_t height = 0;  // lines
    int32_t fields = 1;
};

struct rhx_rect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

struct rhx_vector {
    int32_t dx = 0, dy = 0;
};

// The vector of a one-byte code: near vectors point right of or below the
// block; far vectors lie in -8..7 each way.
rhx_vector rhx_near_vector(uint8_t code);
rhx_vector rhx_far_vector(uint8_t code);

// Coded-block video: the block map holds a byte for each pair of blocks, a
// 4-bit mode for each (low nibble the left block), except that one skip byte
// stands for all the pairs it leaves alone; the data is one record per block
// in order.
// x, y, w, h in blocks; half_height draws each block from its even rows only,
// 4 lines tall. Sets the changed rectangle in pixels.
int32_t rhx_decode_coded_blocks(const rhx_buffers& buffers, const uint8_t* map, size_t map_size,
                                const uint8_t* data, size_t data_size, int32_t x, int32_t y, int32_t w,
                                int32_t h, bool half_height, rhx_rect& changed);

// Block-copy video: a 16-bit word per block (per changed block with a change
// mask), then 64 raw bytes for every word 0. Without a mask (null) every
// block of the rectangle has a word.
int32_t rhx_decode_block_copy(const rhx_buffers& buffers, const uint8_t* mask, size_t mask_size,
                              const uint8_t* map, size_t map_size, const uint8_t* pixels,
                              size_t pixels_size, int32_t x, int32_t y, int32_t w, int32_t h,
                              rhx_rect& changed);

// The pattern selectors, built once: for each pattern byte the colour choice
// of each of its eight bits or four 2-bit fields.
void rhx_prepare_pattern_tables();
