/*
 * Shows a long list of titled thumbnails through a fixed number of rows. add_entry fills the list,
 * top is the entry in the first row, and refresh copies the entries from top onward into the rows.
 * Buttons and keys both scroll by posting the same messages, which move top by one and refresh.
 * Since close empties the list, entries have to be added again after each open, followed by a
 * refresh.
 */
#include "frontend/scroller_page.h"

#include <cstdio>

#include "frontend/melee_widget.h"
#include "frontend/page_windows.h"
#include "render/palette_manager.h"
#include "ui/controls.h"
#include "ui/text_box.h"
#include "ui/weapon_icons.h"

namespace {

constexpr int32_t escape_key = 27;
constexpr int32_t page_up_key = 337;
constexpr int32_t page_down_key = 338;

template <size_t n>
void copy_text(std::array<char, n>& out, const char* text) {
    // Null text leaves the array all zeros. Longer text is cut to fit with its terminator: an
    // array of 4 given "scroll" holds "scr".
    out.fill('\0');
    if (text != nullptr) std::snprintf(out.data(), out.size(), "%s", text);
}

}  // namespace

scroller_page::scroller_page(const char* background) : page(background) {}

void scroller_page::open() {
    page::open();
    top = 0;
    // The backdrop, its torn edge and the scroll bar's art go when the page is left.
    new melee_widget(nullptr, 105, 41, 581, 420, window::temporary, 8);
    new tatter_stencil(this, 105, 420, 581, window::temporary, 8);
    new picture("mainmenu\\scroller.bmp", this, 0, 0, window::temporary, nullptr);
    for (int32_t i = 0; i < row_count; ++i) {
        // Rows are 130 apart: row 0 at 56, row 1 at 186.
        const int32_t y = 56 + 130 * i;
        picture*& thumbnail = thumbnails[static_cast<size_t>(i)];
        thumbnail = new picture(nullptr, this, 126, y, window::selectable | window::enabled, nullptr);
        thumbnail->targets[window::target_click] = name_string("thumbnail", i);
        thumbnail->bring_to_front();
        message_box*& caption = captions[static_cast<size_t>(i)];
        caption = message_box::create("", this, 136, y + 69, window::fit_title, colour_yellow, nullptr);
        caption->bring_to_front();
    }
    scroll_up_button = new bitmap_button("options\\scrlup2", name_string("scroll_up", 0), this, 563, 99, nullptr, 0);
    scroll_down_button =
        new bitmap_button("options\\scrldn2", name_string("scroll_down", 0), this, 563, 137, nullptr, 0);
    // Both stay off until refresh knows whether there is anything to scroll to.
    scroll_up_button->disable();
    scroll_down_button->disable();
    thumbnails[0]->set_focus(true);
    bail_button = new bitmap_button("mainmenu\\cross", name_string("bail", 0), this, 16, 400, nullptr, 0);
    redraw();
}

// Only extends the list; the rows and buttons change at the next refresh. A null thumbnail leaves
// the entry's picture as it was constructed.
scroller_entry& scroller_page::add_entry(const char* thumbnail, const char* file_name, const char* title) {
    scroller_entry& e = entries.emplace_back();
    if (thumbnail != nullptr) {
        e.thumbnail.reopen(thumbnail, 0);
        e.thumbnail.transparent = g_key_colour;
    }
    copy_text(e.file_name, file_name);
    copy_text(e.title, title);
    return e;
}

void scroller_page::refresh() {
    for (int32_t i = 0; i < row_count; ++i) {
        const int32_t e = top + i;
        // With fewer entries than rows, the spare rows are passed over and keep what they had.
        if (e < 0 || e >= entry_count()) continue;
        picture* thumbnail = thumbnails[static_cast<size_t>(i)];
        if (thumbnail == nullptr) continue;
        // Repainted on both sides of the change, as the new bitmap may differ in size from the
        // old.
        thumbnail->repaint();
        thumbnail->fit_to_bitmap(entries[static_cast<size_t>(e)].thumbnail);
        thumbnail->repaint();
        captions[static_cast<size_t>(i)]->set_title(entries[static_cast<size_t>(e)].title.data());
    }
    if (scroll_up_button != nullptr) {
        if (top > 0)
            scroll_up_button->enable();
        else
            scroll_up_button->disable();
    }
    if (scroll_down_button != nullptr) {
        // The last top still fills all rows: 10 entries in, say, 3 rows stop at 7, showing 7, 8
        // and 9. With fewer entries than rows the difference is negative and the button stays off.
        if (top < entry_count() - row_count)
            scroll_down_button->enable();
        else
            scroll_down_button->disable();
    }
    // Made anew each time, because the selected entry may have moved to another row or out of
    // view.
    delete_window(marker);
    if (selected >= top && selected < top + row_count) {
        const picture* row = thumbnails[static_cast<size_t>(selected - top)];
        if (row != nullptr) marker = new weapon_icons(nullptr, row->x0, row->y0, row->x1, 0);
    }
    redraw();
}

void scroller_page::handle_message(const name_string& message) {
    // A step message queued before the button went off must not run the
    // rows past either end of the list.
    if (message.equals("scroll_up") != 0) {
        if (top > 0) --top;
        refresh();
    } else if (message.equals("scroll_down") != 0) {
        if (top < entry_count() - row_count) ++top;
        refresh();
    } else if (message.equals("bail") != 0) {
        go_to(next);
    }
    redraw();
}

int32_t scroller_page::typed_char(int32_t key) {
    if (key == escape_key) {
        go_to(next);
        return 1;
    }
    // The key works only while its button does, so it obeys the same ends of the list. Unlike
    // escape, it returns 0 even when it posts a step.
    if (key == page_up_key && scroll_up_button != nullptr && !scroll_up_button->is_inactive())
        post_page_message(name_string("scroll_up", 0));
    if (key == page_down_key && scroll_down_button != nullptr && !scroll_down_button->is_inactive())
        post_page_message(name_string("scroll_down", 0));
    return 0;
}

void scroller_page::close() {
    // Leaves the pointers null and the list empty, so a late refresh finds no row to fill and no
    // place for a marker.
    delete_window(marker);
    delete_window(scroll_up_button);
    delete_window(scroll_down_button);
    for (scroller_entry& e : entries) e.thumbnail = animbmp();
    entries.clear();
    delete_window(bail_button);
    for (picture*& p : thumbnails) delete_window(p);
    for (message_box*& c : captions) delete_window(c);
}
