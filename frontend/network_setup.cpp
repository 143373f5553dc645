// The network half of the arena page: choosing a connection, typing the
// host's address, the session list, hosting a session and joining one. Only
// TCP/IP exists on this system; the other connection kinds answer that their
// service is not available.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "base/config/game_mode.h"
#include "base/errors.h"
#include "frontend/arena_page.h"
#include "frontend/list_pages.h"
#include "frontend/melee_setup.h"
#include "frontend/message_bar.h"
#include "frontend/page_windows.h"
#include "frontend/tavmenus.h"
#include "host/debug_output.h"
#include "platform/net_session.h"
#include "platform/net_transport.h"
#include "render/font.h"
#include "ui/controls.h"
#include "ui/menu_panel.h"
#include "ui/message_queue.h"
#include "ui/text_box.h"
#include "ui/weapon_icons.h"

// Position of the chosen connection in connection_names, or the size of that list when the chosen
// name was not found in it.
int32_t connection_index = 0;
std::vector<std::string> connection_names;
std::vector<std::string> session_names;
int32_t modem_index = 0;
std::vector<std::string> modem_names;
// One chosen row for each of the first five serial panels, in panel order. The starting values
// mean Com 2, 57600, 1 bit, no parity and no flow control.
std::array<int32_t, 5> serial_settings{1, 5, 0, 0, 0};

namespace {

constexpr const char* not_available_text = "Service provider\nnot available.\n";
constexpr const char* dial_question = "Phone Number To Dial\n";
constexpr int32_t phone_number_length = 10;
// Spacing of the serial option messages: value = panel * 256 + row. A panel must therefore have
// fewer than 257 rows, or its values would run into the next panel's.
constexpr int32_t serial_option_group = 256;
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

// A transport can exist before a session is opened on it, so both are tested.
bool session_open() { return g_net_transport != nullptr && g_net_transport->has_session(); }

// The serial panels: where each stands and its items, choice 0 first.
struct serial_panel {
    int32_t x;
    int32_t y;
    int32_t width;
    std::vector<const char*> items;
};

// The first five panels share their index with serial_settings, and the last must stay the one
// with the buttons, because open_serial_panels gives its rows other targets. The row order is
// bound to serial_port_record: moving a baud or parity row means moving its entry in baud_rates or
// parity_codes too.
const std::array<serial_panel, 6>& serial_panel_table() {
    static const std::array<serial_panel, 6> panels{{
        {28, 6, 180, {"Com 1", "Com 2", "Com 3", "Com 4"}},
        {238, 6, 180, {"9600", "14400", "19200", "38400", "56000", "57600", "115200", "128000", "256000"}},
        {448, 6, 170, {"1 bit", "1.5 bits", "2 bits"}},
        {448, 120, 170, {"none", "even", "odd", "mark"}},
        {448, 280, 170, {"none", "xon/xoff", "rts", "dtr", "rts/dtr"}},
        {28, 280, 180, {"Okay", "Cancel"}},
    }};
    return panels;
}

// In the row order of the second serial panel, since the chosen row is used directly as the index
// here.
constexpr std::array<int32_t, 9> baud_rates{9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
// The panel's order (none, even, odd, mark) in the service's parity codes.
constexpr std::array<int32_t, 4> parity_codes{0, 2, 1, 3};

// Writes four bytes, lowest first, whatever the byte order of the machine: 57600 becomes 0, 225,
// 0, 0. The caller must have four bytes free at the address.
void put_word(uint8_t* at, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int32_t i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

void use_colour_font() { set_shared_menu_font(new color_font("mainmenu\\alphabe", 6, 2)); }

// The rows of the page for the slot the session gave this machine: its own
// row first, the other slots after it in ascending order.
void place_local_slot(int32_t local) {
    // Builds two tables that are each other's inverse. With local 2, slots 0, 1, 2, 3 get rows 1,
    // 2, 0, 3, so row_slot becomes 2, 0, 1, 3. Both must be written together, or a row would show
    // one player and change another.
    int32_t row = 1;
    for (int32_t s = 0; s < 4; ++s) {
        const int32_t r = s == local ? 0 : row++;
        melee_setup_object.row_slot[static_cast<size_t>(r)] = s;
        melee_setup_object.slot_row[static_cast<size_t>(s)] = r;
    }
}


}  // namespace

// Turns the chosen rows into five words of four bytes: port, baud rate, stop bits, parity and flow
// control. The starting settings 1, 5, 0, 0, 0 give 2, 57600, 0, 0, 0. Each index is clamped
// before use, so a row out of range takes the nearest valid choice instead of reading past a
// table.
std::array<uint8_t, 20> serial_port_record(const std::array<int32_t, 5>& settings) {
    std::array<uint8_t, 20> record{};
    const auto pick = [](int32_t index, int32_t last) { return std::clamp(index, 0, last); };
    // Rows count from 0 but ports from 1, so row 0 is Com 1.
    put_word(record.data(), pick(settings[0], 3) + 1);
    put_word(record.data() + 4, baud_rates[static_cast<size_t>(pick(settings[1], 8))]);
    put_word(record.data() + 8, pick(settings[2], 2));
    put_word(record.data() + 12, parity_codes[static_cast<size_t>(pick(settings[3], 3))]);
    put_word(record.data() + 16, pick(settings[4], 4));
    return record;
}

// Puts a menu into the given slot after deleting the one that stood there. The slot is passed by
// reference so that one method serves the modem and waiting menus. They share the single
// setup_divider, which is placed along the new menu's top.
void arena_page::set_setup_menu(menu_panel*& slot, menu_panel* menu) {
    delete_setup_menu(slot);
    slot = menu;
    setup_divider = new weapon_icons(nullptr, menu->x0, menu->y0, menu->x1, 0);
}

void arena_page::delete_setup_menu(menu_panel*& slot) {
    // With no menu in this slot the divider is left alone, since it may belong to a menu in
    // another slot. That lets callers clear several slots without checking which one is in use.
    if (slot == nullptr) return;
    delete_window(slot);
    delete_window(setup_divider);
}

// The notice of a connection that cannot be made; it deletes itself when
// answered, and its answer cancels the set-up.
void arena_page::show_not_available() {
    enable_page_windows(false);
    delete notice;
    notice = dialog::create(this, not_available_text, "", 0, cancel_message_value, dialog::kind_okay, nullptr,
                            dialog_shade, 0, 0);
}

// Ends the network connection in place and makes a new one for connection_index. On false the user
// has already been told and a cancel is posted or waits behind the notice, so callers just return.
// The address is untyped because its meaning depends on the kind of connection: typed text, a
// modem's name or a serial record.
bool arena_page::make_transport(const void* address, const char* phone, bool poll) {
    try {
        end_network();
        g_net_transport = new net_transport(connection_index, address, phone, 0);
        // State 4 is treated as a connection that cannot be made. The transport is ended before
        // the notice appears, so nothing stays half open while the user reads it.
        if (poll && g_net_transport->session().poll_state() == 4) {
            end_network();
            show_not_available();
            return false;
        }
    } catch (const connection_error& error) {
        say(error.what(), 10);
        post_page_message(name_string("cancel", 0));
        return false;
    }
    return true;
}

void arena_page::open_connection_menu() {
    set_shared_menu_font(new plain_font("stencils\\velbonl", 6, 2));
    delete_window(connection_menu);
    connection_names.clear();
    create_direct_play(connection_names);
    connection_menu = new menu_panel(this, 20, 120, 300, 4, 0, 0, true);
    // Each row's target carries the connection's own name, which handle_setup_message passes on to
    // choose_connection.
    for (size_t i = 0; i < connection_names.size(); ++i) {
        text_button* item =
            connection_menu->add_item(connection_names[i].c_str(), name_string(connection_names[i].c_str(),
                                                                                 connection_chosen_value), 0);
        // In game modes other than 0 and 6 the first connection alone can be chosen; the others
        // stay listed but cannot be selected.
        if (game_mode::type != 0 && game_mode::type != 6 && i > 0 && item != nullptr)
            item->flags &= ~window::selectable;
    }
    connection_menu->add_item("Cancel", name_string("Cancel", 0), 0);
    delete_window(setup_divider);
    setup_divider = new weapon_icons(nullptr, connection_menu->x0, connection_menu->y0, connection_menu->x1, 0);
    connection_menu->start_slide(0);
    for (picture* s : swords)
        if (s != nullptr) s->set_visible(false);
    redraw();
}

void arena_page::choose_connection(const char* name) {
    delete_setup_menu(connection_menu);
    redraw();
    // Starts one past the last entry, so a name that matches nothing is not mistaken for the first
    // connection.
    connection_index = static_cast<int32_t>(connection_names.size());
    for (size_t i = 0; i < connection_names.size(); ++i)
        if (connection_names[i] == name) {
            connection_index = static_cast<int32_t>(i);
            break;
        }
    // Kind 1 asks for an address, 2 leads to the modem menu and 3 to the serial panels. These
    // three need more input before a transport can be made; the rest go straight on.
    const int32_t kind = net_connection_kind(connection_index);
    if (kind == 2) {
        open_modem_menu();
        return;
    }
    if (kind == 3) {
        open_serial_panels();
        return;
    }
    if (kind != 1) {
        // IPX and any other provider connect at once, or say they cannot.
        if (make_transport(nullptr, nullptr, true))
            post_page_message(name_string(kind == 0 ? "from_ipx" : "from_unknown", connect_value));
        return;
    }
    enable_page_windows(false);
    delete_window(entry_dialog);
    // The text is offered again only if an address was stored earlier; otherwise the entry starts
    // blank.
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
    // Stored before the attempt, so a mistyped address comes back for correction even when the
    // connection fails. Text too long for the buffer is cut short.
    std::snprintf(saved_net_choices.host_address.data(), saved_net_choices.host_address.size(), "%s", address);
    saved_net_choices.host_address_saved = 1;
    if (make_transport(address, nullptr, true)) post_page_message(name_string("from_tcp_ip", connect_value));
}

void arena_page::open_modem_menu() {
    modem_names.clear();
    // Either sign of having no modem ends here, so the menu below has at least one row.
    if (list_modems(modem_names) == 0 || modem_names.empty()) {
        show_not_available();
        return;
    }
    auto* menu = new menu_panel(this, 28, 10, 300, 4, 0, 0, true);
    // The row number travels in the message value and comes back as the argument of choose_modem.
    for (size_t i = 0; i < modem_names.size(); ++i)
        menu->add_item(modem_names[i].c_str(), name_string("modem_name", static_cast<int32_t>(i)), 0);
    set_setup_menu(modem_menu, menu);
    redraw();
}

void arena_page::choose_modem(int32_t index) {
    // The inner max keeps the upper bound from falling to -1 when the list is empty, as clamp
    // needs its bounds in order. With three modems an index of 7 becomes 2.
    modem_index = std::clamp(index, 0, std::max(0, static_cast<int32_t>(modem_names.size()) - 1));
    auto* menu = new menu_panel(this, 28, 10, 300, 4, 0, 0, true);
    menu->add_item("Answer", name_string("", 0), 0);
    menu->add_item("Dial", name_string("", 0), 0);
    // Takes the same slot as the list of modems, so the list gives way to the two choices.
    set_setup_menu(modem_menu, menu);
    redraw();
}

void arena_page::open_serial_panels() {
    delete_serial_panels();
    // Choices from an earlier visit are dropped, so the check marks and the record begin from the
    // same known state.
    serial_settings = {1, 5, 0, 0, 0};
    const auto& table = serial_panel_table();
    for (size_t p = 0; p < table.size(); ++p) {
        const serial_panel& panel_rows = table[p];
        auto* panel = new menu_panel(this, panel_rows.x, panel_rows.y, panel_rows.x + panel_rows.width, 4, 0, 0, true);
        for (size_t i = 0; i < panel_rows.items.size(); ++i) {
            const bool buttons = p + 1 == table.size();
            // Panel 3, row 2 gives 3 * 256 + 2 = 770. The handler gets the panel back as 770 / 256
            // = 3 and the row as 770 % 256 = 2, which is odd parity.
            name_string target("serial_option", static_cast<int32_t>(p) * serial_option_group + static_cast<int32_t>(i));
            if (buttons) target = i == 0 ? name_string("from_serial", connect_value) : name_string("cancel", 0);
            panel->add_item(panel_rows.items[i], target, 0);
        }
        // This message leads back to place_serial_checks, which reads the positions of the rows
        // afresh.
        if (p == 1) panel->targets[window::target_finished] = name_string("adjust_checks", 0);
        serial_panels[p] = panel;
        serial_dividers[p] = new weapon_icons(nullptr, panel->x0, panel->y0, panel->x1, 0);
    }
    for (picture*& check : serial_checks) check = new picture("mainmenu\\check.bmp", this, 0, 0, 0, nullptr);
    // Comes after the loop because the marks are placed against rows that must already exist.
    place_serial_checks();
    redraw();
}

void arena_page::place_serial_checks() {
    for (size_t g = 0; g < serial_checks.size(); ++g) {
        picture* check = serial_checks[g];
        menu_panel* panel = serial_panels[g];
        if (check == nullptr || panel == nullptr) continue;
        const int32_t chosen = serial_settings[g];
        // The setting indexes the panel's children, so one without a matching row leaves its mark
        // where it is.
        if (chosen < 0 || chosen >= static_cast<int32_t>(panel->children.size())) continue;
        const window& item = *panel->children[static_cast<size_t>(chosen)];
        // The first repaint covers the place the mark leaves, the second the place it reaches;
        // without the first, the old mark could stay on the screen.
        check->repaint();
        check->move_to(item.x0 - 40, open_top(*panel, item) - 4);
        check->bring_to_front();
        check->repaint();
    }
}

void arena_page::delete_serial_panels() {
    for (picture*& check : serial_checks) delete_window(check);
    for (menu_panel*& panel : serial_panels) delete_window(panel);
    for (weapon_icons*& divider : serial_dividers) delete_window(divider);
}

// Makes the transport if the origin still needs one, then looks for sessions. The text is either
// one of the fixed origins or, failing those, the phone number typed in the Dial dialog. For the
// three over_ip origins the transport was made before the message was posted, so no branch makes
// one here.
void arena_page::make_connection(const char* origin) {
    const std::string text = origin != nullptr ? origin : "";
    const bool answering = text == "from_answer_modem";
    const char* modem = modem_index >= 0 && modem_index < static_cast<int32_t>(modem_names.size())
                            ? modem_names[static_cast<size_t>(modem_index)].c_str()
                            : "";
    // Each origin belongs to its kind of connection; the address the
    // transport is made with is read as that kind's.
    const int32_t kind = net_connection_kind(connection_index);
    const bool over_ip = text == "from_ipx" || text == "from_tcp_ip" || text == "from_unknown";
    // A serial origin needs kind 3, and an answering modem or a phone number needs kind 2. A
    // number arriving while kind 1 is chosen, for example, cancels the set-up. The over_ip origins
    // pass without a test of the kind.
    if ((text == "from_serial" && kind != 3) || (!over_ip && text != "from_serial" && kind != 2)) {
        post_page_message(name_string("cancel", 0));
        return;
    }
    if (text == "from_serial") {
        const std::array<uint8_t, 20> record = serial_port_record(serial_settings);
        delete_serial_panels();
        redraw();
        if (!make_transport(record.data(), nullptr, true)) return;
    } else if (answering) {
        enable_page_windows(true);
        delete_window(entry_dialog);
        if (!make_transport(modem, nullptr, true)) return;
        // The answering side hosts: the posted message reaches host_session, which opens a session
        // called Modem on the transport just made.
        post_page_message(name_string("Modem", host_session_value));
    } else if (!over_ip) {
        // The number typed in the Dial dialog.
        enable_page_windows(true);
        delete_window(entry_dialog);
        if (session_name_box != nullptr) session_name_box->set_visible(false);
        if (session_name_label != nullptr) session_name_label->set_visible(false);
        std::snprintf(saved_net_choices.phone_number.data(), saved_net_choices.phone_number.size(), "%s",
                      text.c_str());
        saved_net_choices.phone_number_saved = 1;
        // Dialling passes false, so the state of the new transport is not polled here as it is for
        // the other kinds.
        if (!make_transport(modem, text.c_str(), false)) return;
        redraw();
    }
    if (g_net_transport == nullptr) {
        post_page_message(name_string("cancel", 0));
        return;
    }
    // Slot 0 holds this machine's player until a session assigns another slot, so only slots 1 to
    // 3 are emptied.
    for (int32_t s = 1; s < 4; ++s) {
        melee_setup_object.character[static_cast<size_t>(s)] = 0;
        melee_setup_object.set_player_name("None", s);
    }
    // A host has no sessions to look for; the message posted above carries on from here.
    if (answering) {
        refresh();
        return;
    }
    session_names.clear();
    try {
        // A result other than 0 ends the search and opens the list at once, even with no names in
        // it. With 0 the search is still running: waiting_for_sessions makes search_step ask
        // again, and the user gets a menu with Cancel meanwhile.
        if (enum_net_sessions(session_names) != 0) {
            // A typed address that names no host, or a host that does not
            // answer: said, and the list still offers to host or go back.
            if (session_names.empty() && text == "from_tcp_ip" && saved_net_choices.host_address[0] != '\0') {
                char line[320];
                std::snprintf(line, sizeof line, "No game answers at %.255s.", saved_net_choices.host_address.data());
                say(line, 10);
            }
            post_page_message(name_string("got_connection", 0));
        } else {
            waiting_for_sessions = 1;
            if (session_name_box != nullptr) {
                session_name_box->set_title(waiting_text);
                // The box serves as a plain notice here, so it must not be selectable.
                session_name_box->flags &= ~window::selectable;
                session_name_box->set_visible(true);
            }
            delete_setup_menu(modem_menu);
            auto* menu = new menu_panel(this, 10, 400, 200, 4, 0, 0, true);
            menu->add_item("Cancel", name_string("cancel", 0), 0);
            set_setup_menu(waiting_menu, menu);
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
    // Both calls are needed because the list can follow the waiting menu or come straight from a
    // modem connection.
    delete_setup_menu(waiting_menu);
    delete_setup_menu(modem_menu);
    if (session_name_box != nullptr) session_name_box->set_visible(false);
    if (background != nullptr) {
        background->set_bitmap("mainmenu\\scroller.bmp");
        background->repaint();
    }
    delete_window(open_list);
    open_list = scroll_list::create(this, 105, 41, 581, 420, session_chosen_value, 0, "", 0, true, 563);
    session_list_shown = 1;
    // Filled before the slide starts. The focus has to wait, as the rows are inactive until the
    // list is in, so list_focus_pending leaves that to search_step.
    fill_session_list();
    open_list->start_slide(0);
    list_focus_pending = true;
    list_refresh_time = menu_seconds();
    redraw();
}

// Rebuilds all rows from session_names: the sessions, then the row for hosting where it is
// offered, and Cancel last. Each session's row carries its name as the message that join_session
// receives.
void arena_page::fill_session_list() {
    if (open_list == nullptr) return;
    open_list->clear();
    for (const std::string& name : session_names)
        open_list->set_entries(name.c_str(), name_string(name.c_str(), session_chosen_value), 1);
    // In game mode 0 hosting is offered beside the sessions found; in other modes only when none
    // were found. A hosting_offered of 0 removes the row in every mode.
    if ((session_names.empty() || game_mode::type == 0) && hosting_offered != 0)
        open_list->set_entries("Host new game", name_string("Host new game", 0), 1);
    open_list->set_entries("Cancel", name_string("cancel", 0), 1);
    open_list->refresh();
    open_list->repaint();
    list_refresh_time = menu_seconds();
}

// Works in one of two states: while waiting_for_sessions is set it asks on each call until the
// search ends, and afterwards it renews the list from time to time.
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
                // The message opens the session list on its way through handle_setup_message.
                // Clearing the flag at once keeps the next step from posting it again, and with
                // hosting_offered at 0 the list will have no row for hosting until cancel_setup
                // sets it back to 1.
                post_page_message(name_string("got_connection", 1));
                waiting_for_sessions = 0;
                hosting_offered = 0;
            }
        } else if (menu_seconds() - list_refresh_time > 5) {
            // More than five seconds have passed since the last fill. fill_session_list restarts
            // that clock, so this does not run again on the very next step.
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
    delete_setup_menu(modem_menu);
    delete_window(entry_dialog);
    enable_page_windows(true);
    use_colour_font();
    if (session_name_box != nullptr) session_name_box->set_visible(false);
    if (session_name_label != nullptr) session_name_label->set_visible(false);
    std::snprintf(melee_setup_object.session_name.data(), melee_setup_object.session_name.size(), "%s", name);
    // Both copies are taken before capitalise_name changes the set-up's buffer in place, so the
    // saved choice keeps the name as it was typed.
    std::snprintf(saved_net_choices.session_name.data(), saved_net_choices.session_name.size(), "%s", name);
    saved_net_choices.session_name_saved = 1;
    capitalise_name(melee_setup_object.session_name.data());
    if (g_net_transport == nullptr) {
        post_page_message(name_string("cancel", 0));
        return;
    }
    try {
        // The first argument is 1 to host; join_session passes 0. The session must be open before
        // the port is read below, as that is the port it took.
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
    // The menu item shows the session's name and can no longer be selected while this machine
    // hosts.
    if (text_button* m = menu_item("Multiplay")) {
        m->set_title(melee_setup_object.session_name.data());
        m->flags &= ~window::selectable;
    }
    reset_menus();
    refresh();
}

void arena_page::join_session(const char* name) {
    // Copied first, so that the name does not depend on the list's rows, which close_list takes
    // away.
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
    // The slot is known only once the session is open, which is why the rows are arranged here and
    // not earlier.
    const int32_t local = g_net_transport->session().local_player();
    place_local_slot(local);
    // The player chose character, team and name in slot 0 before joining. If the session gives
    // slot 2, these are copied to slot 2; in slot 0 they are already in place.
    if (local != 0) {
        const auto l = static_cast<size_t>(local);
        melee_setup_object.character[l] = melee_setup_object.character[0];
        melee_setup_object.team[l] = melee_setup_object.team[0];
        // The name is held in a string of its own while the same object that supplies it is being
        // changed.
        std::string own = melee_setup_object.player_name(0);
        melee_setup_object.set_player_name(own.c_str(), local);
    }
    // Sent after the copy above, so the others receive this player's own choices and not the empty
    // slot's.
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

// Returns the page to its state before any connection, from whatever stage the set-up had reached.
// Each deletion must therefore cope with a window that was never opened.
void arena_page::cancel_setup() {
    waiting_for_sessions = 0;
    session_list_shown = 0;
    hosting_offered = 1;
    delete_setup_menu(waiting_menu);
    delete_setup_menu(modem_menu);
    if (session_name_box != nullptr) session_name_box->set_visible(false);
    delete_serial_panels();
    delete_window(entry_dialog);
    delete_window(notice);
    // Slot and name are read first: end_network takes the session away and the assignment below
    // replaces the names. Without a session the player is in slot 0.
    const int32_t local = session_open() ? g_net_transport->session().local_player() : 0;
    std::string own = melee_setup_object.player_name(local);
    // A fresh set-up drops the other players and the session's name and keeps only the player's
    // own name; the saved network choices are then applied to it.
    melee_setup_object = melee_setup(own.c_str());
    saved_net_choices.apply();
    end_network();
    connection_names.clear();
    use_colour_font();
    close_list();
    delete_setup_menu(connection_menu);
    delete_window(setup_divider);
    if (text_button* m = menu_item("Multiplay")) m->set_title("Multiplay");
    redraw();
    enable_page_windows(true);
    reset_menus();
    refresh();
}

// Matches by value first and by text afterwards. The serial_option and modem_name messages use
// their value as data, so those numbers must not equal any of the five values in the switch, or
// the wrong branch would take them. True means the message was dealt with here.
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
        // An empty name counts as handled but starts nothing.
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
    if (message.equals("adjust_checks") != 0) {
        place_serial_checks();
        return true;
    }
    if (message.equals("serial_option") != 0) {
        const int32_t group = message.value / serial_option_group;
        const int32_t choice = message.value % serial_option_group;
        // The bounds keep a stray value from writing outside serial_settings. The panel is tested
        // as well, since a message may still arrive after the panels were deleted.
        if (group >= 0 && group < static_cast<int32_t>(serial_settings.size()) && serial_panels[group] != nullptr &&
            choice >= 0 && choice < static_cast<int32_t>(serial_panels[group]->children.size()))
            serial_settings[static_cast<size_t>(group)] = choice;
        place_serial_checks();
        return true;
    }
    if (message.equals("modem_name") != 0) {
        choose_modem(message.value);
        return true;
    }
    if (message.equals("Answer") != 0) {
        delete_setup_menu(modem_menu);
        redraw();
        // Goes through the page's messages to make_connection, which knows the answering side by
        // this text.
        post_page_message(name_string("from_answer_modem", connect_value));
        return true;
    }
    if (message.equals("Dial") != 0) {
        delete_setup_menu(modem_menu);
        enable_page_windows(false);
        delete_window(entry_dialog);
        const char* saved = saved_net_choices.phone_number_saved != 0 ? saved_net_choices.phone_number.data() : "";
        // The answer arrives under connect_value, the same as the fixed origins, and
        // make_connection takes any text it does not know as the number. At most 10 characters can
        // be typed.
        entry_dialog = dialog::create(this, dial_question, saved, 0, connect_value, dialog::kind_entry, printable,
                                      dialog_shade, phone_number_length, 1);
        redraw();
        return true;
    }
    if (message.equals("Host new game") != 0) {
        close_list();
        // Mode 0 lets the user name the session; the other modes host at once under a fixed name.
        // Both ways end in host_session.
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
    // Tells the caller that the message is not one of the network set-up's.
    return false;
}
