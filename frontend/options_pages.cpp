/*
 * Runs two full-screen pages and a sound test. Each page sets the screen mode and font in open,
 * builds its windows, and in close deletes them and puts the coloured font back. The options page
 * wraps an options_menu and adds items whose names come back to its handle_message as page
 * changes. The difficulty page numbers its choices as they are added and writes the chosen number
 * through a pointer given to build_question.
 */
#include "frontend/options_pages.h"

#include <string>
#include <vector>

#include "base/config/game_config.h"
#include "base/config/game_mode.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "base/registry_key.h"
#include "frontend/control_layout.h"
#include "frontend/credits_page.h"
#include "frontend/custom_moves_page.h"
#include "frontend/list_pages.h"
#include "frontend/melee_widget.h"
#include "frontend/options_menu.h"
#include "frontend/page_windows.h"
#include "frontend/tavmenus.h"
#include "game/game.h"
#include "host/clock.h"
#include "platform/screen.h"
#include "platform/sound_system.h"
#include "render/font.h"
#include "render/palette_manager.h"
#include "ui/arrow_cursor.h"
#include "ui/controls.h"
#include "ui/menu_panel.h"
#include "ui/text_box.h"
#include "ui/weapon_icons.h"

options_page g_options_page;
difficulty_page g_difficulty_page;

namespace {

constexpr int32_t escape_key = 27;
constexpr int32_t shade_level = 8;
constexpr const char* list_background = "mainmenu\\questbak.bmp";

// Both pages place their windows by fixed coordinates that assume this 640 by 480 screen.
void use_menu_screen() { g_screen.set_mode(640, 480, 1, game_config_object.windowed != 0 ? screen::windowed : 0); }

}  // namespace

// --- The options page -------------------------------------------------------------

options_page::options_page() : page(list_background) { next = &g_main_menu_page; }

void options_page::open() {
    // Must come before the menu is made, because the menu's constructor takes its picture prefix
    // from this string.
    g_terrain_prefix.clear();
    use_menu_screen();
    page::open();
    // Set before the menu is built, since the menu measures line heights and text widths with the
    // shared font.
    set_shared_menu_font(new plain_font("stencils\\velbonl", 6, 2));
    g_arrow_cursor.set_visible(1);
    // The menu receives this picture as its banner and moves it, but the page keeps ownership and
    // deletes it in close.
    sword = new picture("mainmenu\\swordbg.ban", this, 120, 0, 0, nullptr);
    menu = new options_menu(this, 80, 86, 313, 0, sword, 0);
    // The menu makes its values hidden; this message turns them on.
    post_page_message(name_string("LIGHT_UP", 0));
    char renderer[32] = "";
    user_registry().get_string("RL_DLL_NAME", renderer);
    // The item is offered only while a renderer name is stored in the registry.
    if (renderer[0] != '\0') menu->add_item("Re-enable 3D Detection", name_string("", 0), 0);
    menu->add_item("Custom Moves", name_string("", 0), 0);
    if (!demo_game()) menu->add_item("Credits", name_string("", 0), 0);
    menu->add_item("Back", name_string("", 0), 0);
}

void options_page::close() {
    // Children go before the menu itself, whose destructor does not delete its items.
    // delete_window leaves null behind, so closing twice deletes nothing twice.
    if (menu != nullptr) menu->delete_children();
    delete_window(menu);
    delete_window(sword);
    set_shared_menu_font(new color_font("mainmenu\\alphabe", 6, 2));
}

// Escape undoes one layer at a time: first a visible control layout screen, then an open value
// list, and only then the page itself.
int32_t options_page::typed_char(int32_t key) {
    if (key != escape_key) return 0;
    if (g_control_layout != nullptr && (g_control_layout->flags & window::hidden) == 0)
        post_page_message(name_string("Hide Control Layout", 0));
    else if (menu != nullptr && menu->open_list >= 0)
        menu->close_all();
    else
        post_page_message(name_string("Back", 0));
    return 1;
}

void options_page::handle_message(const name_string& message) {
    if (message.equals("Re-enable 3D Detection") != 0) {
        user_registry().set_string("RL_DLL_NAME", "");
        // Going to the page itself has open build the menu again from the changed registry value.
        go_to(this);
    } else if (message.equals("Custom Moves") != 0) {
        // Setting next first makes the other page return here rather than to wherever it last led.
        g_custom_moves_page.next = this;
        go_to(&g_custom_moves_page);
    } else if (message.equals("Back") != 0) {
        go_to(&g_main_menu_page);
    } else if (message.equals("Credits") != 0) {
        g_credits_page.next = this;
        go_to(&g_credits_page);
    }
    page::handle_message(message);
}

// --- The difficulty page --------------------------------------------------------

difficulty_page::difficulty_page() : page(list_background) { next = &g_main_menu_page; }

// Does nothing more after a normal close, because release_windows leaves the pointers null.
difficulty_page::~difficulty_page() { release_windows(); }

void difficulty_page::release_windows() {
    if (panel != nullptr) panel->delete_children();
    delete_window(panel);
    delete_window(sword);
    delete_window(frame);
    delete_window(divider);
    delete_window(edge);
    delete_window(question_box);
    // Numbering starts from 0 again for the next question.
    choices = 0;
}

void difficulty_page::open() {
    use_menu_screen();
    page::open();
    set_shared_menu_font(new plain_font("stencils\\velbonl", 6, 2));
    build_question("What difficulty\nlevel?", &game_config_object.difficulty, 20);
    // The order is the stored number: Squire 0, Knight 1, Champion 2, Lord 3.
    for (const char* choice : {"Squire", "Knight", "Champion - Default", "Lord"}) add_choice(choice);
    // Added past add_choice, so it has no number and does not raise the count that handle_message
    // checks against.
    panel->add_item("Cancel", name_string("", 0), 0);
    // The default gets the focus only when the panel's slide has ended.
    panel->targets[window::target_finished] = name_string("set_default", 0);
}

// Releases an earlier question first, so it can be called repeatedly. The result pointer is kept,
// not copied from, and must stay valid until a choice is made.
void difficulty_page::build_question(const char* question, int32_t* result_pointer, int32_t panel_argument) {
    release_windows();
    panel = new menu_panel(this, 321, 89, 553, panel_argument, 0, 1, true);
    sword = new picture("mainmenu\\swordbg.ban", this, 240, 0, 0, nullptr);
    sword->bring_to_front();
    g_arrow_cursor.set_visible(1);
    question_box = message_box::create(question, this, 50, 160, 0, colour_yellow, nullptr);
    // Sized from the question box, which therefore has to be made first; the text at 50, 160 gets
    // a margin of 10 on each side.
    frame = new melee_widget(nullptr, 40, 150, question_box->x1 + 10, question_box->y1 + 10, 0, shade_level);
    frame->page = this;
    edge = new tatter_stencil(this, frame->x0, frame->y1, frame->x1, 8, shade_level);
    divider = new weapon_icons(nullptr, frame->x0, frame->y0, frame->x1, 0);
    // The question stands on its darkened frame.
    question_box->bring_to_front();
    result = result_pointer;
}

void difficulty_page::add_choice(const char* text) {
    // Choices can be added only after build_question; before that the call does nothing.
    if (panel == nullptr) return;
    panel->add_item(text, name_string("menu_item", choices), 0);
    ++choices;
}

void difficulty_page::close() {
    set_shared_menu_font(new color_font("mainmenu\\alphabe", 6, 2));
    release_windows();
}

int32_t difficulty_page::typed_char(int32_t key) {
    if (key != escape_key) return 0;
    go_to(&g_main_menu_page);
    return 1;
}

void difficulty_page::handle_message(const name_string& message) {
    if (message.equals("menu_item") != 0) {
        // A number outside the choices writes nothing, but the page still moves on to next.
        // Cancelling leaves the result as it was.
        if (result != nullptr && message.value >= 0 && message.value < choices) *result = message.value;
        go_to(next);
    } else if (message.equals("cancel") != 0) {
        go_to(&g_main_menu_page);
    } else if (message.equals("set_default") != 0) {
        // The third choice is the default.
        if (panel != nullptr && panel->children.size() > 2) panel->children[2]->set_focus(true);
    }
}

// --- The sound test -----------------------------------------------------------------

void play_all_sounds() {
    // A sound the device never finishes (a stalled device) does not hold the
    // program for longer than this.
    constexpr uint32_t longest_wait_ms = 20000;
    constexpr uint32_t poll_ms = 5;
    for (const std::string& file : data_folder_names(g_data_root, "sounds", ".wav")) {
        // The sample is looked up without its extension: "thud.wav" becomes "thud", cut at the
        // first dot.
        const std::string name = file.substr(0, file.find('.'));
        sample_ref sample;
        try {
            sample = find_or_load_sample(name.c_str(), 0, 0);
        } catch (const file_error&) {
            // A damaged wave is passed over: the others still play.
            continue;
        }
        if (!sample) continue;
        const sound_handle playing = sample.play(32767.0f, 0, 32768, 0, 1.0f, 1);
        // Taken after the sound starts, so each file has its own limit of 20 seconds.
        const uint32_t start = host::time_ms();
        while (playing.is_playing() != 0 && host::time_ms() - start < longest_wait_ms) host::sleep_ms(poll_ms);
        // Each sample is let go before the next is loaded.
        sample.release();
    }
}
