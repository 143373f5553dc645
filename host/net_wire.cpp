/*
 * Turns datagram structs into bytes and back for the UDP session service. encode writes the header
 * and the body of the datagram's kind through writer, then fills in the body size; decode walks
 * the same layout through reader. The two switches mirror each other, so a field added or moved in
 * one must change in the other. A field outside its limits gives an empty vector or false, not a
 * shortened datagram.
 */
#include "host/net_wire.h"

namespace host::wire {

namespace {

constexpr uint8_t magic[4] = {'T', 'V', 'N', 'S'};

class writer {
public:
    void u8(uint8_t v) { out.push_back(v); }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void guid(const net_guid& g) { out.insert(out.end(), g.bytes.begin(), g.bytes.end()); }
    // One length byte, then the characters with no terminator. The callers run name_fits first,
    // which keeps control characters and names over the limit out.
    void text(const std::string& s) {
        u8(static_cast<uint8_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    std::vector<uint8_t> out;
};

// p_ moves forward by just what left_ loses. A read that finds too few bytes returns false and
// decode gives up there, so the position after a failed read does not matter.
class reader {
public:
    reader(const uint8_t* bytes, std::size_t size) : p_(bytes), left_(size) {}
    bool u8(uint8_t& v) {
        if (left_ < 1) return false;
        v = *p_++;
        --left_;
        return true;
    }
    bool u16(uint16_t& v) {
        uint8_t a = 0, b = 0;
        if (!u8(a) || !u8(b)) return false;
        v = static_cast<uint16_t>(a | (b << 8));
        return true;
    }
    bool u32(uint32_t& v) {
        if (left_ < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p_[i]) << (8 * i);
        p_ += 4;
        left_ -= 4;
        return true;
    }
    bool guid(net_guid& g) {
        if (left_ < 16) return false;
        for (std::size_t i = 0; i < 16; ++i) g.bytes[i] = p_[i];
        p_ += 16;
        left_ -= 16;
        return true;
    }
    // Length and characters are checked before the assignment, so s is unchanged on failure. With
    // 5 bytes left after the length byte, a length of 6 is refused even when limit allows it.
    bool text(std::string& s, std::size_t limit) {
        uint8_t n = 0;
        if (!u8(n) || n > limit || n > left_) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (p_[i] < 0x20 || p_[i] == 0x7F) return false;
        s.assign(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        left_ -= n;
        return true;
    }
    void rest(std::vector<uint8_t>& v) {
        v.assign(p_, p_ + left_);
        p_ += left_;
        left_ = 0;
    }
    std::size_t left() const { return left_; }

private:
    const uint8_t* p_;
    std::size_t left_;
};

// The same rule that reader::text applies on arrival. Bytes from 0x80 up pass, so UTF-8 names are
// accepted, but the limit counts bytes, not characters.
bool name_fits(const std::string& s, std::size_t limit) {
    if (s.size() > limit) return false;
    // Unsigned, because with a signed char the bytes from 0x80 up would be negative and fail the
    // test below.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

bool write_players(writer& w, const std::vector<player_entry>& players) {
    if (players.size() > max_players) return false;
    w.u8(static_cast<uint8_t>(players.size()));
    for (const player_entry& p : players) {
        if (!name_fits(p.name, net_max_short_name)) return false;
        w.u32(p.id);
        w.u32(p.owner);
        w.text(p.name);
    }
    return true;
}

bool read_players(reader& r, std::vector<player_entry>& players) {
    uint8_t count = 0;
    // A count of 17 is refused before an entry is read; a count of 0 gives an empty list.
    if (!r.u8(count) || count > max_players) return false;
    players.clear();
    for (uint8_t i = 0; i < count; ++i) {
        player_entry p;
        if (!r.u32(p.id) || !r.u32(p.owner) || !r.text(p.name, net_max_short_name)) return false;
        players.push_back(std::move(p));
    }
    return true;
}

}  // namespace

std::vector<uint8_t> encode(const datagram& d) {
    writer w;
    for (uint8_t m : magic) w.u8(m);
    w.u8(version);
    w.u8(static_cast<uint8_t>(d.type));
    w.u16(0);  // the body size, filled in below
    w.guid(d.application);
    w.guid(d.session);
    switch (d.type) {
        case kind::search:
        case kind::players_request:
        case kind::join_request:
            w.u32(d.nonce);
            break;
        case kind::search_reply:
            if (!name_fits(d.name, net_max_session_name)) return {};
            w.u32(d.nonce);
            w.u32(d.flags);
            w.u32(d.max_players);
            w.u32(d.current_players);
            w.text(d.name);
            break;
        case kind::players_reply:
            w.u32(d.nonce);
            if (!write_players(w, d.players)) return {};
            break;
        case kind::join_reply:
        case kind::create_player_reply:
            w.u32(d.nonce);
            w.u32(d.result);
            w.u32(d.id);
            break;
        case kind::create_player:
            if (!name_fits(d.name, net_max_short_name)) return {};
            w.u32(d.nonce);
            w.text(d.name);
            break;
        case kind::destroy_player:
        case kind::alive:
            w.u32(d.id);
            break;
        case kind::roster:
            w.u32(d.id);
            if (!write_players(w, d.players)) return {};
            break;
        case kind::data:
            if (d.data.size() > net_max_message) return {};
            w.u32(d.from);
            w.u32(d.to);
            w.out.insert(w.out.end(), d.data.begin(), d.data.end());
            break;
        case kind::leave:
        case kind::session_end:
            break;
        default:
            return {};
    }
    // An alive datagram has one u32 as its body, so bytes 6 and 7 become 4 and 0; a body of 308
    // bytes gives 0x34 and 0x01.
    const std::size_t body = w.out.size() - header_size;
    w.out[6] = static_cast<uint8_t>(body);
    w.out[7] = static_cast<uint8_t>(body >> 8);
    // out is a member of w, so without the move its bytes would be copied.
    return std::move(w.out);
}

// Fills a local datagram and moves it to out at the very end, so a refused one leaves the caller's
// object as it was.
bool decode(const uint8_t* bytes, std::size_t size, datagram& out) {
    if (bytes == nullptr || size < header_size || size > max_datagram) return false;
    reader r(bytes, size);
    for (uint8_t m : magic) {
        uint8_t b = 0;
        if (!r.u8(b) || b != m) return false;
    }
    uint8_t v = 0, k = 0;
    uint16_t body = 0;
    if (!r.u8(v) || v != version || !r.u8(k) || !r.u16(body)) return false;
    // The size check at the top keeps this subtraction from wrapping. A 44-byte datagram must
    // state a body of 4.
    if (body != size - header_size) return false;
    datagram d;
    // The enum has a fixed uint8_t base, so every byte value can be cast to it; the default case
    // below turns away those that name no kind.
    d.type = static_cast<kind>(k);
    if (!r.guid(d.application) || !r.guid(d.session)) return false;
    switch (d.type) {
        case kind::search:
        case kind::players_request:
        case kind::join_request:
            if (!r.u32(d.nonce)) return false;
            break;
        case kind::search_reply:
            if (!r.u32(d.nonce) || !r.u32(d.flags) || !r.u32(d.max_players) || !r.u32(d.current_players) ||
                !r.text(d.name, net_max_session_name))
                return false;
            break;
        case kind::players_reply:
            if (!r.u32(d.nonce) || !read_players(r, d.players)) return false;
            break;
        case kind::join_reply:
        case kind::create_player_reply:
            if (!r.u32(d.nonce) || !r.u32(d.result) || !r.u32(d.id)) return false;
            break;
        case kind::create_player:
            if (!r.u32(d.nonce) || !r.text(d.name, net_max_short_name)) return false;
            break;
        case kind::destroy_player:
        case kind::alive:
            if (!r.u32(d.id)) return false;
            break;
        case kind::roster:
            if (!r.u32(d.id) || !read_players(r, d.players)) return false;
            break;
        case kind::data:
            // The data has no length field of its own: it is whatever follows the two ids.
            if (!r.u32(d.from) || !r.u32(d.to) || r.left() > net_max_message) return false;
            r.rest(d.data);
            break;
        case kind::leave:
        case kind::session_end:
            break;
        default:
            return false;
    }
    // Refuses a body longer than its kind needs, such as a leave with one extra byte.
    if (r.left() != 0) return false;
    out = std::move(d);
    return true;
}

}  // namespace host::wire
