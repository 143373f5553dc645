#pragma once
// The arena and multiplayer page: four player rows (the local player on the
// left, three opponents on the right), the arena's menu ("Enter Arena", the
// terrain, "Multiplay", the game type, "Main Menu"), the character ring, the
// game-type list and, in a network session, the players' set-up kept in
// step, chat lines and every player's "ready".
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/page.h"

class banner_picture;
class dialog;
class menu_panel;
class message_bar;
class message_box;
class picture;
class scroll_list;
class slot_chooser;
class text_box;
class text_button;
class weapon_icons;

// The page messages whose value marks what they are.
inline constexpr int32_t connection_chosen_value = 0x8000;
inline constexpr int32_t session_chosen_value = 0x8001;
inline constexpr int32_t host_session_value = 0x8002;
inline constexpr int32_t connect_value = 0x8003;
inline constexpr int32_t host_address_value = 0x8004;
inline constexpr int32_t chat_value = 0x8007;
inline constexpr int32_t cancel_message_value = 0x800e;
inline constexpr int32_t quit_answer_value = 0x8012;

// The network choices a later visit offers again.
struct saved_net_choices_record {
    int32_t host_address_saved = 0;
    int32_t phone_number_saved = 0;
    int32_t session_name_saved = 0;
    int32_t melee_index_saved = 0;
    int32_t terrain_saved = 0;
    std::array<char, 256> host_address{};
    std::array<char, 256> phone_number{};
    std::array<char, 256> session_name{};
    int32_t melee_index = 0;
    int32_t terrain = 0;

    void clear();
    // The remembered game type and terrain into the melee set-up.
    void apply() const;
    // The melee set-up's game type and terrain, remembered.
    void remember();
};
extern saved_net_choices_record saved_net_choices;

class arena_page : public page {
public:
    arena_page();

    void open() override;
    void close() override;
    void update() override;
    int32_t typed_char(int32_t key) override;
    void handle_message(const name_string& message) override;

    // The rows and the menu items brought up to date with the melee set-up.
    void refresh();
    // Reads the other machines' set-up messages; 1 when the set-up changed.
    int32_t poll_network();
    void reset_menus();

    text_box* chat_line = nullptr;
    picture* background = nullptr;
    std::array<picture*, 4> heads{};
    std::array<picture*, 2> swords{};
    std::array<picture*, 4> glows{};
    slot_chooser* ring = nullptr;
    menu_panel* left_menu = nullptr;
    menu_panel* right_menu = nullptr;
    std::array<message_box*, 4> name_labels{};
    std::array<banner_picture*, 4> banners{};
    std::array<picture*, 4> hourglasses{};
    int32_t list_refresh_time = 0;
    scroll_list* open_list = nullptr;
    dialog* quit_dialog = nullptr;
    text_box* session_name_box = nullptr;
    message_box* session_name_label = nullptr;
    message_bar* bar = nullptr;

    // The item of the left menu that posts this text, or null.
    text_button* menu_item(const char* target) const;

    // The network set-up: the connection menu, the address dialog, the
    // session list, hosting and joining (network_setup.cpp).
    menu_panel* connection_menu = nullptr;
    menu_panel* waiting_menu = nullptr;
    dialog* entry_dialog = nullptr;
    dialog* notice = nullptr;
    // The session list's first entry takes the focus once it has slid in.
    bool list_focus_pending = false;
    // The answer a notice posts once it has deleted itself.
    static constexpr const char* notice_answer = "Dude, Snacky Cakes!";
    void show_not_available();
    void open_connection_menu();
    void choose_connection(const char* name);
    void address_typed(const char* address);
    void make_connection(const char* origin);
    void open_session_list();
    void fill_session_list();
    // The update's search while waiting for sessions or showing their list.
    void search_step();
    void host_session(const char* name);
    void join_session(const char* name);
    void cancel_setup();
    // True when the message was one of the network set-up's.
    bool handle_setup_message(const name_string& message);

    // The modem and serial cable set-up (network_setup.cpp): the divider
    // along the set-up menu now shown, the modem menu (the modems, then
    // Answer and Dial), the six serial panels with their dividers and the
    // five check marks of the serial choices.
    weapon_icons* setup_divider = nullptr;
    menu_panel* modem_menu = nullptr;
    std::array<menu_panel*, 6> serial_panels{};
    std::array<weapon_icons*, 6> serial_dividers{};
    std::array<picture*, 5> serial_checks{};
    // The transport of the chosen connection. False when it could not be
    // made (said in the message queue, the set-up cancelled) or, polled, its
    // service provider does not answer (gone again, the notice open).
    bool make_transport(const void* address, const char* phone, bool poll);
    void open_modem_menu();
    void choose_modem(int32_t index);
    void open_serial_panels();
    void place_serial_checks();
    void delete_serial_panels();
    // The set-up menu shown with a divider along its top.
    void set_setup_menu(menu_panel*& slot, menu_panel* menu);
    void delete_setup_menu(menu_panel*& slot);

private:
    void staged_leave(const name_string& message);
    void act_on_leave(const char* text);
    void show_ring(bool on);
    void row_position(int32_t row, int32_t& x, int32_t& y) const;
    void toggle_ready();
    void close_list();
};

extern arena_page g_arena_page;

// Module state of the page.
extern int32_t selected_row;
extern int32_t waiting_for_sessions;
extern int32_t session_list_shown;
extern int32_t hosting_offered;
extern int32_t rows_revealed;
extern int32_t page_open_time;
extern int32_t connection_index;
extern std::vector<std::string> connection_names;
extern std::vector<std::string> session_names;
extern int32_t modem_index;
extern std::vector<std::string> modem_names;
// Port (0 to 3), baud rate (0 to 8), stop bits (0 to 2), parity (0 to 3)
// and flow control (0 to 4), each an index of its serial panel's items.
extern std::array<int32_t, 5> serial_settings;
// The serial port record a connection over a cable is made with: port
// number, baud rate, stop bits, parity and flow control as little-endian
// 32-bit words, parity in the service's codes (0 none, 1 odd, 2 even, 3 mark).
std::array<uint8_t, 20> serial_port_record(const std::array<int32_t, 5>& settings);

// Sends the slot's set-up to every other player when a transport exists.
void send_player_setup(int32_t slot);
// The terrain and game type to every player when a transport exists.
void send_melee_sync();
// The transport's callbacks.
void on_player_left(int32_t slot);
void on_player_joined(int32_t slot);
