/*
 * Runs menu panels that unroll downward from their top line, and lists that scroll through more
 * entries than they have rows. Items are stacked hidden above the panel; idle then moves them down
 * with the panel's lower edge by the clock and posts a message when the slide ends. A scroll list
 * uses such items as fixed rows, and refresh copies the visible part of its entries into them.
 * Adding or clearing entries does not touch the rows, so refresh has to follow.
 */
#include "ui/menu_panel.h"

#include <algorithm>

#include "host/clock.h"
#include "render/font.h"
#include "render/palette_manager.h"
#include "ui/menu_sound.h"
#include "ui/page.h"

namespace {

constexpr int32_t opening = 0;
constexpr int32_t slide_step = 8;
constexpr int32_t page_up_key = 337;
constexpr int32_t page_down_key = 338;

int32_t menu_line_height() { return shared_menu_font != nullptr ? shared_menu_font->line_height() : 0; }

}  // namespace

menu_panel::menu_panel() = default;

menu_panel::~menu_panel() { delete_children(); }

menu_panel::menu_panel(::page* owner, int32_t left, int32_t top_line, int32_t right, int32_t item_gap, int32_t bottom,
                       int32_t item_style, bool with_edge) {
    construct(owner, left, top_line, right, item_gap, bottom, item_style, with_edge);
}

// A bottom of 0 gives a panel 6 pixels high, which add_item then enlarges. The opening slide is
// armed here and advances with the idle calls.
void menu_panel::construct(::page* owner, int32_t left, int32_t top_line, int32_t right, int32_t item_gap,
                           int32_t bottom, int32_t item_style, bool with_edge) {
    if (bottom == 0) bottom = top_line + 6;
    init(owner, left, top_line, right, bottom, 0, nullptr, nullptr);
    item_page = owner;
    top = top_line;
    gap = item_gap;
    style = item_style;
    shown = 0;
    velocity = 0;
    start_slide(opening);
    if (with_edge) {
        // Building this local stencil also loads the shared pictures, which the default-made edge
        // member does not do. The edge stays hidden until the slide has uncovered something.
        tatter_stencil built(owner, left, bottom, right, 0, edge_shade_level);
        edge.copy_from(built);
        edge.shade = built.shade;
        edge.set_visible(false);
    }
}

// An empty target makes the item's text its message name, with value 0. Items must be added while
// the panel is rolled up, because each is placed relative to the top line as if nothing were shown
// yet.
text_button* menu_panel::add_item(const char* text, const name_string& target, uint32_t item_flags) {
    const name_string item_target = target.text[0] == '\0' ? name_string(text, 0) : target;
    uint32_t button_flags = item_flags | hidden | temporary;
    int32_t x = x0;
    int32_t y = top + gap;
    if (style == 0) {
        x = x0 + 16;
        button_flags |= fit_title;
    } else if (style == 1) {
        x = (x0 + x1) / 2;
        y += menu_line_height() / 2;
        button_flags |= fit_title | centred;
    }
    auto* item = new text_button(text, item_target, item_page, x, y, this, button_flags);
    const int32_t h = (item->y1 - item->y0) + gap;
    // Lifting the children by h while the panel grows by h leaves the open position of earlier
    // items unchanged, and the new one ends up below them. An item 12 high with a gap of 4 adds
    // 16.
    for (window* child : children) {
        child->y0 -= h;
        child->y1 -= h;
    }
    y1 += h;
    return item;
}

// shown is kept, so a panel reversed halfway slides back from where it is, starting again from
// zero speed.
void menu_panel::start_slide(int32_t slide_direction) {
    direction = slide_direction;
    step = slide_direction == opening ? slide_step : -slide_step;
    tick_budget = 0;
    slide_started = false;
    velocity = 0;
}

// shown counts the uncovered pixels, so the panel is open once it reaches the full height.
bool menu_panel::is_open() const { return y1 - y0 <= shown; }

// Changes visibility only: shown and the slide stay as they are. A nonzero keep makes the panel
// visible but leaves the edge to idle.
void menu_panel::close_menu(int32_t keep) {
    if (keep == 0) {
        edge.set_visible(false);
        set_visible(false);
    } else {
        set_visible(true);
    }
}

void menu_panel::set_item_title(const char* target_name, const char* text) {
    for (window* child : children)
        if (child->targets[target_click].equals(target_name) != 0) child->set_title(text);
}

// A step of 0 means no slide is due. Each tick adds step to the velocity and the velocity to
// shown, so an opening panel 60 high shows 8, 24, 48 and then 60 pixels, held there by the clamp.
// The end is noticed on the call after the last movement, which plays the sound, posts the
// finished message and stops the slide.
bool menu_panel::idle() {
    if (step == 0) return false;
    const int32_t height = y1 - y0;
    const int32_t wanted = direction == opening ? height : 0;
    const int32_t before = shown;
    bool changed = false;
    if (shown != wanted) {
        const uint32_t now = host::time_ms();
        // The first call only starts the clock, so time spent before the slide does not count as
        // due ticks.
        if (!slide_started) {
            slide_started = true;
            tick_budget = tick_ms;
            last_time = now;
            if (direction == opening) play_menu_sound("s_snikt.wav");
        }
        tick_budget -= static_cast<int32_t>(now - last_time);
        last_time = now;
        if (tick_budget < 0) {
            // Ticks are due by the clock, so the motion is the same at any frame rate.
            const int32_t k = std::max(1, (32 - tick_budget) / tick_ms);
            tick_budget += tick_ms * k;
            for (int32_t i = 0; i < k; ++i) {
                velocity += step;
                shown = std::clamp(shown + velocity, 0, height);
            }
            changed = true;
        }
    } else {
        play_menu_sound("s_blades.wav");
        post_page_message(targets[target_finished]);
        step = 0;
    }
    // The items move by the same distance as the lower edge. One whose top is still above y0 stays
    // hidden, so nothing shows over the panel's top line.
    if (shown != before) {
        const int32_t delta = shown - before;
        for (size_t i = 0; i < children.size(); ++i) {
            window* child = children[i];
            child->y0 += delta;
            child->y1 += delta;
            child->set_visible(child->y0 >= y0);
        }
        // The edge is repainted at its old place before it moves and at its new place afterwards.
        edge.repaint();
        if (shown > 0) {
            edge.set_visible((flags & hidden) == 0);
            edge.move_to(edge.x0, y0 + shown);
            edge.repaint();
        } else {
            edge.set_visible(false);
            edge.repaint();
        }
    }
    return changed;
}

// Only the uncovered part is darkened, down to y0 + shown, where the edge begins.
void menu_panel::draw() {
    if (g_draw_target == nullptr) return;
    rect area{};
    g_draw_target->remap_rect(area.set(x0, y0, x1, y0 + shown),
                              palette_manager_object.shade_table[static_cast<size_t>(edge_shade_level)].data());
}

bool menu_panel::mouse_move(int32_t, int32_t) { return false; }

bool menu_panel::key(int32_t) { return false; }

// The panel starts with no gap and the default height, and the rows make it grow. A space of 130
// pixels with a line height of 12 gives 10 rows. A negative button_x leaves the scroll buttons
// unbuilt.
scroll_list::scroll_list(::page* owner, int32_t left, int32_t top_line, int32_t right, int32_t bottom,
                         int32_t target_value, int32_t item_style, const char* target_text, uint32_t flags_of_list,
                         bool with_edge, int32_t button_x) {
    construct(owner, left, top_line, right, 0, 0, item_style, with_edge);
    entries.resize(entry_capacity);
    const int32_t lh = menu_line_height();
    const int32_t row_count = lh > 0 ? (bottom - top_line) / lh : 0;
    for (int32_t i = 0; i < row_count; ++i) {
        text_button* row = add_item("", name_string("", 0), 0);
        // Rows keep a fixed width whatever title refresh gives them.
        row->flags &= ~fit_title;
        row->x1 = right - 32;  // room for the scroll buttons
    }
    first_row = 0;
    entry_target = name_string(target_text, target_value);
    list_flags = flags_of_list;
    if (button_x >= 0) {
        const int32_t s = menu_scale();
        // The bitmap button adds the state digit and ".bmp" to this name.
        const std::string up = "options\\" + menu_bitmap_prefix + "scrlup" + std::to_string(s);
        const std::string down = "options\\" + menu_bitmap_prefix + "scrldn" + std::to_string(s);
        up_button.create(up.c_str(), name_string("scroll_up", 0), owner, button_x, 48 * s, nullptr, 0);
        down_button.create(down.c_str(), name_string("scroll_down", 0), owner, button_x, 68 * s, nullptr, 0);
        // Both buttons wait for refresh to find out whether there is anything to scroll to.
        up_button.disable();
        down_button.disable();
    }
}

scroll_list* scroll_list::create(::page* owner, int32_t left, int32_t top_line, int32_t right, int32_t bottom,
                                 int32_t target_value, int32_t item_style, const char* target_text,
                                 uint32_t flags_of_list, bool with_edge, int32_t button_x) {
    return new scroll_list(owner, left, top_line, right, bottom, target_value, item_style, target_text,
                           flags_of_list, with_edge, button_x);
}

// With target_is_text, the entry's text names the message and the value is common to the list;
// otherwise the name is common and the value is the entry's index. A full list returns false and
// stays unchanged.
bool scroll_list::add_entry(const char* text) {
    if (entry_count >= entry_capacity) return false;
    scroll_entry& e = entries[entry_count];
    e.text = text != nullptr ? text : "";
    e.target = (list_flags & target_is_text) != 0 ? name_string(e.text.c_str(), entry_target.value)
                                                   : name_string(entry_target.c_str(), static_cast<int32_t>(entry_count));
    e.enabled = 1;
    ++entry_count;
    return true;
}

// Appends one entry with its own target and enabled state; earlier entries are kept.
bool scroll_list::set_entries(const char* text, const name_string& target, int32_t enabled) {
    if (entry_count >= entry_capacity) return false;
    scroll_entry& e = entries[entry_count];
    e.text = text != nullptr ? text : "";
    e.target = target;
    e.enabled = enabled;
    ++entry_count;
    return true;
}

void scroll_list::clear() {
    // Swapping with an empty string also releases the text's memory, which plain clearing need not
    // do.
    for (uint32_t i = 0; i < entry_count; ++i) std::string().swap(entries[i].text);
    entry_count = 0;
}

// Row i shows entry first_row + i, and rows beyond the last entry are blanked and disabled so they
// cannot send an old target. The rows must be the first children, in order. With 12 entries and 10
// rows, the down button is enabled at first_row 0 and 1 and disabled at 2.
void scroll_list::refresh() {
    const int32_t count = static_cast<int32_t>(entry_count);
    for (int32_t i = 0; i < rows(); ++i) {
        window* row = children[static_cast<size_t>(i)];
        const int32_t e = first_row + i;
        if (e >= count || e < 0) {
            row->set_title("");
            row->targets[target_click] = name_string("", 0);
            row->disable();
        } else {
            const scroll_entry& entry = entries[static_cast<size_t>(e)];
            row->set_title(entry.text.c_str());
            row->targets[target_click] = entry.target;
            if (entry.enabled != 0)
                row->enable();
            else
                row->disable();
        }
    }
    if (first_row != 0)
        up_button.enable();
    else
        up_button.disable();
    if (count - first_row > rows())
        down_button.enable();
    else
        down_button.disable();
    up_button.bring_to_front();
    down_button.bring_to_front();
}

void scroll_list::scroll_up() {
    if (first_row > 0) {
        --first_row;
        refresh();
    }
    if (page != nullptr) page->redraw();
}

void scroll_list::scroll_down() {
    // Stops when the last entry is in the last row; a list shorter than its rows does not scroll.
    if (static_cast<int32_t>(entry_count) - rows() > first_row) {
        ++first_row;
        refresh();
    }
    if (page != nullptr) page->redraw();
}

// Moves by one row less than a page, so the last visible entry becomes the first. With 25 entries
// and 10 rows, first_row goes 0, 9, 15, the last step cut short at the end. The outer maximum
// keeps it at 0 for a short list.
void scroll_list::page_down() {
    const int32_t wanted =
        std::max(std::min(first_row + rows() - 1, static_cast<int32_t>(entry_count) - rows()), 0);
    if (wanted == first_row) return;
    first_row = wanted;
    refresh();
    if (page != nullptr) page->redraw();
}

// The same overlap upward: 15, 6, 0.
void scroll_list::page_up() {
    const int32_t wanted = std::max(first_row - rows() + 1, 0);
    if (wanted == first_row) return;
    first_row = wanted;
    refresh();
    if (page != nullptr) page->redraw();
}

// These names are the targets given to the two buttons in the constructor.
void scroll_list::handle_message(const name_string& message) {
    if (message.equals("scroll_up") != 0)
        scroll_up();
    else if (message.equals("scroll_down") != 0)
        scroll_down();
}

bool scroll_list::key(int32_t code) {
    if (code == page_up_key) {
        page_up();
        return true;
    }
    if (code == page_down_key) {
        page_down();
        return true;
    }
    return false;
}
