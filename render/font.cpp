/*
 * Loads fonts, draws and measures their texts, and swaps key names into them. text_cursor::print
 * passes a text to glyph_set::draw and then moves on by text_width; both prepare the text the same
 * way and send it through walk, which hands line ends, tabs, colours and glyphs to a sink. The
 * drawing sink calls draw_glyph, where color_font and plain_font differ, while the measuring sink
 * adds up advances. Sharing one walk keeps measured and drawn positions in step. Expanded texts
 * sit in a shared static buffer, so each must be used up before the next expansion.
 */
#include "render/font.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/config/game_config.h"
#include "base/data_file.h"
#include "base/global.h"
#include "base/string_table.h"
#include "platform/screen.h"
#include "render/palette_manager.h"

namespace {

// A hostile .def or .ofs must not make the walk overflow: rectangles are kept
// within a picture of this size and spacings within this much.
constexpr int32_t max_coordinate = 16384;
constexpr int32_t max_spacing = 1024;
// Texts are worked on in a copy of this many characters.
constexpr size_t working_copy_size = 256;

key_text_lookup g_key_text_lookup = nullptr;

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return std::max(lo, std::min(v, hi)); }

std::string with_suffix(const char* base, const char* suffix) { return std::string(base) + suffix; }

bool is_name_part(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The text as it is shown: translated when a language is on, cut to the
// working copy and with its key names expanded. The result lives in
// `copy` or in the shared expansion buffer.
const char* prepare(const char* text, std::array<char, working_copy_size>& copy) {
    if (text == nullptr) return "";
    // Translation comes before the cut so that the lookup sees the full text.
    if (game_config_object.translated_texts != 0 && g_string_table.loaded != 0) {
        const char* translated = g_string_table.translate(text);
        if (translated != nullptr) text = translated;
    }
    const size_t n = strnlen(text, copy.size() - 1);
    std::memcpy(copy.data(), text, n);
    copy[n] = '\0';
    // Without a caret the result points into copy, so the caller's array must outlive the walk.
    return expand_key_names(copy.data());
}

// Characters of the text, with a pending D run taken before the text goes on.
class text_reader {
public:
    explicit text_reader(const char* text) : text_(text) {}

    // The next character (0 at the end); from_text tells whether it came
    // from the text itself, where a markup may start.
    char next(bool& from_text) {
        if (run_ != nullptr) {
            if (*run_ != '\0') {
                // A '<' inside a run is plain text, so a run cannot start another one.
                from_text = false;
                return *run_++;
            }
            run_ = nullptr;
        }
        from_text = true;
        return *text_ == '\0' ? '\0' : *text_++;
    }
    char peek() const {
        if (run_ != nullptr && *run_ != '\0') return *run_;
        return *text_;
    }
    const char* position() const { return text_; }
    void skip_to(const char* p) { text_ = p; }
    void start_run() { run_ = run_text.data(); }

    markup_run_text run_text{};

private:
    const char* text_;
    const char* run_ = nullptr;
};

// One walk over a prepared text for draw and text_width alike. The sink gets
// line ends, tab stops, colours and glyphs with the advance after each.
template <class Sink>
void walk(const glyph_set& font, const char* text, int32_t style, Sink& sink) {
    text_reader reader(text);
    const int32_t scale = menu_scale();
    for (;;) {
        bool from_text = false;
        const char c = reader.next(from_text);
        if (c == '\0') break;
        if (c == '\n') {
            sink.line_end();
            continue;
        }
        if (c == '<' && from_text && (style & font_literal) == 0) {
            markup m;
            // next has already passed the '<', hence the step back. Markup is parsed only from the
            // text itself, when no run is pending, so run_text is not overwritten while it is
            // still being read.
            const char* close = parse_color_markup(reader.position() - 1, m, &reader.run_text);
            if (close != nullptr) {
                reader.skip_to(close + 1);
                if (m.kind == markup_tab)
                    sink.tab(m.value * scale);
                else if (m.kind == markup_run)
                    reader.start_run();
                else if (m.has_value)
                    sink.colour(m.value);
                continue;
            }
        }
        const glyph_record& g = font.glyph_for(static_cast<unsigned char>(c));
        const char n = reader.peek();
        // The next glyph's left and this one's right set the gap. With width 8, right 2 and next
        // left 0 the advance is 0 + 8 + 2 - 2 = 8; the last glyph of a line takes its bare width.
        const int32_t advance = (n == '\0' || n == '\n')
                                    ? g.width()
                                    : font.glyph_for(static_cast<unsigned char>(n)).left + g.width() + g.right - 2;
        sink.glyph(g, advance);
    }
}

}  // namespace

// The division drops the remainder: 640 pixels give 2 and 800 also 2. Without a display it is 0,
// which sends tab stops to the line's start.
int32_t menu_scale() { return g_screen.display ? g_screen.display->width / 320 : 0; }

glyph_set::glyph_set(const char* font_name, int32_t top, int32_t bottom) {
    const char* base = font_name != nullptr ? font_name : "";
    const size_t n = strnlen(base, name.size() - 1);
    std::memcpy(name.data(), base, n);
    name[n] = '\0';

    data_file_ref def;
    def.open(with_suffix(name.data(), ".def").c_str(), 0);
    data_file_ref ofs;
    ofs.open(with_suffix(name.data(), ".ofs").c_str(), 0);
    for (int32_t index = first_defined; index < capacity; ++index) {
        int v[6] = {0, 0, 0, 0, 0, 0};
        // Lines fill the slots in order from first_defined; the first line that yields no number
        // ends the font.
        if (def.scanf("%d %d %d %d %d %d\n", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) < 1) break;
        int left = 0;
        // The default of 2 cancels the 2 that walk takes off, so a glyph without an .ofs entry
        // advances by its width plus the next glyph's left.
        int right = 2;
        if (ofs.at_end() == 0) {
            char shown = 0;
            // The character read is dropped; entries pair with glyphs by order alone.
            ofs.scanf("%c %d %d\n", &shown, &left, &right);
        }
        glyph_record& g = glyphs[static_cast<size_t>(index)];
        g.x0 = clamp(v[0], 0, max_coordinate);
        g.y0 = clamp(v[1], 0, max_coordinate);
        g.x1 = clamp(v[2], 0, max_coordinate);
        g.y1 = clamp(v[3], 0, max_coordinate);
        g.left = clamp(left, -max_spacing, max_spacing);
        g.right = clamp(right, -max_spacing, max_spacing);
        g.present = 1;
    }
    // The space: a blank cell as wide as '!', right of it.
    const glyph_record& bang = glyphs['!'];
    // This needs the loop above to have filled '!'. For a '!' from 10 to 14 the space runs from 15
    // to 2 * 14 - 10 + 1 = 19.
    glyph_record& space = glyphs[' '];
    space.x0 = bang.x1 + 1;
    space.y0 = bang.y0;
    space.x1 = 2 * bang.x1 - bang.x0 + 1;
    space.y1 = bang.y1;
    space.left = 1;
    space.right = 1;
    glyph_count = capacity;
    top_trim = top;
    bottom_trim = bottom;
}

glyph_set::~glyph_set() = default;

const glyph_record& glyph_set::glyph_for(unsigned char c) const {
    // Codes from 128 move down by one, so 128 shares slot 127 and 255 uses 254.
    return glyphs[c >= 128 ? static_cast<size_t>(c - 1) : static_cast<size_t>(c)];
}

int32_t glyph_set::line_height() const {
    const glyph_record& space = glyphs[' '];
    return space.y1 - space.y0 - top_trim - bottom_trim;
}

void glyph_set::draw(bitmap_imp& dest, int32_t x, int32_t y, const char* text, int32_t colour, int32_t style) const {
    // The picture is chosen once from the starting colour; colour markups change only the ink
    // handed to draw_glyph.
    const bitmap_imp& picture = bitmaps[static_cast<size_t>(bitmap_for_colour(colour))];
    std::array<char, working_copy_size> copy{};
    struct drawing {
        const glyph_set& font;
        bitmap_imp& dest;
        const bitmap_imp& picture;
        int32_t start_x, x, y, ink;
        void line_end() {
            y += font.line_height();
            x = start_x;
        }
        // Tabs count from the start of the line, not from the current x.
        void tab(int32_t offset) { x = start_x + offset; }
        void colour(int32_t c) { ink = c; }
        void glyph(const glyph_record& g, int32_t advance) {
            font.draw_glyph(dest, picture, x, y - font.top_trim, g, ink);
            x += advance;
        }
    } sink{*this, dest, picture, x, x, y, colour};
    walk(*this, prepare(text, copy), style, sink);
}

int32_t glyph_set::text_width(const char* text, int32_t style) const {
    std::array<char, working_copy_size> copy{};
    struct measuring {
        int32_t line = 0;
        int32_t widest = 0;
        void line_end() {
            widest = std::max(widest, line);
            line = 0;
        }
        void tab(int32_t offset) { line = offset; }
        void colour(int32_t) {}
        void glyph(const glyph_record&, int32_t advance) { line += advance; }
    } sink;
    walk(*this, prepare(text, copy), style, sink);
    // The last line has no line end to record it, so it is compared here.
    return std::max(sink.widest, sink.line);
}

color_font::color_font(const char* font_name, int32_t top, int32_t bottom) : glyph_set(font_name, top, bottom) {
    for (int32_t i = 0; i < 4; ++i) {
        // The digit in the file name must match the index bitmap_for_colour returns.
        const std::string file = std::string(name.data()) + std::to_string(i) + ".bmp";
        bitmaps[static_cast<size_t>(i)] = bitmap_imp(file.c_str(), g_key_colour);
    }
}

int32_t color_font::bitmap_for_colour(int32_t colour) const {
    if (colour == colour_white) return 0;
    if (colour == colour_yellow) return 1;
    if (colour == colour_grey) return 2;
    if (colour == colour_red) return 3;
    fatal_error("Unavailable font color");
}

void color_font::draw_glyph(bitmap_imp& dest, const bitmap_imp& bitmap, int32_t x, int32_t y, const glyph_record& g,
                            int32_t) const {
    dest.blit(bitmap, x, y, g.x0, g.y0, g.x1, g.y1);
}

plain_font::plain_font(const char* font_name, int32_t top, int32_t bottom) : glyph_set(font_name, top, bottom) {
    bitmaps[0] = bitmap_imp(with_suffix(name.data(), ".bmp").c_str(), 0);
    // blit_recoloured paints this index in the requested colour, so one picture serves all
    // colours.
    bitmaps[0].recolour_index = 1;
}

int32_t plain_font::bitmap_for_colour(int32_t) const { return 0; }

void plain_font::draw_glyph(bitmap_imp& dest, const bitmap_imp& bitmap, int32_t x, int32_t y, const glyph_record& g,
                            int32_t colour) const {
    dest.blit_recoloured(bitmap, x, y, g.x0, g.y0, g.x1, g.y1, colour);
}

text_cursor::text_cursor(bitmap_imp* destination, const glyph_set* glyphs, int32_t style, int32_t a, int32_t b)
    : kept_a(a), kept_b(b), colour(colour_yellow), font(glyphs), dest(destination), flags(style) {}

void text_cursor::move_to(int32_t new_x, int32_t new_y) {
    x = new_x;
    y = new_y;
}

void text_cursor::set_color(int32_t new_colour) { colour = new_colour; }

void text_cursor::print(const char* text) {
    if (text == nullptr || font == nullptr) return;
    // A null destination still moves the cursor, so a text can be measured without being drawn. y
    // stays put, and after several lines x moves by the widest.
    if (dest != nullptr) font->draw(*dest, x, y, text, colour, flags);
    x += font->text_width(text, flags);
}

void set_key_text_lookup(key_text_lookup lookup) { g_key_text_lookup = lookup; }

const char* expand_key_names(const char* text) {
    if (text == nullptr || std::strchr(text, '^') == nullptr) return text;
    // One buffer serves all calls: the next expansion overwrites it, and text must not point into
    // it.
    static std::array<char, expanded_text_capacity> expanded{};
    size_t out = 0;
    auto put = [&](const char* piece, size_t length) {
        // One byte is held back for the terminator; what does not fit is cut off.
        const size_t room = expanded.size() - 1 - out;
        length = std::min(length, room);
        std::memcpy(expanded.data() + out, piece, length);
        out += length;
    };
    // With fire bound to Ctrl, "Press ^fire now" is put together from "Press ", "Ctrl" and " now";
    // an unknown name is copied with its caret.
    const char* at = text;
    while (*at != '\0') {
        const char* caret = std::strchr(at, '^');
        if (caret == nullptr) {
            put(at, std::strlen(at));
            break;
        }
        put(at, static_cast<size_t>(caret - at));
        const char* end = caret + 1;
        while (is_name_part(*end)) ++end;
        // The longest action name has 23 characters; longer words are no action.
        std::array<char, 64> action{};
        const size_t length = static_cast<size_t>(end - caret - 1);
        const char* bound = nullptr;
        // The name must be shorter than the array so that a zero from its initialisation ends it;
        // a lone caret has length 0 and is not looked up.
        if (length > 0 && length < action.size() && g_key_text_lookup != nullptr) {
            std::memcpy(action.data(), caret + 1, length);
            bound = g_key_text_lookup(action.data());
        }
        if (bound == nullptr) {
            put(caret, static_cast<size_t>(end - caret));
        } else {
            if (game_config_object.translated_texts != 0 && g_string_table.loaded != 0) {
                const char* translated = g_string_table.translate(bound);
                if (translated != nullptr) bound = translated;
            }
            put(bound, std::strlen(bound));
        }
        // end is at least one past the caret, so the loop advances, and carets in the bound text
        // are not expanded.
        at = end;
    }
    expanded[out] = '\0';
    return expanded.data();
}

void font_empty_hook() {}
