/*
 * Runs the in-game menu as a chain of page messages, each step starting an animation or the next
 * message. "open_options_menu" builds banner and menu; a choice with value 0 slides the menu out,
 * and the end of the slide leads to "close_eye_candy", which runs the banner backwards and posts
 * the choice again with value 1. Only that second message is carried out. The choice waits in
 * g_pending_choice between the two.
 */
#include "game/ingame_menu.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "base/config/game_config.h"
#include "base/config/game_mode.h"
#include "frontend/options_menu.h"
#include "frontend/tavmenus.h"
#include "frontend/tourney_pages.h"
#include "frontend/unbuilt_pages.h"
#include "game/game.h"
#include "game/game_page.h"
#include "game/game_step.h"
#include "game/net_messages.h"
#include "platform/net_transport.h"
#include "platform/sound_system.h"
#include "ui/controls.h"
#include "ui/menu_panel.h"

namespace {

// The choice kept while the menu slides out.
name_string g_pending_choice;

// Both constants are bit masks for game_mode::features, not indices.
constexpr int32_t saves_feature = 8;
constexpr int32_t loading_disabled_feature = 1;

// The labels given to add_item double as message names, so a label changed in open_menu must be
// changed here and in carry_out too.
bool is_choice(const name_string& m) {
    return m.equals("Continue") != 0 || m.equals("Load Saved Game") != 0 || m.equals("Quit") != 0;
}

// Replaces a menu or banner still left from an earlier opening, so a repeated message does not
// leak the old windows.
void open_menu(game_page& p) {
    const bool large = game_config_object.video_mode == 1;
    const std::string banner = std::string("options\\") + g_terrain_prefix + (large ? "swordbg.ban" : "swordsm.ban");
    delete g_options_banner;
    g_options_banner = new picture(banner.c_str(), &p, 0, 0, 0, nullptr);
    if (g_options_menu != nullptr) {
        g_options_menu->delete_children();
        delete g_options_menu;
    }
    const int32_t x = large ? 80 : 41;
    const int32_t y = large ? 86 : 42;
    const int32_t w = large ? 313 : 158;
    g_options_menu = new options_menu(&p, x, y, w, 1, g_options_banner, 2);
    g_options_menu->add_item("Continue", name_string("", 0), 0);
    if ((game_mode::features & saves_feature) != 0) {
        text_button* load = g_options_menu->add_item("Load Saved Game", name_string("", 0), 0);
        // The item is shown but cannot be selected when loading is disabled or no quest game runs.
        // Features of 9 (8 + 1) give an inactive item, 8 in a quest game an active one, and
        // without bit 8 there is no item.
        const bool inactive = (game_mode::features & loading_disabled_feature) != 0 ||
                              game_object == nullptr || game_object->quest_game == 0;
        if (inactive && load != nullptr) load->flags &= ~window::selectable;
    }
    g_options_menu->add_item("Quit", name_string("", 0), 0);
    g_options_menu->targets[window::target_finished] = name_string("LIGHT_UP", 0);
    g_options_banner->set_visible(true);
    g_options_banner->image.restart(1);
    g_options_banner->anim_done = false;
    g_options_banner->targets[window::target_finished] = name_string();
    g_options_menu->show(1);
    g_options_menu->start_slide(0);
    g_options_menu->targets[window::target_finished] = name_string("LIGHT_UP", 0);
}

void start_close(const name_string& choice) {
    post_page_message(name_string("light_down", 0));
    if (g_options_menu == nullptr) return;
    g_options_menu->start_slide(1);
    g_options_menu->targets[window::target_finished] = name_string("close_eye_candy", 0);
    // The value goes from 0 to 1, which is how the handler tells the carried-out choice from the
    // click. Posting it unchanged would start the closing over again.
    g_pending_choice = name_string(choice.c_str(), choice.value + 1);
}

void close_eye_candy() {
    if (g_options_banner != nullptr) {
        g_options_banner->image.restart(-1);
        g_options_banner->anim_done = false;
        g_options_banner->targets[window::target_finished] = name_string("options_die", 0);
    }
    // Posted even when the banner is already gone, so the choice is not lost with it.
    post_page_message(g_pending_choice);
}

// "Continue" matches neither branch and needs nothing done here.
void carry_out(game_page& p, const name_string& choice) {
    if (choice.equals("Load Saved Game") != 0) {
        g_quest_page.next = &p;
        p.go_to(&g_quest_page);
    } else if (choice.equals("Quit") != 0) {
        if (game_object != nullptr) game_object->request_stop({0, 0}, "");
        // A next page already set to the battle statistics is kept, so quitting still leads there
        // first.
        if (p.next != &g_battle_stats_page) p.next = &g_main_menu_page;
    }
}

}  // namespace

void close_ingame_menu() {
    if (g_options_menu != nullptr) {
        g_options_menu->delete_children();
        delete g_options_menu;
        // Both pointers are nulled after the delete, which lets this be called again or before any
        // menu was opened.
        g_options_menu = nullptr;
    }
    delete g_options_banner;
    g_options_banner = nullptr;
}

bool handle_ingame_menu_message(game_page& p, const name_string& m) {
    if (m.value == 0 && m.equals("open_options_menu") != 0) {
        open_menu(p);
        return true;
    }
    if (m.value == 0 && is_choice(m)) {
        start_close(m);
        return true;
    }
    if (m.value == 0 && m.equals("close_eye_candy") != 0) {
        close_eye_candy();
        return true;
    }
    if (m.value == 1 && is_choice(m)) {
        carry_out(p, m);
        return true;
    }
    // Comes from Escape in end state 1 of a quest game. Unlike "Load Saved Game", it makes the
    // main menu, not this page, the one after the quest page.
    if (m.value == 0 && m.equals("Death Restore") != 0) {
        if (game_object != nullptr) game_object->end_state = 0;
        stop_all_sounds();
        g_game_keyboard = 0;
        g_quest_page.next = &g_main_menu_page;
        p.go_to(&g_quest_page);
        return true;
    }
    return false;
}

void send_chat_message(const char* text) {
    if (g_net_transport == nullptr || text == nullptr || text[0] == '\0') return;
    std::array<uint8_t, chat_size> packet{};
    packet[0] = static_cast<uint8_t>(chat_size);
    packet[1] = static_cast<uint8_t>(net_kind::chat);
    // Longer text is cut to leave one byte. The packet starts zeroed, so that byte ends the text;
    // the text itself begins at byte 4.
    const size_t n = std::min(std::strlen(text), static_cast<size_t>(chat_text_size - 1));
    std::memcpy(packet.data() + 4, text, n);
    g_net_transport->send(packet.data(), flag_set());
}
