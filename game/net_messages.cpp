#include "game/net_messages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/config/game_config.h"
#include "base/config/run_flags.h"
#include "base/errors.h"
#include "base/mono_screen.h"
#include "behaviour/brains/net_player_brain.h"
#include "frontend/melee_loading_page.h"
#include "frontend/melee_setup.h"
#include "game/game.h"
#include "game/game_step.h"
#include "game/ingame_keys.h"
#include "game/record_bytes.h"
#include "game/settings_table.h"
#include "host/clock.h"
#include "host/debug_output.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/net_transport.h"
#include "ui/message_queue.h"

std::array<input_ring, 4> g_input_rings{};
std::array<uint32_t, 256> g_state_checksums{};
int32_t g_desync_detected = 0;
std::array<int32_t, 4> g_link_seen{};
int32_t g_sync_report_id = 0;
std::deque<sync_report> g_sync_reports;
std::deque<peer_sync_report> g_pending_peer_reports;
int32_t g_frames_sent = 0;
std::array<uint32_t, 4> g_next_input_number{};
std::array<frame_input, 4> g_applied_inputs{};
std::array<int32_t, 4> g_leaving{};
link_up_wait g_link_up;
play_wait g_play_wait;

namespace {

using namespace record_bytes;

constexpr float play_resend_seconds = 1.0f;
constexpr float link_up_resend_seconds = 0.75f;
// A frame input is made at most this many steps after the step it reports:
// no lag limit is above the queue's length.
constexpr uint32_t max_frame_lag = input_ring::capacity;

int32_t local_slot() {
    return g_net_transport != nullptr && g_net_transport->has_session() ? g_net_transport->session().local_player()
                                                                        : 0;
}

bool slot_ready(int32_t slot) { return melee_setup_object.ready[static_cast<size_t>(slot)] != 0; }

// Every slot's bit set but those of the active, ready players.
flag_set active_ready_exclusions() {
    flag_set exclusions;
    exclusions.assign(0xF);
    net_session& session = g_net_transport->session();
    for (int32_t slot = 0; slot < 4; ++slot)
        if (session.player_active(slot) != 0 && slot_ready(slot)) exclusions.set_bit(slot, 0);
    return exclusions;
}

void log_dropped(const uint8_t* bytes, int32_t length, int32_t sender, message_fault fault) {
    char text[160];
    std::snprintf(text, sizeof text, "!!!: A game message (kind %d, %d bytes) from player %d was dropped: %s.\n",
                  length >= 2 ? bytes[1] : -1, length, sender, message_fault_text(fault));
    host::debug_output(text);
}

// The game is asked to end play at the end of this step.
void request_network_stop() {
    if (game_object != nullptr) game_object->request_stop({1, 0}, "");
}

void show_network_message(const char* text, int32_t seconds) {
    int32_t id = 0;
    g_message_queue.add(id, text, seconds, "");
}

// The input is given to the slot's network player brain, after its devices
// have counted this step's presses.
void apply_input(int32_t slot, const frame_input& input) {
    g_applied_inputs[static_cast<size_t>(slot)] = input;
    net_player_devices_of(slot).count_presses();
    net_player_brain* brain = net_player_brains[static_cast<size_t>(slot)];
    if (brain == nullptr) return;
    const std::array<uint8_t, frame_input_size> bytes = input.to_bytes();
    brain->apply_input_packet(bytes.data(), bytes.size());
}

// The own report or the pending peer report of the same id decides.
void compare_reports(uint32_t value, float f_value, uint32_t other_value, float other_f_value) {
    if (value != other_value || std::memcmp(&f_value, &other_f_value, sizeof f_value) != 0) g_desync_detected = 1;
}

void receive_sync_report(const peer_sync_report& peer) {
    for (auto it = g_sync_reports.begin(); it != g_sync_reports.end(); ++it) {
        if (it->id != peer.id) continue;
        compare_reports(it->value, it->f_value, peer.value, peer.f_value);
        g_sync_reports.erase(it);
        return;
    }
    g_pending_peer_reports.push_back(peer);
}

// Takes a checked message of play; false when it must end play (a full queue).
bool dispatch(const game_message& m, game*) {
    switch (m.kind) {
    case net_kind::frame_input:
        if (!g_input_rings[static_cast<size_t>(m.sender)].append(m.input)) return false;
        ++g_next_input_number[static_cast<size_t>(m.sender)];
        break;
    case net_kind::player_leaving:
        // Its inputs up to here are queued (the stream is in order): they
        // are applied first, so every machine drops it at the same step.
        g_leaving[static_cast<size_t>(m.leaving_slot)] = 1;
        break;
    case net_kind::chat: {
        char text[256];
        std::snprintf(text, sizeof text, "%s: %s", melee_setup_object.player_name(m.sender), m.chat.data());
        show_network_message(text, 4);
        break;
    }
    case net_kind::sync_report:
        receive_sync_report(m.report);
        break;
    default:
        break;
    }
    return true;
}

// Ends play: the text on the message line for 10 seconds, and a stop of kind
// 1 at the end of this step.
void end_play_for(const char* text) {
    show_network_message(text, 10);
    request_network_stop();
}

// Receives, checks and takes one message; false when none was pending.
// During the link-up only frame inputs and leaving messages are taken; the
// rest only arrive.
// A message of a player of the game that cannot be taken ends play: its
// sender's stream has lost its turn for good, and no machine could go on.
bool receive_one(game* g, float resend_seconds, int32_t* sender_out, bool& stop, std::string& reason,
                 bool link_up = false) {
    std::array<uint8_t, net_max_packet> buffer{};
    buffer[0] = static_cast<uint8_t>(net_max_packet);
    buffer[1] = net_kind_empty;
    int32_t sender = -1;
    const int32_t length = g_net_transport->receive(buffer.data(), sender, 0, resend_seconds);
    if (length == 0) return false;
    if (sender_out != nullptr) *sender_out = sender;
    game_message m;
    const message_context context = current_message_context();
    const message_fault fault = decode_game_message(buffer.data(), length, sender, context, m);
    if (fault == message_fault::none) {
        // A player that leaves is waited for no more, in the link-up too.
        if (link_up && m.kind != net_kind::frame_input && m.kind != net_kind::player_leaving) return true;
        if (!dispatch(m, g) && !stop) {
            reason = "A player's inputs ran too far ahead.";
            stop = true;
        }
    } else if (fault != message_fault::not_for_play) {
        log_dropped(buffer.data(), length, sender, fault);
        const bool of_the_game = sender >= 0 && sender < 4 && sender != context.local_slot &&
                                 context.present[static_cast<size_t>(sender)] != 0;
        if (of_the_game && !stop) {
            char text[chat_text_size];
            std::snprintf(text, sizeof text, "%s sent what play cannot take: %s.",
                          melee_setup_object.player_name(sender), message_fault_text(fault));
            reason = text;
            stop = true;
        }
    }
    return true;
}

bool link_up_waiting_for(int32_t slot) {
    const net_session& session = g_net_transport->session();
    return session.player_active(slot) != 0 && slot_ready(slot) && g_link_seen[static_cast<size_t>(slot)] == 0 &&
           g_leaving[static_cast<size_t>(slot)] == 0;
}

void fail_link_up(const char* text) {
    std::snprintf(g_link_up.failure.data(), g_link_up.failure.size(), "%s", text);
    g_link_up.active = 0;
    request_network_stop();
}

}  // namespace

const char* message_fault_text(message_fault fault) {
    switch (fault) {
    case message_fault::none: return "none";
    case message_fault::not_for_play: return "not a message of play";
    case message_fault::bad_frame: return "its length byte is not its length";
    case message_fault::wrong_length: return "its length is not that of its kind";
    case message_fault::unknown_kind: return "no message has its kind";
    case message_fault::sender_not_in_game: return "its sender is not in the game";
    case message_fault::bad_key_count: return "more than four key events";
    case message_fault::bad_scheme: return "no such control scheme";
    case message_fault::input_out_of_turn: return "its input number is not the sender's next";
    case message_fault::frame_ahead: return "its step is far ahead of its input number";
    case message_fault::bad_leaving_slot: return "a player can only say that it leaves itself";
    }
    return "?";
}

frame_input::frame_input() = default;

std::array<uint8_t, frame_input_size> frame_input::to_bytes() const {
    std::array<uint8_t, frame_input_size> b{};
    b[0] = length;
    b[1] = kind;
    put_u16(&b[2], sequence);
    put_u16(&b[4], static_cast<uint16_t>(axis_x));
    put_u16(&b[6], static_cast<uint16_t>(axis_y));
    b[8] = axis_z;
    put_u32(&b[9], buttons);
    for (int32_t i = 0; i < frame_input_keys; ++i) {
        b[static_cast<size_t>(13 + 2 * i)] = keys[static_cast<size_t>(i)].code;
        b[static_cast<size_t>(14 + 2 * i)] = keys[static_cast<size_t>(i)].state;
    }
    b[21] = scheme;
    b[22] = key_count;
    b[23] = unused_23;
    put_u32(&b[24], input_number);
    b[28] = frame_byte;
    std::memcpy(&b[29], unused_29.data(), 3);
    put_u32(&b[32], checksum);
    return b;
}

frame_input frame_input::from_bytes(const uint8_t* b) {
    frame_input f;
    f.length = b[0];
    f.kind = b[1];
    f.sequence = get_u16(&b[2]);
    f.axis_x = static_cast<int16_t>(get_u16(&b[4]));
    f.axis_y = static_cast<int16_t>(get_u16(&b[6]));
    f.axis_z = b[8];
    f.buttons = get_u32(&b[9]);
    for (int32_t i = 0; i < frame_input_keys; ++i)
        f.keys[static_cast<size_t>(i)] = key_event{b[13 + 2 * i], b[14 + 2 * i]};
    f.scheme = b[21];
    f.key_count = b[22];
    f.unused_23 = b[23];
    f.input_number = get_u32(&b[24]);
    f.frame_byte = b[28];
    std::memcpy(f.unused_29.data(), &b[29], 3);
    f.checksum = get_u32(&b[32]);
    return f;
}

bool input_ring::append(const frame_input& input) {
    if (count >= capacity) return false;
    records[static_cast<size_t>((head + count) % capacity)] = input;
    ++count;
    return true;
}

bool input_ring::take(frame_input& out) {
    if (count <= 0) return false;
    out = records[static_cast<size_t>(head)];
    head = (head + 1) % capacity;
    --count;
    return true;
}

void input_ring::clear() {
    count = 0;
    head = 0;
}

message_fault decode_game_message(const uint8_t* bytes, int32_t length, int32_t sender,
                                  const message_context& context, game_message& out) {
    if (bytes == nullptr || length < 4 || length > net_max_packet || bytes[0] != length) return message_fault::bad_frame;
    const uint8_t kind = bytes[1];
    int32_t wanted = 0;
    switch (kind) {
    case net_kind::frame_input: wanted = frame_input_size; break;
    case net_kind::player_leaving: wanted = player_leaving_size; break;
    case net_kind::chat: wanted = chat_size; break;
    case net_kind::sync_report: wanted = sync_report_size; break;
    case net_kind::start_up_record:
    case net_kind::player_setup:
    case net_kind::melee_sync:
    case net_kind::setup_done:
    case net_kind::piece:
    case 9:
        return message_fault::not_for_play;
    default:
        return message_fault::unknown_kind;
    }
    if (length != wanted) return message_fault::wrong_length;
    // Every message of play comes from a player of the game other than this one.
    if (sender < 0 || sender > 3 || sender == context.local_slot || context.present[static_cast<size_t>(sender)] == 0)
        return message_fault::sender_not_in_game;
    game_message m;
    m.kind = kind;
    m.sender = sender;
    switch (kind) {
    case net_kind::frame_input: {
        m.input = frame_input::from_bytes(bytes);
        if (m.input.key_count > frame_input_keys) return message_fault::bad_key_count;
        if (m.input.scheme_index() >= control_scheme_count) return message_fault::bad_scheme;
        if (m.input.input_number != context.next_input[static_cast<size_t>(sender)])
            return message_fault::input_out_of_turn;
        // Steps never outrun inputs, and inputs run at most a queue ahead.
        const uint32_t behind = (m.input.input_number - m.input.frame_byte) & 0xFFu;
        if (behind > max_frame_lag) return message_fault::frame_ahead;
        break;
    }
    case net_kind::player_leaving:
        m.leaving_slot = get_i32(bytes + 4);
        if (m.leaving_slot != sender) return message_fault::bad_leaving_slot;
        break;
    case net_kind::chat:
        std::memcpy(m.chat.data(), bytes + 4, chat_text_size);
        m.chat.back() = '\0';
        break;
    case net_kind::sync_report:
        m.report = {get_u32(bytes + 4), get_u32(bytes + 8), get_f32(bytes + 12)};
        break;
    default:
        break;
    }
    out = m;
    return message_fault::none;
}

message_context current_message_context() {
    message_context c;
    c.local_slot = local_slot();
    for (int32_t slot = 0; slot < 4; ++slot) c.present[static_cast<size_t>(slot)] = player_present(slot);
    c.next_input = g_next_input_number;
    return c;
}

void reset_network_game_state() {
    for (input_ring& ring : g_input_rings) ring.clear();
    g_state_checksums.fill(0);
    g_desync_detected = 0;
    g_sync_report_id = 0;
    g_next_input_number.fill(0);
    g_link_seen.fill(0);
    g_leaving.fill(0);
    // A link-up that an earlier game left unfinished is none of this one's.
    g_link_up = link_up_wait{};
}

int32_t player_present(int32_t slot) {
    if (slot < 0 || slot > 3) return 0;
    // A player that left stays until its last inputs are applied.
    if (g_net_transport != nullptr && g_net_transport->has_session())
        return (g_net_transport->session().is_local_or_active(slot) != 0 || g_leaving[static_cast<size_t>(slot)] != 0) &&
                       slot_ready(slot)
                   ? 1
                   : 0;
    // TODO: and the input brain of player 0 exists (player_brains[0]).
    return slot == 0 ? 1 : 0;
}

void send_frame_input() {
    g_keyboard.update_counts();
    g_mouse.update_counts();
    g_joystick.update_counts();
    input_device::poll_all();
    frame_input input;
    // TODO: the keys-drain flag of handle_game_keys (set when it opens the
    // chat line or the options menu) lets the keyboard dispatch its changed
    // keys once more until fewer than four events wait; the keyboard takes
    // its batch here only while the game page's g_game_keyboard is 0.
    // A new batch of key events: the last one is let go, the waiting ones read
    // (or played back from the key stream).
    g_keyboard.process();
    g_keyboard.poll();
    handle_game_keys(game_object);
    // TODO: with the console's random controls on, safe_random(0) % 6 instead.
    const int32_t scheme = setting_value::from_row(setting_rows::control).index;
    input.scheme = static_cast<uint8_t>((scheme & 7) | (g_joystick.has_rudder() != 0 ? 64 : 0) |
                                        (g_joystick.has_hat() != 0 ? 128 : 0));
    const bool qelm_pointer = scheme == 3 || scheme == 4;
    const bool invert = qelm_pointer && setting_value::from_row(setting_rows::invert_y).index != 0;
    const int32_t events = g_keyboard.event_count < 0 ? 0 : std::min(g_keyboard.event_count, frame_input_keys);
    input.key_count = static_cast<uint8_t>(events);
    for (int32_t i = 0; i < events; ++i) input.keys[static_cast<size_t>(i)] = g_keyboard.events[static_cast<size_t>(i)];
    const bool joystick_scheme = scheme == 2 || scheme == 3 || scheme == 5;
    const input_device& pointer = joystick_scheme ? static_cast<const input_device&>(g_joystick) : g_mouse;
    input.axis_x = pointer.x;
    input.axis_y = invert ? static_cast<int16_t>(pointer.device_field[2] - pointer.y) : pointer.y;
    input.axis_z = pointer.z;
    input.buttons = pointer.current.bits();
    // The batch is in the input: nothing else takes its events.
    g_keyboard.process();
    input.input_number = static_cast<uint32_t>(g_frames_sent);
    input.frame_byte = static_cast<uint8_t>(g_frame_counter & 0xFF);
    input.checksum = g_state_checksums[input.frame_byte];
    if (g_net_transport != nullptr && g_net_transport->has_session()) {
        const std::array<uint8_t, frame_input_size> bytes = input.to_bytes();
        g_net_transport->send(bytes.data(), active_ready_exclusions());
    }
    // An unapplied input is never overwritten: a full queue ends play as a
    // network failure does.
    if (!g_input_rings[static_cast<size_t>(local_slot())].append(input)) request_network_stop();
}

int32_t receive_frame_inputs(game* g) {
    if (g_net_transport != nullptr && g_net_transport->has_session()) {
        try {
            bool stop = false;
            std::string reason;
            while (!stop && receive_one(g, play_resend_seconds, nullptr, stop, reason)) {
            }
            if (stop) {
                end_play_for(reason.c_str());
                return 0;
            }
        } catch (const connection_error& error) {
            request_network_stop();
            show_network_message(error.what(), 10);
            return 0;
        }
    }
    // A player that left and whose last input has been applied goes now.
    for (int32_t slot = 0; slot < 4; ++slot)
        if (g_leaving[static_cast<size_t>(slot)] != 0 && g_input_rings[static_cast<size_t>(slot)].count == 0)
            drop_leaving_player(g, slot);
    for (int32_t slot = 0; slot < 4; ++slot)
        if (player_present(slot) != 0 && g_input_rings[static_cast<size_t>(slot)].count == 0) return 0;
    for (int32_t slot = 0; slot < 4; ++slot) {
        if (player_present(slot) == 0) continue;
        frame_input input;
        g_input_rings[static_cast<size_t>(slot)].take(input);
        apply_input(slot, input);
        if (input.checksum != g_state_checksums[input.frame_byte]) {
            g_desync_detected = 1;
            if (g_quit_on_desync != 0) {
                g_quit_key_pressed = 0;
                request_network_stop();
            }
        }
    }
    return 1;
}

void link_up_players() {
    g_mono.column = 0;
    g_mono.row = 8;
    g_mono.write("Waiting for remote linkup...");
    std::array<uint8_t, chat_size> hello{};
    hello[0] = static_cast<uint8_t>(chat_size);
    hello[1] = net_kind::chat;
    g_net_transport->send(hello.data(), flag_set{});
    g_link_seen.fill(0);
    g_link_up = link_up_wait{};
    g_link_up.active = 1;
    g_link_up.started_ms = host::time_ms();
    g_link_up.last_heard_ms = g_link_up.started_ms;
}

int32_t link_up_frame(game* g) {
    if (g_link_up.active == 0) return 1;
    if (g_net_transport == nullptr || !g_net_transport->has_session()) {
        fail_link_up("DirectPlay session lost.");
        return 0;
    }
    try {
        for (;;) {
            bool waiting = false;
            for (int32_t slot = 0; slot < 4; ++slot) waiting = waiting || link_up_waiting_for(slot);
            if (!waiting) {
                g_link_up.active = 0;
                if (g_link_up.shown_message != 0) g_message_queue.expire(g_link_up.shown_message);
                g_game_keyboard = 1;
                return 1;
            }
            int32_t sender = -1;
            bool stop = false;
            std::string reason;
            // A peer that has seen everyone may already send frame inputs:
            // they are checked and queued like any others, never dropped.
            if (!receive_one(g, link_up_resend_seconds, &sender, stop, reason, true)) break;
            g_link_up.last_heard_ms = host::time_ms();
            if (stop) {
                fail_link_up(reason.c_str());
                return 0;
            }
            if (sender >= 0 && sender < 4) g_link_seen[static_cast<size_t>(sender)] = 1;
        }
    } catch (const connection_error& error) {
        fail_link_up(error.what());
        return 0;
    }
    const uint32_t now = host::time_ms();
    if (now - g_link_up.last_heard_ms >= link_up_silence_ms) {
        fail_link_up(exchange_silent_text);
        return 0;
    }
    if (now - g_link_up.started_ms >= link_up_notice_ms) show_who_is_waited_for(g_link_up.shown_message, true);
    // The page takes the keys meanwhile: Escape gives the start up.
    g_game_keyboard = 0;
    return 0;
}

void give_up_link_up(const char* text) {
    if (g_link_up.active == 0) return;
    fail_link_up(text);
}

std::string waited_for_names(bool link_up) {
    if (g_net_transport == nullptr || !g_net_transport->has_session()) return {};
    std::string names;
    for (int32_t slot = 0; slot < 4; ++slot) {
        const bool waited = link_up ? link_up_waiting_for(slot)
                                    : player_present(slot) != 0 && slot != local_slot() &&
                                          g_input_rings[static_cast<size_t>(slot)].count == 0;
        if (!waited) continue;
        if (!names.empty()) names += ", ";
        names += melee_setup_object.player_name(slot);
    }
    return names;
}

void show_who_is_waited_for(int32_t& shown, bool link_up) {
    if (shown != 0 && g_message_queue.contains(shown) != 0) return;
    const std::string names = waited_for_names(link_up);
    if (names.empty()) return;
    const std::string text = "Waiting for " + names + ".";
    g_message_queue.add(shown, text.c_str(), 3, "");
    host::debug_output((text + "\n").c_str());
}

void send_player_leaving() {
    if (g_net_transport == nullptr || !g_net_transport->has_session()) return;
    const int32_t slot = local_slot();
    std::array<uint8_t, player_leaving_size> message{};
    message[0] = static_cast<uint8_t>(player_leaving_size);
    message[1] = net_kind::player_leaving;
    put_u32(&message[4], static_cast<uint32_t>(slot));
    g_net_transport->send(message.data(), flag_set{});
    melee_setup_object.player_left(slot);
}

void drop_leaving_player(game* g, int32_t slot) {
    if (slot < 0 || slot > 3) return;
    g_leaving[static_cast<size_t>(slot)] = 0;
    melee_setup_object.player_left(slot);
    if (g != nullptr) g->remove_player_fighter(slot);
}

void queue_early_inputs(game* g) {
    if (g == nullptr) return;
    for (int32_t slot = 0; slot < 4; ++slot) {
        if (g->early_input[static_cast<size_t>(slot)] == 0) continue;
        g->early_input[static_cast<size_t>(slot)] = 0;
        game_message m;
        const auto& bytes = g->input_history[static_cast<size_t>(slot)];
        if (decode_game_message(bytes.data(), frame_input_size, slot, current_message_context(), m) ==
                message_fault::none &&
            m.kind == net_kind::frame_input)
            dispatch(m, g);
    }
}

void check_sync(const char* label, uint32_t value, float f_value) {
    if (g_net_transport == nullptr || !g_net_transport->has_session()) return;
    sync_report own;
    std::snprintf(own.label.data(), own.label.size(), "%s", label != nullptr ? label : "");
    own.value = value;
    own.id = static_cast<uint32_t>(g_sync_report_id);
    own.f_value = f_value;
    g_sync_reports.push_back(own);
    std::array<uint8_t, sync_report_size> message{};
    message[0] = static_cast<uint8_t>(sync_report_size);
    message[1] = net_kind::sync_report;
    put_u32(&message[4], own.id);
    put_u32(&message[8], value);
    put_f32(&message[12], f_value);
    g_net_transport->send(message.data(), active_ready_exclusions());
    for (auto it = g_pending_peer_reports.begin(); it != g_pending_peer_reports.end(); ++it) {
        if (it->id != own.id) continue;
        compare_reports(value, f_value, it->value, it->f_value);
        g_pending_peer_reports.erase(it);
        break;
    }
    ++g_sync_report_id;
}
