/*
 * Takes a tournament from the choice of a fight to its result, and also holds the arena list of
 * the free melee. The thumbnail page shows the rounds around the current one and links the fight
 * to the statistics page, which leads back to it. On its first update the statistics page uses the
 * win flag to save and advance the round, or to redirect its links to the victory page after the
 * last one. The shared state is melee_setup_object, above all its tourney_round.
 */
#include "frontend/tourney_pages.h"

#include <cstdio>

#include "base/config/game_config.h"
#include "frontend/arena_page.h"
#include "frontend/character_ring.h"
#include "frontend/fighter_portrait.h"
#include "frontend/melee_loading_page.h"
#include "frontend/melee_setup.h"
#include "frontend/melee_widget.h"
#include "frontend/tavmenus.h"
#include "frontend/unbuilt_pages.h"
#include "platform/net_transport.h"
#include "platform/screen.h"
#include "render/font.h"
#include "render/palette_manager.h"
#include "ui/controls.h"
#include "ui/menu_sound.h"
#include "ui/text_box.h"

arena_thumbnail_page g_arena_thumbnail_page;
arena_choice_page g_arena_choice_page;
battle_stats_page g_battle_stats_page;
tourney_victory_page g_tourney_victory_page;

namespace {

constexpr int32_t escape_key = 27;
constexpr const char* melee_background = "mainmenu\\meleebak.bmp";

std::string thumbnail_name(int32_t terrain) {
    char name[64];
    std::snprintf(name, sizeof name, "mainmenu\\arenath%d.bmp", terrain);
    return name;
}

const char* plural(int32_t n) { return n == 1 ? "" : "s"; }

void set_menu_mode() {
    g_screen.set_mode(640, 480, 1, game_config_object.windowed != 0 ? screen::windowed : 0);
}

}  // namespace

arena_thumbnail_page::arena_thumbnail_page() : scroller_page(melee_background) {}

void arena_thumbnail_page::open() {
    const int32_t n = tourney_list.count();
    const int32_t r = melee_setup_object.tourney_round;
    // The list runs backwards, with the last round at the top, so round t is entry n - 1 - t. With
    // 8 rounds and round 2 current, this is entry 5.
    selected = n - r - 1;
    scroller_page::open();
    for (int32_t t = n - 1; t >= 0; --t) add_entry(thumbnail_name(tourney_list[t].terrain).c_str(), "", "");
    // One entry above the current round, which puts that round in the middle row. With n = 8 and r
    // = 2 the top is 4 and the rows show rounds 3, 2 and 1. refresh() has to follow, as it shows
    // the rows from this index.
    top = n - r - 2;
    refresh();
    new picture("mainmenu\\head_bar.bmp", this, 264, 200, window::temporary, nullptr);
    for (int32_t v = 0; v < row_count; ++v) {
        const int32_t t = r + 1 - v;
        // The first round has nothing below it and the last nothing above it, so one row stays
        // without faces.
        if (t < 0 || t >= n) continue;
        const picture* row = thumbnails[static_cast<size_t>(v)];
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t c = tourney_list[t].opponents[static_cast<size_t>(k)];
            if (c == 0) continue;
            char name[64];
            std::snprintf(name, sizeof name, "mainmenu\\%ss.bmp", character_picture_prefix(c));
            auto* face = new picture(name, this, row->x1 + 10 + 85 * k, row->y0, window::temporary, nullptr);
            draw_fighter_portrait(c, face->image);
            // The bottom row is the round before the current one, so its opponents are marked as
            // beaten.
            if (v == 2)
                new picture("mainmenu\\skulbone.bmp", this, row->x1 + 42 + 85 * k, row->y0 + 30, window::temporary,
                            nullptr);
        }
    }
    thumbnails[1]->set_focus(true);
}

int32_t arena_thumbnail_page::typed_char(int32_t key) {
    if (key == escape_key) {
        go_to(&g_main_menu_page);
        return 1;
    }
    return 0;
}

void arena_thumbnail_page::handle_message(const name_string& message) {
    // The row in the message is not used: whichever thumbnail is chosen, the current round is
    // fought. The links are set again for each fight, which also undoes a redirection to the
    // victory page left by an earlier tournament.
    if (message.equals("thumbnail") != 0) {
        first_game_page()->next = &g_battle_stats_page;
        g_battle_stats_page.next = this;
        g_battle_stats_page.escape_page = this;
        go_to(&g_melee_loading_page);
    } else if (message.equals("Quit") != 0) {
        go_to(&g_main_menu_page);
    } else {
        scroller_page::handle_message(message);
    }
}

arena_choice_page::arena_choice_page() : scroller_page(melee_background) {}

void arena_choice_page::open() {
    next = &g_arena_page;
    scroller_page::open();
    // Entries are added in terrain order with none left out, because handle_message() takes the
    // entry index as the terrain number.
    for (int32_t i = 0; i < terrain_list_count(); ++i)
        add_entry(thumbnail_name(i).c_str(), melee_list_text(g_melee_name_lists.terrain_files, i),
                  melee_list_text(g_melee_name_lists.terrains, i));
    refresh();
    redraw();
}

void arena_choice_page::update() {
    // The arena page is not current while this list is open, so its network polling is carried on
    // from here.
    if (g_net_transport != nullptr) g_arena_page.poll_network();
}

void arena_choice_page::handle_message(const name_string& message) {
    if (message.equals("thumbnail") != 0) {
        const int32_t t = top + message.value;
        // With fewer arenas than rows a row can be empty; choosing it does nothing.
        if (t < 0 || t >= entry_count()) return;
        melee_setup_object.terrain = t;
        saved_net_choices.terrain = t;
        saved_net_choices.terrain_saved = 1;
        if (g_net_transport != nullptr) send_melee_sync();
        go_to(&g_arena_page);
        return;
    }
    scroller_page::handle_message(message);
}

std::string battle_stats_text(int32_t i) {
    const melee_stats& st = melee_setup_object.stats;
    const auto s = static_cast<size_t>(i);
    char state[80];
    // Under a time limit the deaths are counted. Without one, a survival time of 0 stands for a
    // fighter who never fell, so it must not be printed as a number of seconds.
    if (melee_setup_object.time_limit() != 0) {
        const int32_t deaths = melee_setup_object.player_sum(i);
        std::snprintf(state, sizeof state, "Died %d time%s", deaths, plural(deaths));
    } else if (st.survival_seconds[s] == 0) {
        std::snprintf(state, sizeof state, "Still alive");
    } else {
        std::snprintf(state, sizeof state, "Survived for\n<D=%d> seconds", st.survival_seconds[s]);
    }
    // Heads are included in the limb count and are taken out here: 5 severed limbs with 2 heads
    // among them read as "3 limbs" and "2 heads".
    const int32_t limbs = st.severed_limb_count[s] - st.severed_head_count[s];
    const int32_t heads = st.severed_head_count[s];
    char text[400];
    std::snprintf(text, sizeof text, "%s\n%s\nKilled <D=%d>\nSevered\n<D=%d> limb%s\nSevered\n<D=%d> head%s\n",
                  melee_setup_object.player_name(i), state, melee_setup_object.total_for(i), limbs, plural(limbs),
                  heads, plural(heads));
    return text;
}

// Zero seconds do not close the page at once, since update() below replaces the timed one and
// never calls it. The page stays until a key or a click.
battle_stats_page::battle_stats_page() : fading_slide(melee_background, 0, nullptr, nullptr, 0, 0) {}

void battle_stats_page::open() {
    set_menu_mode();
    fading_slide::open();
    set_shared_menu_font(new plain_font("stencils\\velbonl", 6, 2));
    new melee_widget(nullptr, 60, 56, 574, 440, window::temporary, 8);
    new tatter_stencil(this, 60, 440, 574, window::temporary, 8);
    new picture("mainmenu\\keys.bmp", this, 0, 0, window::temporary, nullptr);
    auto* title = message_box::create("Battle Statistics", this, 0, 0, window::temporary | window::centred,
                                      colour_yellow, nullptr);
    title->move_to(292, 34);
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t c = melee_setup_object.character[static_cast<size_t>(i)];
        if (c == 0) continue;
        const int32_t col = i % 2;
        const int32_t line = i / 2;
        char name[64];
        std::snprintf(name, sizeof name, "mainmenu\\%s000.bmp", character_picture_prefix(c));
        auto* face = new picture(name, this, 75 + 245 * col, 65 + 200 * line, window::temporary, nullptr);
        draw_fighter_portrait(c, face->image);
        message_box::create(battle_stats_text(i).c_str(), this, 200 + 245 * col, 65 + 200 * line,
                            window::temporary | 1, colour_yellow, nullptr);
    }
    auto* press = message_box::create("PRESS ANY KEY TO CONTINUE", this, 0, 434, window::temporary | 0x25,
                                      colour_white, nullptr);
    press->move_to(320, 434 + (press->y1 - press->y0) / 2);
}

void battle_stats_page::update() {
    if (g_net_transport != nullptr) {
        std::array<char, 64> kept{};
        const int32_t local = g_net_transport->has_session() ? g_net_transport->session().local_player() : 0;
        // The local player's name is looked up through the session and copied before the set-up is
        // replaced and the network ended, as both sources are gone afterwards.
        std::snprintf(kept.data(), kept.size(), "%s", melee_setup_object.player_name(local));
        melee_setup_object = melee_setup(kept.data());
        end_network();
    }
    if (g_player_won != 0 && melee_setup_object.tourney_round >= 0) {
        // The round is saved before it is advanced. With 8 rounds, winning round 7 leads to the
        // victory page, whose picture is chosen by the player's character and has to be set before
        // that page opens; an earlier win moves to the next round.
        melee_setup_object.save_tourney();
        if (melee_setup_object.tourney_round == tourney_list.count() - 1) {
            char name[64];
            std::snprintf(name, sizeof name, "mainmenu\\tvict%d.bmp", melee_setup_object.character[0]);
            g_tourney_victory_page.set_background_name(name);
            next = &g_tourney_victory_page;
            escape_page = &g_tourney_victory_page;
        } else {
            melee_setup_object.next_round();
        }
    }
    // update() runs again while the page is shown; without clearing the flag, one win would
    // advance a round on each frame.
    g_player_won = 0;
}

void battle_stats_page::close() {
    fading_slide::close();
    // Puts back the menu font that open() exchanged, so that the following page does not draw with
    // the statistics font.
    set_shared_menu_font(new color_font("mainmenu\\alphabe", 6, 2));
}

// The picture named here is only a starting value; the statistics page replaces it with the
// winner's own.
tourney_victory_page::tourney_victory_page()
    : fading_slide("mainmenu\\tvict3.bmp", 60, &g_main_menu_page, &g_main_menu_page, 0, 0) {}

void tourney_victory_page::open() {
    fading_slide::open();
    // The spoken line plays for character 3 in language 0 alone; others get just the text.
    if (melee_setup_object.character[0] == 3 && game_config_object.language_index == 0)
        play_menu_sound("hro_tourney_vict.wav");
    message_box::create("You\nTriumph!", this, 64, 342, window::temporary | 1, colour_yellow, nullptr);
}
