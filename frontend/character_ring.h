#pragma once
// The character ring: the selectable characters' portraits on a circle
// around a ring picture in the middle of the screen; a portrait posts
// ("newguy", its character). Its two forms carry a title in the middle
// (character_chooser) or a "None" button that empties a slot
// (slot_chooser). Also the page on which a tournament begins and the banner
// cut-out of the arena page.
#include <array>
#include <cstdint>

#include "ui/controls.h"
#include "ui/page.h"

class message_box;

class character_ring : public picture {
public:
    static constexpr int32_t max_characters = 9;
    static constexpr int32_t radius = 168;
    static constexpr int32_t centre_x = 320;
    static constexpr int32_t centre_y = 240;

    character_ring(::page* owner, const char* prefix, const char* ring_picture);
    ~character_ring() override;

    void handle_message(const name_string& message) override;

    // How many characters the ring offers: the configuration's count, never
    // more than the character list holds after "None".
    static int32_t selectable_count();
    // Where the centre of button i (1 to n) of n sits.
    static void button_centre(int32_t i, int32_t n, int32_t& x, int32_t& y);

    // Indices 1 to N; the others stay null.
    std::array<bitmap_button*, max_characters + 1> buttons{};
};

class character_chooser : public character_ring {
public:
    character_chooser(::page* owner, const char* prefix, const char* ring_picture, uint32_t new_flags,
                      const char* title_text);

    message_box* title_box = nullptr;
};

class slot_chooser : public character_ring {
public:
    slot_chooser(::page* owner, const char* prefix, const char* ring_picture);

    text_button* none_button = nullptr;
};

// The first page of a tournament: it continues the player's saved tournament
// or lets the player choose the hero's character on the ring.
class character_choice_page : public page {
public:
    character_choice_page();
    void open() override;
    void close() override;
    void handle_message(const name_string& message) override;

    character_chooser* chooser = nullptr;
};

extern character_choice_page g_character_choice_page;

// A hidden picture window showing the part `source` of the banner picture
// "mainmenu\banner<index + 1>.bmp"; it takes no clicks.
class banner_picture : public picture {
public:
    banner_picture(int32_t index, window* parent_window, ::page* owner, int32_t x, int32_t y, const rect& source,
                   uint32_t new_flags);
    void load(int32_t index);

    rect source_rect{};
};

// The first four characters of character c's base name ("the_" for
// "the_hero"), which name its menu pictures; empty for an index outside the
// lists.
const char* character_picture_prefix(int32_t c);
