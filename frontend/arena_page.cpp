/*
 * Runs the screen on which a melee is set up: four fighter rows, a terrain and a game type, alone
 * or in a network session. The choices live in the shared melee_setup_object; handlers change it,
 * then refresh() redraws the rows and menu items from it and remembers terrain and game type for
 * the next open(). Clicks, keys and finished animations arrive as name_string messages in
 * handle_message(), where the text says what is meant and the value carries a row, an index or a
 * stage. Leaving for a list, the fighter ring or another page goes through staged_leave(), which
 * rolls up the panels, plays the swords backwards and then calls act_on_leave(). update() shows
 * the rows once the panels stand still, and either steps a session search or lets poll_network()
 * take in one packet.
 */
#include "frontend/arena_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/config/game_config.h"
#include "base/config/game_mode.h"
#include "base/errors.h"
#include "base/registry_key.h"
#include "frontend/character_ring.h"
#include "frontend/fighter_portrait.h"
#include "frontend/list_pages.h"
#include "frontend/melee_loading_page.h"
#include "frontend/melee_setup.h"
#include "frontend/message_bar.h"
#include "frontend/tavmenus.h"
#include "frontend/tourney_pages.h"
#include "frontend/unbuilt_pages.h"
#include "game/game.h"
#include "game/settings_table.h"
#include "host/debug_output.h"
#include "platform/net_transport.h"
#include "platform/screen.h"
#include "render/font.h"
#include "render/palette_manager.h"
#include "ui/controls.h"
#include "ui/menu_panel.h"
#include "ui/menu_sound.h"
#include "ui/message_queue.h"
#include "ui/text_box.h"
#include "ui/weapon_icons.h"

arena_page g_arena_page;
saved_net_choices_record saved_net_choices;
// Screen row of the portrait last clicked, 0 to 3. It is a row and not a player slot:
// melee_setup_object.row_slot turns one into the other.
int32_t selected_row = 0;
// While this or session_list_shown is non-zero, update() runs search_step() and does not poll for
// packets. It also keeps Terrain and Game Type from being selectable in a session.
int32_t waiting_for_sessions = 0;
int32_t session_list_shown = 0;
int32_t hosting_offered = 1;
// Zero while the panels are moving. update() sets it when both have come to rest and shows the
// rows; open() and reset_menus() put it back to zero so that the rows are shown again after the
// next slide.
int32_t rows_revealed = 0;
int32_t page_open_time = 0;

namespace {

constexpr int32_t escape_key = 27;
constexpr int32_t chat_key = 96;
constexpr int32_t game_type_value = 0;

// Where the rows stand once the menus are in: row 0 under the left menu,
// rows 1 to 3 down the right panel, 140 pixels apart.
constexpr int32_t left_x = 58, left_y = 67, left_right = 330, left_bottom = 423;
constexpr int32_t right_x = 418, right_y = 44, right_right = 626, right_bottom = 464;
constexpr int32_t row0_head_x = 152, row0_head_y = 246;
constexpr int32_t right_head_x = 500, right_head_y = 52, row_step = 140;
// The glow starts this far above and to the left of the portrait: row 0 has its head at 152, 246
// and its glow at 146, 240.
constexpr int32_t glow_margin = 6;
// A name stands clear under its portrait's frame (112 high), above the glow
// of the row beneath.
constexpr int32_t label_below_head = 114;
// The left banner covers x 62 to 124 (left_x + 4, 62 wide), so menu items moved to 140 stand clear
// of it.
constexpr int32_t item_x = 140;

// Longer text is cut to n - 1 characters and null becomes an empty string. The array is zeroed
// first, so no leftover bytes follow the text when the record is sent.
template <size_t n>
void copy_text(std::array<char, n>& out, const char* text) {
    out.fill('\0');
    std::snprintf(out.data(), out.size(), "%s", text != nullptr ? text : "");
}

// The format must take the character prefix as %s first and may then take the variant as %d. A
// format without %d, such as the one for portraits, ignores the extra argument.
std::string picture_name(const char* format, int32_t character, int32_t variant = 0) {
    char name[80];
    std::snprintf(name, sizeof name, format, character_picture_prefix(character), variant);
    return name;
}

// The transport can exist with no session in it, so both are tested. Code that calls
// g_net_transport->session() relies on this being true.
bool session_open() { return g_net_transport != nullptr && g_net_transport->has_session(); }

// Null is accepted because menu_item() returns null when no entry has the wanted target; callers
// pass its result straight in.
void set_selectable(window* w, bool on) {
    if (w == nullptr) return;
    if (on)
        w->flags |= window::selectable;
    else
        w->flags &= ~window::selectable;
    w->repaint();
}

void set_live(window* w, bool on) {
    if (w == nullptr) return;
    if (on)
        w->enable();
    else
        w->disable();
}

// The melee set-up made anew with the local player's name.
void reset_to_local_player() {
    // The local slot can be read while the session is still open, so callers run this before
    // end_network(). Without a session the name comes from slot 0.
    const int32_t local = session_open() ? g_net_transport->session().local_player() : 0;
    std::array<char, 64> kept{};
    // The name is copied out before the set-up is replaced, so the new one is not built from text
    // belonging to the object being overwritten.
    std::snprintf(kept.data(), kept.size(), "%s", melee_setup_object.player_name(local));
    melee_setup_object = melee_setup(kept.data());
}

void say(const char* text, int32_t seconds) {
    int32_t id = 0;
    g_message_queue.add(id, text, seconds, "");
}

}  // namespace

// Drops the flags and leaves the values in place; apply() looks at a value only when its flag is
// set.
void saved_net_choices_record::clear() {
    host_address_saved = 0;
    phone_number_saved = 0;
    session_name_saved = 0;
    melee_index_saved = 0;
    terrain_saved = 0;
}

// A choice that was not remembered leaves the current set-up as it is, so the defaults hold until
// refresh() has run once.
void saved_net_choices_record::apply() const {
    if (melee_index_saved != 0) melee_setup_object.melee_index = melee_index;
    if (terrain_saved != 0) melee_setup_object.terrain = terrain;
}

void saved_net_choices_record::remember() {
    melee_index = melee_setup_object.melee_index;
    terrain = melee_setup_object.terrain;
    melee_index_saved = 1;
    terrain_saved = 1;
}

// Sends the slot's whole state as it stands now, so melee_setup_object must be changed before the
// call. Without a transport, or for a slot outside 0 to 3, nothing happens.
void send_player_setup(int32_t slot) {
    if (g_net_transport == nullptr || slot < 0 || slot >= 4) return;
    player_setup_message m;
    m.slot = slot;
    m.character = melee_setup_object.character[static_cast<size_t>(slot)];
    m.team = melee_setup_object.team[static_cast<size_t>(slot)];
    m.ready = melee_setup_object.ready[static_cast<size_t>(slot)];
    copy_text(m.name, melee_setup_object.player_name(slot));
    const auto bytes = m.to_bytes();
    g_net_transport->send(bytes.data(), flag_set());
}

// Carries the choices that belong to the melee and not to a player. poll_network() takes this
// record from player 0 alone, so it has an effect when the host sends it.
void send_melee_sync() {
    if (g_net_transport == nullptr) return;
    melee_sync_message m;
    m.terrain = melee_setup_object.terrain;
    m.melee_index = melee_setup_object.melee_index;
    const auto bytes = m.to_bytes();
    g_net_transport->send(bytes.data(), flag_set());
}

void on_player_joined(int32_t slot) {
    char line[64];
    std::snprintf(line, sizeof line, "Player %d joined the session\n", slot);
    host::debug_output(line);
    // Away from the two set-up pages a newcomer is just announced; no set-up is sent.
    if (current_page != &g_arena_page && current_page != &g_arena_choice_page) {
        say("New player has joined session.", 5);
        return;
    }
    // The host alone answers, so the newcomer is not sent the same records by several machines.
    // The newcomer's own slot is left out, since that machine speaks for it.
    if (!session_open() || g_net_transport->session().is_host() == 0) return;
    for (int32_t s = 0; s < 4; ++s)
        if (s != slot) send_player_setup(s);
    send_melee_sync();
}

void on_player_left(int32_t slot) {
    if (slot < 0 || slot >= 4) return;
    melee_setup_object.player_left(slot);
    if (current_page == &g_arena_page) {
        play_menu_sound("s_add_player.wav");
        melee_setup_object.character[static_cast<size_t>(slot)] = 0;
        g_arena_page.refresh();
        // This must follow refresh(), which sets the same flag on rows 1 to 3 from the session's
        // state and would overwrite it.
        set_selectable(g_arena_page.heads[static_cast<size_t>(melee_setup_object.slot_row[static_cast<size_t>(slot)])],
                       true);
    } else if (game_object != nullptr) {
        char text[400];
        std::snprintf(text, sizeof text, "%s has left session %s", melee_setup_object.player_name(slot),
                      melee_setup_object.session_name.data());
        say(text, 5);
        // TODO: the fighter whose actor id is the slot leaves the cast
        // (cast::remove_actor) once the game has one.
    }
}

arena_page::arena_page() : page("mainmenu\\meleebak.bmp") {}

// Finds an entry by its click target and not by its title, because titles change: Multiplay may
// show the session's name, and Enter Arena becomes Leave Arena. The cast holds as long as no other
// child of the panel, such as the banner, is given one of these targets.
text_button* arena_page::menu_item(const char* target) const {
    if (left_menu == nullptr) return nullptr;
    for (window* child : left_menu->children)
        if (child->targets[window::target_click].equals(target) != 0) return static_cast<text_button*>(child);
    return nullptr;
}

// Gives the portrait's top left corner. Row 2, for example, is at x 500, y 52 + 140 * 1 = 192, and
// row 3 at y 332.
void arena_page::row_position(int32_t row, int32_t& x, int32_t& y) const {
    if (row == 0) {
        x = row0_head_x;
        y = row0_head_y;
    } else {
        x = right_head_x;
        y = right_head_y + row_step * (row - 1);
    }
}

void arena_page::open() {
    // The remembered terrain has to be in place before the left menu is built, because the Terrain
    // entry takes its title from it.
    saved_net_choices.apply();
    set_shared_menu_font(new color_font("mainmenu\\alphabe", 6, 2));
    char difficulty[32] = "Champion";
    user_registry().get_string("arena_difficulty", difficulty);
    const setting_value d = setting_value::from_names("Difficulty", difficulty, 1);
    // A name that gives a negative index leaves the configured difficulty unchanged.
    if (d.index >= 0) game_config_object.difficulty = d.index;
    melee_setup_object.tourney_round = -1;
    page_open_time = menu_seconds();
    rows_revealed = 0;
    g_screen.set_mode(640, 480, 1, game_config_object.windowed != 0 ? screen::windowed : 0);
    left_menu = new menu_panel(this, left_x, left_y, left_right, 4, left_y + 6, 2, true);
    right_menu = new menu_panel(this, right_x, right_y, right_right, 0, right_bottom, 2, true);
    page::open();
    // Starts without a bitmap. act_on_leave() gives it one behind the game type list and
    // close_list() takes it away again.
    background = new picture(nullptr, this, 0, 0, 0, nullptr);

    // The main menu of the left panel.
    const bool network_game_mode = game_mode::type != 0;
    left_menu->add_item("Enter Arena", name_string("Enter Arena", 0), 0);
    left_menu->add_item(melee_list_text(g_melee_name_lists.terrains, melee_setup_object.terrain),
                        name_string("Terrain", 0), 0);
    left_menu->add_item(session_open() ? melee_setup_object.session_name.data() : "Multiplay",
                        name_string("Multiplay", 0), 0);
    left_menu->add_item("Game Type", name_string("game_type", 0), 0);
    left_menu->add_item("Main Menu", name_string("Confirm Back", 0), 0);
    for (window* item : left_menu->children) item->move_to(item_x, item->y0);
    // In a network game mode one entry is fixed: Multiplay for types 1 and 3, Enter Arena for the
    // others. refresh() keeps this while no session is open, as it then resets the entries for
    // type 0 only.
    if (network_game_mode) {
        set_selectable(menu_item("Terrain"), false);
        if (game_mode::type == 1 || game_mode::type == 3)
            set_selectable(menu_item("Multiplay"), false);
        else
            set_selectable(menu_item("Enter Arena"), false);
    }
    // The panel reaches down over row 0: its height grows, its contents
    // stay rolled up above it until it slides in.
    const int32_t grow = left_bottom - left_menu->y1;
    for (window* child : left_menu->children) child->move_to(child->x0, child->y0 - grow);
    left_menu->y1 += grow;

    // The colour banners hang in the panels.
    rect source{};
    // The banner starts one panel height above the panel's top, out of view until the slide. It is
    // made after the panel has grown, so that the height is the final one and the loop above does
    // not shift it too.
    banners[0] = new banner_picture(1, left_menu, this, left_x + 4, left_y - (left_menu->y1 - left_menu->y0),
                                    source.set(0, 0, 62, 450), 0);
    // The three right banners are cut from one picture in strips of 150 lines: k = 1 takes 0 to
    // 150, k = 2 takes 150 to 300, k = 3 takes 300 to 450. On screen they are spaced 140 apart,
    // like the rows.
    for (int32_t k = 1; k < 4; ++k) {
        const int32_t y = right_y + row_step * (k - 1) - (right_menu->y1 - right_menu->y0);
        banners[static_cast<size_t>(k)] = new banner_picture(1, right_menu, this, right_x + 4, y,
                                                             source.set(0, 150 * k - 150, 62, 150 * k), 0);
    }

    for (int32_t r = 0; r < 4; ++r) {
        int32_t x = 0;
        int32_t y = 0;
        row_position(r, x, y);
        // Rows are places on the screen and slots are player numbers. Text and pictures are placed
        // by row but read by slot, and row 0 is treated as the local player's.
        const int32_t s = melee_setup_object.row_slot[static_cast<size_t>(r)];
        const int32_t c = melee_setup_object.character[static_cast<size_t>(s)];
        // The row's windows are all made hidden; update() shows them when the panels have stopped.
        // The number in the glow's file name comes from how many share the slot's team.
        glows[static_cast<size_t>(r)] =
            new picture(picture_name("mainmenu\\%sglo%d.bmp", c, melee_setup_object.count_same_team(s)).c_str(), this,
                        x - glow_margin, y - glow_margin, window::hidden, nullptr);
        picture* head = new picture(picture_name("mainmenu\\%s000.bmp", c).c_str(), this, x, y,
                                    window::hidden | window::selectable | window::enabled, nullptr);
        // The row travels as the message's value, from which handle_message() sets selected_row.
        head->targets[window::target_click] = name_string("guy", r);
        heads[static_cast<size_t>(r)] = head;
        // Row 0 is fixed in every network game mode; the other three rows are fixed as well for
        // type 1 and for types from 4 up.
        if (network_game_mode && (r == 0 || game_mode::type == 1 || game_mode::type >= 4)) set_selectable(head, false);
        name_labels[static_cast<size_t>(r)] = message_box::create(
            "", this, x, y + label_below_head, window::hidden | window::fit_title, colour_yellow, nullptr);
        hourglasses[static_cast<size_t>(r)] =
            new picture("mainmenu\\hourglas.bmp", this, x + 96, y + 36, window::hidden, nullptr);
    }

    next = &g_melee_loading_page;
    // The first game page leads on to the battle statistics page, and act_on_leave() makes that
    // page lead back here.
    first_game_page()->next = &g_battle_stats_page;

    swords[0] = new picture("mainmenu\\swordmd.ban", this, 0, 0, 0, nullptr);
    swords[1] = new picture("mainmenu\\swordmd.ban", this, 360, 0, 0, nullptr);
    ring = new slot_chooser(this, "mainmenu\\", "mainmenu\\ring05.bmp");
    show_ring(false);
    left_menu->start_slide(0);
    right_menu->start_slide(0);

    session_name_box = new text_box("", this, 320, 200, 620, 240, nullptr, window::hidden, colour_yellow, nullptr,
                                    host_session_value, 10);
    session_name_label =
        message_box::create("Name session to host", this, 0, 200, window::hidden, colour_yellow, nullptr);
    // The label's width is known only after it is made, so it is moved then to end at x 310, ten
    // pixels left of the text box at 320.
    session_name_label->move_to(310 - (session_name_label->x1 - session_name_label->x0), 200);
    // A text box shows itself as it is made, whatever its flags say (the
    // chat line below too).
    session_name_box->set_visible(false);
    session_name_label->set_visible(false);
    if (session_open()) {
        for (int32_t r = 1; r < 4; ++r) set_selectable(heads[static_cast<size_t>(r)], false);
        set_selectable(menu_item("Multiplay"), false);
    }
    const int32_t width = g_screen.display ? g_screen.display->width : 640;
    bar = new message_bar(this, 7, 0, width - 7, 72, 0, nullptr);
    g_message_bar = bar;
    const int32_t lh = shared_menu_font != nullptr ? shared_menu_font->line_height() : 12;
    chat_line = new text_box("", this, 0, 0, width, lh + 2, nullptr, window::hidden, colour_white, nullptr, chat_value,
                             32);
    chat_line->set_visible(false);
    // Comes after the windows are made, because it fills in portraits, names and the state of the
    // menu entries from the set-up.
    refresh();
    hosting_offered = 1;
}

// The page object outlives its windows and may be opened again, so pointers are nulled as well as
// deleted; other methods test them to learn whether a list, dialog or ring is up. Windows that
// were not opened are null, which delete accepts.
void arena_page::close() {
    delete ring;
    ring = nullptr;
    delete chat_line;
    chat_line = nullptr;
    delete bar;
    bar = nullptr;
    delete session_name_box;
    session_name_box = nullptr;
    delete session_name_label;
    session_name_label = nullptr;
    delete open_list;
    open_list = nullptr;
    delete quit_dialog;
    quit_dialog = nullptr;
    delete entry_dialog;
    entry_dialog = nullptr;
    delete notice;
    notice = nullptr;
    delete connection_menu;
    connection_menu = nullptr;
    delete waiting_menu;
    waiting_menu = nullptr;
    delete_setup_menu(modem_menu);
    delete_serial_panels();
    delete setup_divider;
    setup_divider = nullptr;
    connection_names.clear();
    for (auto* list : {&heads, &glows, &hourglasses}) {
        for (picture*& p : *list) {
            delete p;
            p = nullptr;
        }
    }
    for (message_box*& l : name_labels) {
        delete l;
        l = nullptr;
    }
    for (picture*& s : swords) {
        delete s;
        s = nullptr;
    }
    delete background;
    background = nullptr;
    // A window leaves its children behind when deleted: the banners hang
    // in the panels and go first.
    for (auto*& banner : banners) {
        delete banner;
        banner = nullptr;
    }
    delete left_menu;
    left_menu = nullptr;
    delete right_menu;
    right_menu = nullptr;
}

// Hides or shows the ring together with its buttons. The ring's hidden flag also serves as state:
// refresh(), update() and typed_char() read it to tell whether a fighter is being chosen.
void arena_page::show_ring(bool on) {
    if (ring == nullptr) return;
    ring->set_visible(on);
    for (bitmap_button* b : ring->buttons)
        if (b != nullptr) b->set_visible(on);
}

// Brings the page into line with melee_setup_object and the session. It must be called after
// either has changed and may be called at any time between open() and close(), since windows that
// do not exist are skipped.
void arena_page::refresh() {
    const bool with_session = session_open();
    for (int32_t r = 0; r < 4; ++r) {
        const int32_t s = melee_setup_object.row_slot[static_cast<size_t>(r)];
        const auto us = static_cast<size_t>(s);
        const int32_t c = melee_setup_object.character[us];
        picture* glow = glows[static_cast<size_t>(r)];
        picture* head = heads[static_cast<size_t>(r)];
        if (glow != nullptr) {
            // Repainting before and after the change covers the area of the old picture as well as
            // that of the new one.
            glow->repaint();
            glow->set_bitmap(picture_name("mainmenu\\%sglo%d.bmp", c, melee_setup_object.count_same_team(s)).c_str());
            glow->repaint();
        }
        if (head != nullptr) {
            head->repaint();
            head->set_bitmap(picture_name("mainmenu\\%s000.bmp", c).c_str());
            draw_fighter_portrait(c, head->image);
            head->repaint();
        }
        picture* hourglass = hourglasses[static_cast<size_t>(r)];
        // Hourglasses mark slots that are ready in a session. While the ring is up they are left
        // as they are, because the headring message has hidden them.
        if (hourglass != nullptr && (ring == nullptr || (ring->flags & window::hidden) != 0)) {
            const bool shown = with_session && melee_setup_object.ready[us] != 0 && rows_revealed != 0;
            hourglass->set_visible(shown);
        }
        if (with_session) {
            net_session& session = g_net_transport->session();
            // A slot that nobody holds is shown as AI when it has a fighter, or with entry 0 of
            // the character list when its character is 0, meaning empty.
            if (session.is_local_or_active(s) == 0)
                melee_setup_object.set_player_name(c > 0 ? "AI" : melee_list_text(g_melee_name_lists.characters, 0), s);
            // In a session only the host may choose fighters for rows 1 to 3, and only where no
            // player is active.
            if (r > 0)
                set_selectable(head, session.is_host() != 0 && session.player_active(s) == 0);
        } else if (r > 0) {
            // Without a session these rows are named after their fighter. Row 0 is left out so
            // that the player's own name stays.
            melee_setup_object.set_player_name(melee_list_text(g_melee_name_lists.characters, c), s);
        }
        message_box* label = name_labels[static_cast<size_t>(r)];
        if (label != nullptr) {
            label->repaint();
            label->set_title(melee_setup_object.player_name(s));
            label->repaint();
        }
    }
    text_button* enter = menu_item("Enter Arena");
    if (with_session) {
        net_session& session = g_net_transport->session();
        // While the quit dialog is up the entry is left alone, as the page's windows are disabled
        // at that time.
        if (quit_dialog == nullptr && enter != nullptr) {
            const bool ready = melee_setup_object.ready[static_cast<size_t>(melee_setup_object.row_slot[0])] != 0;
            const bool others = session.player_count() > 1;
            set_selectable(enter, ready || others);
            // toggle_ready() disables the whole page for a ready player; this turns the one entry
            // back on, so that Leave Arena can still be clicked.
            if (ready) set_live(enter, true);
        }
        set_selectable(menu_item("Multiplay"), false);
        const bool host_choice = session.is_host() != 0 && waiting_for_sessions == 0;
        set_selectable(menu_item("Terrain"), host_choice);
        set_selectable(menu_item("game_type"), host_choice);
    } else {
        // Character 0 is an empty slot, and a melee needs two fighters. With characters 3, 0, 0, 0
        // the count is 1 and Enter Arena cannot be selected.
        int32_t fighters = 0;
        for (int32_t c : melee_setup_object.character)
            if (c > 0) ++fighters;
        if (game_mode::type == 0) {
            set_selectable(enter, fighters > 1);
            set_selectable(menu_item("Multiplay"), true);
            set_selectable(menu_item("Terrain"), true);
            set_selectable(menu_item("game_type"), true);
        }
    }
    if (left_menu != nullptr) {
        const char* terrain = melee_list_text(g_melee_name_lists.terrains, melee_setup_object.terrain);
        if (text_button* t = menu_item("Terrain"); t != nullptr && t->title != terrain) t->set_title(terrain);
        // The index is checked before it is used on the list; out of range, the old title stays.
        if (melee_setup_object.melee_index >= 0 && melee_setup_object.melee_index < melee_list.count()) {
            const char* type = melee_list[melee_setup_object.melee_index].short_name.data();
            if (text_button* g = menu_item("game_type"); g != nullptr && g->title != type) g->set_title(type);
        }
    }
    redraw();
    saved_net_choices.remember();
}

// Undoes staged_leave(): the swords play forwards and the panels slide in again. The finish
// targets are emptied because they still hold the messages of the last leave, which would
// otherwise be sent again when these animations end.
void arena_page::reset_menus() {
    for (picture* s : swords) {
        if (s == nullptr) continue;
        s->set_visible(true);
        s->image.restart(1);
        s->anim_done = false;
        s->targets[window::target_finished] = name_string("", 0);
    }
    for (menu_panel* m : {left_menu, right_menu}) {
        if (m == nullptr) continue;
        m->set_visible(true);
        m->start_slide(0);
        m->targets[window::target_finished] = name_string("", 0);
    }
    rows_revealed = 0;
}

void arena_page::update() {
    // The minute counts from open() and is not extended by input. It applies only when bit 4 of
    // the game mode's features is set.
    if (menu_seconds() - page_open_time > 60 && (game_mode::features & 4) != 0) {
        go_to(&g_main_menu_page);
        return;
    }
    if (ring != nullptr && (ring->flags & window::hidden) == 0 && session_open()) {
        net_session& session = g_net_transport->session();
        // A player may join and take the slot whose fighter is just being chosen. The value -1
        // closes the ring without changing the slot.
        const int32_t s = melee_setup_object.row_slot[static_cast<size_t>(selected_row & 3)];
        if (s != session.local_player() && session.player_active(s) != 0) post_page_message(name_string("newguy", -1));
    }
    g_message_queue.show_next();
    // Open panels may still be moving; a step of 0 on both means that they have come to rest.
    if (rows_revealed == 0 && left_menu != nullptr && right_menu != nullptr && left_menu->is_open() &&
        right_menu->is_open() && left_menu->step == 0 && right_menu->step == 0) {
        // Set before refresh(), which shows no hourglass while it is 0.
        rows_revealed = 1;
        for (size_t r = 0; r < 4; ++r) {
            glows[r]->set_visible(true);
            heads[r]->set_visible(true);
            name_labels[r]->set_visible(true);
        }
        refresh();
    }
    if (g_net_transport == nullptr) return;
    if (waiting_for_sessions != 0 || session_list_shown != 0) {
        search_step();
        return;
    }
    if (poll_network() != 0) refresh();
}

// Handles at most one packet a call and returns 1 when the page must be refreshed, 0 when nothing
// visible has changed or the packet was refused.
int32_t arena_page::poll_network() {
    if (!session_open()) return 0;
    // Slot 0 is the host's, and on_player_left() sets a leaver's character to 0, so an empty slot
    // 0 in an open session means that the host has gone.
    if (melee_setup_object.character[0] == 0) {
        reset_to_local_player();
        end_network();
        say("Host quit", 10);
        post_page_message(name_string("host_quit", 0));
        return 1;
    }
    try {
        // The buffer is zeroed, so the kind at byte 1 can be read even from a packet of one byte.
        std::array<uint8_t, net_max_packet> message{};
        int32_t player = -1;
        const int32_t length = g_net_transport->receive(message.data(), player, 0, 0.6f);
        if (length <= 0 || player < 0 || player >= 4) return 0;
        net_session& session = g_net_transport->session();
        switch (message[1]) {
        case player_setup_kind: {
            player_setup_message m;
            if (!m.from_bytes(message.data(), static_cast<size_t>(length))) return 0;
            // A machine speaks for its own slot; the host also for the
            // computer opponents nobody holds.
            const bool allowed = m.slot == player || (player == 0 && m.slot >= 0 && m.slot < 4 &&
                                                      session.player_active(m.slot) == 0 &&
                                                      m.slot != session.local_player());
            // Slot and character are checked before use, as both become indexes here and in
            // refresh(). A record that fails is dropped whole and changes nothing.
            if (!allowed || m.slot < 0 || m.slot >= 4 || m.character < 0 || m.character >= character_list_count())
                return 0;
            const auto s = static_cast<size_t>(m.slot);
            if (m.character != melee_setup_object.character[s]) play_menu_sound("s_add_player.wav");
            melee_setup_object.team[s] = m.team;
            melee_setup_object.character[s] = m.character;
            // Acts only when readiness changes, comparing it as yes or no. player_left() is also
            // what toggle_ready() calls to take readiness back.
            if ((m.ready != 0) != (melee_setup_object.ready[s] != 0)) {
                if (m.ready != 0)
                    melee_setup_object.player_ready(m.slot);
                else
                    melee_setup_object.player_left(m.slot);
            }
            const std::string name = player_name_from(m.name.data());
            melee_setup_object.set_player_name(name.empty() ? "Player" : name.c_str(), m.slot);
            return 1;
        }
        case melee_sync_kind: {
            melee_sync_message m;
            if (player != 0 || !m.from_bytes(message.data(), static_cast<size_t>(length))) return 0;
            // Both values index lists later on, so a record with either out of range is refused
            // and neither value is taken.
            if (m.terrain < 0 || m.terrain >= terrain_list_count() || m.melee_index < 0 ||
                m.melee_index >= melee_list.count())
                return 0;
            melee_setup_object.terrain = m.terrain;
            melee_setup_object.melee_index = m.melee_index;
            return 1;
        }
        case leaving_kind:
            melee_setup_object.player_left(player);
            return 0;
        case chat_kind: {
            std::array<char, 129> text{};
            // The text follows a header of 4 bytes. At most 128 bytes are copied into the zeroed
            // array of 129, so it stays terminated: a packet of 132 gives 128 bytes, one of 4 or
            // less gives none.
            const size_t n = std::min<size_t>(static_cast<size_t>(length) > 4 ? static_cast<size_t>(length) - 4 : 0,
                                              text.size() - 1);
            std::memcpy(text.data(), message.data() + 4, n);
            char line[260];
            std::snprintf(line, sizeof line, "%s: %s", melee_setup_object.player_name(player), text.data());
            say(line, 5);
            return 0;
        }
        default:
            return 0;
        }
    } catch (const connection_error& error) {
        // A failed connection ends the session but not the page: the player goes back to a fresh
        // set-up under the same name, with the error shown for 15 seconds.
        reset_to_local_player();
        end_network();
        say(error.what(), 15);
        return 1;
    }
}

// Returns 1 when the key has been used up here and 0 when it has not.
int32_t arena_page::typed_char(int32_t key) {
    if (key == escape_key) {
        // A ready player cannot back out with Escape; readiness has to be taken back first through
        // Leave Arena.
        if (session_open() &&
            melee_setup_object.ready[static_cast<size_t>(g_net_transport->session().local_player())] != 0)
            return 1;
        // Escape closes what is uppermost, in this order: the ring, an open list, a set-up step
        // with the menu rolled up, the chat line. Only when none of these is up does it ask about
        // quitting. The game type list uses up the key without closing; the session list is
        // cancelled.
        if (ring != nullptr && (ring->flags & window::hidden) == 0)
            post_page_message(name_string("newguy", -1));
        else if (open_list != nullptr) {
            if (session_list_shown != 0) post_page_message(name_string("cancel", 0));
        } else if (left_menu != nullptr && !left_menu->is_open() && left_menu->step == 0)
            post_page_message(name_string("cancel", 0));
        else if (chat_line != nullptr && (chat_line->flags & window::hidden) == 0) {
            chat_line->set_visible(false);
            chat_line->set_focus(0, 0);
        } else
            post_page_message(name_string("Confirm Back", 0));
        return 1;
    }
    // The key is used up even without a session, when there is no one to chat with and the line
    // stays hidden.
    if (key == chat_key) {
        if (session_open() && chat_line != nullptr) {
            chat_line->set_visible(true);
            chat_line->set_focus(1, 0);
        }
        return 1;
    }
    return 0;
}

// A chain of stages in which the text stays the same and the value counts on. For Back with 0 the
// rows vanish and both panels slide out; the right one then sends Back with 1 and the left one
// Back with 2, each of which plays a sword backwards. The right sword's end sends Back with 3,
// which carries out the action.
void arena_page::staged_leave(const name_string& message) {
    const char* text = message.c_str();
    switch (message.value) {
    case 0:
        // In a session this entry does not leave the page but switches the local player's
        // readiness.
        if (message.equals("Enter Arena") != 0 && session_open()) {
            toggle_ready();
            return;
        }
        for (size_t r = 0; r < 4; ++r) {
            glows[r]->set_visible(false);
            heads[r]->set_visible(false);
            name_labels[r]->set_visible(false);
            hourglasses[r]->set_visible(false);
        }
        right_menu->start_slide(1);
        right_menu->targets[window::target_finished] = name_string(text, 1);
        left_menu->start_slide(1);
        left_menu->targets[window::target_finished] = name_string(text, 2);
        break;
    case 1:
        swords[1]->targets[window::target_finished] = name_string(text, 3);
        swords[1]->image.restart(-1);
        swords[1]->anim_done = false;
        break;
    case 2:
        // Only the right sword carries the message on, so this target is emptied and the action
        // runs once.
        swords[0]->targets[window::target_finished] = name_string("", 0);
        swords[0]->image.restart(-1);
        swords[0]->anim_done = false;
        break;
    case 3:
        act_on_leave(text);
        break;
    default:
        break;
    }
}

void arena_page::act_on_leave(const char* text) {
    const name_string m(text, 0);
    if (m.equals("Back") != 0) {
        end_network();
        go_to(&g_main_menu_page);
    } else if (m.equals("Enter Arena") != 0) {
        // The statistics page comes back here whether it is finished or left with Escape.
        g_battle_stats_page.next = this;
        g_battle_stats_page.escape_page = this;
        go_to(next);
    } else if (m.equals("headring_prep") != 0) {
        post_page_message(name_string("headring", 0));
    } else if (m.equals("Multiplay") != 0) {
        // An empty slot 0 would be read by poll_network() as the host having quit, so a fighter is
        // put there before a session can start.
        if (melee_setup_object.character[0] == 0) melee_setup_object.character[0] = 3;
        open_connection_menu();
    } else if (m.equals("game_type") != 0) {
        if (background != nullptr) {
            background->set_bitmap("mainmenu\\scroller.bmp");
            background->repaint();
        }
        open_list = scroll_list::create(this, 105, 41, 581, 420, game_type_value, 0, "", 0, true, 563);
        // The entry's index in melee_list travels as the message's value, and game_type_change
        // uses it as the new melee_index.
        for (int32_t i = 0; i < melee_list.count(); ++i)
            open_list->set_entries(melee_list[i].long_name.data(), name_string("game_type_change", i), 1);
        open_list->refresh();
        if (!open_list->children.empty()) open_list->children[0]->set_focus(true);
        list_refresh_time = menu_seconds();
        redraw();
    }
}

// Needs an open session, which staged_leave() checks before calling. The set-up is changed before
// it is sent, since send_player_setup() reads it, and refresh() comes last, because it turns Enter
// Arena back on after the page is disabled.
void arena_page::toggle_ready() {
    const int32_t local = g_net_transport->session().local_player();
    const auto l = static_cast<size_t>(local);
    text_button* enter = menu_item("Enter Arena");
    if (melee_setup_object.ready[l] == 0) {
        melee_setup_object.player_ready(local);
        send_player_setup(local);
        if (enter != nullptr) enter->set_title("Leave Arena");
        enable_page_windows(false);
    } else {
        melee_setup_object.player_left(local);
        send_player_setup(local);
        if (enter != nullptr) enter->set_title("Enter Arena");
        enable_page_windows(true);
    }
    refresh();
}

// Also clears session_list_shown, so that update() goes back to polling and Escape no longer tries
// to cancel a session list.
void arena_page::close_list() {
    delete open_list;
    open_list = nullptr;
    session_list_shown = 0;
    if (background != nullptr) {
        background->set_bitmap(nullptr);
        background->repaint();
    }
}

void arena_page::handle_message(const name_string& message) {
    // A value at or above 0x8000 says what a message is, whatever its text:
    // a session or a chat line called "Back" is no menu choice.
    if (message.value == cancel_message_value) {
        if (message.equals(notice_answer) != 0) notice = nullptr;
        cancel_setup();
        return;
    }
    // Messages of the connection set-up are tried first. Quit answers and chat lines are kept from
    // it by their value, because they are handled below.
    if (message.value != quit_answer_value && message.value != chat_value && handle_setup_message(message)) return;
    const bool chat = message.value == chat_value;
    // The later stages of a leave come back with the same text and the values 1 to 3, so this test
    // must let them through to staged_leave() as well.
    const bool staged = !chat && (message.equals("Back") != 0 || message.equals("Enter Arena") != 0 ||
                                  message.equals("headring_prep") != 0 || message.equals("Multiplay") != 0 ||
                                  message.equals("game_type") != 0);
    if (staged) {
        staged_leave(message);
    } else if (chat) {
        if (session_open() && message.text[0] != '\0') {
            std::array<uint8_t, 132> line{};
            line[0] = 132;
            line[1] = chat_kind;
            // A longer line is cut; the record keeps its closing zero.
            const size_t length = std::min(std::strlen(message.c_str()), line.size() - 5);
            std::memcpy(line.data() + 4, message.c_str(), length);
            g_net_transport->send(line.data(), flag_set());
        }
        if (chat_line != nullptr) {
            chat_line->set_visible(false);
            chat_line->set_focus(0, 0);
        }
    } else if (message.equals("terrain") != 0) {
        go_to(&g_arena_choice_page);
    } else if (message.equals("guy") != 0) {
        selected_row = std::clamp(message.value, 0, 3);
        // The ring does not open at once: headring_prep goes through the staged leave, at whose
        // end act_on_leave() posts headring.
        post_page_message(name_string("headring_prep", 0));
    } else if (message.equals("headring") != 0) {
        // The whole page is disabled first, and then the ring and its buttons are enabled one by
        // one, so that nothing behind the ring can be clicked.
        enable_page_windows(false);
        redraw();
        for (picture* h : hourglasses) h->set_visible(false);
        show_ring(true);
        set_live(ring, true);
        for (bitmap_button* b : ring->buttons) set_live(b, true);
        const bool own_slot_in_session = session_open() && selected_row == 0;
        // In a session the local player cannot empty the own slot; for the host, an empty slot 0
        // would also end the session in poll_network().
        set_live(ring->none_button, !own_slot_in_session);
        if (ring->buttons[1] != nullptr) ring->buttons[1]->set_focus(true);
    } else if (message.equals("newguy") != 0) {
        play_menu_sound("s_click1.wav");
        const int32_t s = melee_setup_object.row_slot[static_cast<size_t>(selected_row & 3)];
        const int32_t c = message.value;
        // The value -1, sent by Escape and by update(), fails this test, so the ring closes and
        // the old fighter stays. The lower limit of 1 keeps 0, the empty slot, valid even when the
        // character list is empty.
        if (c >= 0 && c < std::max(1, character_list_count())) {
            melee_setup_object.character[static_cast<size_t>(s)] = c;
            if (selected_row != 0)
                melee_setup_object.set_player_name(melee_list_text(g_melee_name_lists.characters, c), s);
            send_player_setup(s);
        }
        // The ring is hidden before refresh(), which does not touch the hourglasses while it is
        // visible.
        show_ring(false);
        refresh();
        enable_page_windows(true);
        reset_menus();
    } else if (message.equals("cancel") != 0) {
        cancel_setup();
    } else if (message.equals("game_type_change") != 0) {
        close_list();
        redraw();
        enable_page_windows(true);
        reset_menus();
        if (message.value >= 0 && message.value < melee_list.count()) {
            melee_setup_object.melee_index = message.value;
            saved_net_choices.melee_index = message.value;
            saved_net_choices.melee_index_saved = 1;
            if (session_open()) send_melee_sync();
        }
        refresh();
    } else if (message.equals("host_quit") != 0) {
        if (text_button* m = menu_item("Multiplay")) m->set_title("Multiplay");
        end_network();
        refresh();
    } else if (message.equals("Confirm Back") != 0) {
        enable_page_windows(false);
        // A second request may come while the dialog is still up, so the earlier one is deleted
        // before it is replaced.
        delete quit_dialog;
        quit_dialog = dialog::create(this, "    Quit<D= >Arena<D=?>", "", 0, quit_answer_value, dialog::kind_yes_no,
                                     nullptr, 8, 0, 0);
    } else if (message.value == quit_answer_value && (message.equals("No") != 0 || message.equals("Yes") != 0)) {
        // The answer is read before the dialog that asked for it is deleted.
        const bool yes = message.equals("Yes") != 0;
        delete quit_dialog;
        quit_dialog = nullptr;
        enable_page_windows(true);
        // Back is posted with the value 0, so quitting takes the same staged way out as any other
        // leave, and the network is ended at the last stage.
        if (yes) post_page_message(name_string("Back", 0));
        redraw();
    }
}
