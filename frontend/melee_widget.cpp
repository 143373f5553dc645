/*
 * Darkens the pixels already in the draw target by passing them through one row of the shade
 * table, so whatever lies behind has to be drawn first.
 */
#include "frontend/melee_widget.h"

#include <algorithm>

#include "render/bitmap.h"
#include "render/palette_manager.h"
#include "ui/page.h"

melee_widget::melee_widget(window* parent_window, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           uint32_t new_flags, int32_t shade_level) {
    ::page* owner = parent_window != nullptr ? parent_window->page : current_page;
    init(owner, left, top, right, bottom, new_flags, parent_window, nullptr);
    shade = shade_level;
}

void melee_widget::draw() {
    if (g_draw_target == nullptr) return;
    rect area{};
    // The clamp keeps the row inside 0 to 31: a shade of 40 reads row 31 and one of -3 reads row
    // 0.
    const size_t row = static_cast<size_t>(std::clamp(shade, 0, 31));
    g_draw_target->remap_rect(area.set(x0, y0, x1, y1), palette_manager_object.shade_table[row].data());
}

window* make_dialog_backdrop(::page* owner, int32_t left, int32_t top, int32_t right, int32_t bottom,
                             window* parent_window, uint32_t new_flags, int32_t shade_level) {
    auto* backdrop = new melee_widget(parent_window, left, top, right, bottom, new_flags, shade_level);
    // An explicit owner wins over the page the constructor took from the parent.
    if (owner != nullptr) backdrop->page = owner;
    return backdrop;
}
