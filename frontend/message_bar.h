#pragma once
// The message bar: a darkened strip with a torn lower edge and a divider
// along its top, hidden above the screen while it has no text. It slides
// down when the message queue puts a message into it and back up when the
// text is cleared; the queue writes the text and the message's icon.
#include <cstdint>

#include "ui/window.h"

class message_box;
class melee_widget;
class picture;
class tatter_stencil;
class weapon_icons;

class message_bar : public window {
public:
    // Over (left, top) to (right, bottom) on the page; the queue's line and
    // picture become this bar's text box and icon while it lives.
    message_bar(::page* owner, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t style,
                const char* title_text);
    ~message_bar() override;

    // The idle step: one slide step towards shown (a text) or hidden (none).
    // True when the bar moved and no game exists: the page repaints it.
    bool idle() override;
    bool slide();

    message_box* text = nullptr;
    weapon_icons* divider = nullptr;
    picture* icon = nullptr;
    melee_widget* frame = nullptr;
    tatter_stencil* edge = nullptr;

private:
    void move_parts(int32_t dy);
    void repaint_parts();
};

// The bar of the page now showing one, or null.
extern message_bar* g_message_bar;
