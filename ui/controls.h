#pragma once
// The ready-made controls on the window base: text and bitmap buttons,
// pictures, sliders, dialogs and the torn-edge stencil. Sizes are given for
// a 320-pixel-wide screen and multiplied by the menu scale s (menu_scale());
// menu pictures that differ by scale carry s - 1 in their names.
#include <array>
#include <cstdint>
#include <string>

#include "render/animbmp.h"
#include "render/bitmap.h"
#include "ui/window.h"

class text_box;

// Inserted into the option picture names at "%s"; empty.
extern std::string menu_bitmap_prefix;

// "options\%sNAME%d.bmp" with the prefix and s - 1.
std::string option_picture_name(const char* name);

// The target values of the dialogs' Okay and Cancel.
inline constexpr int32_t okay_value = 32783;
inline constexpr int32_t cancel_value = 32782;

class text_button : public window {
public:
    // The state colours: normal, focus, pressed, disabled.
    static constexpr int32_t state_normal = 0;
    static constexpr int32_t state_focus = 1;
    static constexpr int32_t state_pressed = 2;
    static constexpr int32_t state_disabled = 3;

    text_button();
    text_button(const char* text, const name_string& target, ::page* owner, int32_t x, int32_t y, window* parent_window,
                uint32_t new_flags);

    void draw() override;
    bool key(int32_t code) override;
    void activate(int32_t n) override;

    int32_t state() const;

    int32_t text_dx = 0;
    int32_t text_dy = 0;
    std::array<int32_t, 4> colours{};  // -1 draws no text
    int32_t hotkey = 0;

protected:
    void build(const char* text, const name_string& target, ::page* owner, int32_t x, int32_t y,
               window* parent_window, uint32_t new_flags);
};

// Four pictures "%s%d.bmp" of the name, one per state; a missing one stays empty.
class bitmap_button : public text_button {
public:
    bitmap_button() = default;
    bitmap_button(const char* name, const name_string& target, ::page* owner, int32_t x, int32_t y,
                  window* parent_window, uint32_t new_flags);
    // The same on a window made empty (a member).
    void create(const char* name, const name_string& target, ::page* owner, int32_t x, int32_t y,
                window* parent_window, uint32_t new_flags);

    void draw() override;

    std::array<bitmap_imp, 4> images;
};

class picture : public window {
public:
    picture();
    picture(const char* name, ::page* owner, int32_t x, int32_t y, uint32_t new_flags, window* parent_window);
    // The same on a window made empty (a member).
    void create(const char* name, ::page* owner, int32_t x, int32_t y, uint32_t new_flags, window* parent_window);

    bool idle() override;
    void draw() override;

    // Reopens the picture (the recorded transparent colour kept) and sizes the
    // rectangle to it; null empties it. No repaint.
    void set_bitmap(const char* name);
    void fit_to_bitmap(const animbmp& image_to_copy);

    bool anim_done = false;  // the animation had finished at the last idle step
    animbmp image;
    int32_t transparent_colour = 0;
};

class slider : public window {
public:
    static constexpr int32_t max_steps = 16;

    slider(::page* owner, int32_t x, int32_t y, int32_t step_count, int32_t initial_value, uint32_t new_flags);

    bool mouse_button(int32_t x, int32_t y, int32_t n) override;
    bool key(int32_t code) override;
    void set_value(int32_t v);
    // Pixels a step takes: 10 s.
    int32_t step_width() const;

    std::array<picture, max_steps> stops;
    picture thumb;
    std::array<picture, 2> caps;  // left, right
    int32_t steps = 1;
    int32_t value = 0;

private:
    void place_thumb();
};

// A darkened rectangle under the torn edge of panels and dialogs: the stencil
// picture of the current scale over the page through one shade row.
class tatter_stencil : public window {
public:
    tatter_stencil();
    tatter_stencil(::page* owner, int32_t left, int32_t top, int32_t right, uint32_t new_flags, int32_t shade_level);

    void draw() override;

    int32_t shade = 0;
};

// The two shared stencil pictures, "stencils\tatter1.bmp" (s = 1) and
// "stencils\tatter2.bmp" (s = 2), loaded again by every stencil built.
const std::array<bitmap_imp, 2>& tatter_images();

// The window a dialog darkens the page with; the front end makes it. Until
// one is given, dialogs have no backdrop.
using dialog_backdrop_maker = window* (*)(::page* owner, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                          window* parent_window, uint32_t new_flags, int32_t shade_level);
void set_dialog_backdrop_maker(dialog_backdrop_maker maker);

class dialog : public window {
public:
    static constexpr int32_t kind_entry = 0;
    static constexpr int32_t kind_yes_no = 1;
    static constexpr int32_t kind_okay = 2;

    using char_filter = bool (*)(int32_t c);

    // Covers the screen; the callers freeze the rest of the page with
    // enable_page_windows(false) first. Kind 2 deletes itself when answered,
    // so every dialog is made with new.
    static dialog* create(::page* owner, const char* text, const char* entry_text, uint32_t new_flags, int32_t message_value,
                          int32_t dialog_kind, char_filter filter, int32_t shade_level, int32_t max_length,
                          int32_t keep_text);
    ~dialog() override;

    void handle_message(const name_string& message) override;
    bool key(int32_t code) override;

    int32_t value = 0;
    int32_t kind = 0;
    text_box* entry = nullptr;
    tatter_stencil* edge = nullptr;

private:
    dialog() = default;
};

// Letters, the space and the 1252 letters u and o with umlaut, which arrive
// as the signed values -4 and -10.
bool is_name_char(int32_t c);
