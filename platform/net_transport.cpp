#include "platform/net_transport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include "base/errors.h"
#include "base/global.h"
#include "host/clock.h"
#include "host/debug_output.h"

net_transport* g_net_transport = nullptr;

namespace {

uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
void put_u16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The fatal stop's network step.
void close_network_session() {
    if (g_net_transport != nullptr && g_net_transport->has_session()) g_net_transport->session().close();
}

// The pump stops after this many messages in one call, so that a peer that
// floods us cannot keep the game from its frame.
constexpr int32_t pump_limit = 4096;

// The oldest packets a player owes that go again sooner while sends wait.
constexpr int32_t blocking_packets = 8;

// Packet slots of a player's receive window.
constexpr uint16_t receive_window = 128;

}  // namespace

// --- Large buffers ------------------------------------------------------

large_buffer_reader::large_buffer_reader(uint8_t* destination, std::size_t capacity)
    : start_(destination), write_(destination), end_(destination + capacity) {}

void large_buffer_reader::add(const uint8_t* packet) {
    const int32_t length = packet[0];
    // The piece length comes from the peer: no more than the packet holds.
    const uint32_t claimed = get_u32(packet + 4);
    const uint32_t held = length >= 12 ? static_cast<uint32_t>(length - 12) : 0;
    const auto n = static_cast<std::size_t>(std::min({claimed, held, static_cast<uint32_t>(net_piece_size)}));
    if (n > static_cast<std::size_t>(end_ - write_)) {
        bad_ = 1;
    } else {
        std::memcpy(write_, packet + 12, n);
        write_ += n;
    }
    if (n < static_cast<std::size_t>(net_piece_size)) complete_ = 1;
    ++pieces_;
}

// --- The transport ------------------------------------------------------

net_transport::net_transport(int32_t connection_index, const void* address, const char* phone, int32_t)
    : session_(std::make_unique<net_session>(connection_index, address, phone)) {
    prime();
}

net_transport::net_transport(direct_play& dp, int32_t connection_index, const void* address, const char* phone, int32_t)
    : session_(std::make_unique<net_session>(dp, connection_index, address, phone)) {
    prime();
}

net_transport::~net_transport() {
    destroy();
    if (g_net_transport == this) g_net_transport = nullptr;
}

void net_transport::prime() {
    for (int32_t p = 0; p < net_max_slots; ++p) reset_player(p);
    send_counter_ = 0;
}

void net_transport::reset_player(int32_t p) {
    const auto i = static_cast<std::size_t>(p);
    ++stream_[i];
    next_expected_[i] = net_first_sequence;
    next_send_[i] = net_first_sequence;
    done_[i].fill(1);
    owed_[i] = 0;
    slot_of_[i].fill(0);
    sequence_[i].fill(0x7FFF);
    send_time_[i].fill(0);
    received_[i].fill(0);
    requested_[i].fill(0);
    for (std::size_t k = 0; k < window_[i].size(); ++k) {
        packet_bytes& slot = window_[i][k];
        slot = {};
        slot[0] = net_max_packet;
        slot[1] = net_kind_empty;
        // One below its index: no slot claims a sequence it has not received.
        put_u16(slot.data() + 2, static_cast<uint16_t>(k - 1));
    }
}

void net_transport::open(int32_t host, int32_t ignored, net_player_callback player_left,
                         net_player_callback player_joined, const char* session_name) {
    if (!session_) throw connection_error("DirectPlay session lost.");
    player_left_ = std::move(player_left);
    session_->open(host, ignored,
                   [this](int32_t player) {
                       if (player < 0 || player >= net_max_slots) return;
                       reset_player(player);
                       if (player_left_) player_left_(player);
                   },
                   std::move(player_joined), session_name);
    set_fatal_closing_hook(fatal_closing_step::close_network, close_network_session);
}

// The next ring slot is free, and no active player has a window of packets
// in flight already: a receiver drops what lies a window past the packet it
// waits for, so a packet sent beyond it would only go again 3001 ms later.
bool net_transport::ring_slot_free() const {
    const std::size_t next = send_counter_ & 0xFF;
    for (int32_t p = 0; p < net_max_slots; ++p) {
        const auto i = static_cast<std::size_t>(p);
        if (!session_->player_active(p) || owed_[i] == 0) continue;
        if (done_[i][next] == 0) return false;
        // The ring fills in order: the first slot still owed after the next
        // one holds the oldest packet the player has not acknowledged.
        for (std::size_t k = 1; k < ring_.size(); ++k) {
            const std::size_t r = (next + k) & 0xFF;
            if (done_[i][r] != 0) continue;
            if (static_cast<uint16_t>(next_send_[i] - sequence_[i][r]) >= receive_window) return false;
            break;
        }
    }
    return true;
}

bool net_transport::can_send() const { return session_ && queue_.empty() && ring_slot_free(); }

void net_transport::send(const uint8_t* packet, flag_set exclusions) {
    if (!session_ || packet == nullptr) return;
    const int32_t length = packet[0];
    if (length < 4 || length > net_max_packet) {
        host::debug_output("!!!: net_transport::send: a packet with a bad length.\n");
        return;
    }
    ++figures_.sent;
    // A ring slot is reused only once everyone has its packet: overwriting
    // one not yet acknowledged would lose it for good and leave its peer
    // waiting. So the packet waits, and those after it wait behind it.
    if (!can_send()) {
        queued_packet& q = queue_.emplace_back();
        std::memcpy(q.bytes.data(), packet, static_cast<std::size_t>(length));
        q.exclusions = exclusions;
        for (int32_t p = 0; p < net_max_slots; ++p)
            if (!session_->player_active(p)) q.exclusions.set_bit(p, 1);
        q.stream = stream_;
        ++figures_.queued;
        figures_.most_waiting = std::max<uint64_t>(figures_.most_waiting, queue_.size());
        return;
    }
    place(packet, exclusions, nullptr);
    resend_pass();
}

// Into the next ring slot, for every active player not excluded (and, for a
// packet that waited, still in the stream it was sent in).
void net_transport::place(const uint8_t* packet, flag_set exclusions,
                          const std::array<uint32_t, net_max_slots>* stream) {
    const std::size_t r = send_counter_ & 0xFF;
    std::memcpy(ring_[r].data(), packet, static_cast<std::size_t>(packet[0]));
    for (int32_t p = 0; p < net_max_slots; ++p) {
        if (!session_->player_active(p)) continue;
        const auto i = static_cast<std::size_t>(p);
        owed_[i] -= done_[i][r] == 0 ? 1 : 0;
        if (exclusions.test_bit(p) || (stream != nullptr && (*stream)[i] != stream_[i])) {
            done_[i][r] = 1;
            continue;
        }
        done_[i][r] = 0;
        ++owed_[i];
        sent_once_[i][r] = 0;
        send_time_[i][r] = 0xFFFFFFFF;
        sequence_[i][r] = next_send_[i]++;
        slot_of_[i][sequence_[i][r] & 0xFF] = static_cast<uint8_t>(r);
    }
    ++send_counter_;
}

// What waited goes out, in order, as far as the ring has room.
bool net_transport::send_waiting() {
    bool placed = false;
    while (!queue_.empty() && ring_slot_free()) {
        const queued_packet& q = queue_.front();
        place(q.bytes.data(), q.exclusions, &q.stream);
        queue_.pop_front();
        placed = true;
    }
    return placed;
}

void net_transport::resend_pass() {
    if (!session_) return;
    next_due_known_ = false;
    std::array<bool, net_max_slots> owed{};
    bool any = false;
    for (int32_t p = 0; p < net_max_slots; ++p) {
        owed[static_cast<std::size_t>(p)] = owed_[static_cast<std::size_t>(p)] > 0 && session_->player_active(p);
        any = any || owed[static_cast<std::size_t>(p)];
    }
    if (!any) return;
    uint32_t soonest = net_resend_ms;  // from the last clock reading
    uint32_t clock = host::time_ms();
    for (std::size_t r = ring_.size(); r-- > 0;) {
        for (int32_t p = 0; p < net_max_slots; ++p) {
            const auto i = static_cast<std::size_t>(p);
            if (!owed[i] || done_[i][r] != 0) continue;
            clock = host::time_ms();
            if (clock < send_time_[i][r] || clock - send_time_[i][r] >= net_resend_ms) {
                if (sent_once_[i][r] != 0) ++figures_.resent;
                if (sent_once_[i][r] != 0 && send_time_[i][r] == 0xFFFFFFFF) ++figures_.resent_asked;
                sent_once_[i][r] = 1;
                put_u16(ring_[r].data() + 2, sequence_[i][r]);
                send_time_[i][r] = clock;
                ++figures_.transmitted;
                session_->send(ring_[r].data(), p);
            } else {
                soonest = std::min(soonest, send_time_[i][r] + net_resend_ms - clock);
            }
        }
    }
    // Nothing falls due before this, unless a send or a request marks a
    // packet to go at once, and each of those runs a pass itself.
    last_pass_ = clock;
    next_due_ = clock + soonest;
    next_due_known_ = true;
}

// While packets wait for a player's window (or the session is about to
// close), the oldest packets that player
// owes hold everything back: their acknowledgements may have been lost, and
// the timed resend would leave the sender idle for 3001 ms. They go again
// after a few round trips instead, until acknowledged.
void net_transport::resend_blocking(bool closing) {
    if (!session_ || (queue_.empty() && !closing)) return;
    const std::size_t next = send_counter_ & 0xFF;
    uint32_t interval = 0;
    for (int32_t p = 0; p < net_max_slots; ++p) {
        const auto i = static_cast<std::size_t>(p);
        if (owed_[i] == 0 || !session_->player_active(p)) continue;
        int32_t oldest = 0;
        for (std::size_t k = 0; k < ring_.size() && oldest < blocking_packets; ++k) {
            const std::size_t r = (next + k) & 0xFF;
            if (done_[i][r] != 0) continue;
            ++oldest;
            if (interval == 0) interval = std::max<uint32_t>(net_reask_least_ms, 2u * static_cast<uint32_t>(mean_ping()));
            const uint32_t clock = host::time_ms();
            if (clock - send_time_[i][r] < interval && clock >= send_time_[i][r]) continue;
            ++figures_.resent;
            ++figures_.resent_blocking;
            put_u16(ring_[r].data() + 2, sequence_[i][r]);
            send_time_[i][r] = clock;
            ++figures_.transmitted;
            session_->send(ring_[r].data(), p);
        }
    }
}

void net_transport::send_control(uint8_t kind, uint32_t value, int32_t player) {
    uint8_t packet[8]{8, kind, 0, 0};
    put_u32(packet + 4, value);
    session_->send(packet, player);
}

void net_transport::handle(const uint8_t* packet, int32_t size, int32_t sender) {
    // Only whole packets: the length byte says what arrived, and each kind
    // has at least its header.
    const uint8_t kind = packet[1];
    const int32_t least = kind == net_kind_ack || kind == net_kind_request ? 8 : kind == net_kind_piece ? 12 : 4;
    if (size < least || size > net_max_packet || packet[0] != size || sender < 0 || sender >= net_max_slots) {
        ++figures_.malformed;
        return;
    }
    const auto i = static_cast<std::size_t>(sender);
    if (kind == net_kind_ack || kind == net_kind_request) {
        const uint32_t wanted = get_u32(packet + 4);
        const std::size_t j = slot_of_[i][wanted & 0xFF];
        if (done_[i][j] == 0 && sequence_[i][j] == wanted) {
            if (kind == net_kind_ack) {
                samples_[static_cast<std::size_t>(sample_index_)] = static_cast<float>(host::time_ms() - send_time_[i][j]);
                sample_index_ = (sample_index_ + 1) % static_cast<int32_t>(samples_.size());
                sample_count_ = std::min(sample_count_ + 1, static_cast<int32_t>(samples_.size()));
                done_[i][j] = 1;
                --owed_[i];
            } else {
                send_time_[i][j] = 0xFFFFFFFF;
                resend_pass();
            }
        }
        return;
    }
    const uint16_t s = get_u16(packet + 2);
    const uint16_t e = next_expected_[i];
    const bool old = (s < e && e - s < 0x7FFF) || (s >= e && s - e >= 0x7FFF);
    // Past the window its slot may still hold a packet not handed out; it is
    // not acknowledged, so the sender tries again once the window has moved.
    if (!old && static_cast<uint16_t>(s - e) >= 128) {
        ++figures_.ahead;
        return;
    }
    send_control(net_kind_ack, s, sender);
    ++figures_.acks_sent;
    if (old) {
        ++figures_.old;
        return;
    }
    const std::size_t slot = s % 128u;
    packet_bytes& stored = window_[i][slot];
    if (get_u16(stored.data() + 2) == s) {
        ++figures_.duplicates;
        return;
    }
    std::memcpy(stored.data(), packet, static_cast<std::size_t>(size));
    received_[i][slot] = 1;
    // Every sequence between the one expected and this one that has not
    // come is asked for, across the wrap of the slot index too. A request
    // whose answer has not come (the request or the resend was lost) is
    // made again after a few round trips, so that recovery does not wait
    // for the sender's next timed resend.
    const auto gap = static_cast<uint16_t>(s - e);
    uint32_t reask = 0;
    for (uint16_t d = 0; d < gap; ++d) {
        const auto want = static_cast<uint16_t>(e + d);
        const std::size_t k = want % 128u;
        if (get_u16(window_[i][k].data() + 2) == want) continue;
        uint32_t& bits = requested_[i][k / 32];
        const uint32_t bit = 1u << (k % 32);
        const uint32_t now = host::time_ms();
        if ((bits & bit) != 0) {
            if (reask == 0) reask = std::max<uint32_t>(net_reask_least_ms, 2u * static_cast<uint32_t>(mean_ping()));
            if (now - requested_at_[i][k] < reask) continue;
            ++figures_.requests_again;
        }
        char line[80]{};
        std::snprintf(line, sizeof line, "Request packet %d (got packet %d)\n", want, s);
        host::debug_output(line);
        send_control(net_kind_request, want, sender);
        ++figures_.requests_sent;
        bits |= bit;
        requested_at_[i][k] = now;
    }
}

void net_transport::pump(float max_silence) {
    if (!pumped_) {
        last_activity_ = host::time_ms();
        pumped_ = true;
    }
    for (int32_t n = 0; n < pump_limit && session_; ++n) {
        packet_bytes buffer{};
        buffer[0] = net_max_packet;
        buffer[1] = net_kind_empty;
        int32_t sender = 0;
        const int32_t size = session_->receive(buffer.data(), sender, 0);
        if (size == 0) break;
        last_activity_ = host::time_ms();
        handle(buffer.data(), size, sender);
    }
    if (!session_) return;
    // While anything waits, for a ring slot or for its acknowledgement, each
    // call resends what is due: traffic from a peer must not keep a sender
    // from trying again. The pass is skipped while it would find nothing due.
    const uint32_t clock = host::time_ms();
    const bool placed = send_waiting();
    resend_blocking();
    if (placed || !next_due_known_ || static_cast<int32_t>(clock - next_due_) >= 0 ||
        static_cast<int32_t>(clock - last_pass_) < 0)
        resend_pass();
    if (static_cast<float>(clock - last_activity_) >= max_silence * 1000.0f) {
        host::debug_output("spurt\n");
        resend_pass();
        last_activity_ = clock;
    }
}

int32_t net_transport::receive(uint8_t* destination, int32_t& player, int32_t options, float max_silence) {
    if (!session_ || destination == nullptr) return 0;
    pump(max_silence);
    const bool only_one = (options & 1) != 0;
    if (only_one && (player < 0 || player >= net_max_slots)) return 0;
    for (int32_t p = 0; p < net_max_slots; ++p) {
        if (only_one && p != player) continue;
        const auto i = static_cast<std::size_t>(p);
        const uint16_t e = next_expected_[i];
        const std::size_t k = e % 128u;
        // The slot must hold the very packet expected, not one a window later.
        if (!received_[i][k] || get_u16(window_[i][k].data() + 2) != e) continue;
        const int32_t length = window_[i][k][0];
        std::memcpy(destination, window_[i][k].data(), static_cast<std::size_t>(length));
        player = p;
        ++next_expected_[i];
        received_[i][k] = 0;
        requested_[i][k / 32] &= ~(1u << (k % 32));
        ++figures_.delivered;
        return length;
    }
    return 0;
}

void net_transport::send_large(const uint8_t* data, int32_t length) {
    if (length < 0) return;
    int32_t index = 0;
    for (int32_t at = 0; at <= length; at += net_piece_size) {
        uint8_t piece[net_max_packet]{};
        piece[0] = net_max_packet;
        piece[1] = net_kind_piece;
        const int32_t n = std::min(net_piece_size, length - at);
        put_u32(piece + 4, static_cast<uint32_t>(n));
        put_u32(piece + 8, static_cast<uint32_t>(index++));
        if (n > 0) std::memcpy(piece + 12, data + at, static_cast<std::size_t>(n));
        send(piece, flag_set{});
    }
}

int32_t net_transport::mean_ping() const {
    if (sample_count_ == 0) return 0;
    // Truncated after each addition; 64 bits, since a sample can be hours long.
    int64_t sum = 0;
    for (int32_t i = 0; i < sample_count_; ++i)
        sum = static_cast<int64_t>(static_cast<float>(sum) + samples_[static_cast<std::size_t>(i)]);
    return static_cast<int32_t>(sum / sample_count_);
}

void net_transport::destroy() {
    queue_.clear();
    if (!session_) return;
    session_->close();
    session_.reset();
}

bool net_transport::owes_anything() const {
    if (!session_) return false;
    if (!queue_.empty()) return true;
    for (int32_t p = 0; p < net_max_slots; ++p)
        if (owed_[static_cast<std::size_t>(p)] > 0 && session_->player_active(p) != 0) return true;
    return false;
}

void net_transport::linger(uint32_t limit_ms) {
    using clock = std::chrono::steady_clock;
    const clock::time_point start = clock::now();
    clock::time_point last = start;
    while (owes_anything()) {
        const clock::time_point now = clock::now();
        if (now - start >= std::chrono::milliseconds(limit_ms)) return;
        // On the virtual clock (a key stream's frame time) the wait moves it
        // on by the real time it takes, or nothing would fall due.
        if (host::virtual_clock_on()) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
            if (spent > 0) host::advance_virtual_clock(static_cast<uint32_t>(spent));
        }
        last = now;
        try {
            pump(3600.0f);
            resend_blocking(true);
        } catch (const connection_error&) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void end_network() {
    if (g_net_transport == nullptr) return;
    net_transport* transport = g_net_transport;
    g_net_transport = nullptr;
    // The last messages (a player's leaving) reach the others before the
    // session's own leaving does.
    transport->linger(net_linger_ms);
    transport->destroy();
    delete transport;
}
