// The network half of the arena page: choosing a connection, typing the
// host's address, the session list, hosting a session and joining one. Only
// TCP/IP exists on this system; the other connection kinds answer that their
// service is not available.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/config/game_mode.h"
#include "base/errors.h"
#include "frontend/arena_page.h"
#include "frontend/list_pages.h"
#include "frontend/melee_setup.h"
#include "frontend/message_bar.h"
#include "frontend/tavmenus.h"
#include "host/debug_output.h"
#include "platform/net_session.h"
#include "platform/net_transport.h"
#include "render/font.h"
#include "ui/controls.h"
#include "ui/menu_panel.h"
#include "ui/message_queue.h"
#include "ui/text_box.h"

int32_t connection_index = 0;
std::vector<std::string> connection_names;
std::vector<std::string> session_names;

namespace {

constexpr const char* not_available_text = "Service provider\nnot available.\n";
constexpr const char* address_question = "Address of host\nor hit return\nto search";
constexpr const char* waiting_text = "Waiting for connection.";
constexpr int32_t session_name_length = 10;
constexpr int32_t address_length = 255;
constexpr int32_t dialog_shade = 8;

void say(const char* text, int32_t seconds) {
    int32_t id = 0;
    g_message_queue.add(id, text, seconds, "");
}

bool printable(int32_t c) { return c >= 32 && c < 127; }

// Session names: letters, the blank and the two 1252 letters with umlaut.
bool session_name_char(int32_t c) { return is_name_char(c); }

template <class shown>
void delete_window(shown*& w) {
    delete w;
    w = nullptr;
}

bool session_open() { return g_net_transport != nullptr && g_net_transport->has_session(); }

void use_colour_font() { set_shared_menu_font(new color_font("mainmenu\\alphabe", 6, 2)); }

// The rows of the page for the slot the session gave this machine: its own
// row first, the other slots after it in ascending order.
void place_local_slot(int32_t local) {
    int32_t row = 1;
    for (int32_t s = 0; s < 4; ++s) {
        const int32_t r = s == local ? 0 : row++;
        melee_setup_object.row_slot[static_cast<size_t>(r)] = s;
        melee_setup_object.slot_row[static_cast<size_t>(s)] = r;
    }
}


}  // namespace

// The notice of a connection that cannot be made; it deletes itself when
// answered, and its answer cancels the set-up.
void arena_page::show_not_available() {
    enable_page_windows(false);
    delete notice;
    notice = dialog::create(this, not_available_text, "", 0, cancel_message_value, dialog::kind_okay, nullptr,
                            dialog_shade, 0, 0);
}

void arena_page::open_connection_menu() {
    set_shared_menu_font(new plain_font("stencils\\velbonl", 6, 2));
    delete_window(connection_menu);
    connection_names.clear();
    create_direct_play(connection_names);
    connection_menu = new menu_panel(this, 20, 120, 300, 4, 0, 0, true);
    for (size_t i = 0; i < connection_names.size(); ++i) {
        text_button* item =
            connection_menu->add_item(connection_names[i].c_str(), name_string(connection_names[i].c_str(),
                                                                                 connection_chosen_value), 0);
        if (game_mode::type != 0 && game_mode::type != 6 && i > 0 && item != nullptr)
            item->flags &= ~window::selectable;
    }
    connection_menu->add_item("Cancel", name_string("Cancel", 0), 0);
    connection_menu->start_slide(0);
    for (picture* s : swords)
        if (s != nullptr) s->set_visible(false);
    redraw();
}

void arena_page::choose_connection(const char* name) {
    delete_window(connection_menu);
    redraw();
    connection_index = static_cast<int32_t>(connection_names.size());
    for (size_t i = 0; i < connection_names.size(); ++i)
        if (connection_names[i] == name) {
            connection_index = static_cast<int32_t>(i);
            break;
        }
    if (net_connection_kind(connection_index) != 1) {
        // IPX, modems, serial cables and other providers are not on offer here.
        show_not_available();
        return;
    }
    enable_page_windows(false);
    delete_window(entry_dialog);
    const char* saved = saved_net_choices.host_address_saved != 0 ? saved_net_choices.host_address.data() : "";
    // An empty address searches this network: Return alone is an answer.
    entry_dialog = dialog::create(this, address_question, saved, window::empty_text_ok, host_address_value,
                                  dialog::kind_entry, printable, dialog_shade, address_length, 1);
}

void arena_page::address_typed(const char* address) {
    delete_window(entry_dialog);
    redraw();
    enable_page_windows(true);
    if (session_name_box != nullptr) session_name_box->set_visible(false);
    if (session_name_label != nullptr) session_name_label->set_visible(false);
    std::snprintf(saved_net_choices.host_address.data(), saved_net_choices.host_address.size(), "%s", address);
    saved_net_choices.host_address_saved = 1;
    try {
        end_network();
        g_net_transport = new net_transport(connection_index, address, nullptr, 0);
        if (g_net_transport->session().poll_state() == 4) {
            end_network();
            show_not_available();
            return;
        }
    } catch (const connection_error& error) {
        say(error.what(), 10);
        post_page_message(name_string("cancel", 0));
        return;
    }
    post_page_message(name_string("from_tcp_ip", connect_value));
}

void arena_page::make_connection(const char* origin) {
    (void)origin;
    if (g_net_transport == nullptr) {
        post_page_message(name_string("cancel", 0));
        return;
    }
    for (int32_t s = 1; s < 4; ++s) {
        melee_setup_object.character[static_cast<size_t>(s)] = 0;
        melee_setup_object.set_player_name("None", s);
    }
    session_names.clear();
    try {
        if (enum_net_sessions(session_names) != 0) {
            post_page_message(name_string("got_connection", 0));
        } else {
            waiting_for_sessions = 1;
            if (session_name_box != nullptr) {
                session_name_box->set_title(waiting_text);
                session_name_box->flags &= ~window::selectable;
                session_name_box->set_visible(true);
            }
            delete_window(waiting_menu);
            waiting_menu = new menu_panel(this, 10, 400, 200, 4, 0, 0, true);
            waiting_menu->add_item("Cancel", name_string("cancel", 0), 0);
            waiting_menu->start_slide(0);
            redraw();
        }
    } catch (const connection_error& error) {
        say(error.what(), 10);
        post_page_message(name_string("cancel", 0));
        return;
    }
    refresh();
}

void arena_page::open_session_list() {
    delete_window(waiting_menu);
    if (session_name_box != nullptr) session_name_box->set_visible(false);
    if (background != nullptr) {
        background->set_bitmap("mainmenu\\scroller.bmp");
        background->repaint();
    }
    delete_window(open_list);
    open_list = scroll_list::create(this, 105, 41, 581, 420, session_chosen_value, 0, "", 0, true, 563);
    session_list_shown = 1;
    fill_session_list();
    open_list->start_slide(0);
    list_focus_pending = true;
    list_refresh_time = menu_seconds();
    redraw();
}

void arena_page::fill_session_list() {
    if (open_list == nullptr) return;
    open_list->clear();
    for (const std::string& name : session_names)
        open_list->set_entries(name.c_str(), name_string(name.c_str(), session_chosen_value), 1);
    if ((session_names.empty() || game_mode::type == 0) && hosting_offered != 0)
        open_list->set_entries("Host new game", name_string("Host new game", 0), 1);
    open_list->set_entries("Cancel", name_string("cancel", 0), 1);
    open_list->refresh();
    open_list->repaint();
    list_refresh_time = menu_seconds();
}

void arena_page::search_step() {
    // The rows show once the list has slid in: then the first takes the
    // focus, so that the keyboard alone can choose.
    if (list_focus_pending && open_list != nullptr && !open_list->children.empty() &&
        !open_list->children[0]->is_inactive()) {
        open_list->children[0]->set_focus(true);
        list_focus_pending = false;
        host::debug_output("The session list is lit\n");
    }
    try {
        if (waiting_for_sessions != 0) {
            session_names.clear();
            if (enum_net_sessions(session_names) != 0) {
                post_page_message(name_string("got_connection", 1));
                waiting_for_sessions = 0;
                hosting_offered = 0;
            }
        } else if (menu_seconds() - list_refresh_time > 5) {
            session_names.clear();
            enum_net_sessions(session_names);
            fill_session_list();
        }
    } catch (const connection_error& error) {
        say(error.what(), 10);
        post_page_message(name_string("cancel", 0));
    }
}

void arena_page::host_session(const char* name) {
    delete_window(entry_dialog);
    enable_page_windows(true);
    use_colour_font();
    if (session_name_box != nullptr) session_name_box->set_visible(false);
    if (session_name_label != nullptr) session_name_label->set_visible(false);
    std::snprintf(melee_setup_object.session_name.data(), melee_setup_object.session_name.size(), "%s", name);
    std::snprintf(saved_net_choices.session_name.data(), saved_net_choices.session_name.size(), "%s", name);
    saved_net_choices.session_name_saved = 1;
    capitalise_name(melee_setup_object.session_name.data());
    if (g_net_transport == nullptr) {
        post_page_message(name_string("cancel", 0));
        return;
    }
    try {
        g_net_transport->open(1, -1, on_player_left, on_player_joined, melee_setup_object.session_name.data());
    } catch (const connection_error& error) {
        say(error.what(), 10);
        post_page_message(name_string("cancel", 0));
        return;
    }
    // The players who join must know where: the port the session took.
    const uint16_t port = g_net_transport->session().provider().service
                              ? g_net_transport->session().provider().service->session_port()
                              : 0;
    char line[320];
    std::snprintf(line, sizeof line, "Hosting %s on port %u", melee_setup_object.session_name.data(),
                  static_cast<unsigned>(port));
    say(line, 10);
    host::debug_output((std::string(line) + "\n").c_str());
    if (text_button* m = menu_item("Multiplay")) {
        m->set_title(melee_setup_object.session_name.data());
        m->flags &= ~window::selectable;
    }
    reset_menus();
    refresh();
}

void arena_page::join_session(const char* name) {
    const std::string session_name = name;
    close_list();
    use_colour_font();
    if (g_net_transport == nullptr) {
        post_page_message(name_string("cancel", 0));
        return;
    }
    try {
        g_net_transport->open(0, -1, on_player_left, on_player_joined, session_name.c_str());
    } catch (const connection_error& error) {
        say(error.what(), 10);
        post_page_message(name_string("cancel", 0));
        return;
    }
    enable_page_windows(true);
    const int32_t local = g_net_transport->session().local_player();
    place_local_slot(local);
    if (local != 0) {
        const auto l = static_cast<size_t>(local);
        melee_setup_object.character[l] = melee_setup_object.character[0];
        melee_setup_object.team[l] = melee_setup_object.team[0];
        std::string own = melee_setup_object.player_name(0);
        melee_setup_object.set_player_name(own.c_str(), local);
    }
    send_player_setup(local);
    std::snprintf(melee_setup_object.session_name.data(), melee_setup_object.session_name.size(), "%s",
                  session_name.c_str());
    if (text_button* m = menu_item("Multiplay")) m->set_title(session_name.c_str());
    char line[320];
    std::snprintf(line, sizeof line, "Joined %s as player %d\n", session_name.c_str(), local);
    host::debug_output(line);
    reset_menus();
    refresh();
}

void arena_page::cancel_setup() {
    waiting_for_sessions = 0;
    session_list_shown = 0;
    hosting_offered = 1;
    delete_window(waiting_menu);
    if (session_name_box != nullptr) session_name_box->set_visible(false);
    delete_window(entry_dialog);
    delete_window(notice);
    const int32_t local = session_open() ? g_net_transport->session().local_player() : 0;
    std::string own = melee_setup_object.player_name(local);
    melee_setup_object = melee_setup(own.c_str());
    saved_net_choices.apply();
    end_network();
    connection_names.clear();
    use_colour_font();
    close_list();
    delete_window(connection_menu);
    if (text_button* m = menu_item("Multiplay")) m->set_title("Multiplay");
    redraw();
    enable_page_windows(true);
    reset_menus();
    refresh();
}

bool arena_page::handle_setup_message(const name_string& message) {
    switch (message.value) {
    case connection_chosen_value:
        choose_connection(message.c_str());
        return true;
    case host_address_value:
        address_typed(message.c_str());
        return true;
    case connect_value:
        make_connection(message.c_str());
        return true;
    case host_session_value:
        if (message.text[0] == '\0') return true;
        host_session(message.c_str());
        return true;
    case session_chosen_value:
        join_session(message.c_str());
        return true;
    default:
        break;
    }
    if (message.equals("got_connection") != 0) {
        open_session_list();
        return true;
    }
    if (message.equals("Host new game") != 0) {
        close_list();
        if (game_mode::type == 0) {
            enable_page_windows(false);
            delete_window(entry_dialog);
            const char* saved =
                saved_net_choices.session_name_saved != 0 ? saved_net_choices.session_name.data() : "";
            entry_dialog = dialog::create(this, "Name session to host", saved, 0, host_session_value,
                                          dialog::kind_entry, session_name_char, dialog_shade, session_name_length, 1);
        } else {
            post_page_message(name_string("Netplay Demo Game", host_session_value));
        }
        return true;
    }
    return false;
}
