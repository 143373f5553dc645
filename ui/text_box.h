#pragma once
// A line of text that, while it is the active text entry, is edited from the
// keyboard (player names, host addresses, saved-game names), and the message
// box: a text box sized to a fixed text of one or more lines that never edits.
#include <cstdint>

#include "ui/window.h"

class text_box : public window {
public:
    // Accepts or rejects a typed character; it sees 1252 characters as signed
    // bytes. Null takes every printable character.
    using char_filter = bool (*)(int32_t c);

    // Every text a box holds, its terminator included, fits this buffer.
    static constexpr int32_t title_buffer = 128;
    // The longest text typing may produce.
    static constexpr int32_t max_length_limit = 255;

    text_box();
    text_box(const char* text, ::page* owner, int32_t left, int32_t top, int32_t right, int32_t bottom,
             char_filter character_filter, uint32_t new_flags, int32_t text_colour, window* parent_window,
             int32_t message_value, int32_t length_limit);
    ~text_box() override;

    void draw() override;
    bool key(int32_t code) override;
    void activate(int32_t n) override;

    using window::set_focus;
    // With flag 1 the box takes the focus and becomes the active text entry;
    // its text is emptied unless kept, and a kept text is replaced by the
    // next typed character. Without flag 1 no box is the active entry.
    void set_focus(int32_t focus_flags, int32_t keep);

    int32_t value = 0;
    int32_t replace_on_key = 0;
    int32_t scroll = 0;
    int32_t fixed_text = 0;
    char_filter filter = nullptr;
    int32_t colour = 0;
    int32_t max_length = 0;

protected:
    int32_t style() const;
    // Scrolls on while the text from `scroll` and a "_" do not fit.
    void scroll_to_fit();
};

class message_box : public text_box {
public:
    message_box() = default;
    message_box(const char* text, ::page* owner, int32_t x, int32_t y, uint32_t new_flags, int32_t text_colour,
                window* parent_window);
    static message_box* create(const char* text, ::page* owner, int32_t x, int32_t y, uint32_t new_flags,
                               int32_t text_colour, window* parent_window);

    void activate(int32_t n) override;
};
