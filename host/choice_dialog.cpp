/*
 * Shows a modal choice dialog (a list, OK and Cancel, a text and a check box), painted in software
 * and presented in the program's window, and returns what was chosen. run_choice_dialog picks the
 * way: prepared answers in memory mode, the window, or plain text on stderr with a ready-made
 * answer. For the window the texts are laid out once into boxes; then a loop draws the state into
 * a picture, uploads it to a texture, waits for one event and changes the state. Drawing and hit
 * testing share the same boxes, and measuring and drawing share the same glyph advances, so each
 * pair has to change together.
 */
#include "host/choice_dialog.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/debug_output.h"
#include "host/dialog_font.h"
#include "host/sdl_window.h"

namespace host {
namespace {

// While this is set, run_choice_dialog answers from g_memory_state and touches neither SDL nor
// stderr. Switching it on or off leaves the recorded dialogs and the queued answers as they are.
bool g_memory = false;
memory_choice_dialogs g_memory_state{};

// True when nobody could see or answer a window. The running driver is asked first, but it is null
// until SDL's video is up, so the environment is looked at as well. An empty DISPLAY or
// WAYLAND_DISPLAY counts the same as an unset one, and one of the two being filled is enough.
bool headless() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) return true;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && (std::strcmp(asked, "dummy") == 0 || std::strcmp(asked, "offscreen") == 0)) return true;
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x == nullptr || x[0] == '\0') && (w == nullptr || w[0] == '\0');
}

// ---- Layout ----

constexpr int32_t k_width = 540;
constexpr int32_t k_pad = 12;
constexpr int32_t k_title_height = 26;
constexpr int32_t k_row_height = 20;
// With three rows the list spans y 40 to 104, which is past the bottom of Cancel at 96, so the
// text placed under the list clears the buttons too.
constexpr int32_t k_min_rows = 3;
constexpr int32_t k_max_rows = 8;
constexpr int32_t k_button_width = 84;
constexpr int32_t k_button_height = 24;
constexpr int32_t k_box_size = 14;

const dialog_face& face_of(bool bold) { return bold ? dialog_face_bold : dialog_face_regular; }

// The cast to unsigned char keeps bytes above 127 from turning into negative indexes. A character
// outside the face is drawn as a question mark, one for each byte, so a two-byte UTF-8 letter
// gives two.
const dialog_glyph* glyph_of(const dialog_face& face, char c) {
    const int32_t i = static_cast<unsigned char>(c) - dialog_first_char;
    if (i < 0 || i >= dialog_char_count) return &face.glyphs['?' - dialog_first_char];
    return &face.glyphs[i];
}

// Words wrapped to the width; a newline in the text always breaks.
std::vector<std::string> wrap(const std::string& text, int32_t width) {
    // There is at least one line in the result: an empty text gives one empty line, and a newline
    // at the very end adds an empty line after it, because start may equal text.size() for one
    // last pass.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string paragraph = text.substr(start, end - start);
        std::string line;
        size_t i = 0;
        while (i < paragraph.size()) {
            // A word with the blanks before it, so that double spaces stay.
            size_t word_end = paragraph.find_first_not_of(' ', i);
            // Only blanks are left, so they are dropped; a paragraph of nothing but blanks still
            // becomes an empty line below.
            if (word_end == std::string::npos) break;
            word_end = paragraph.find(' ', word_end);
            if (word_end == std::string::npos) word_end = paragraph.size();
            const std::string piece = paragraph.substr(i, word_end - i);
            // The width is that of the regular face, the one these lines are drawn in. A line that
            // is still empty takes the word whatever its width, so a word wider than the box stays
            // whole on a line of its own instead of looping or being split.
            if (!line.empty() && dialog_text_width(line + piece, false) > width) {
                lines.push_back(line);
                // The blanks before a word belong to the break and go away with it. The same
                // happens to blanks at the start of a paragraph, as the empty line there takes the
                // word without them.
                line = piece.substr(piece.find_first_not_of(' '));
            } else {
                line += line.empty() ? piece.substr(piece.find_first_not_of(' ')) : piece;
            }
            i = word_end;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// ---- Drawing into the dialog's own picture ----

struct colour {
    uint8_t r, g, b;
};
constexpr colour k_panel{58, 50, 42};
constexpr colour k_light{142, 118, 78};
constexpr colour k_dark{22, 18, 14};
constexpr colour k_title_bar{104, 34, 22};
constexpr colour k_title_ink{248, 226, 160};
constexpr colour k_ink{236, 226, 202};
constexpr colour k_well{28, 24, 20};
constexpr colour k_selected{156, 112, 40};
constexpr colour k_button{96, 82, 62};
constexpr colour k_button_down{70, 60, 46};
constexpr colour k_focus{250, 210, 110};

// Pixels are 0xAARRGGBB words, row after row without padding, which is what the ARGB8888 texture
// is fed with at a pitch of width times four. Whatever falls outside the picture is cut off, so
// boxes and glyphs may stick out over the edge.
class picture {
public:
    picture(int32_t w, int32_t h) : w_(w), h_(h), pixels_(static_cast<size_t>(w) * static_cast<size_t>(h), 0) {}
    const uint32_t* data() const { return pixels_.data(); }
    int32_t width() const { return w_; }
    int32_t height() const { return h_; }

    void fill(const dialog_box& b, colour c) {
        for (int32_t y = std::max(0, b.y); y < std::min(h_, b.y + b.h); ++y)
            for (int32_t x = std::max(0, b.x); x < std::min(w_, b.x + b.w); ++x) put(x, y, c, 255);
    }
    // A raised edge (light above and left), or a sunken one.
    void bevel(const dialog_box& b, bool raised) {
        // The bottom and right edges are drawn last, so the top right and bottom left corner
        // pixels take their colour.
        const colour top = raised ? k_light : k_dark;
        const colour bottom = raised ? k_dark : k_light;
        fill({b.x, b.y, b.w, 1}, top);
        fill({b.x, b.y, 1, b.h}, top);
        fill({b.x, b.y + b.h - 1, b.w, 1}, bottom);
        fill({b.x + b.w - 1, b.y, 1, b.h}, bottom);
    }
    void outline(const dialog_box& b, colour c) {
        fill({b.x, b.y, b.w, 1}, c);
        fill({b.x, b.y + b.h - 1, b.w, 1}, c);
        fill({b.x, b.y, 1, b.h}, c);
        fill({b.x + b.w - 1, b.y, 1, b.h}, c);
    }
    // The text with its baseline at y.
    void text(int32_t x, int32_t y, const std::string& s, bool bold, colour c) {
        const dialog_face& face = face_of(bold);
        for (char ch : s) {
            const dialog_glyph* g = glyph_of(face, ch);
            // Coverage holds one byte per pixel, 0 to 255, in rows of g->width. The glyph's top
            // counts upwards from the baseline, hence y - g->top for its first row.
            const uint8_t* cover = face.coverage + g->offset;
            for (int32_t j = 0; j < g->height; ++j)
                for (int32_t i = 0; i < g->width; ++i)
                    put(x + g->left + i, y - g->top + j, c, cover[j * g->width + i]);
            // Adds the same advances as dialog_text_width, so a label centred by that width comes
            // out centred.
            x += g->advance;
        }
    }

private:
    void put(int32_t x, int32_t y, colour c, int32_t alpha) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_ || alpha == 0) return;
        uint32_t& p = pixels_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)];
        // Blends one channel by coverage: 255 gives the new colour exactly, and lower values keep
        // part of what is there. Ink 236 over panel 58 at coverage 128 gives (236 * 128 + 58 *
        // 127) / 255 = 147.
        const auto mix = [alpha](uint32_t under, uint8_t over) {
            return static_cast<uint32_t>((over * alpha + static_cast<int32_t>(under) * (255 - alpha)) / 255);
        };
        // The alpha byte is forced to full, so the picture stays opaque however thin the coverage
        // was.
        p = 0xFF000000u | (mix((p >> 16) & 0xFF, c.r) << 16) | (mix((p >> 8) & 0xFF, c.g) << 8) | mix(p & 0xFF, c.b);
    }
    int32_t w_;
    int32_t h_;
    std::vector<uint32_t> pixels_;
};

// The order is the order Tab walks through, and focus_count is the modulus for it. The same
// numbers say which part is under the mouse and which one is held down.
enum focus_part : int32_t { focus_list, focus_ok, focus_cancel, focus_check, focus_count };

// All that the user can change while the dialog is up; the picture is redrawn from it before each
// wait. selection is an index into the lines, or -1 for none. top_row is the first line shown, and
// the wheel moves it without the selection, so the selected line can be out of view.
struct dialog_state {
    int32_t selection = -1;
    int32_t top_row = 0;
    bool checked = false;
    int32_t focus = focus_list;
    int32_t pressed = -1;  // the button the mouse holds down
};

void draw_button(picture& p, const dialog_box& b, const std::string& label, bool down, bool focused) {
    p.fill(b, down ? k_button_down : k_button);
    p.bevel(b, !down);
    const int32_t tw = dialog_text_width(label, true);
    const int32_t baseline = b.y + (b.h + dialog_face_bold.ascent) / 2 - 2 + (down ? 1 : 0);
    p.text(b.x + (b.w - tw) / 2 + (down ? 1 : 0), baseline, label, true, k_ink);
    if (focused) p.outline({b.x + 3, b.y + 3, b.w - 6, b.h - 6}, k_focus);
}

void draw_dialog(picture& p, const choice_dialog_layout& l, const choice_dialog_texts& t, const dialog_state& s) {
    const dialog_box whole{0, 0, l.width, l.height};
    // Covers the whole picture first, since the picture is kept from one pass to the next and
    // would otherwise show the old state, and text blended over old text would grow heavier.
    p.fill(whole, k_panel);
    p.bevel(whole, true);
    p.bevel({1, 1, l.width - 2, l.height - 2}, true);
    p.fill(l.title, k_title_bar);
    p.text(l.title.x + 8, l.title.y + (l.title.h + dialog_face_bold.ascent) / 2 - 2, t.title, true, k_title_ink);

    p.fill(l.list, k_well);
    p.bevel(l.list, false);
    for (int32_t r = 0; r < l.visible_rows; ++r) {
        const int32_t line = s.top_row + r;
        if (line >= static_cast<int32_t>(t.lines.size())) break;
        // The list box is 4 pixels taller than its rows, which leaves 2 on each side for the
        // sunken edge. The mouse code takes off the same 2 when it looks for the row.
        const dialog_box row{l.list.x + 2, l.list.y + 2 + r * l.row_height, l.list.w - 4, l.row_height};
        if (line == s.selection) p.fill(row, k_selected);
        p.text(row.x + 6, row.y + (row.h + dialog_face_regular.ascent) / 2 - 2, t.lines[static_cast<size_t>(line)],
               false, k_ink);
        if (line == s.selection && s.focus == focus_list) p.outline(row, k_focus);
    }
    // The focus mark normally sits on the selected row. With no selection, or one scrolled out of
    // view, it goes round the whole list so that the focus stays visible.
    if (s.focus == focus_list && (s.selection < s.top_row || s.selection >= s.top_row + l.visible_rows))
        p.outline({l.list.x + 2, l.list.y + 2, l.list.w - 4, l.list.h - 4}, k_focus);

    draw_button(p, l.ok, t.ok, s.pressed == focus_ok, s.focus == focus_ok);
    draw_button(p, l.cancel, t.cancel, s.pressed == focus_cancel, s.focus == focus_cancel);

    const int32_t lh = dialog_face_regular.line_height;
    for (size_t i = 0; i < l.text_lines.size(); ++i)
        p.text(l.text.x, l.text.y + dialog_face_regular.ascent + static_cast<int32_t>(i) * lh, l.text_lines[i], false,
               k_ink);

    p.fill(l.check, k_well);
    p.bevel(l.check, false);
    if (s.checked) {
        // A tick of two strokes.
        for (int32_t i = 0; i < 4; ++i) p.fill({l.check.x + 3 + i, l.check.y + 6 + i, 2, 2}, k_focus);
        for (int32_t i = 0; i < 6; ++i) p.fill({l.check.x + 6 + i, l.check.y + 9 - i, 2, 2}, k_focus);
    }
    for (size_t i = 0; i < l.check_lines.size(); ++i)
        p.text(l.check_label.x, l.check_label.y + dialog_face_regular.ascent + static_cast<int32_t>(i) * lh,
               l.check_lines[i], false, k_ink);
    if (s.focus == focus_check)
        p.outline({l.check_label.x - 3, l.check_label.y - 1, l.check_label.w + 4, l.check_label.h + 2}, k_focus);
}

// ---- Running it in the program's window ----

struct texture_deleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

void keep_visible(dialog_state& s, const choice_dialog_layout& l) {
    if (s.selection < 0) return;
    if (s.selection < s.top_row) s.top_row = s.selection;
    if (s.selection >= s.top_row + l.visible_rows) s.top_row = s.selection - l.visible_rows + 1;
}

enum class outcome { going_on, ok, cancel };

// What activating a part does, shared by the keyboard and by letting go of the mouse button. The
// check box flips here and keeps the dialog open.
outcome press(int32_t part, dialog_state& s) {
    switch (part) {
    case focus_ok:
        return outcome::ok;
    case focus_cancel:
        return outcome::cancel;
    case focus_check:
        s.checked = !s.checked;
        return outcome::going_on;
    default:
        return outcome::ok;  // Enter in the list: the default button
    }
}

outcome handle_key(const SDL_KeyboardEvent& key, dialog_state& s, const choice_dialog_layout& l, int32_t lines) {
    switch (key.keysym.sym) {
    case SDLK_ESCAPE:
        return outcome::cancel;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        // Enter accepts the dialog from every part but Cancel. On the check box it must not go
        // through press, which would flip the box instead; Space is the key that flips it.
        return s.focus == focus_cancel ? outcome::cancel : s.focus == focus_check ? outcome::ok : press(s.focus, s);
    case SDLK_SPACE:
        return s.focus == focus_list ? outcome::going_on : press(s.focus, s);
    case SDLK_TAB: {
        // Going back is a step of focus_count - 1, here 3, because % would give a negative result
        // for 0 - 1. From the list, (0 + 3) % 4 is the check box.
        const int32_t step = (key.keysym.mod & KMOD_SHIFT) != 0 ? focus_count - 1 : 1;
        s.focus = (s.focus + step) % focus_count;
        return outcome::going_on;
    }
    case SDLK_UP:
    case SDLK_DOWN:
    case SDLK_HOME:
    case SDLK_END:
    case SDLK_PAGEUP:
    case SDLK_PAGEDOWN: {
        const SDL_Keycode k = key.keysym.sym;
        int32_t next = s.selection;
        // With nothing selected, Up and Down both land on the first line: Down gets there by
        // itself, as -1 + 1 is 0.
        if (k == SDLK_UP) next = s.selection < 0 ? 0 : s.selection - 1;
        if (k == SDLK_DOWN) next = s.selection + 1;
        if (k == SDLK_HOME) next = 0;
        if (k == SDLK_END) next = lines - 1;
        if (k == SDLK_PAGEUP) next = s.selection - l.visible_rows;
        if (k == SDLK_PAGEDOWN) next = s.selection + l.visible_rows;
        s.selection = std::clamp(next, 0, lines - 1);
        // These keys work whichever part has the focus, and they take it back to the list.
        s.focus = focus_list;
        keep_visible(s, l);
        return outcome::going_on;
    }
    default:
        return outcome::going_on;
    }
}

// The part of the dialog under a point, or -1.
int32_t part_at(const choice_dialog_layout& l, int32_t x, int32_t y) {
    if (l.ok.contains(x, y)) return focus_ok;
    if (l.cancel.contains(x, y)) return focus_cancel;
    // The label counts as part of the box, so a click on its words flips it too.
    if (l.check.contains(x, y) || l.check_label.contains(x, y)) return focus_check;
    if (l.list.contains(x, y)) return focus_list;
    return -1;
}

// False when the dialog cannot be shown in the window.
bool run_in_window(const choice_dialog_texts& texts, int32_t selected, bool checked, choice_dialog_answer& answer) {
    SDL_Window* window = sdl_window();
    SDL_Renderer* renderer = window != nullptr ? window_renderer() : nullptr;
    if (renderer == nullptr) return false;
    const choice_dialog_layout l = lay_out_choice_dialog(texts);
    std::unique_ptr<SDL_Texture, texture_deleter> texture(
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, l.width, l.height));
    if (!texture) return false;
    int32_t logical_w = 0, logical_h = 0;
    // The logical size is set aside and switched off, so that the dialog is drawn one to one in
    // output pixels rather than scaled with the program's picture. It is put back after the loop.
    SDL_RenderGetLogicalSize(renderer, &logical_w, &logical_h);
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    SDL_ShowCursor(SDL_ENABLE);
    SDL_RaiseWindow(window);

    const int32_t lines = static_cast<int32_t>(texts.lines.size());
    dialog_state s;
    // An index outside the list starts the dialog with no selection.
    s.selection = selected >= 0 && selected < lines ? selected : -1;
    s.checked = checked;
    keep_visible(s, l);
    picture p(l.width, l.height);
    int32_t origin_x = 0, origin_y = 0;
    bool told = false;
    outcome result = outcome::going_on;
    while (result == outcome::going_on) {
        int32_t out_w = 0, out_h = 0;
        SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
        // Centred anew on each pass, so the dialog follows a resized window. In a window smaller
        // than the dialog the origin stays at 0 and the right or bottom part is cut off instead of
        // the title.
        origin_x = std::max(0, (out_w - l.width) / 2);
        origin_y = std::max(0, (out_h - l.height) / 2);
        draw_dialog(p, l, texts, s);
        SDL_UpdateTexture(texture.get(), nullptr, p.data(), l.width * 4);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        const SDL_Rect to{origin_x, origin_y, l.width, l.height};
        SDL_RenderCopy(renderer, texture.get(), nullptr, &to);
        SDL_RenderPresent(renderer);
        if (!told) {
            // Where the controls are, for whoever drives the program from outside.
            char where[256];
            std::snprintf(where, sizeof where,
                          "Choice dialog shown at %d,%d size %dx%d; list %d,%d rows of %d; OK %d,%d; Cancel %d,%d; "
                          "box %d,%d.\n",
                          origin_x, origin_y, l.width, l.height, origin_x + l.list.x + 2, origin_y + l.list.y + 2,
                          l.row_height, origin_x + l.ok.x + l.ok.w / 2, origin_y + l.ok.y + l.ok.h / 2,
                          origin_x + l.cancel.x + l.cancel.w / 2, origin_y + l.cancel.y + l.cancel.h / 2,
                          origin_x + l.check.x + l.check.w / 2, origin_y + l.check.y + l.check.h / 2);
            debug_output(where);
            told = true;
        }
        SDL_Event e{};
        // If waiting fails, result is still going_on, which is reported below as not accepted, the
        // same as Cancel.
        if (SDL_WaitEvent(&e) == 0) break;
        int32_t win_w = 0, win_h = 0;
        SDL_GetWindowSize(window, &win_w, &win_h);
        // Mouse positions are in window points, drawing in output pixels.
        const auto local = [&](int32_t wx, int32_t wy, int32_t& x, int32_t& y) {
            x = (win_w > 0 ? wx * out_w / win_w : wx) - origin_x;
            y = (win_h > 0 ? wy * out_h / win_h : wy) - origin_y;
        };
        switch (e.type) {
        case SDL_QUIT:
            result = outcome::cancel;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) result = outcome::cancel;
            break;
        case SDL_KEYDOWN:
            result = handle_key(e.key, s, l, lines);
            break;
        case SDL_MOUSEBUTTONDOWN: {
            if (e.button.button != SDL_BUTTON_LEFT) break;
            int32_t x = 0, y = 0;
            local(e.button.x, e.button.y, x, y);
            const int32_t part = part_at(l, x, y);
            if (part < 0) break;
            s.focus = part;
            if (part == focus_list) {
                const int32_t row = (y - l.list.y - 2) / l.row_height;
                const int32_t line = s.top_row + row;
                if (row >= 0 && row < l.visible_rows && line < lines) {
                    s.selection = line;
                    // The first click of a pair has already selected the line; the second one
                    // accepts it like OK.
                    if (e.button.clicks >= 2) result = outcome::ok;
                }
            } else {
                s.pressed = part;
            }
            break;
        }
        case SDL_MOUSEBUTTONUP: {
            // Without a button held there is nothing to let go of; a press on the list never sets
            // pressed.
            if (e.button.button != SDL_BUTTON_LEFT || s.pressed < 0) break;
            int32_t x = 0, y = 0;
            local(e.button.x, e.button.y, x, y);
            const int32_t held = s.pressed;
            s.pressed = -1;
            // A button acts only when the mouse is let go over it.
            if (part_at(l, x, y) == held) result = press(held, s);
            break;
        }
        case SDL_MOUSEWHEEL:
            // SDL counts the wheel as positive when it turns away from the user, which scrolls up.
            // With 10 lines and 8 rows top_row stays within 0 to 2; when all lines fit it stays 0.
            s.top_row = std::clamp(s.top_row - e.wheel.y, 0, std::max(0, lines - l.visible_rows));
            break;
        default:
            break;
        }
    }
    // What was typed or clicked into the dialog is not the game's input.
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    SDL_RenderSetLogicalSize(renderer, logical_w, logical_h);
    // The selection and the check box are handed back after a cancel as well; the first field
    // tells whether they were accepted.
    answer = choice_dialog_answer{result == outcome::ok, s.selection, s.checked};
    return true;
}

}  // namespace

int32_t dialog_text_width(const std::string& text, bool bold) {
    const dialog_face& face = face_of(bold);
    int32_t w = 0;
    for (char c : text) w += glyph_of(face, c)->advance;
    return w;
}

// Stacks the parts from the top down: title, list with the buttons to its right, text, check box.
// Each part's y comes from the height of the one above, so a text must be wrapped before anything
// below it can be placed. Nothing is drawn, and the result depends only on the texts and the font.
choice_dialog_layout lay_out_choice_dialog(const choice_dialog_texts& texts) {
    choice_dialog_layout l;
    l.width = k_width;
    l.title = {2, 2, k_width - 4, k_title_height};
    l.row_height = k_row_height;
    // A longer list scrolls in 8 rows, and a shorter one leaves empty rows.
    l.visible_rows = std::clamp(static_cast<int32_t>(texts.lines.size()), k_min_rows, k_max_rows);
    const int32_t top = l.title.y + l.title.h + k_pad;
    // The three pads are left of the list, between list and buttons, and right of the buttons: 540
    // - 36 - 84 = 420 wide, so the list ends at 432 and the buttons start at 444.
    l.list = {k_pad, top, k_width - 3 * k_pad - k_button_width, l.visible_rows * k_row_height + 4};
    l.ok = {k_width - k_pad - k_button_width, top, k_button_width, k_button_height};
    l.cancel = {l.ok.x, top + k_button_height + 8, k_button_width, k_button_height};
    const int32_t lh = dialog_face_regular.line_height;
    const int32_t inner = k_width - 2 * k_pad;
    l.text_lines = wrap(texts.text, inner);
    l.text = {k_pad, l.list.y + l.list.h + k_pad, inner, static_cast<int32_t>(l.text_lines.size()) * lh};
    const int32_t label_x = k_pad + k_box_size + 8;
    l.check_lines = wrap(texts.check_box, k_width - k_pad - label_x);
    l.check_label = {label_x, l.text.y + l.text.h + k_pad, k_width - k_pad - label_x,
                     static_cast<int32_t>(l.check_lines.size()) * lh};
    // Centred on the first line of the label, however many lines it wraps to.
    l.check = {k_pad, l.check_label.y + (lh - k_box_size) / 2 + 1, k_box_size, k_box_size};
    // The extra 2 is for the double raised edge round the dialog.
    l.height = l.check_label.y + l.check_label.h + k_pad + 2;
    return l;
}

choice_dialog_answer run_choice_dialog(const choice_dialog_texts& texts, int32_t selected, bool checked) {
    if (g_memory) {
        g_memory_state.shown.push_back(texts);
        // With no answer prepared, the dialog counts as cancelled and the caller's own values come
        // back unchanged.
        if (g_memory_state.answers.empty()) return choice_dialog_answer{false, selected, checked};
        const choice_dialog_answer a = g_memory_state.answers.front();
        g_memory_state.answers.pop_front();
        return a;
    }
    const int32_t last = static_cast<int32_t>(texts.lines.size()) - 1;
    // The answer for when no dialog can be shown: accepted, with the last line selected (-1 if
    // there are no lines) and the box as it was passed in. run_in_window overwrites it only when
    // it returns true.
    choice_dialog_answer answer{true, last, checked};
    if (!headless() && run_in_window(texts, selected, checked, answer)) return answer;
    std::fprintf(stderr, "%s: %s\n", texts.title.c_str(), texts.text.c_str());
    for (const std::string& line : texts.lines) std::fprintf(stderr, "  %s\n", line.c_str());
    std::fflush(stderr);
    return answer;
}

void use_memory_choice_dialogs(bool on) { g_memory = on; }

memory_choice_dialogs& memory_choice_dialog_state() { return g_memory_state; }

}  // namespace host
