/*
 * Drives the main menu and wires the page chains of the modes of play. A chosen item or typed code
 * arrives as a message that passes through handle_message() three times: first the panel slides,
 * then the sword plays, and then the mode starts. Starting a mode means setting the next links of
 * shared global pages and going to the first of them. Input restarts an idle timer, and update()
 * starts a demo or the splash chain when it runs out. The font table pages are built on demand and
 * lead back to the menu.
 */
#include "frontend/tavmenus.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/config/game_config.h"
#include "base/config/game_mode.h"
#include "base/global.h"
#include "base/profiler.h"
#include "frontend/arena_page.h"
#include "frontend/character_ring.h"
#include "frontend/list_pages.h"
#include "frontend/loading_page.h"
#include "frontend/melee_loading_page.h"
#include "frontend/melee_setup.h"
#include "frontend/options_pages.h"
#include "frontend/slide_pages.h"
#include "frontend/tourney_pages.h"
#include "frontend/unbuilt_pages.h"
#include "game/game.h"
#include "game/score_table.h"
#include "host/clock.h"
#include "platform/screen.h"
#include "render/font.h"
#include "render/palette_manager.h"
#include "ui/arrow_cursor.h"
#include "ui/controls.h"
#include "ui/menu_panel.h"
#include "ui/text_box.h"

main_menu_page g_main_menu_page;
page* g_first_page = &publisher_logo_slide;

int32_t menu_idle_since = 0;
int32_t attract_toggle = 0;
std::array<char, 6> typed_code_buffer{};
rgb_palette g_menu_palette;
color_lookup g_menu_color_lookup;
std::array<std::unique_ptr<slide_page>, 6> font_table_pages;

namespace {

constexpr int32_t escape_key = 27;
constexpr int32_t normal_game = 0;
constexpr int32_t web_demo = 7;
constexpr int32_t sales_demo = 8;
constexpr int32_t ai_demo_seconds = 120;

bool is_demo() { return game_mode::type == web_demo || game_mode::type == sales_demo; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the typed side is folded to lower case, so a code must be given as at least five characters
// without capitals.
bool code_matches(const char* code) {
    for (size_t i = 0; i < 5; ++i)
        if (lower(typed_code_buffer[i]) != code[i]) return false;
    return true;
}

// The melee set-up made anew; the player keeps the name.
void reset_melee_setup() {
    // The name is copied out first because the assignment below overwrites the object it comes
    // from. It is cut at 63 characters.
    std::array<char, 64> kept{};
    std::snprintf(kept.data(), kept.size(), "%s", melee_setup_object.player_name(0));
    melee_setup_object = melee_setup(kept.data());
}

void set_text(std::array<char, 260>& out, const char* text) {
    out.fill('\0');
    std::snprintf(out.data(), out.size(), "%s", text);
}

}  // namespace

int32_t menu_seconds() { return static_cast<int32_t>(host::time_ms() / 1000u); }

main_menu_page::main_menu_page() : page("mainmenu\\copyright.bmp") {}

// Finds an item by the name of its click target, not by position. The result is null while the
// menu is closed and for a text that this mode does not list, such as "Arena" in the sales demo,
// so callers test it.
text_button* main_menu_page::item(const char* text) const {
    if (panel == nullptr) return nullptr;
    for (window* child : panel->children)
        if (child->targets[window::target_click].equals(text) != 0) return static_cast<text_button*>(child);
    return nullptr;
}

void main_menu_page::open() {
    menu_bitmap_prefix.clear();
    if (game_object != nullptr) {
        delete game_object;
        game_object = nullptr;
    }
    // A round of -1 means that no tournament is running; the statistics page saves and advances
    // only from round 0 up.
    melee_setup_object.tourney_round = -1;
    g_screen.set_mode(640, 480, 1, game_config_object.windowed != 0 ? screen::windowed : 0);
    page::open();
    set_shared_menu_font(new color_font("mainmenu\\alphabe", 6, 2));
    panel = new menu_panel(this, 201, 89, 433, 6, 240, 1, true);
    logo = new picture("mainmenu\\tlvnlogo.bmp", this, 0, 0, window::centred | window::hidden, panel);
    logo->move_to(320, 180 - (panel->y1 - panel->y0));
    const bool sales = game_mode::type == sales_demo;
    const char* const normal_items[] = {"Tutorial", "Quest", "Arena", "Tournament", "Options", "Quit"};
    const char* const sales_items[] = {"Tutorial", "Quest", "Screen Shots", "AI Demo", "Options", "Quit"};
    for (const char* text : sales ? sales_items : normal_items) panel->add_item(text, name_string("", 0), 0);
    auto unselectable = [this](const char* text) {
        if (text_button* b = item(text)) b->flags &= ~window::selectable;
    };
    if (game_mode::type == web_demo) {
        unselectable("Arena");
        unselectable("Tournament");
    }
    if (game_mode::type == 4 || game_mode::type == 5 || game_mode::type == 6 || game_mode::type == 9) {
        unselectable("Tutorial");
        unselectable("Quest");
        unselectable("Tournament");
    }
    sword = new picture("mainmenu\\swordbg.ban", this, 120, 0, 0, nullptr);
    sword->bring_to_front();
    // Raised after the sword so that the logo lies over it.
    logo->bring_to_front();
    g_arrow_cursor.set_visible(1);
    menu_idle_since = menu_seconds();
    palette_manager_object.copy_palette(g_menu_palette);
    // The lookup is built from the palette copied just above only when the file does not load, and
    // is then saved so that later openings can skip the work.
    if (g_menu_color_lookup.load("misc\\rgblook.bin") == 0) {
        g_menu_color_lookup.build(g_menu_palette);
        g_menu_color_lookup.save("misc\\rgblook.bin");
    }
}

void main_menu_page::close() {
    // A window leaves its children behind when deleted: the items and the
    // logo go first.
    if (panel != nullptr)
        while (!panel->children.empty()) delete panel->children.back();
    delete panel;
    panel = nullptr;
    // The logo hung under the panel and went with its children, so its pointer is only cleared.
    // The sword was created without that parent and needs its own delete.
    logo = nullptr;
    delete sword;
    sword = nullptr;
}

// Keys are refused while the panel is sliding, that is, while its step is not 0.
bool main_menu_page::takes_keys() const { return panel == nullptr || panel->step == 0; }

int32_t main_menu_page::mouse_moved(int32_t, int32_t) {
    menu_idle_since = menu_seconds();
    return 0;
}

int32_t main_menu_page::typed_char(int32_t key) {
    menu_idle_since = menu_seconds();
    if (key == escape_key) {
        // Escape only moves the focus to Quit; leaving still takes a choice of that item.
        if (text_button* quit = item("Quit")) quit->set_focus(true);
        return 1;
    }
    // The buffer slides by one character per key, so a code is found whatever was typed before it:
    // "xdrav" followed by "o" becomes "dravo". The sixth element is never written here and stays
    // the terminator.
    for (size_t i = 0; i < 4; ++i) typed_code_buffer[i] = typed_code_buffer[i + 1];
    typed_code_buffer[4] = static_cast<char>(key & 0xFF);
    struct code {
        const char* letters;
        const char* message;
    };
    static constexpr code codes[] = {
        {"dravo", "dravo"}, {"tromu", "tromu"}, {"sulpa", "sulpa"}, {"rinko", "Move Editor"}};
    for (const code& c : codes) {
        if (!code_matches(c.letters)) continue;
        // Posted with value 0, so a code runs through the same slide and sword stages as a menu
        // item.
        post_page_message(name_string(c.message, 0));
        return 1;
    }
    if (code_matches("tafeb")) play_all_sounds();
    return 0;
}

void main_menu_page::update() {
    if (game_mode::type != normal_game && game_mode::type != sales_demo) return;
    const int32_t limit = game_config_object.fast_attract != 0 ? 3 : (game_mode::type == sales_demo ? 30 : 180);
    const int32_t now = menu_seconds();
    if (now - menu_idle_since > limit) {
        // Restarted before anything is tried, so that when no demo can be set up the menu waits a
        // full interval again instead of trying on the next frame.
        menu_idle_since = now;
        if (game_mode::type == sales_demo) {
            // The toggle starts at 0, so the first idle period of the sales demo brings an AI
            // demo, the second the splash chain, and so on in turn.
            attract_toggle = attract_toggle != 0 ? 0 : 1;
            if (attract_toggle == 0) {
                go_to(&menu_splash_chain);
                return;
            }
        }
        if (setup_ai_demo()) go_to(&g_melee_loading_page);
        return;
    }
    // A still menu sleeps until the attract is due; while the panel slides
    // or the sword moves it takes every frame, or the motion would stutter
    // along one step per wait.
    const bool moving = (panel != nullptr && panel->step != 0) || (sword != nullptr && !sword->anim_done);
    // The extra second matches the strict comparison above: with input last seen at 100 and a
    // limit of 180, the attract starts at second 281, and waking at 280 would be too early.
    if (!moving) g_page_next_change = static_cast<uint32_t>(menu_idle_since + limit + 1) * 1000u;
}

void main_menu_page::handle_message(const name_string& message) {
    // The value of the message counts the stages. At 0 the panel starts its slide and is told to
    // send the same text with 1 when finished; at 1 the sword is restarted and will send it with
    // 2. Only then does the text select a page below. A stage whose window is gone drops the
    // message.
    if (message.value == 0) {
        if (panel == nullptr) return;
        panel->start_slide(1);
        panel->targets[window::target_finished] = name_string(message.c_str(), 1);
        return;
    }
    if (message.value == 1) {
        if (sword == nullptr) return;
        sword->targets[window::target_finished] = name_string(message.c_str(), 2);
        sword->image.restart(-1);
        sword->anim_done = false;
        return;
    }
    if (message.equals("Options") != 0) {
        g_options_page.next = this;
        go_to(&g_options_page);
    } else if (message.equals("AI Demo") != 0) {
        if (setup_ai_demo()) go_to(&g_melee_loading_page);
    } else if (message.equals("tromu") != 0) {
        build_font_table_pages();
        go_to(font_table_pages[0].get());
    } else if (message.equals("Move Editor") != 0) {
        g_move_editor.next = this;
        go_to(&g_move_editor);
    } else if (message.equals("Arena") != 0) {
        g_users_page.new_user_allowed = 1;
        g_users_page.next = &g_arena_page;
        reset_melee_setup();
        saved_net_choices.clear();
        go_to(&g_users_page);
    } else if (message.equals("Tournament") != 0) {
        // The pages are shared between modes, so the whole chain is linked anew: users, character
        // choice, difficulty, arena thumbnails, menu. A quest started earlier has left
        // g_difficulty_page pointing at its own loading page, and a link omitted here would lead
        // there.
        g_users_page.new_user_allowed = 1;
        g_users_page.next = &g_character_choice_page;
        g_character_choice_page.next = &g_difficulty_page;
        g_difficulty_page.next = &g_arena_thumbnail_page;
        g_arena_thumbnail_page.next = this;
        reset_melee_setup();
        go_to(&g_users_page);
    } else if (message.equals("Tutorial") != 0) {
        set_text(tutorial_loading_page.scene_name, "trainer.scn");
        tutorial_loading_page.next = second_game_page();
        second_game_page()->next = this;
        go_to(&tutorial_loading_page);
    } else if (message.equals("Quest") != 0) {
        start_quest();
    } else if (message.equals("dravo") != 0) {
        go_to(&g_scene_list_page);
    } else if (message.equals("sulpa") != 0) {
        go_to(&g_cut_list_page);
    } else if (message.equals("Screen Shots") != 0) {
        go_to(&menu_splash_chain);
    } else if (message.equals("Quit") != 0) {
        // The demos show the exit splashes first; that chain ends in the same null page.
        go_to(is_demo() ? &exit_splash_chain : nullptr);
    }
}

void main_menu_page::start_quest() {
    add_profile_mark("tavmenus", __LINE__);
    if (sword != nullptr) sword->set_visible(false);
    score_table_object.reset();
    set_text(quest_loading_page.scene_name, "level1.scn");
    set_text(g_cut_scene_page.subject, "intro4x.rhx");
    // A demo skips the user list and the opening cut scene. It removes the saves of its fixed user
    // and goes from difficulty through loading straight to the game.
    if (is_demo()) {
        delete_user_saves("Dovan", 0);
        quest_loading_page.restore_flag = 0;
        g_difficulty_page.next = &quest_loading_page;
        quest_loading_page.next = first_game_page();
        go_to(&g_difficulty_page);
        return;
    }
    g_users_page.new_user_allowed = 1;
    g_users_page.next = &g_quest_page;
    g_quest_page.next = this;
    // A second chain, apart from the user and quest pages above: difficulty, loading, cut scene,
    // game, menu.
    g_difficulty_page.next = &quest_loading_page;
    quest_loading_page.next = &g_cut_scene_page;
    g_cut_scene_page.next = first_game_page();
    first_game_page()->next = this;
    go_to(&g_users_page);
}

bool setup_ai_demo() {
    const int32_t characters = character_list_count();
    // Fewer than two entries ("None" and one character) leave nothing to draw.
    if (characters < 2) return false;
    const int32_t r = runtime_rand();
    melee_setup_object.character[0] = 0;
    game_config_object.set_demo_flag(0);
    game_config_object.overlays_key = 0;
    const int32_t fighters = 2 + r % 2;
    for (int32_t s = 1; s <= fighters; ++s) {
        // Entry 0 is "None" and must not be drawn: with 5 entries the remainder is 0 to 3 and the
        // character 1 to 4. With a single entry the remainder would divide by zero, which the test
        // at the top prevents.
        melee_setup_object.character[static_cast<size_t>(s)] = runtime_rand() % (characters - 1) + 1;
        melee_setup_object.team[static_cast<size_t>(s)] = s;
    }
    first_game_page()->next = &g_main_menu_page;
    melee_setup_object.last_man_standing = 1;
    // The limit is counted in frames at 18 to the second, so 120 seconds become 2160.
    g_melee_loading_page.demo_end_frame = ai_demo_seconds * 18;
    return true;
}

// Lists character pairs, 13 rows to a page, to show how letters sit side by side. Page 1 pairs
// codes from 128 up, page 2 has n to z before small letters, pages 3 and 4 have capitals before
// small letters, and pages 5 and 6 have small letters before punctuation.
std::string font_table_text(int32_t k) {
    static const char punctuation[] = "!@#$%^&*()_-+=`\"\\;:/?><.,[]";
    std::string text;
    const bool high_rows = k == 2 || k == 4 || k == 6;
    for (int32_t r = high_rows ? 13 : 0; r <= (high_rows ? 25 : 12); ++r) {
        char first = 0;
        if (k == 1)
            first = static_cast<char>(128 + r);
        else if (k == 3 || k == 4)
            first = static_cast<char>('A' + r);
        else
            first = static_cast<char>('a' + r);
        // This counts second characters, not time: 26 letters or codes, or the 27 signs of the
        // punctuation string. It must not exceed that string's length.
        const int32_t seconds = k <= 4 ? 26 : 27;
        for (int32_t i = 0; i < seconds; ++i) {
            char second = 0;
            if (k == 1)
                second = static_cast<char>(128 + i);
            else if (k <= 4)
                second = static_cast<char>('a' + i);
            else
                second = punctuation[i];
            text += first;
            text += second;
            text += ' ';
        }
        text += '\n';
    }
    return text;
}

namespace {

// A slide of one font table; the table is its text box.
class font_table_page : public slide_page {
public:
    font_table_page(int32_t number, page* following)
        : slide_page("mainmenu\\questbak.bmp", following), text_(font_table_text(number)) {}
    void open() override {
        page::open();
        message_box::create(text_.c_str(), this, 0, 0, window::temporary, colour_white, nullptr);
    }

private:
    std::string text_;
};

}  // namespace

void build_font_table_pages() {
    if (font_table_pages[0] != nullptr) return;
    page* following = &g_main_menu_page;
    // Built from the last page back, because a page needs its follower when constructed: page 6
    // leads to the menu, page 5 to page 6. Page 1 lands in slot 0 last, so testing that slot above
    // tells whether the whole set exists.
    for (int32_t k = 6; k >= 1; --k) {
        font_table_pages[static_cast<size_t>(k - 1)] = std::make_unique<font_table_page>(k, following);
        following = font_table_pages[static_cast<size_t>(k - 1)].get();
    }
}
