#pragma once
// The messages of network play: one 36-byte frame input per player per step
// (lockstep: no step runs until every present player's input for it has
// arrived), the player-leaving, link-up and chat messages and the sync
// reports, with the per-player input queues and the state checksums that
// show a machine whose world has drifted. A single-player game uses the same
// queues with one local player and no transport.
//
// Every message shares the transport's frame, little-endian, at most 252
// bytes: length (u8, header included), kind (u8), sequence (u16, written by
// the transport), payload.
#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/key_event.h"

class game;

namespace net_kind {
constexpr uint8_t frame_input = 0, start_up_record = 1, player_setup = 2, melee_sync = 3, setup_done = 4,
                  player_leaving = 5, chat = 7, piece = 8, sync_report = 10;
}

inline constexpr int32_t frame_input_size = 36;
inline constexpr int32_t player_leaving_size = 8;
inline constexpr int32_t chat_size = 132;
inline constexpr int32_t chat_text_size = 128;
inline constexpr int32_t sync_report_size = 16;
inline constexpr int32_t frame_input_keys = 4;
// Values of the Control setting a frame input may carry (0 to 5).
inline constexpr int32_t control_scheme_count = 6;

struct frame_input {
    // Length 36, kind 0, no buttons and no key events.
    frame_input();

    std::array<uint8_t, frame_input_size> to_bytes() const;
    // The fields of a 36-byte message, as they are (the decoder checks them).
    static frame_input from_bytes(const uint8_t* bytes);

    int32_t scheme_index() const { return scheme & 7; }
    bool has_rudder() const { return (scheme & 64) != 0; }
    bool has_hat() const { return (scheme & 128) != 0; }

    uint8_t length = frame_input_size;
    uint8_t kind = net_kind::frame_input;
    uint16_t sequence = 0;
    // The pointer device's nine-byte state: x, y, z and 32 button flags.
    int16_t axis_x = 0;
    int16_t axis_y = 0;
    uint8_t axis_z = 0;
    uint32_t buttons = 0;
    std::array<key_event, frame_input_keys> keys{};
    // Bits 0-2 the control scheme, 6 a rudder, 7 a hat.
    uint8_t scheme = 0;
    uint8_t key_count = 0;
    uint8_t unused_23 = 0;
    // The sender's g_frames_sent when it made the input.
    uint32_t input_number = 0;
    // The sender's g_frame_counter mod 256 then, and its checksum of that step.
    uint8_t frame_byte = 0;
    std::array<uint8_t, 3> unused_29{};
    uint32_t checksum = 0;
};

// A player's queue of frame inputs: a ring of 18, oldest at head.
struct input_ring {
    static constexpr int32_t capacity = 18;

    // False when full: an unapplied input is never overwritten.
    bool append(const frame_input& input);
    // False when empty.
    bool take(frame_input& out);
    void clear();

    std::array<frame_input, capacity> records{};
    int32_t count = 0;
    int32_t head = 0;
};

struct sync_report {
    std::array<char, 260> label{};
    uint32_t value = 0;
    uint32_t id = 0;
    float f_value = 0.0f;
};

struct peer_sync_report {
    uint32_t id = 0;
    uint32_t value = 0;
    float f_value = 0.0f;
};

// A received message, checked and decoded.
struct game_message {
    uint8_t kind = 0;
    int32_t sender = -1;
    frame_input input;
    int32_t leaving_slot = -1;
    std::array<char, chat_text_size> chat{};
    peer_sync_report report;
};

// Why a received message was not taken.
enum class message_fault {
    none,
    // A kind that play does not handle: dropped without a word.
    not_for_play,
    bad_frame,         // shorter than its header, or a length byte that is not the length received
    wrong_length,      // not the length of its kind
    unknown_kind,
    sender_not_in_game,
    bad_key_count,
    bad_scheme,
    input_out_of_turn,  // an input number other than the sender's next one
    frame_ahead,        // a step byte further ahead of its input number than any lag
    bad_leaving_slot,
};
const char* message_fault_text(message_fault fault);

// What the decoder checks a message against.
struct message_context {
    // The slots whose inputs count now (player_present).
    std::array<int32_t, 4> present{};
    int32_t local_slot = 0;
    // The input number each slot's next frame input must carry.
    std::array<uint32_t, 4> next_input{};
};

// Checks a received message (length bytes, from the transport's sender slot)
// and decodes it; out is filled only when the answer is none.
message_fault decode_game_message(const uint8_t* bytes, int32_t length, int32_t sender,
                                  const message_context& context, game_message& out);

// The queues, one per player slot; the local player's gets the local inputs.
extern std::array<input_ring, 4> g_input_rings;
// The state checksum of each step, by frame counter mod 256.
extern std::array<uint32_t, 256> g_state_checksums;
// A peer's checksum or sync report differed from this machine's.
extern int32_t g_desync_detected;
// During the link-up: a message from the slot has arrived.
extern std::array<int32_t, 4> g_link_seen;
extern int32_t g_sync_report_id;
extern std::deque<sync_report> g_sync_reports;
extern std::deque<peer_sync_report> g_pending_peer_reports;
// Frame inputs made since the start of play.
extern int32_t g_frames_sent;
// The input number expected next from each slot.
extern std::array<uint32_t, 4> g_next_input_number;
// The last frame input applied to each slot's input brain.
// The network player brain of the slot (net_player_brains) took it too.
extern std::array<frame_input, 4> g_applied_inputs;

// Players who said they leave: each stays in play until the inputs it sent
// before are applied, then its slot is dropped and its fighter leaves the
// cast, at the same step on every machine.
extern std::array<int32_t, 4> g_leaving;

// The link-up at the start of play, a frame at a time: the page draws, takes
// keys and the window's events meanwhile.
struct link_up_wait {
    int32_t active = 0;
    // host::time_ms of the last message received (or of the start).
    uint32_t last_heard_ms = 0;
    uint32_t started_ms = 0;
    // Why the start of play was given up; empty while it was not.
    std::array<char, chat_text_size> failure{};
    int32_t shown_message = 0;
};
extern link_up_wait g_link_up;
// Play that waits for a player's input.
struct play_wait {
    // host::time_ms of the last step.
    uint32_t last_step_ms = 0;
    // The page took the keys from the game while it waited.
    int32_t keys_taken = 0;
    int32_t shown_message = 0;
};
extern play_wait g_play_wait;
// Silence that makes the link-up give up, the session's own limit.
inline constexpr uint32_t link_up_silence_ms = 30000;
// Waits longer than these show who is waited for on the message line.
inline constexpr uint32_t link_up_notice_ms = 1000;
inline constexpr uint32_t play_stall_notice_ms = 2000;

// Empties the queues and the checksums, clears the desync mark and the sync
// report id and expects input number 0 from everyone. The start of play runs
// it before the link-up, so that inputs a peer sends during the wait stay queued.
void reset_network_game_state();
// The early frame inputs the game kept join their senders' queues.
void queue_early_inputs(game* g);

// Makes this step's frame input of the local player, sends it to every other
// active, ready player and appends it to the local queue.
void send_frame_input();
// Drains the transport, then applies one input of every present player when
// each has one: 1 the step may run, 0 an input is missing (or the network failed).
int32_t receive_frame_inputs(game* g);
// Starts the link-up: the link-up message goes to every player and nobody
// has been heard from yet. link_up_frame then waits a frame at a time.
void link_up_players();
// One frame of the link-up: 1 once every active, ready player has sent
// something, 0 while it waits. Silence past link_up_silence_ms or a failed
// session gives the start up: the failure text is set and play asked to stop.
int32_t link_up_frame(game* g);
// The player gave up waiting (Escape).
void give_up_link_up(const char* text);
// The names of the players play (or the link-up) waits for, as "A, B"; empty
// when it waits for nobody.
std::string waited_for_names(bool link_up);
// "Waiting for <names>." on the message line (and the debugger output),
// again each time the last showing has run out.
void show_who_is_waited_for(int32_t& shown, bool link_up);
// The leaving message with the local slot to every player, and the local
// slot is no longer ready.
void send_player_leaving();
int32_t player_present(int32_t slot);
// Drops the slot of a player who left and takes its fighter out of the cast.
void drop_leaving_player(game* g, int32_t slot);
// A diagnostic sync point; nothing in the game calls it.
void check_sync(const char* label, uint32_t value, float f_value);
// The checks of the decoder as the game is now.
message_context current_message_context();
