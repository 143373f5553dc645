/*
 * Draws 8x8 glyphs into the screen's pixel buffer at a shared cursor, and keeps text windows that
 * repaint themselves through it. load_font must run before drawing, because until then the glyphs
 * are all blank. A console only stores characters and marks rows dirty; pixels change when redraw
 * runs, which scrolling does by itself. Every console draws through text_stream_object and so
 * moves its cursor and sets its colour.
 */
#include "render/system_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/data_file.h"
#include "base/errors.h"
#include "platform/pixel_buffer.h"
#include "platform/screen.h"
#include "render/palette_manager.h"

text_stream text_stream_object;

void text_stream::load_font(const char* name) {
    data_file_ref file;
    file.open(name, 0);
    std::array<uint8_t, file_size> bytes{};
    // The size must be exactly 2050: 2 header bytes and 256 glyphs of 8 bytes. The check comes
    // before any member is changed, so a refused file leaves the previous font usable.
    if (file.size() != file_size || file.read(bytes.data(), bytes.size()) != bytes.size())
        throw file_error(std::string("Not a system font: ") + (name != nullptr ? name : ""));
    header[1] = bytes[0];
    header[0] = bytes[1];
    std::memcpy(font_bits.data(), bytes.data() + 2, font_bits.size());
    column = 0;
    row = 0;
    text_colour = 255;
}

uint8_t text_stream::set_color(uint8_t colour) {
    const uint8_t old = text_colour;
    text_colour = colour;
    return old;
}

void text_stream::put_char(char c) { put(c, false); }

void text_stream::put_char_opaque(char c) { put(c, true); }

void text_stream::put_string(const char* text) {
    if (text == nullptr) return;
    for (; *text != '\0'; ++text) put_char(*text);
}

// Shared by both drawing forms. The cursor advances even when nothing can be drawn, so the text
// position does not depend on a successful lock.
void text_stream::put(char c, bool opaque) {
    pixel_buffer* buffer = g_screen.pixel_buffer.get();
    // Without a screen the cursor still moves over a 640x480 grid.
    const int32_t w = buffer != nullptr ? buffer->width : 640;
    const int32_t h = buffer != nullptr ? buffer->height : 480;
    // A screen under 8 pixels wide or high would give a grid of 0; at least 1 keeps the modulo and
    // the clamps below valid.
    const int32_t grid_columns = std::max(1, w / 8);
    const int32_t grid_rows = std::max(1, h / 8);
    // There is no return after the line end: its glyph is drawn at column 0, and the next
    // character normally lands in column 1. Past the last row the cursor wraps to the top instead
    // of scrolling.
    if (c == '\n') {
        column = 0;
        row = (row + 1) % grid_rows;
    }
    // The cursor members are public and draw_row sets them directly, so they may lie outside the
    // current grid.
    column = std::clamp(column, 0, grid_columns - 1);
    row = std::clamp(row, 0, grid_rows - 1);
    // The file holds glyphs for 128 to 255 too: the code is taken unsigned.
    const uint8_t* glyph = &font_bits[static_cast<size_t>(static_cast<unsigned char>(c)) * 8];
    uint8_t* top = buffer != nullptr ? buffer->lock() : nullptr;
    if (top != nullptr) {
        // Two-byte pixels are written only for transparent text in 16-bit mode. A buffer that fits
        // neither this case nor one byte per pixel keeps its contents.
        const bool wide = colour_mode_16 != 0 && !opaque && buffer->bytes_per_pixel == 2;
        const int32_t px = 8 * column;
        const int32_t py = 8 * row;
        const uint16_t ink16 = palette_manager_object.colour16[text_colour];
        // The extra bounds matter when the screen is smaller than a single cell.
        for (int32_t y = 0; y < 8 && py + y < h; ++y) {
            uint8_t* line = top + static_cast<ptrdiff_t>(buffer->pitch) * (py + y);
            for (int32_t x = 0; x < 8 && px + x < w; ++x) {
                // Bit 7 is the leftmost pixel: a row byte of 0x41 sets pixels 1 and 7.
                const bool set = (glyph[y] & (0x80 >> x)) != 0;
                if (wide) {
                    if (!set) continue;
                    uint8_t* p = line + 2 * static_cast<ptrdiff_t>(px + x);
                    // Stored low byte first, one byte at a time, so the line needs no 16-bit
                    // alignment.
                    p[0] = static_cast<uint8_t>(ink16);
                    p[1] = static_cast<uint8_t>(ink16 >> 8);
                } else if (buffer->bytes_per_pixel == 1) {
                    if (set)
                        line[px + x] = text_colour;
                    else if (opaque)
                        line[px + x] = 0;
                }
            }
        }
        buffer->unlock();
    }
    if (++column >= grid_columns) {
        column = 0;
        row = (row + 1) % grid_rows;
    }
}

// With both corners inclusive, 0 to -1 is an empty span, so this console has no cells and ignores
// output until set_rect gives it an area.
text_console::text_console() { set_rect(0, 0, -1, -1); }

text_console::text_console(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    set_rect(left, top, right, bottom);
}

// Also serves as a reset: old text is dropped and the cursor returns to the first cell. Corners 0
// and 639 give (639 - 0 + 1) / 8 = 80 columns; a leftover strip under 8 pixels is unused.
void text_console::set_rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    x0 = left;
    y0 = top;
    x1 = right;
    y1 = bottom;
    columns = std::max(0, (x1 - x0 + 1) / 8);
    rows = std::max(0, (y1 - y0 + 1) / 8);
    cursor_row = 0;
    cursor_column = 0;
    cells.clear();
    row_dirty.clear();
    if (columns >= 1 && rows >= 1) {
        cells.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), '\0');
        row_dirty.assign(static_cast<size_t>(rows), 1);
    } else {
        // If either dimension is too small both become 0, so an empty cells vector is a sufficient
        // test for the other methods.
        columns = rows = 0;
    }
}

void text_console::write(const char* text) {
    if (text == nullptr) return;
    for (; *text != '\0'; ++text) put_char(*text);
}

void text_console::put_char(char c) {
    if (cells.empty()) return;
    // Marked before the cursor can move, since it is this row that changes.
    row_dirty[static_cast<size_t>(cursor_row)] = 1;
    if (c == '\n') {
        char* line = &cells[static_cast<size_t>(cursor_row) * static_cast<size_t>(columns)];
        // Clears what an earlier pass left to the right of the cursor; text before it stays.
        std::fill(line + cursor_column, line + columns, ' ');
        new_line();
        // new_line may have scrolled, and the redraw in that clears every mark, so the new cursor
        // row is marked again.
        row_dirty[static_cast<size_t>(cursor_row)] = 1;
        return;
    }
    cells[static_cast<size_t>(cursor_row) * static_cast<size_t>(columns) + static_cast<size_t>(cursor_column)] = c;
    // Wraps as soon as the last cell is filled, which keeps cursor_column a valid index for the
    // next character.
    if (++cursor_column >= columns) new_line();
}

void text_console::new_line() {
    if (cells.empty()) return;
    cursor_column = 0;
    if (cursor_row < rows - 1)
        ++cursor_row;
    else
        scroll();
}

void text_console::scroll() {
    if (cells.empty()) return;
    const size_t width = static_cast<size_t>(columns);
    // Moves every row up by one. The destination starts before the source, so a forward copy over
    // the overlap is correct.
    std::copy(cells.begin() + static_cast<ptrdiff_t>(width), cells.end(), cells.begin());
    std::fill(cells.end() - static_cast<ptrdiff_t>(width), cells.end(), ' ');
    // Every row now shows different text, so all of them must be repainted.
    std::fill(row_dirty.begin(), row_dirty.end(), 1);
    redraw();
}

void text_console::redraw() {
    for (int32_t r = 0; r < rows; ++r)
        if (row_dirty[static_cast<size_t>(r)] != 0) draw_row(r);
}

void text_console::draw_row(int32_t r) {
    if (r < 0 || r >= rows) return;
    text_stream_object.set_color(static_cast<uint8_t>(colour_white));
    // Pixel corners are rounded down to the stream's 8 pixel grid, so x0 = 12 draws from column 1.
    text_stream_object.column = x0 / 8;
    text_stream_object.row = (y0 + 8 * r) / 8;
    const char* line = &cells[static_cast<size_t>(r) * static_cast<size_t>(columns)];
    // The stream wraps at the screen's edge, not the console's, so a window reaching past the edge
    // would spill onto following rows. Opaque drawing erases the text that was there before.
    for (int32_t c = 0; c < columns; ++c) text_stream_object.put_char_opaque(line[c]);
    row_dirty[static_cast<size_t>(r)] = 0;
}

text_console& text_console::operator<<(const char* text) {
    write(text);
    return *this;
}

text_console& text_console::operator<<(int32_t value) {
    // The longest int32 text, -2147483648, takes 11 characters and a terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    write(text);
    return *this;
}

text_console& text_console::operator<<(double value) {
    char text[64];
    // Very large values print hundreds of digits; snprintf cuts them at 63 characters and still
    // terminates the text.
    std::snprintf(text, sizeof text, "%f", value);
    write(text);
    return *this;
}

char text_console::cell(int32_t c, int32_t r) const {
    if (c < 0 || r < 0 || c >= columns || r >= rows) return '\0';
    return cells[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)];
}
