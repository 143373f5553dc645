/*
 * An editable text field and a fixed label share one class and one drawing routine. The global
 * active_text_entry names the box that owns typing: taking focus claims it, and Enter, losing
 * focus or destruction gives it up. While a box owns it, keys edit the title, and Enter posts that
 * title with the box's value as a page message. Long text is drawn from the character index
 * scroll, which moves forward so that the end of the text stays in view.
 */
#include "ui/text_box.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "render/font.h"
#include "render/palette_manager.h"
#include "ui/menu_sound.h"
#include "ui/page.h"

namespace {

constexpr int32_t backspace = 8;
constexpr int32_t enter = 13;
// Codes from 256 on are keys (arrows, page keys), not characters.
constexpr int32_t first_key_code = 256;

int32_t width_of(const char* text, int32_t style) {
    return shared_menu_font != nullptr ? shared_menu_font->text_width(text, style) : 0;
}

bool printable(int32_t c) { return c >= 32 && c != 127; }

}  // namespace

text_box::text_box() = default;

text_box::text_box(const char* text, ::page* owner, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   char_filter character_filter, uint32_t new_flags, int32_t text_colour, window* parent_window,
                   int32_t message_value, int32_t length_limit) {
    init(owner, left, top, right, bottom, new_flags, parent_window, text);
    value = message_value;
    replace_on_key = 0;
    scroll = 0;
    fixed_text = 0;
    filter = character_filter;
    colour = text_colour;
    max_length = std::clamp(length_limit, 0, max_length_limit);
    set_visible(true);
    targets[target_click] = name_string("Uqudxtjf", 1);
    targets[target_right] = name_string("Uqudxtjf", 1);
    // The buffer holds the longest text typing may make.
    reserve_title(static_cast<uint32_t>(std::max(title_buffer, max_length + 1)));
}

// The global would otherwise point at a destroyed box, and later key and draw calls compare
// against it.
text_box::~text_box() {
    if (active_text_entry == this) active_text_entry = nullptr;
}

// Measuring and drawing both take their style from here, so computed widths match what is printed.
int32_t text_box::style() const { return (flags & text_markup) != 0 ? 0 : font_literal; }

// Skips leading characters until the rest, an underscore and one pixel are narrower than the box.
// With 100 pixels of room and an 8-pixel underscore, the visible text may be at most 90 wide. The
// length test ends the loop in a box too narrow for even that.
void text_box::scroll_to_fit() {
    const int32_t room = x1 - x0;
    const int32_t underscore = width_of("_", style());
    while (scroll < static_cast<int32_t>(title.size()) &&
           width_of(title.c_str() + scroll, style()) + underscore + 1 >= room)
        ++scroll;
}

// Bit 0 of focus_flags takes or drops the entry. With keep 0 the old text is erased at once;
// otherwise it stays visible and the first accepted character replaces it, while Backspace first
// turns it into ordinary text to edit.
void text_box::set_focus(int32_t focus_flags, int32_t keep) {
    if ((focus_flags & 1) == 0) {
        active_text_entry = nullptr;
        repaint();
        return;
    }
    window::set_focus(true);
    active_text_entry = this;
    scroll = 0;
    if (keep == 0) {
        title.clear();
    } else {
        replace_on_key = 1;
        scroll_to_fit();
    }
    repaint();
}

bool text_box::key(int32_t code) {
    if (active_text_entry != this) return window::key(code);
    if (code == backspace) {
        replace_on_key = 0;
        if (!title.empty()) title.pop_back();
        // Steps back five characters so that some text shows again: with scroll 12 and 11
        // characters left, scroll becomes 7 and the last four are visible.
        if (static_cast<int32_t>(title.size()) < scroll) scroll = std::max(0, scroll - 5);
        repaint();
        return true;
    }
    if (code == enter) {
        replace_on_key = 0;
        // An empty box without empty_text_ok swallows Enter and stays active.
        if ((flags & empty_text_ok) == 0 && title.empty()) return true;
        active_text_entry = nullptr;
        post_page_message(name_string(title.c_str(), value));
        repaint();
        return true;
    }
    // 1252 characters reach the filter as signed bytes, as they are stored.
    const int32_t character = static_cast<signed char>(static_cast<uint8_t>(code));
    // The range test must come before the filter, because the cast keeps only the low byte: the
    // arrow code 0x148 would arrive as 0x48, the letter H. A filter sees code 233 as -23, while
    // printable gets the unsigned 233.
    const bool accepted = code >= 0 && code < first_key_code &&
                          (filter != nullptr ? filter(character) : printable(code));
    if (!accepted) return window::key(code);
    // Clearing comes before the length test, so a full old text does not block its own
    // replacement.
    if (replace_on_key != 0) {
        title.clear();
        scroll = 0;
    }
    replace_on_key = 0;
    scroll_to_fit();
    if (static_cast<int32_t>(title.size()) < max_length) {
        title.push_back(static_cast<char>(code));
        repaint();
    } else {
        // A full box leaves its text alone, and the key still counts as handled.
        play_menu_sound("s_error.wav");
    }
    return true;
}

void text_box::activate(int32_t n) {
    window::activate(n);
    set_focus(1, 0);
    repaint();
}

void text_box::draw() {
    if (g_draw_target == nullptr) return;
    const bool active = active_text_entry == this;
    // A fixed label skips the fill, so the page background shows behind its text.
    if (fixed_text == 0) g_draw_target->fill_rect(x0, y0, x1, y1, colour_black);
    if (active) g_draw_target->draw_frame(x0, y0, x1, y1, colour_white);
    if (shared_menu_font == nullptr) return;
    text_cursor cursor(g_draw_target, shared_menu_font, style(), x0, x1);
    cursor.move_to(x0, y0);
    cursor.set_color(has_focus() ? colour_white : colour);
    // Keeps the pointer inside the title, at worst on its terminator, if the text is now shorter
    // than scroll.
    const int32_t from = std::min(scroll, static_cast<int32_t>(title.size()));
    const char* shown = title.c_str() + from;
    cursor.print(shown);
    if (active && width_of(shown, style()) + width_of("_", style()) < x1 - x0 &&
        static_cast<int32_t>(std::strlen(shown)) < max_length)
        cursor.print("_");
}

// The width is measured in style 0 because text_markup makes style() return 0 as well.
message_box::message_box(const char* text, ::page* owner, int32_t x, int32_t y, uint32_t new_flags,
                         int32_t text_colour, window* parent_window)
    : text_box(text, owner, x, y, x + width_of(text, 0) + 2,
               y + (shared_menu_font != nullptr ? shared_menu_font->line_height() : 0), nullptr,
               new_flags | text_markup, text_colour, parent_window, 0, max_length_limit) {
    fixed_text = 1;
    reserve_title(static_cast<uint32_t>(title.size() + 1));
    const int32_t lines = 1 + static_cast<int32_t>(std::count(title.begin(), title.end(), '\n'));
    // The base constructor allowed for one line; the height now counts newlines, so two of them at
    // a line height of 10 give 30 pixels.
    y1 = y0 + (shared_menu_font != nullptr ? shared_menu_font->line_height() : 0) * lines;
}

message_box* message_box::create(const char* text, ::page* owner, int32_t x, int32_t y, uint32_t new_flags,
                                 int32_t text_colour, window* parent_window) {
    return new message_box(text, owner, x, y, new_flags, text_colour, parent_window);
}

// Bypasses text_box::activate, which would erase the label's text and claim typing for it.
void message_box::activate(int32_t n) { window::activate(n); }
