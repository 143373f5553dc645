/*
 * Lays the selectable characters' portraits out on a circle and runs the page on which a
 * tournament picks its hero from them. A portrait carries its character's index in a "newguy"
 * message, and the None button carries 0, so whoever receives the choice reads it from
 * message.value. The page either finds a saved tournament and moves on without building a ring, or
 * stores the choice in slot 0 of the melee set-up and goes to its next page. The banner window at
 * the end cuts one rectangle out of a numbered picture.
 */
#include "frontend/character_ring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/config/game_config.h"
#include "frontend/fighter_portrait.h"
#include "frontend/melee_setup.h"
#include "frontend/tourney_pages.h"
#include "platform/screen.h"
#include "render/palette_manager.h"
#include "ui/menu_sound.h"
#include "ui/text_box.h"

character_choice_page g_character_choice_page;

namespace {

// The ring's swoosh as the pointer comes onto a portrait.
constexpr const char* swoosh_sound = "s_swoosh.wav";

}  // namespace

// The text sits in one static buffer that the next call overwrites, so use or copy it before
// asking for another character.
const char* character_picture_prefix(int32_t c) {
    static std::array<char, 5> prefix{};
    prefix.fill('\0');
    std::snprintf(prefix.data(), prefix.size(), "%.4s", melee_list_text(g_melee_name_lists.character_bases, c));
    return prefix.data();
}

// Entry 0 of the character list is "None", so one is taken off its length. With 12 configured and
// 8 listed the result is 7; the clamp keeps it within the indices that buttons can hold.
int32_t character_ring::selectable_count() {
    const int32_t listed = std::max(0, character_list_count() - 1);
    return std::clamp(std::min(game_config_object.character_count, listed), 0, max_characters);
}

// Button 1 sits at angle 0 and the rest follow at equal steps. For n = 4, button 1 lands on (488,
// 240), button 2 on (320, 408) and button 3 on (152, 240).
void character_ring::button_centre(int32_t i, int32_t n, int32_t& x, int32_t& y) {
    const double angle = n > 0 ? static_cast<double>(i - 1) / n * 2.0 * 3.14159265358979323846 : 0.0;
    x = static_cast<int32_t>(centre_x + radius * std::cos(angle));
    y = static_cast<int32_t>(centre_y + radius * std::sin(angle));
}

character_ring::character_ring(::page* owner, const char* prefix, const char* ring_picture) {
    create(ring_picture, owner, 0, 0, window::centred, nullptr);
    move_to(centre_x, centre_y);
    const int32_t n = selectable_count();
    for (int32_t i = 1; i <= n; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%s00", prefix, character_picture_prefix(i));
        auto* button = new bitmap_button(name, name_string("newguy", i), owner, 0, 0, nullptr, window::centred);
        draw_fighter_portrait(i, button->images);
        // The portrait has been drawn into the images by now, so the button's extent is taken from
        // images[0] before it is moved into place.
        button->x1 = button->x0 + button->images[0].width();
        button->y1 = button->y0 + button->images[0].height();
        int32_t x = 0;
        int32_t y = 0;
        button_centre(i, n, x, y);
        button->move_to(x, y);
        button->bring_to_front();
        button->targets[window::target_focus] = name_string("RING_SWOOSH", 0);
        buttons[static_cast<size_t>(i)] = button;
    }
}

// The portraits were created without a parent, so they are deleted one by one here; unused entries
// are null, which delete accepts.
character_ring::~character_ring() {
    for (bitmap_button*& b : buttons) {
        delete b;
        b = nullptr;
    }
    delete_children();
}

void character_ring::handle_message(const name_string& message) {
    if (message.equals("RING_SWOOSH") != 0) {
        play_menu_sound(swoosh_sound);
        return;
    }
    picture::handle_message(message);
}

character_chooser::character_chooser(::page* owner, const char* prefix, const char* ring_picture, uint32_t new_flags,
                                     const char* title_text)
    : character_ring(owner, prefix, ring_picture) {
    title_box = message_box::create(title_text, owner, 0, 0, new_flags | window::centred, colour_grey, this);
    title_box->move_to((x0 + x1) / 2, (y0 + y1) / 2);
    bring_to_front();
}

slot_chooser::slot_chooser(::page* owner, const char* prefix, const char* ring_picture)
    : character_ring(owner, prefix, ring_picture) {
    none_button = new text_button("None", name_string("newguy", 0), owner, 0, 0, this, flags | window::centred);
    none_button->move_to((x0 + x1) / 2, (y0 + y1) / 2);
    bring_to_front();
}

character_choice_page::character_choice_page() : page("mainmenu\\meleebak.bmp") {}

void character_choice_page::open() {
    // With a saved tournament the page posts a message to itself, which handle_message answers by
    // going to the thumbnail page. No chooser is made, and close then deletes a null pointer.
    if (melee_setup_object.load_tourney() == 1) {
        page::open();
        post_page_message(name_string("Already Got One", 0));
        return;
    }
    g_screen.set_mode(640, 480, 1, game_config_object.windowed != 0 ? screen::windowed : 0);
    page::open();
    chooser = new character_chooser(this, "mainmenu\\", "mainmenu\\ring05.bmp", window::centred,
                                    "Choose\nyour\ncharacter:");
    chooser->set_visible(true);
    // The keys choose on the ring too: the light starts on the character
    // the set-up already holds for the player (the hero of a new one).
    const int32_t held = melee_setup_object.character[0];
    bitmap_button* lit = held > 0 && held < static_cast<int32_t>(chooser->buttons.size())
                             ? chooser->buttons[static_cast<size_t>(held)]
                             : nullptr;
    // A held character beyond selectable_count has a null entry, so the first portrait is lit
    // instead; with no selectable characters nothing takes the focus.
    if (lit == nullptr && chooser->buttons.size() > 1) lit = chooser->buttons[1];
    if (lit != nullptr) lit->set_focus(true);
}

void character_choice_page::close() {
    delete chooser;
    chooser = nullptr;
}

void character_choice_page::handle_message(const name_string& message) {
    if (message.equals("Newguy") != 0) {
        melee_setup_object.character[0] = message.value;
        go_to(next);
    } else if (message.equals("Already Got One") != 0) {
        go_to(&g_arena_thumbnail_page);
    }
}

banner_picture::banner_picture(int32_t index, window* parent_window, ::page* owner, int32_t x, int32_t y,
                               const rect& source, uint32_t new_flags) {
    // load measures its cut-out from source_rect, so the rectangle is stored first.
    source_rect = source;
    init(owner, x, y, x + source.x1 - source.x0, y + source.y1 - source.y0, new_flags | window::hidden, parent_window,
         nullptr);
    load(index);
}

// A later call changes the banner in place: the window keeps its top left corner and takes the
// size of source_rect.
void banner_picture::load(int32_t index) {
    char name[64];
    std::snprintf(name, sizeof name, "mainmenu\\banner%d.bmp", index + 1);
    // Copied whole, key pixels included; the cut-out is drawn keyed.
    const bitmap_imp whole(name, -1);
    const int32_t w = source_rect.x1 - source_rect.x0;
    const int32_t h = source_rect.y1 - source_rect.y0;
    image = animbmp(w, h, g_key_colour, 1);
    image.blit(whole, 0, 0, source_rect.x0, source_rect.y0, source_rect.x1, source_rect.y1);
    image.transparent = g_key_colour;
    transparent_colour = g_key_colour;
    x1 = x0 + w;
    y1 = y0 + h;
}
