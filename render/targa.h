#pragma once
// True-colour Targa pictures: the reader that brings 24-bit textures and
// pictures into the 8-bit palette, and the writer of 24-bit frame captures.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class rgb_palette;

class targa_image {
public:
    static constexpr size_t header_size = 18;
    // Header offsets.
    static constexpr size_t id_length_at = 0;
    static constexpr size_t colour_map_type_at = 1;
    static constexpr size_t image_type_at = 2;
    static constexpr size_t colour_map_length_at = 5;
    static constexpr size_t colour_map_entry_size_at = 7;
    static constexpr size_t width_at = 12;
    static constexpr size_t height_at = 14;
    static constexpr size_t bits_at = 16;
    static constexpr size_t descriptor_at = 17;

    targa_image() = default;
    targa_image(const targa_image& other);
    targa_image& operator=(const targa_image& other);

    // Reads a type 2 (plain) or type 10 (run-length) 24-bit Targa data file.
    // Another image type is a fatal stop; a damaged file throws file_error
    // naming it.
    void read(const char* name);
    // A blank type 2, 24-bit picture.
    void create(int32_t width, int32_t height);
    // Writes the picture to an OS path, the first held row first (so with
    // descriptor 0 it is the bottom row on screen); false when the file
    // cannot be created or written.
    bool write(const char* name) const;
    // Palette indices, width x height bytes row by row: each pixel's
    // components taken to 6 bits and matched to the nearest entry.
    void to_palette(uint8_t* out, const rgb_palette& palette, bool skip0) const;
    // 0RRRRRGGGGGBBBBB per pixel.
    void to_rgb555(uint16_t* out) const;

    int32_t width() const;
    int32_t height() const;

    std::array<char, 40> name{};
    std::array<uint8_t, header_size> header{};
    // height rows of row_bytes, top row first, blue, green, red per pixel.
    std::unique_ptr<uint8_t[]> pixels;
    int32_t row_bytes = 0;
};
