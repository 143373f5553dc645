/*
 * Turns play into what happens on screen: each update advances the game by one call of
 * run_game_frame, and a stop it reports becomes a new page, a restored save or the end of the game
 * object. Opening starts play on the game already loaded, then sets the display mode, and only
 * then builds the windows, whose places depend on the screen size and font. Shared globals link
 * the parts: g_game_keyboard decides who reads the keys, while g_stop_name and the save request
 * carry names into update. Keys typed here mostly become page messages, which handle_message
 * offers to the in-game menu before treating them as chat or save answers.
 */
#include "game/game_page.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "base/config/game_config.h"
#include "base/config/run_flags.h"
#include "base/errors.h"
#include "base/global.h"
#include "frontend/loading_page.h"
#include "frontend/melee_loading_page.h"
#include "frontend/melee_setup.h"
#include "frontend/message_bar.h"
#include "frontend/control_layout.h"
#include "frontend/options_menu.h"
#include "frontend/tavmenus.h"
#include "frontend/unbuilt_pages.h"
#include "game/game.h"
#include "game/game_step.h"
#include "game/ingame_menu.h"
#include "game/net_messages.h"
#include "game/save_file.h"
#include "game/score_table.h"
#include "game/settings_table.h"
#include "host/files.h"
#include "platform/net_transport.h"
#include "platform/screen.h"
#include "render/bitmap.h"
#include "render/font.h"
#include "render/frame_buffer.h"
#include "render/palette.h"
#include "render/palette_manager.h"
#include "render/rasterizer.h"
#include "render/render_library.h"
#include "render/vertex_bank.h"
#include "ui/arrow_cursor.h"
#include "ui/controls.h"
#include "ui/menu_panel.h"
#include "ui/message_queue.h"
#include "ui/text_box.h"

game_page g_game_pages[2]{game_page(&g_main_menu_page), game_page(&g_main_menu_page)};

text_box* g_chat_line = nullptr;
message_box* g_score_box = nullptr;
message_box* g_rate_box = nullptr;
picture* g_options_banner = nullptr;
options_menu* g_options_menu = nullptr;
std::array<char, 256> g_score_text{};
// run_game_frame gets this as its name buffer; update and restore_from_save read it once play has
// stopped.
std::array<char, 260> g_stop_name{};
int32_t g_save_requested = 0;
std::array<char, 260> g_save_file_name{};
std::array<char, 32> g_save_description{};
float mouse_sensitivity = 1.0f;

namespace {

// The pointer is taken by reference and nulled, so a rebuild or a second close finds null and
// deletes nothing.
template <typename T>
void delete_window(T*& w) {
    delete w;
    w = nullptr;
}

int32_t screen_width() { return g_screen.display ? g_screen.display->width : 640; }
int32_t screen_height() { return g_screen.display ? g_screen.display->height : 480; }

// The game reads the keyboard itself while g_game_keyboard is set; the page
// framework then hands no typed keys to the page or its windows.
void follow_game_keyboard() { g_keys_to_page_off = g_game_keyboard; }

// The line height of the play windows comes from this font, so it has to be set before they are
// built.
void use_play_font() {
    if (game_config_object.video_mode == 1)
        set_shared_menu_font(new plain_font("stencils\\velbonl", 6, 2));
    else
        set_shared_menu_font(new plain_font("stencils\\smlfnt", 5, 2));
}

int32_t menu_line_height() { return shared_menu_font != nullptr ? shared_menu_font->line_height() : 12; }

// The depth buffer and the rasterizer follow the frame's size.
void size_the_frame() {
    const int32_t w = screen_width();
    const int32_t h = screen_height();
    // The vertex bank is allocated once and kept when the page opens again. The depth buffer is
    // made anew only when the size differs, yet it is reset and the rasterizer set up on each
    // call.
    if (vertex_bank_object.screen_capacity == 0) vertex_bank_object.allocate(8192);
    if (frame_buffer_object.depth_width != w || frame_buffer_object.depth_height != h)
        frame_buffer_object.set_depth_size(w, h);
    init_rasterizer();
    frame_buffer_object.reset_depth();
}

// A video mode chosen on an open in-game page (the options menu's "Video
// Mode") switches the display and the frame at once; the opening page sets
// its own.
void switch_play_display(int32_t video_mode, int32_t windowed) {
    const page* p = get_current_page();
    if (p == nullptr || (p->flags & page::in_game) == 0 || (p->flags & page::opened) == 0) return;
    const uint32_t flags = windowed != 0 ? screen::windowed : 0;
    // Any mode other than 0 gives 640 by 480, while 0 gives 320 by 200.
    const int32_t w = video_mode != 0 ? 640 : 320;
    const int32_t h = video_mode != 0 ? 480 : 200;
    g_screen.set_mode(w, h, 1, flags);
    // The frame's own size, not the display's (a low mode is shown doubled).
    frame_buffer_object.set_depth_size(w, h);
    init_rasterizer();
    palette_manager_object.mark_dirty(0, 256);
}

void leave_play(game_page& p, const stop_request& stop) {
    if (p.next == &quest_loading_page) {
        // TODO: the loading page's delete_game_on_open, for its score sheet
        // still reads the game; until then it is left to the loading page.
    } else {
        // The pointer must not outlive the object: draw and the save test in update look at it
        // after this.
        delete game_object;
        game_object = nullptr;
    }
    // The cut-scene page is slipped in between: it inherits this page's successor, so the way
    // onward stays the same after the movie.
    if (stop.movie != 0) {
        g_cut_scene_page.next = p.next;
        p.go_to(&g_cut_scene_page);
    } else {
        p.go_to(p.next);
    }
}

// The head and state are read before the present game is touched, because the saved scene name
// decides whether that game can be reused.
void restore_from_save(game_page& p) {
    host::file_stream file;
    if (!file.open(g_stop_name.data(), "rb")) fatal_error("Couldn't open restore file.");
    const save_file::head head = save_file::read_head(file);
    game_state saved;
    save_file::read_state(saved, head.state);
    int32_t same_level = 1;
    // With the same scene the loaded level is kept and the save is laid over it. Otherwise the old
    // game goes before the new one is made, so that two never exist together, and restore is told
    // to rebuild the level.
    if (game_object == nullptr || std::strcmp(saved.scene_name.data(), game_object->state->scene_name.data()) != 0) {
        delete game_object;
        game_object = new game;
        same_level = 0;
    }
    *game_object->state = saved;
    score_table_object.from_bytes(head.scores);
    g_game_keyboard = 1;
    g_paused = 0;
    // A restored game plays by quest rules; the member initialisers of a new game hold the
    // opposite values, 1, 1, 1 and 0.
    game_object->free_for_all = 0;
    game_object->hero_limb_damage = 0;
    game_object->victory_camera = 0;
    game_object->collision_rule = 1;
    game_object->restore(file, same_level);
    game_object->quest_game = 1;
    p.go_to(&p);
}

// The save's picture from the screen as the last frame left it (none
// without a screen).
void take_screen_picture() {
    pixel_buffer* screen = g_screen.pixel_buffer.get();
    // Only a screen of one byte per pixel can be read here; any other yields a thumbnail request
    // with no pixels and zero size.
    if (screen == nullptr || screen->bytes_per_pixel != 1) {
        save_file::take_thumbnail(nullptr, 0, 0, 0, g_key_colour);
        return;
    }
    // The pointer belongs to the locked buffer, so the lock is held until the thumbnail has been
    // taken.
    const uint8_t* top = screen->lock();
    save_file::take_thumbnail(top, screen->width, screen->height, screen->pitch, g_key_colour);
    screen->unlock();
}

// A failed save becomes a message on screen and play goes on. Only file_error is caught; other
// exceptions pass through.
void save_the_game() {
    try {
        game_object->save(g_save_file_name.data(), g_save_description.data());
    } catch (const file_error& e) {
        int32_t id = 0;
        g_message_queue.add(id, e.what(), 10, nullptr);
    }
}

void update_score_box() {
    if (melee_setup_object.time_limit() == 0 || game_config_object.show_scores == 0) return;
    std::string text;
    // A detected desync replaces the scores and the clock altogether.
    if (g_desync_detected != 0) {
        text = "OUT OF SYNC";
    } else {
        char line[300];
        for (int32_t slot = 0; slot < melee_slot_count; ++slot) {
            if (melee_setup_object.character[static_cast<size_t>(slot)] == 0) continue;
            std::snprintf(line, sizeof line, "%d/%d %s\n", melee_setup_object.total_for(slot),
                          melee_setup_object.player_sum(slot), melee_setup_object.player_name(slot));
            text += line;
        }
        if (melee_setup_object.character_field20() == 1) {
            // The limit counts frames, 18 to the second: 1350 frames are 75 seconds, shown as
            // 1:15.
            const int32_t seconds = frame_time_limit() / 18;
            std::snprintf(line, sizeof line, "%d:%02d\n", seconds / 60, seconds % 60);
            text += line;
        }
    }
    // g_score_text holds 256 bytes, so 255 characters leave room for the terminator. The cut comes
    // before the comparison, as a longer text would never equal its stored form and the box would
    // be retitled on every update.
    if (text.size() > 255) text.resize(255);
    if (g_score_box == nullptr || std::strcmp(text.c_str(), g_score_text.data()) == 0) return;
    g_score_box->set_title(text.c_str());
    std::memcpy(g_score_text.data(), text.c_str(), text.size() + 1);
}

}  // namespace

// A null window is accepted. Hiding undoes the steps of showing in reverse, so a window is
// switched off before it disappears.
void show_window(window* w, bool on) {
    if (w == nullptr) return;
    if (on) {
        w->set_visible(true);
        w->enable();
    } else {
        w->disable();
        w->set_visible(false);
    }
}

// The in_game flag lets switch_play_display act on this page. Each page installs the same hook, so
// a second construction changes nothing.
game_page::game_page(page* next_page) : page("") {
    next = next_page;
    flags |= in_game;
    g_game_config_hooks.switch_display = switch_play_display;
}

void game_page::open() {
    use_play_font();
    if (game_object != nullptr) game_object->start_play();
    game_config& c = game_config_object;
    // Hardware 3D forces video mode 1 after the font was chosen; build_options_menu picks the font
    // again, so the windows get the one that fits.
    if (c.hardware_3d != 0) c.set_video_mode(1);
    const uint32_t windowed = c.windowed != 0 ? screen::windowed : 0;
    // The first match wins: 16-bit colour overrides the video mode, and mode 1 or the layout
    // setting overrides pixel doubling.
    if (c.colour16 != 0)
        g_screen.set_mode(320, 200, 2, windowed);
    else if (c.video_mode == 1 || c.layout == 1)
        g_screen.set_mode(640, 480, 1, windowed);
    else if (c.pixel_double != 0)
        g_screen.set_mode(640, 400, 1, windowed);
    else
        g_screen.set_mode(320, 200, 1, windowed | screen::whole_frames);
    // The frame takes its size from the display, so this has to follow set_mode.
    size_the_frame();
    page::open();
    rgb_palette black;
    black.clear();
    set_display_palette(black, 0, 256);
    palette_manager_object.mark_dirty(0, 256);
    if (render_3d_on != 0) set_fog_brightness(0);
    g_arrow_cursor.set_visible(0);
    // Pictures over play (the banner, the dividers) are keyed by the greenest
    // colour of the level's palette, as menu pictures are by the menu's.
    g_key_colour = palette_manager_object.base.nearest_color(0, 255, 0, false);
    mouse_sensitivity = setting_value::from_row(setting_rows::mouse_sensitivity).scaled(0.512f, 1.25f);
    // The page framework learns of a keyboard change only through follow_game_keyboard, so the two
    // go together.
    g_game_keyboard = 1;
    follow_game_keyboard();
    // The last close deleted it.
    g_chat_line = nullptr;
    build_options_menu();
    // The rate box is made here and not in build_options_menu, so rebuilding the menu leaves it as
    // it is.
    g_rate_box = message_box::create("Duration/Frame Rate", this, 160, 0, 0, colour_yellow, nullptr);
    show_window(g_rate_box, false);
}

void game_page::build_options_menu() {
    close_ingame_menu();
    use_play_font();
    delete_window(g_message_bar);
    const int32_t w = screen_width();
    // The bar's height scales with the width: 24 at 320 pixels, 48 at 640.
    const int32_t units = w / 320;
    g_message_bar = new message_bar(this, 7, 0, w - 7, 24 * units, 0, nullptr);
    delete_window(g_chat_line);
    g_chat_line = new text_box("", this, 0, 0, w, menu_line_height() + 4, &game_page::chat_char_allowed, 0,
                               colour_white, nullptr, chat_message_value, 64);
    show_window(g_chat_line, false);
    delete_window(g_score_box);
    if (melee_setup_object.time_limit() != 0) {
        // One line for each cast actor and one for the clock. Four actors and a clock at 12 pixels
        // a line put the box 60 pixels above the bottom, at 420 of 480.
        int32_t lines = game_object != nullptr ? game_object->cast.actor_count : 0;
        if (melee_setup_object.character_field20() == 1) ++lines;
        g_score_box = message_box::create("", this, 0, screen_height() - lines * menu_line_height(), 0, colour_white,
                                          nullptr);
        // The new box is empty, so the remembered text is cleared too; otherwise unchanged scores
        // would not be written into it.
        g_score_text[0] = '\0';
    }
}

bool game_page::chat_char_allowed(int32_t code) {
    if (code == '<' || code == '^') return false;
    if (code == ' ') return true;
    if ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return true;
    // These are the bytes 0xFC and 0xF6 seen as signed characters: 252 - 256 is -4 and 246 - 256
    // is -10.
    return code == -4 || code == -10;
}

void game_page::close() {
    delete_window(g_score_box);
    delete_window(g_chat_line);
    play_running = 0;
    g_in_game_drawing = 0;
    g_paused = 0;
    delete_window(g_rate_box);
    delete_window(g_message_bar);
    set_shared_menu_font(new color_font("mainmenu\\alphabe", 6, 2));
    g_arrow_cursor.set_visible(1);
    mouse_sensitivity = 1.0f;
    g_paused = 0;
    close_ingame_menu();
    g_game_keyboard = 0;
    follow_game_keyboard();
}

int32_t game_page::mouse_pressed(int32_t, int32_t) { return 0; }

// Returns 1 for a key that was used and 0 for one that was not. A visible control layout takes
// precedence over the other uses of Escape.
int32_t game_page::typed_char(int32_t key) {
    constexpr int32_t escape = 27, tab = 9, up = 328, left = 331, right = 333, down = 336;
    if (g_control_layout != nullptr && (g_control_layout->flags & window::hidden) == 0) {
        // In play the layout only shows the bindings: the keys scroll it.
        if (key == escape) {
            post_page_message(name_string("Hide Control Layout", 0));
        } else if (key == up || key == left || key == '4' || key == '8') {
            post_page_message(name_string("scroll_up", 0));
        } else if (key == right || key == down || key == '2' || key == '6') {
            post_page_message(name_string("scroll_down", 0));
        } else if (key != tab) {
            return 0;
        }
        // Tab ends up here as well: it counts as used but does nothing.
        return 1;
    }
    if (key != escape) return 0;
    // Waiting for the others to link up, or for a player's input in play:
    // Escape leaves.
    if (g_link_up.active != 0) {
        give_up_link_up(exchange_left_text);
        return 1;
    }
    if (g_play_wait.keys_taken != 0 && game_object != nullptr) {
        // This only asks for the stop; update sees it when the play loop reports it.
        game_object->request_stop({1, 0}, "");
        return 1;
    }
    // Escape undoes one thing at a time: an open list first, then the chat line, and only then the
    // menu itself.
    if (g_options_menu != nullptr && g_options_menu->open_list >= 0) {
        g_options_menu->close_all();
    } else if (g_chat_line != nullptr && (g_chat_line->flags & window::hidden) == 0) {
        show_window(g_chat_line, false);
        g_game_keyboard = 1;
        follow_game_keyboard();
    } else {
        post_page_message(name_string("CONTINUE", 0));
    }
    return 1;
}

void game_page::add_dirty_rect(const rect&) { redraw(); }

void game_page::draw() {
    if (game_object != nullptr) game_object->render_frame();
}

void game_page::update() {
    follow_game_keyboard();
    if (game_object != nullptr) {
        stop_request stop;
        if (run_game_frame(game_object, stop, g_stop_name.data()) != 0) {
            if (stop.kind == 3) {
                std::memcpy(quest_loading_page.scene_name.data(), g_stop_name.data(), g_stop_name.size());
                quest_loading_page.restore_flag = 0;
                quest_loading_page.next = stop.movie != 0 ? static_cast<page*>(&g_cut_scene_page) : this;
                go_to(&quest_loading_page);
            } else if (stop.kind == 2) {
                restore_from_save(*this);
            } else if (g_link_up.failure[0] != '\0') {
                // The start of a network match was given up before its first step.
                const std::string why = g_link_up.failure.data();
                // The reason was copied first, because clearing the buffer here would empty the
                // text passed on.
                g_link_up.failure[0] = '\0';
                leave_network_start(*this, why.c_str(), 15);
            } else {
                leave_play(*this, stop);
            }
            flags &= ~redraw_all;
        }
    }
    // A save asked for in the step that ended play and took the game with it
    // is not made.
    if (g_save_requested != 0 && game_object != nullptr) {
        // Cleared before the attempt, so a save that fails is not tried again on every update.
        g_save_requested = 0;
        if (render_3d_on != 0)
            save_file::take_thumbnail_3d();
        else
            take_screen_picture();
        // Without a usable path there is nothing to overwrite, and the save is tried directly.
        const std::optional<std::string> path =
            save_file::save_path(melee_setup_object.player_name(0), g_save_file_name.data());
        // An existing save is overwritten by way of the confirmation's own
        // answer, as the in-game menu's confirmed save is.
        if (path && host::file_exists(*path))
            post_page_message(name_string("Yes", save_confirm_value));
        else
            save_the_game();
    }
    update_score_box();
    // The step or the save may have changed who reads the keyboard, so the page framework is told
    // again.
    follow_game_keyboard();
}

void game_page::handle_message(const name_string& message) {
    if (handle_ingame_menu_message(*this, message)) {
        follow_game_keyboard();
        return;
    }
    if (message.value == chat_message_value) {
        // Without a transport, or with an empty line, nothing is sent, but the line still closes
        // and the game gets the keyboard back.
        if (g_net_transport != nullptr && message.text[0] != '\0') send_chat_message(message.c_str());
        show_window(g_chat_line, false);
        g_game_keyboard = 1;
    } else if (message.value == save_confirm_value) {
        g_paused = 0;
        g_game_keyboard = 1;
        // Any answer other than Yes just resumes play.
        if (message.equals("Yes") != 0 && game_object != nullptr) save_the_game();
    }
    follow_game_keyboard();
}
