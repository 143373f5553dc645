/*
 * Builds the menu controls on the window base and turns clicks, keys and finished animations into
 * page messages. A control is usually set up by init with a provisional rectangle, then sized from
 * its text or picture. Buttons pick a colour or picture by their state, and composite controls
 * such as the slider and the dialog place their parts from the menu scale. A dialog gets the
 * answers of its own buttons back through handle_message. The stencil pictures, the backdrop maker
 * and the menu font are shared.
 */
#include "ui/controls.h"

#include "render/render_library.h"

#include <algorithm>
#include <cstring>

#include "base/config/game_config.h"
#include "base/config/run_flags.h"
#include "base/data_file.h"
#include "platform/screen.h"
#include "render/font.h"
#include "render/palette_manager.h"
#include "ui/menu_sound.h"
#include "ui/page.h"
#include "ui/text_box.h"

std::string menu_bitmap_prefix;

namespace {

dialog_backdrop_maker g_backdrop_maker = nullptr;
std::array<bitmap_imp, 2> g_tatter_images;

// Only the ASCII capitals are folded; accented letters compare as they are.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_without_case(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// Levels outside the table are clamped, so 40 gives row 31 and -1 gives row 0.
const uint8_t* shade_row(int32_t level) {
    return palette_manager_object.shade_table[static_cast<size_t>(std::clamp(level, 0, 31))].data();
}

int32_t menu_line_height() { return shared_menu_font != nullptr ? shared_menu_font->line_height() : 0; }

}  // namespace

// At scale 2, "barstop" becomes "options\", the prefix, then "barstop1.bmp".
std::string option_picture_name(const char* name) {
    return "options\\" + menu_bitmap_prefix + name + std::to_string(menu_scale() - 1) + ".bmp";
}

// ---- text_button ----------------------------------------------------------

text_button::text_button() {
    colours = {colour_yellow, colour_white, colour_red, colour_grey};
}

text_button::text_button(const char* text, const name_string& target, ::page* owner, int32_t x, int32_t y,
                         window* parent_window, uint32_t new_flags) {
    build(text, target, owner, x, y, parent_window, new_flags);
}

// The rectangle starts empty at x, y and then grows to the title's width and one line's height, so
// without a menu font the button has no area. The selectable and enabled flags are added whatever
// the caller passes.
void text_button::build(const char* text, const name_string& target, ::page* owner, int32_t x, int32_t y,
                        window* parent_window, uint32_t new_flags) {
    init(owner, x, y, x, y, new_flags | selectable | enabled, parent_window, text);
    targets[target_click] = target;
    colours = {colour_yellow, colour_white, colour_red, colour_grey};
    text_dx = 0;
    text_dy = 0;
    x1 = x0 + (shared_menu_font != nullptr ? shared_menu_font->text_width(title.c_str(), 0) : 0);
    y1 = y0 + menu_line_height();
}

// The order of the tests is the priority: a disabled button looks disabled even when pressed or
// focused, and a pressed one hides its focus. The result indexes both colours and the bitmap
// button's images, so the four values must stay 0 to 3.
int32_t text_button::state() const {
    if (is_inactive()) return state_disabled;
    if (g_pending_repaint_window == this) return state_pressed;
    if (has_focus()) return state_focus;
    return state_normal;
}

void text_button::draw() {
    const int32_t c = colours[static_cast<size_t>(state())];
    if (c == -1 || g_draw_target == nullptr || shared_menu_font == nullptr) return;
    // With screen_offsets, text_dx and text_dy are positions on the draw target itself and the
    // text may run across the whole background width. Otherwise they are offsets from the button's
    // corner and the range is the button's own x0 to x1.
    const bool absolute = (flags & screen_offsets) != 0;
    const int32_t range_end = page::background_width();
    text_cursor cursor(g_draw_target, shared_menu_font, 0, absolute ? 0 : x0, absolute ? range_end : x1);
    cursor.move_to(absolute ? text_dx : x0 + text_dx, absolute ? text_dy : y0 + text_dy);
    cursor.set_color(c);
    cursor.print(title.c_str());
}

// A hotkey of 0 means none. An inactive button ignores its hotkey, and the code goes on to the
// window base.
bool text_button::key(int32_t code) {
    if (hotkey != 0 && code == hotkey && !is_inactive()) {
        activate(1);
        return true;
    }
    return window::key(code);
}

// Marking this button as pending makes state() report pressed, and the repaint and present put
// that look on the screen before window::activate does its work. The title is read and the button
// repainted after that call, so the button must still exist when it returns.
void text_button::activate(int32_t n) {
    g_pending_repaint_window = this;
    repaint();
    g_screen.present();
    window::activate(n);
    // The volume control is left without the click sound.
    if (!same_without_case(title, "sound volume")) play_menu_sound("s_click0.wav");
    repaint();
}

// ---- bitmap_button --------------------------------------------------------

bitmap_button::bitmap_button(const char* name, const name_string& target, ::page* owner, int32_t x, int32_t y,
                             window* parent_window, uint32_t new_flags) {
    create(name, target, owner, x, y, parent_window, new_flags);
}

// build first sizes the button to its name as text; that rectangle is then replaced by the size of
// picture 0, the normal state. The other three pictures do not affect the size. The title doubles
// as the base of the file names: "scrlup1" loads "scrlup10.bmp" to "scrlup13.bmp".
void bitmap_button::create(const char* name, const name_string& target, ::page* owner, int32_t x, int32_t y,
                           window* parent_window, uint32_t new_flags) {
    build(name, target, owner, x, y, parent_window, new_flags);
    for (int32_t i = 0; i < 4; ++i) {
        const std::string file = title + std::to_string(i) + ".bmp";
        images[static_cast<size_t>(i)] =
            data_file_exists(file.c_str()) != 0 ? bitmap_imp(file.c_str(), g_key_colour) : bitmap_imp();
    }
    x1 = x0 + images[0].width();
    y1 = y0 + images[0].height();
}

void bitmap_button::draw() {
    if (g_draw_target == nullptr) return;
    g_draw_target->draw(images[static_cast<size_t>(state())], x0, y0, 0, 0);
}

// ---- picture --------------------------------------------------------------

picture::picture() { transparent_colour = g_key_colour; }

picture::picture(const char* name, ::page* owner, int32_t x, int32_t y, uint32_t new_flags, window* parent_window) {
    create(name, owner, x, y, new_flags, parent_window);
}

// transparent_colour has to be set before set_bitmap, which copies it into the opened image. With
// a null name the rectangle stays empty at x, y.
void picture::create(const char* name, ::page* owner, int32_t x, int32_t y, uint32_t new_flags, window* parent_window) {
    init(owner, x, y, x, y, new_flags, parent_window, nullptr);
    transparent_colour = g_key_colour;
    if (name != nullptr) set_bitmap(name);
}

void picture::set_bitmap(const char* name) {
    if (name == nullptr) {
        image = animbmp();
    } else {
        image.reopen(name, 0);
        // Reopening forgets the key; menu pictures are drawn keyed.
        image.transparent = transparent_colour;
    }
    x1 = x0 + image.width();
    y1 = y0 + image.height();
}

// The copied image brings its own transparent colour; the recorded one is not applied here.
void picture::fit_to_bitmap(const animbmp& image_to_copy) {
    image = image_to_copy;
    x1 = x0 + image.width();
    y1 = y0 + image.height();
}

// The finished message is posted only on the step from running to finished, not on each idle call
// afterwards. If the image runs again, anim_done falls back to false and the next end posts once
// more.
bool picture::idle() {
    const bool changed = image.advance() != 0;
    const bool finished = image.is_finished();
    if (finished && !anim_done) post_page_message(targets[target_finished]);
    anim_done = finished;
    return changed;
}

void picture::draw() {
    if (g_draw_target == nullptr) return;
    g_draw_target->draw(image, x0, y0, 0, 0);
    if (has_focus()) g_draw_target->draw_frame(x0, y0, x1, y1, colour_white);
}

// ---- slider ---------------------------------------------------------------

slider::slider(::page* owner, int32_t x, int32_t y, int32_t step_count, int32_t initial_value, uint32_t new_flags) {
    // The upper limit is the size of the stops array, which the loop below fills.
    steps = std::clamp(step_count, 1, max_steps);
    value = initial_value;
    const int32_t w = step_width();
    // This width counts the steps without the caps, so hit tests use the caps' positions instead
    // of x1.
    init(owner, x, y, x + steps * w, y + 20, new_flags, nullptr, nullptr);
    // The parts are members: they must never be deleted as temporaries.
    const uint32_t part_flags = new_flags & hidden;
    caps[0].create(option_picture_name("barcapl").c_str(), owner, x, y, part_flags, this);
    const int32_t left = caps[0].x1 - caps[0].x0;
    caps[1].create(option_picture_name("barcapr").c_str(), owner, x + left + steps * w, y, part_flags, this);
    for (int32_t i = 0; i < steps; ++i)
        stops[static_cast<size_t>(i)].create(option_picture_name("barstop").c_str(), owner, x + left + i * w, y,
                                             part_flags, this);
    thumb.create(option_picture_name("slider").c_str(), owner, x + left + value * w + 2, y, part_flags, this);
}

int32_t slider::step_width() const { return menu_scale() * 10; }

// Only the stretch between the caps reacts. It is steps * w wide, so the division gives 0 to steps
// - 1: at scale 2 a step is 20 pixels, and a click 45 pixels past the left cap gives 2. The
// message carries the target's own value plus this step, so a target value of 100 posts 102.
bool slider::mouse_button(int32_t x, int32_t y, int32_t) {
    if ((flags & hidden) != 0) return false;
    const int32_t w = step_width();
    if (w <= 0) return false;
    if (!(caps[0].x1 <= x && x < caps[1].x0 && y0 <= y && y < y1)) return false;
    value = (x - caps[0].x1) / w;
    place_thumb();
    post_page_message(name_string(targets[target_click].c_str(), targets[target_click].value + value));
    return true;
}

// No key is taken, and the window base is not asked either.
bool slider::key(int32_t) { return false; }

// Moves the thumb without posting a message, unlike a click.
void slider::set_value(int32_t v) {
    value = v;
    place_thumb();
}

// The repaint before the move covers the thumb's old place, the one after it the new place. The
// position is the same sum as in the constructor, so the two must be changed together.
void slider::place_thumb() {
    thumb.repaint();
    thumb.move_to(caps[0].x1 - caps[0].x0 + x0 + value * step_width() + 2, y0);
    thumb.repaint();
}

// ---- tatter_stencil -------------------------------------------------------

const std::array<bitmap_imp, 2>& tatter_images() { return g_tatter_images; }

tatter_stencil::tatter_stencil() = default;

// The height of 30 is provisional; the picture chosen for the scale replaces it once loaded. The
// pictures are shared, so building a stencil also renews them for those already made.
tatter_stencil::tatter_stencil(::page* owner, int32_t left, int32_t top, int32_t right, uint32_t new_flags,
                               int32_t shade_level) {
    init(owner, left, top, right, top + 30, new_flags, nullptr, nullptr);
    shade = shade_level;
    // Pixels of 0 leave the page alone; every other pixel darkens it, which
    // draws the torn edge.
    g_tatter_images[0] = bitmap_imp("stencils\\tatter1.bmp", 0);
    g_tatter_images[1] = bitmap_imp("stencils\\tatter2.bmp", 0);
    y1 = y0 + g_tatter_images[menu_scale() >= 2 ? 1 : 0].height();
}

// Nothing is drawn while the 3D renderer is on during play. The source columns run from x0 to x1
// just like the destination, so the torn pattern is fixed to the screen and does not start afresh
// at the stencil's left side.
void tatter_stencil::draw() {
    if (render_3d_on != 0 && play_running != 0) return;
    if (g_draw_target == nullptr) return;
    const bitmap_imp& image = g_tatter_images[menu_scale() >= 2 ? 1 : 0];
    g_draw_target->blit_remapped(image, x0, y0, x0, 0, x1, image.height(), shade_row(shade));
}

// ---- dialog ---------------------------------------------------------------

void set_dialog_backdrop_maker(dialog_backdrop_maker maker) { g_backdrop_maker = maker; }

// The box spans the display and is the parent of the panel, text and buttons built here. At scale
// 1 on a 320-pixel display, the text starts at 320 / 4 + 15 = 95 and, with a line height of 12,
// the button row is at 175 - 24 = 151. message_value comes back in the answer; the kind decides
// which buttons are made.
dialog* dialog::create(::page* owner, const char* text, const char* entry_text, uint32_t new_flags,
                       int32_t message_value, int32_t dialog_kind, char_filter filter, int32_t shade_level,
                       int32_t max_length, int32_t keep_text) {
    const int32_t s = menu_scale();
    const int32_t d = g_screen.display ? g_screen.display->width : 0;
    const int32_t h = g_screen.display ? g_screen.display->height : 0;
    const int32_t lh = menu_line_height();
    dialog* box = new dialog();
    box->init(owner, 0, 0, d, h, new_flags, nullptr, nullptr);
    box->value = message_value;
    box->kind = dialog_kind;
    if (g_backdrop_maker != nullptr)
        g_backdrop_maker(owner, 73 * s, 55 * s, 247 * s, 165 * s, box, new_flags, shade_level);
    // The backdrop's torn edge lies under the frame's solid panel, which
    // covers it; over the panel it would smudge the rows below the buttons.
    box->edge = new tatter_stencil(owner, 73 * s, 165 * s, 247 * s, new_flags, 8);
    // The stencil's constructor takes no parent, so the edge is attached by hand.
    box->add_child(box->edge);
    new picture(option_picture_name("dialog").c_str(), owner, 43 * s, 13 * s, new_flags, box);
    message_box::create(text, owner, d / 4 + 15 * s, 78 * s, new_flags, colour_yellow, box);
    const int32_t row = 175 * s - 2 * lh;
    if (dialog_kind == kind_entry) {
        box->entry = new text_box(entry_text, owner, d / 4 + 15 * s, 175 * s - 3 * lh, 3 * (d / 4 - 5 * s),
                                  176 * s - 2 * lh, filter, new_flags | selectable, colour_yellow, box, message_value,
                                  max_length);
        box->entry->set_focus(1, keep_text);
        // Okay does not carry message_value: its okay_value leads to handle_message, which posts
        // the typed text with the dialog's value.
        new text_button("Okay", name_string("Okay", okay_value), owner, d / 4 + 10 * s, row, box, new_flags);
        auto* cancel = new text_button("Cancel", name_string("Cancel", cancel_value), owner, 0, row, box, new_flags);
        // The button's width is known only once it is built, so it is made at 0 and then moved
        // until its right side is 10 * s short of three quarters of the display.
        cancel->move_to(3 * (d / 4) - (cancel->x1 - cancel->x0) - 10 * s, row);
    } else if (dialog_kind == kind_yes_no) {
        // Yes and No carry the same value; the receiver tells them apart by name.
        new text_button("Yes", name_string("Yes", message_value), owner, d / 4 + 10 * s, row, box, new_flags);
        auto* no = new text_button("No", name_string("No", message_value), owner, 0, row, box, new_flags);
        no->move_to(3 * (d / 4) - (no->x1 - no->x0) - 10 * s, row);
    } else if (dialog_kind == kind_okay) {
        auto* okay =
            new text_button("Okay", name_string("Okay", okay_value), owner, 0, 0, box, new_flags | centred);
        okay->move_to(d / 2, row);
    }
    if (owner != nullptr) owner->redraw();
    return box;
}

// The parts were made with new and are owned through the child list.
dialog::~dialog() { delete_children(); }

// Escape (27) posts the same message as the button that declines, or as the lone Okay button.
// Other keys are left to the caller.
bool dialog::key(int32_t code) {
    if (code != 27) return false;
    if (kind == kind_entry)
        post_page_message(name_string("Cancel", cancel_value));
    else if (kind == kind_yes_no)
        post_page_message(name_string("No", value));
    else
        post_page_message(name_string("Okay", okay_value));
    return true;
}

// Okay on a kind_okay dialog removes the dialog, and value must be read for the message before
// that. The return is needed because no member may be touched after the delete. For an entry
// dialog, the typed text becomes the message's name; an empty text posts nothing unless
// empty_text_ok is set. That dialog is not deleted here.
void dialog::handle_message(const name_string& message) {
    if (message.value != okay_value) return;
    if (kind == kind_okay) {
        delete_children();
        repaint();
        post_page_message(name_string("Dude, Snacky Cakes!", value));
        delete this;
        enable_page_windows(true);
        return;
    }
    if (entry != nullptr && ((flags & empty_text_ok) != 0 || !entry->title.empty()))
        post_page_message(name_string(entry->title.c_str(), value));
}

// Digits and punctuation are refused. The code must come as a signed char value: -4 passes, while
// 252 for the same byte does not.
bool is_name_char(int32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ' || c == -4 || c == -10;
}
