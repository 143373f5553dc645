/*
 * Each placeholder page builds its whole picture when opened: a text naming the part, a panel
 * stretched to fit it, and a key prompt on a panel of its own. Keys and clicks both leave through
 * leave_to(), so overriding that one method redirects both.
 */
#include "frontend/unbuilt_pages.h"

#include <algorithm>
#include <string>

#include "base/config/game_config.h"
#include "frontend/melee_widget.h"
#include "frontend/tavmenus.h"
#include "game/game_page.h"
#include "platform/screen.h"
#include "render/font.h"
#include "render/palette_manager.h"
#include "ui/arrow_cursor.h"
#include "ui/text_box.h"

unbuilt_page g_quest_page("The quest is");
unbuilt_page g_cut_scene_page("The cut-scene player is");
unbuilt_page g_move_editor("The Move Editor is");

unbuilt_page::unbuilt_page(const char* missing, const char* background) : page(background), what(missing) {
    next = &g_main_menu_page;
}

void unbuilt_page::open() {
    g_screen.set_mode(640, 480, 1, game_config_object.windowed != 0 ? screen::windowed : 0);
    page::open();
    g_arrow_cursor.set_visible(1);
    std::string text = what + "\nnot built yet.";
    // The subject is read only while the page opens, so it must be filled in and NUL-terminated
    // before then; an empty one adds no third line.
    if (subject[0] != '\0') text += std::string("\n(") + subject.data() + ")";
    // A darkened panel behind the words: yellow type is hard to read on
    // the pale parchment.
    auto* panel = new melee_widget(nullptr, 150, 170, 490, 290, window::temporary, 8);
    auto* box = message_box::create(text.c_str(), this, 0, 0, window::temporary | window::centred, colour_yellow,
                                    nullptr);
    box->move_to(320, 220);
    const int32_t margin = 24;
    // The panel only ever grows: a box starting at x 140 pulls the left edge from 150 to 116,
    // while one at 200 leaves it. The top edge stays at 170.
    panel->x0 = std::min(panel->x0, box->x0 - margin);
    panel->x1 = std::max(panel->x1, box->x1 + margin);
    panel->y1 = std::max(panel->y1, box->y1 + margin);
    auto* press_panel = new melee_widget(nullptr, 0, 0, 0, 0, window::temporary, 8);
    auto* press = message_box::create("PRESS ANY KEY TO CONTINUE", this, 0, 0, window::temporary | window::centred,
                                      colour_white, nullptr);
    press->move_to(320, 420);
    // This panel starts with no size and takes its edges from the prompt, so the prompt must be
    // moved into place first.
    press_panel->x0 = press->x0 - margin;
    press_panel->y0 = press->y0 - margin / 3;
    press_panel->x1 = press->x1 + margin;
    press_panel->y1 = press->y1 + margin / 3;
}

int32_t unbuilt_page::typed_char(int32_t) {
    go_to(leave_to());
    return 1;
}

int32_t unbuilt_page::mouse_pressed(int32_t, int32_t) {
    go_to(leave_to());
    return 1;
}

page* first_game_page() { return &g_game_pages[0]; }
page* second_game_page() { return &g_game_pages[1]; }
