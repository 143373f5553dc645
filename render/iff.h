#pragma once
// IFF ILBM pictures of 256 colours: each terrain's palette picture, textures
// and the Move Editor's pictures. IFF numbers are big-endian.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/data_file.h"

class palette_manager;

struct iff_chunk {
    std::array<char, 5> tag{};  // four characters and a terminating zero
    int32_t size = 0;
    std::vector<uint8_t> data;
};

class iff_image : public data_file_ref {
public:
    // FORMs may nest this deep; a deeper one is refused.
    static constexpr int32_t max_depth = 10;
    static constexpr size_t cmap_capacity = 768;

    // Reads the picture. Other than 8 bit planes is a fatal stop; a damaged
    // file (a CMAP over 768 bytes, FORMs nested too deep, body data that
    // overruns a plane row or the body) throws file_error naming the file.
    void read(const char* name);
    // Colours 0 .. colour_count - 1 into the palette manager, taken to 6 bits.
    void apply_palette(palette_manager& manager) const;
    void copy_pixels(uint8_t* out) const;
    // The next chunk: a FORM opens a level and only its form type is read;
    // any other chunk's data is read whole. False at the end of the file.
    bool next_chunk(iff_chunk& chunk);

    std::array<char, 40> name{};
    int32_t width = 0;
    int32_t height = 0;
    int32_t colour_count = 0;
    std::array<uint8_t, cmap_capacity> cmap{};  // red, green, blue of 8 bits
    std::unique_ptr<uint8_t[]> pixels;          // width x height, top row first
    std::array<int32_t, max_depth + 1> size_width{};
    std::array<int32_t, max_depth + 1> remaining{};
    int32_t depth = 0;

private:
    void decode_body(const iff_chunk& body);
    std::string full_name_;
    int32_t planes_ = 0;
    int32_t masking_ = 0;
    int32_t compression_ = 0;
};
