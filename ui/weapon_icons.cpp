/*
 * Builds the divider from child pictures and takes its own rectangle from them, so drawing adds
 * just the black rule, which lies under the pieces because they come later in the window list.
 */
#include "ui/weapon_icons.h"

#include <string>

#include "render/bitmap.h"
#include "render/palette_manager.h"
#include "ui/controls.h"
#include "ui/page.h"

namespace {

std::string piece(const char* name) { return "options\\" + menu_bitmap_prefix + name + ".bmp"; }

}  // namespace

weapon_icons::weapon_icons(window* parent_window, int32_t left, int32_t y, int32_t right, uint32_t style, int32_t,
                           int32_t) {
    ::page* owner = parent_window != nullptr ? parent_window->page : current_page;
    // The extent is unknown until the pieces exist, so init gets zeros and the corners are set
    // from them below.
    init(owner, 0, 0, 0, 0, style, parent_window, nullptr);
    auto* axe_left = new picture(piece("axeleft").c_str(), owner, left - 12, y - 7, style, this);
    auto* axe_right = new picture(piece("axeright").c_str(), owner, right - 2, y - 7, style, this);
    auto* dagger = new picture(piece("dagger").c_str(), owner, left - 6, y, style, this);
    new picture(piece("dagger").c_str(), owner, right - 6, y, style, this);
    x0 = axe_left->x0;
    y0 = axe_left->y0;
    x1 = axe_right->x1;
    y1 = dagger->y1;
    // One stud for each full 10 pixels: a width of 95 gives 9.
    const int32_t n = (right - left) / 10;
    for (int32_t k = 0; k < n; ++k) new picture(piece("tripoint").c_str(), owner, left + 2 + 10 * k, y - 2, style, this);
}

weapon_icons::~weapon_icons() { delete_children(); }

void weapon_icons::draw() {
    if (g_draw_target == nullptr) return;
    g_draw_target->draw_hline(x0 + 12, x1 - 12, y0 + 7, colour_black);
}
