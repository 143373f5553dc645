#pragma once
// The 8-bit picture with the whole BMP header kept inside it, its clipped and
// keyed blits, and the BMP reader and writer.
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "base/rect.h"
#include "render/palette.h"

// The key of the plain blit: the entry nearest to pure green, 0 in play,
// -1 for none.
extern int32_t g_key_colour;

class bitmap_imp {
public:
    static constexpr size_t k_header_size = 1078;

    bitmap_imp();
    bitmap_imp(int32_t width, int32_t height, int32_t transparent, int32_t bytes_per_pixel);
    bitmap_imp(const char* name, int32_t transparent);
    // Wraps foreign 8-bit pixels without owning them.
    bitmap_imp(uint8_t* pixels, int32_t width, int32_t height, int32_t pitch);
    bitmap_imp(const bitmap_imp& other);
    bitmap_imp& operator=(const bitmap_imp& other);
    virtual ~bitmap_imp();

    // Reads a .bm? file (BMP, 8-bit, uncompressed) or a .tga matched to palette.
    void open(const char* name, const rgb_palette* palette);
    // Reads one BMP from an open file; rows keep their padding.
    void read_bmp(std::FILE* file);
    // The BMP reader of `open` on bytes already read; `name` goes into errors.
    void read_bmp_bytes(const uint8_t* bytes, size_t size, const char* name);
    bool write_bmp(std::FILE* file, const rgb_palette& palette) const;
    // Nothing happens (false) when the file cannot be created.
    bool save(const char* name, const rgb_palette& palette) const;

    virtual void blit(const bitmap_imp& source, int32_t x, int32_t y, int32_t sx0, int32_t sy0,
                      int32_t sx1, int32_t sy1);
    virtual void blit_recoloured(const bitmap_imp& source, int32_t x, int32_t y, int32_t sx0,
                                 int32_t sy0, int32_t sx1, int32_t sy1, int32_t colour);
    virtual void remap_rect(const rect& area, const uint8_t* table);
    virtual void blit_remapped(const bitmap_imp& source, int32_t x, int32_t y, int32_t sx0,
                               int32_t sy0, int32_t sx1, int32_t sy1, const uint8_t* table);

    void draw(const bitmap_imp& source, int32_t x, int32_t y, int32_t sx, int32_t sy);
    void copy_from(const bitmap_imp& source, int32_t x, int32_t y, int32_t step);
    void fill_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour);
    void draw_hline(int32_t x0, int32_t x1, int32_t y, int32_t colour);
    void draw_vline(int32_t x, int32_t y0, int32_t y1, int32_t colour);
    void draw_frame(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour);
    // Red in the lowest byte, 8-bit components as stored.
    uint32_t get_palette_entry(int32_t i) const;
    void set_clip(const rect& area);
    void reset_clip();

    int32_t width() const;
    int32_t height() const;
    int32_t bit_count() const;
    void set_size(int32_t width, int32_t height);
    // Takes the owned block out (the picture is left without pixels).
    std::unique_ptr<uint8_t[]> release_pixels();
    // Makes the block the picture's own pixels.
    void adopt_pixels(std::unique_ptr<uint8_t[]> block);

    std::array<uint8_t, k_header_size> header{};
    int32_t transparent = -1;
    uint8_t* pixels = nullptr;
    int32_t owns_pixels = 1;
    int32_t stride = 0;
    rect clip{};
    int32_t recolour_index = 0;

private:
    void free_pixels();
    std::unique_ptr<uint8_t[]> storage_;
};
