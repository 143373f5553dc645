/*
 * Builds a bar from separate parts and slides them together, one step per idle call. The message
 * queue holds pointers to the bar's text box and icon, and an empty or filled title in that text
 * box is what decides the direction. The constructor hands those pointers over and the destructor
 * takes them back before the children are deleted.
 */
#include "frontend/message_bar.h"

#include <algorithm>

#include "frontend/melee_widget.h"
#include "game/game.h"
#include "platform/screen.h"
#include "render/font.h"
#include "render/palette_manager.h"
#include "ui/controls.h"
#include "ui/message_queue.h"
#include "ui/page.h"
#include "ui/text_box.h"
#include "ui/weapon_icons.h"

message_bar* g_message_bar = nullptr;

namespace {

int32_t screen_width() { return g_screen.display ? g_screen.display->width : 0; }

int32_t line_height() { return shared_menu_font != nullptr ? shared_menu_font->line_height() : 0; }

}  // namespace

message_bar::message_bar(::page* owner, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t style,
                         const char* title_text) {
    const int32_t s = screen_width() / 320;
    init(owner, left, top, right, bottom, style, nullptr, title_text);
    // The torn edge hangs below the frame inside the bar's rectangle, so a
    // bar moved up by its height is wholly above the screen, torn edge and
    // all, and a message brings the whole bar down.
    edge = new tatter_stencil(owner, left, bottom, right, style | 8, 8);
    // Clamped to the bar's height, so the frame above the edge cannot get a negative height.
    const int32_t edge_height = std::clamp(edge->y1 - edge->y0, 0, bottom - top);
    edge->move_to(left, bottom - edge_height);
    frame = new melee_widget(this, left, top, right, bottom - edge_height, style, 8);
    add_child(edge);
    text = message_box::create("", owner, left + 16 * s, (top + bottom) / 2 - line_height() / 2,
                               style | window::fit_title, colour_white, this);
    icon = new picture(nullptr, owner, right - 42, top + 16, style, this);
    divider = new weapon_icons(this, left, top, right, style);
    // Hidden above the screen until a message comes.
    move_parts(-bottom);
    bring_to_front();
    g_message_queue.message_line = text;
    g_message_queue.message_picture = icon;
}

message_bar::~message_bar() {
    // A newer bar may have put its own parts into the queue, so only pointers to this bar's parts
    // are cleared.
    if (g_message_queue.message_line == text) g_message_queue.message_line = nullptr;
    if (g_message_queue.message_picture == icon) g_message_queue.message_picture = nullptr;
    if (g_message_bar == this) g_message_bar = nullptr;
    delete_children();
}

// Moves the parts only; the bar's own rectangle stays where it was made.
void message_bar::move_parts(int32_t dy) {
    for (window* part : {static_cast<window*>(text), static_cast<window*>(frame), static_cast<window*>(divider),
                         static_cast<window*>(edge), static_cast<window*>(icon)})
        part->move_to(part->x0, part->y0 + dy);
}

void message_bar::repaint_parts() {
    for (window* part : {static_cast<window*>(frame), static_cast<window*>(edge), static_cast<window*>(divider)})
        part->repaint();
}

bool message_bar::idle() { return slide(); }

bool message_bar::slide() {
    // A 640 pixel screen gives steps of 16. Without a display the step is 0 and the bar stays put.
    const int32_t step = screen_width() / 40;
    if (step <= 0) return false;
    int32_t dy = 0;
    // Hiding goes on until the edge's bottom is at 0 or above, showing until the frame's top
    // reaches 2 or more. The last step may overshoot by up to one step less a pixel.
    if (text->title.empty() && edge->y1 > 0)
        dy = -step;
    else if (!text->title.empty() && frame->y0 < 2)
        dy = step;
    if (dy == 0) return false;
    const bool no_game = game_object == nullptr;
    // Repainted before and after the move, so that both the place left and the place reached are
    // drawn again.
    if (no_game) repaint_parts();
    move_parts(dy);
    if (!no_game) return false;
    repaint_parts();
    return true;
}
