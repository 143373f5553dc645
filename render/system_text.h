#pragma once
// Debug and development text: the fixed 8x8 font "misc\system.fnt" drawn
// straight into the screen's back buffer on a grid of character cells, and
// scrolling consoles on top of it.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class text_stream {
public:
    static constexpr int32_t file_size = 2050;

    // The first two bytes are kept in reverse order, then the 256 glyphs of
    // 8 rows, one byte a row, the highest bit leftmost. A missing file is the
    // data file's error; a file of another size is a file_error naming it.
    void load_font(const char* name);
    // Returns the previous colour.
    uint8_t set_color(uint8_t colour);
    // Draws over what is there and moves on; a line end first goes to the
    // start of the next row, then draws its own glyph there.
    void put_char(char c);
    // The same with the glyph's clear pixels set to 0, always 8-bit.
    void put_char_opaque(char c);
    void put_string(const char* text);

    std::array<uint8_t, 2> header{};
    std::array<uint8_t, 2048> font_bits{};
    int32_t column = 0;
    int32_t row = 0;
    uint8_t text_colour = 255;

private:
    void put(char c, bool opaque);
};

extern text_stream text_stream_object;

// A scrolling text window over character cells; its rectangle includes both
// corners. Rows are drawn again only when dirty.
class text_console {
public:
    text_console();
    text_console(int32_t left, int32_t top, int32_t right, int32_t bottom);
    text_console(const text_console&) = delete;
    text_console& operator=(const text_console&) = delete;

    void set_rect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void write(const char* text);
    void put_char(char c);
    void new_line();
    void scroll();
    void redraw();
    void draw_row(int32_t r);

    text_console& operator<<(const char* text);
    text_console& operator<<(int32_t value);
    text_console& operator<<(double value);

    // The character at (column, row) of the grid, 0 outside.
    char cell(int32_t c, int32_t r) const;

    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t cursor_row = 0;
    int32_t cursor_column = 0;
    std::vector<char> cells;
    std::vector<int32_t> row_dirty;
};
