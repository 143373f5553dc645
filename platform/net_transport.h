#pragma once
// The reliable packet transport over a net_session: every packet to every
// peer carries a 16-bit sequence number of that peer's stream; receivers
// acknowledge each one, ask again for a gap and hand packets out strictly in
// order; senders keep the last 256 packets and send each again every 3001 ms
// until acknowledged. Large buffers travel as numbered pieces.
//
// A packet, little-endian, at most 252 bytes: length (u8, header included),
// kind (u8), sequence (u16), payload. Kinds 0x7F (acknowledgement), 0x7E
// (resend request) and 0x80 (start signal) are the transport's and the
// session's own; kind 8 is one piece of a large buffer; the game uses the rest.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "base/flag_set.h"
#include "platform/net_session.h"

constexpr uint8_t net_kind_piece = 8;
constexpr uint8_t net_kind_request = 0x7E;
constexpr uint8_t net_kind_ack = 0x7F;
constexpr uint8_t net_kind_start = 0x80;
constexpr uint8_t net_kind_empty = 130;  // what a free receive slot claims to hold
constexpr uint16_t net_first_sequence = 0xFF00;
constexpr uint32_t net_resend_ms = 3001;
constexpr int32_t net_piece_size = 192;
// A gap asked for and still not filled is asked for again after twice the
// mean round trip, and never sooner than this.
constexpr uint32_t net_reask_least_ms = 200;
// How long the end of network play waits for its last packets to be acknowledged.
constexpr uint32_t net_linger_ms = 1500;

// Reassembles the kind-8 pieces of one large buffer in the order they come.
class large_buffer_reader {
public:
    large_buffer_reader(uint8_t* destination, std::size_t capacity);
    // The piece as delivered by net_transport::receive (length in byte 0).
    void add(const uint8_t* packet);

    bool complete() const { return complete_ != 0; }
    // A piece would have run past the end: the buffer is not to be trusted.
    bool bad() const { return bad_ != 0; }
    int32_t pieces() const { return pieces_; }
    std::size_t size() const { return static_cast<std::size_t>(write_ - start_); }

private:
    uint8_t* start_ = nullptr;
    uint8_t* write_ = nullptr;
    uint8_t* end_ = nullptr;
    int32_t complete_ = 0;
    int32_t pieces_ = 0;
    int32_t bad_ = 0;
};

// What the transport has done, for the figures of tests and benchmarks.
struct net_transport_figures {
    uint64_t sent = 0;        // packets handed to send
    uint64_t transmitted = 0; // copies sent to peers, first sends and resends
    uint64_t resent = 0;
    uint64_t resent_asked = 0;  // of those, at a peer's request
    uint64_t resent_blocking = 0;  // of those, early: they held back packets waiting to go
    uint64_t acks_sent = 0;
    uint64_t requests_sent = 0;
    uint64_t requests_again = 0;  // of those, for a gap asked for before
    uint64_t delivered = 0;
    uint64_t duplicates = 0;
    uint64_t old = 0;
    uint64_t ahead = 0;      // beyond the receive window: dropped unacknowledged
    uint64_t malformed = 0;
    uint64_t queued = 0;     // sends that had to wait
    uint64_t most_waiting = 0;
};

class net_transport {
public:
    net_transport(int32_t connection_index, const void* address, const char* phone, int32_t options);
    net_transport(direct_play& dp, int32_t connection_index, const void* address, const char* phone, int32_t options);
    ~net_transport();
    net_transport(const net_transport&) = delete;
    net_transport& operator=(const net_transport&) = delete;

    void open(int32_t host, int32_t ignored, net_player_callback player_left, net_player_callback player_joined,
              const char* session_name);
    // The packet's length and kind are filled in; the players in exclusions
    // do not get it, nor those not in the session now. When the ring slot it
    // needs still holds a packet that an active player has not acknowledged,
    // or a player has a receive window of packets in flight, or earlier
    // packets wait, it waits behind them, in order, and goes out from
    // receive once acknowledgements make room.
    void send(const uint8_t* packet, flag_set exclusions);
    // destination holds 252 bytes. Returns the packet's length, or 0.
    int32_t receive(uint8_t* destination, int32_t& player, int32_t options, float max_silence);
    void send_large(const uint8_t* data, int32_t length);
    int32_t mean_ping() const;
    void destroy();
    // Until everything sent is acknowledged, or limit_ms of real time: the
    // pump runs and what is owed goes again every few round trips.
    void linger(uint32_t limit_ms);
    bool owes_anything() const;

    // False once destroyed.
    bool has_session() const { return session_ != nullptr; }
    net_session& session() { return *session_; }
    // True when a packet sent now goes out at once.
    bool can_send() const;
    // Packets waiting to go out.
    std::size_t waiting() const { return queue_.size(); }
    const net_transport_figures& figures() const { return figures_; }

private:
    using packet_bytes = std::array<uint8_t, net_max_packet>;
    // A packet that waits to go out, with the players it is for: those
    // active when it was sent, each in the stream it had then.
    struct queued_packet {
        packet_bytes bytes{};
        flag_set exclusions;
        std::array<uint32_t, net_max_slots> stream{};
    };

    void prime();
    bool ring_slot_free() const;
    void place(const uint8_t* packet, flag_set exclusions, const std::array<uint32_t, net_max_slots>* stream);
    // True when something left the queue.
    bool send_waiting();
    void reset_player(int32_t player);
    void resend_pass();
    void resend_blocking(bool closing = false);
    void pump(float max_silence);
    void handle(const uint8_t* packet, int32_t size, int32_t sender);
    void send_control(uint8_t kind, uint32_t value, int32_t player);

    std::unique_ptr<net_session> session_;
    std::array<std::array<packet_bytes, 128>, net_max_slots> window_{};
    std::array<std::array<int32_t, 128>, net_max_slots> received_{};
    std::array<std::array<uint32_t, 4>, net_max_slots> requested_{};
    std::array<std::array<uint32_t, 128>, net_max_slots> requested_at_{};
    std::array<uint16_t, net_max_slots> next_expected_{};
    std::array<packet_bytes, 256> ring_{};
    std::array<std::array<int32_t, 256>, net_max_slots> done_{};
    std::array<int32_t, net_max_slots> owed_{};  // ring slots not done, per player
    // The ring slot that last took each low byte of a player's sequence: the
    // slots still owed to a player hold fewer than 256 consecutive sequence
    // numbers, so the low byte finds the one an acknowledgement names.
    std::array<std::array<uint8_t, 256>, net_max_slots> slot_of_{};
    std::array<std::array<uint16_t, 256>, net_max_slots> sequence_{};
    std::array<uint16_t, net_max_slots> next_send_{};
    std::array<std::array<uint32_t, 256>, net_max_slots> send_time_{};
    std::array<std::array<uint8_t, 256>, net_max_slots> sent_once_{};  // for the figures only
    // Counts each player's resets, so that a packet that waited across a
    // leave never goes to whoever takes the slot next.
    std::array<uint32_t, net_max_slots> stream_{};
    std::deque<queued_packet> queue_;
    uint16_t send_counter_ = 0;
    std::array<float, 64> samples_{};
    int32_t sample_count_ = 0;
    int32_t sample_index_ = 0;
    net_player_callback player_left_;
    uint32_t last_activity_ = 0;
    bool pumped_ = false;
    // When the last resend pass ran and when the next packet falls due.
    uint32_t last_pass_ = 0;
    uint32_t next_due_ = 0;
    bool next_due_known_ = false;
    net_transport_figures figures_{};
};

// The one transport of the program; null when no network is set up.
extern net_transport* g_net_transport;
// Ends network play: the transport's session is closed and the transport
// deleted. The shut-down calls it.
void end_network();
