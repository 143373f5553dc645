#pragma once
// A rectangle that darkens whatever lies behind it, through one row of the
// palette manager's shade table: the backdrop of dialogs and menu screens.
#include <cstdint>

#include "ui/window.h"

class melee_widget : public window {
public:
    // On the parent's page (the current page without a parent).
    melee_widget(window* parent_window, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t new_flags,
                 int32_t shade_level);
    void draw() override;

    int32_t shade = 8;
};

// The dialogs' backdrop maker (see set_dialog_backdrop_maker).
window* make_dialog_backdrop(::page* owner, int32_t left, int32_t top, int32_t right, int32_t bottom,
                             window* parent_window, uint32_t new_flags, int32_t shade_level);
