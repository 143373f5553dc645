#pragma once
// The melee loading page: builds the game of every arena, tournament,
// network and AI-demo fight from the melee set-up and, in a network session,
// runs the session-start exchange: each machine sends its start-up record,
// checks the others', then sends four move scripts and its control bindings,
// one item at a time in lockstep. Also the front end's set-up messages.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "behaviour/scripts/control_binding.h"
#include "platform/net_transport.h"
#include "ui/page.h"

class message_box;

inline constexpr uint8_t startup_kind = 1;
inline constexpr uint8_t player_setup_kind = 2;
inline constexpr uint8_t melee_sync_kind = 3;
inline constexpr uint8_t leaving_kind = 5;
inline constexpr uint8_t chat_kind = 7;

// Kind 1, 124 bytes: what two machines compare before they play together.
struct startup_record {
    static constexpr size_t size = 124;
    static constexpr int32_t pack_capacity = 12;

    uint32_t program_size = 0;
    uint32_t pack_count = 0;
    std::array<uint32_t, pack_capacity> pack_sizes{};
    std::array<int32_t, pack_capacity> pack_codes{};
    uint32_t program_time = 0;
    uint8_t gore_level = 0;
    int32_t lag_limit = 0;

    std::array<uint8_t, size> to_bytes() const;
    // False for a message of another length or kind, or a pack count above 12.
    bool from_bytes(const uint8_t* bytes, size_t length);
};

// Kind 2, 100 bytes: one player slot's set-up.
struct player_setup_message {
    static constexpr size_t size = 100;

    int32_t slot = 0;
    int32_t character = 0;
    int32_t team = 0;
    int32_t ready = 0;
    std::array<char, 64> name{};

    std::array<uint8_t, size> to_bytes() const;
    // False for another length or kind; the name always ends within its field.
    bool from_bytes(const uint8_t* bytes, size_t length);
};

// Kind 3, 12 bytes: the terrain and the game type.
struct melee_sync_message {
    static constexpr size_t size = 12;

    int32_t terrain = 0;
    int32_t melee_index = 0;

    std::array<uint8_t, size> to_bytes() const;
    bool from_bytes(const uint8_t* bytes, size_t length);
};

// One move script as the exchange carries it: 88 bytes of header, then its
// byte code (at most 12000 bytes).
inline constexpr size_t script_record_header = 88;
inline constexpr size_t script_record_capacity = 12088;
// The control bindings: 50 of 44 bytes.
inline constexpr size_t control_bindings_size = 2200;
static_assert(control_bindings_size == control_binding_set_bytes);

// The code of up to six letters of a file name before its '.': the sum of
// (lower-case letter i - 'a') x 26^i, as a signed 32-bit number.
int32_t pack_name_code(const char* file_name);

class melee_loading_page : public page {
public:
    melee_loading_page();

    void open() override;
    void close() override;
    void update() override;

    int32_t typed_char(int32_t key) override;

    void show_status();

    // The frame at which the fight ends, 0 for none (the AI demo's 2160).
    int32_t demo_end_frame = 0;
    int32_t state = 0;
    std::array<std::unique_ptr<std::array<uint8_t, script_record_capacity>>, 4> received_scripts{};
    std::array<std::optional<large_buffer_reader>, 4> readers{};
    std::array<int32_t, 4> decoded{};
    int32_t sent = 0;
    message_box* status_box = nullptr;
    // host::time_ms of the last packet the exchange received (or of its
    // start): a peer that vanishes without a word must not hold the page.
    uint32_t last_heard_ms = 0;

    // What each player sent of its move scripts and bindings, as received;
    // each also goes to that player's fighter on arrival.
    std::array<std::vector<std::vector<uint8_t>>, 4> received_items{};

    // A start-up record that came while this machine was still on the arena
    // page (every machine leaves it on its own as the ready flags arrive):
    // kept, and taken when this machine's exchange starts.
    void keep_early_startup(const uint8_t* message, int32_t length, int32_t player);
    void forget_early_startups();
    std::array<std::array<uint8_t, startup_record::size>, 4> early_startups{};

    // Player p's move script record into move `number` (3 to 6) of its
    // fighter, when that is a remote player's; false otherwise, and for a
    // damaged record (the fighter then keeps its own).
    bool apply_move_script(int32_t player, int32_t number, const uint8_t* record, size_t size);

    // One message of the exchange from player p (the transport's sender).
    void handle_exchange_message(const uint8_t* message, int32_t length, int32_t player);

    // Player p's control bindings as it sent them, checked, into the brain
    // of its fighter (actor number p) when that brain is a remote
    // player's. A damaged record is refused with a debugger line and the
    // fighter keeps the default set; false then.
    bool bind_control_bindings(int32_t player, const uint8_t* bytes, size_t size);

private:
    void build_game();
    void start_exchange();
    void exchange_step();
    void fall_back(const char* text, int32_t seconds);
    bool everyone_caught_up() const;
    void send_next_item();

    std::array<std::array<uint8_t, control_bindings_size>, 4> bindings_{};
};

extern melee_loading_page g_melee_loading_page;

// What the command line said that the exchange needs; the shell fills it at
// start-up.
struct front_end_run_options {
    int32_t norand = 0;         // "norand": fixed seeds
    std::string program_path;   // the program's own file
};
extern front_end_run_options g_front_end_options;

// This machine's start-up record as it stands (filled in state 2), and the
// records received from each player slot.
extern startup_record own_startup_record;
extern std::array<startup_record, 4> received_startup_records;

// The host's lag limit as play uses it: 2 to 9 steps, so that two limits
// worth of inputs fit a player's input queue.
inline constexpr int32_t least_lag_limit = 2;
inline constexpr int32_t most_lag_limit = 9;
int32_t lag_limit_of(const startup_record& record);

// The check of another machine's record against this machine's: the same
// program size and gore level, and every pack both list (but "sounds.atd")
// of the same size.
bool startup_records_compatible(const startup_record& own, const startup_record& other);

// A network match that cannot start: the game goes, the melee set-up is made
// anew with the local player's name, the network ends, the text shows on the
// message line, and the page goes back to the arena page.
void leave_network_start(page& from, const char* text, int32_t seconds);

// How long the exchange waits without a packet before it gives up, and the
// texts the arena page then shows.
inline constexpr uint32_t exchange_silence_limit_ms = 30000;
inline constexpr const char* exchange_silent_text = "The other players stopped answering.";
inline constexpr const char* exchange_left_text = "You left the start of the match.";
inline constexpr const char* exchange_deserted_text = "The other players left the session.";
