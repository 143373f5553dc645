/*
 * Runs one side of a datagram session, as host or as member. Callers pass in received bytes and
 * the current time; most outgoing datagrams gather in outbox_, while a search is returned and a
 * request is kept in request_. The role leaves idle through host, or when on_datagram takes the
 * answer to request_join; a member whose host ends or falls silent becomes lost, and close leads
 * back to idle. The host keeps the ruling player list, sends it whole to its members as a numbered
 * roster, and relays data between them. tick has to be called regularly, since timeouts and
 * keep-alives happen there.
 */
#include "host/net_udp_engine.h"

#include <algorithm>
#include <utility>

namespace host {

namespace {

// Past these the game is not reading; more would only grow memory.
constexpr std::size_t data_limit = 4096;
constexpr std::size_t system_limit = 1024;

// Unsigned subtraction keeps this right when the millisecond clock wraps: since 0xFFFFFF00 and now
// 0x00000100 give 0x200, so 512 ms. now must not lie before since, or the difference becomes huge
// and the time counts as elapsed.
bool elapsed(uint32_t now, uint32_t since, uint32_t ms) { return now - since >= ms; }

}  // namespace

net_udp_engine::net_udp_engine(const net_settings& settings) : settings_(settings) {}

// Stamps the current session, so request_players, request_join and begin_search overwrite that
// field, and close has to build its farewells before it clears session_.
wire::datagram net_udp_engine::make(wire::kind type) const {
    wire::datagram d;
    d.type = type;
    d.application = application_;
    d.session = session_.instance;
    return d;
}

void net_udp_engine::queue(const net_peer_address& to, const wire::datagram& d) {
    std::vector<uint8_t> bytes = wire::encode(d);
    // A datagram that encodes to nothing is left out without telling the caller, so no empty entry
    // reaches outbox_.
    if (!bytes.empty()) outbox_.push_back({to, std::move(bytes)});
}

void net_udp_engine::queue_data(uint32_t from, uint32_t to, std::vector<uint8_t> bytes) {
    // A full queue drops the newest message and keeps the older ones in order; the loss shows only
    // in figures_.
    if (data_.size() >= data_limit) {
        ++figures_.overflowed;
        return;
    }
    data_.push_back({from, to, std::move(bytes)});
}

// Members are recognised by address alone. The pointer leads into members_, so adding or removing
// a member makes it invalid.
net_udp_engine::member* net_udp_engine::member_at(const net_peer_address& address) {
    for (member& m : members_)
        if (m.address == address) return &m;
    return nullptr;
}

const wire::player_entry* net_udp_engine::player(uint32_t id) const {
    for (const wire::player_entry& p : players_)
        if (p.id == id) return &p;
    return nullptr;
}

bool net_udp_engine::owns_player(uint32_t id) const {
    // Owner 0 in the player list marks the host's own players. A member goes by own_players_
    // instead, which is filled from the host's reply, so a new player can send before a roster
    // lists it.
    if (role_ == role::hosting) {
        const wire::player_entry* p = player(id);
        return p != nullptr && p->owner == 0;
    }
    return std::find(own_players_.begin(), own_players_.end(), id) != own_players_.end();
}

const net_udp_engine::found_session* net_udp_engine::find_found(const net_guid& instance) const {
    for (const found_session& f : found_)
        if (f.desc.instance == instance) return &f;
    return nullptr;
}

net_result net_udp_engine::host(const net_session_desc& desc, const net_guid& instance, uint32_t now) {
    // A lost session counts as not idle too, so close has to come before hosting again.
    if (role_ != role::idle) return net_result::already_initialized;
    if (desc.name.size() > net_max_session_name) return net_result::invalid_params;
    session_ = desc;
    session_.instance = instance;
    // Zero asks for the largest size the wire format allows, and larger wishes are cut to it. The
    // later capacity checks rely on this value never being zero.
    if (session_.max_players == 0 || session_.max_players > wire::max_players) session_.max_players = wire::max_players;
    application_ = desc.application;
    role_ = role::hosting;
    last_keep_alive_ = now;
    return net_result::ok;
}

net_result net_udp_engine::set_flags(uint32_t flags) {
    if (role_ != role::hosting) return net_result::access_denied;
    // Nothing is sent to the members: the new flags take effect at the next search, join or player
    // request.
    session_.flags = flags;
    return net_result::ok;
}

std::vector<uint8_t> net_udp_engine::begin_search(uint32_t nonce) {
    // The nonce must not be zero, because on_datagram refuses search replies while search_nonce_
    // is zero. A new search also makes late answers to the previous one fail the nonce check.
    search_nonce_ = nonce;
    found_.clear();
    wire::datagram d = make(wire::kind::search);
    // A search is aimed at no particular session; the host answers it before comparing session
    // ids.
    d.session = {};
    d.nonce = nonce;
    return wire::encode(d);
}

void net_udp_engine::request_players(const found_session& session, uint32_t nonce) {
    // Replaces whatever request was in hand, so only one can wait for its answer at a time. The
    // session is noted in request_ and session_ stays as it is, since looking at a player list is
    // not yet joining.
    request_ = {};
    request_.active = true;
    request_.awaiting = wire::kind::players_reply;
    request_.nonce = nonce;
    request_.to = session.host;
    request_.session = session.desc.instance;
    wire::datagram d = make(wire::kind::players_request);
    d.session = session.desc.instance;
    d.nonce = nonce;
    request_.bytes = wire::encode(d);
}

void net_udp_engine::request_join(const found_session& session, uint32_t nonce, uint32_t now) {
    request_ = {};
    request_.active = true;
    request_.awaiting = wire::kind::join_reply;
    request_.nonce = nonce;
    request_.to = session.host;
    // The role stays idle until the reply arrives. on_datagram compares the reply's session with
    // session_.instance, which is why session_ is filled in below before there is an answer.
    wire::datagram d = make(wire::kind::join_request);
    d.session = session.desc.instance;
    d.nonce = nonce;
    request_.bytes = wire::encode(d);
    // Remembered now, used once the host says yes.
    session_ = session.desc;
    host_address_ = session.host;
    host_heard_ = now;
}

void net_udp_engine::request_player(const std::string& short_name, uint32_t nonce) {
    // Cleared ahead of the role check, so a call outside a session leaves no older request active.
    request_ = {};
    if (role_ != role::member) return;
    request_.active = true;
    request_.awaiting = wire::kind::create_player_reply;
    request_.nonce = nonce;
    request_.to = host_address_;
    request_.name = short_name;
    wire::datagram d = make(wire::kind::create_player);
    // The host recognises a repeated request by its nonce. Sending these same bytes again yields
    // the same player, while a fresh nonce with the same name would be refused as taken.
    d.nonce = nonce;
    d.name = short_name;
    request_.bytes = wire::encode(d);
}

net_result net_udp_engine::create_local_player(const std::string& short_name, uint32_t& id, uint32_t now) {
    if (role_ != role::hosting) return net_result::uninitialized;
    if (short_name.size() > net_max_short_name) return net_result::invalid_params;
    if ((session_.flags & net_session_new_players_disabled) != 0) return net_result::no_new_players;
    if (players_.size() >= session_.max_players) return net_result::cant_create_player;
    // Names are unique across the whole session, the players of members included. id is written
    // only once all checks have passed.
    for (const wire::player_entry& p : players_)
        if (p.name == short_name) return net_result::cant_create_player;
    id = next_player_++;
    players_.push_back({id, 0, short_name});
    // player_nonces_ runs parallel to players_: entry i belongs to player i. Every insert and
    // erase must touch both, so a local player gets a filler entry.
    player_nonces_.push_back(0);
    roster_changed(now);
    return net_result::ok;
}

void net_udp_engine::remove_player_at(std::size_t index) {
    // A copy, because the erase below would leave a reference pointing at the next player or past
    // the end.
    const wire::player_entry gone = players_[index];
    players_.erase(players_.begin() + static_cast<std::ptrdiff_t>(index));
    player_nonces_.erase(player_nonces_.begin() + static_cast<std::ptrdiff_t>(index));
    // The host's own removals raise no event, as its caller asked for them. With system_ full the
    // event is dropped, but the player is still removed.
    if (gone.owner != 0 && system_.size() < system_limit)
        system_.push_back({net_system_kind::destroy_player, gone.id, gone.name});
}

net_result net_udp_engine::destroy_player(uint32_t id, uint32_t now) {
    if (role_ == role::hosting) {
        for (std::size_t i = 0; i < players_.size(); ++i) {
            if (players_[i].id == id && players_[i].owner == 0) {
                remove_player_at(i);
                roster_changed(now);
                return net_result::ok;
            }
        }
        return net_result::invalid_player;
    }
    if (role_ != role::member) return net_result::uninitialized;
    auto it = std::find(own_players_.begin(), own_players_.end(), id);
    if (it == own_players_.end()) return net_result::invalid_player;
    // From here send refuses this id, although players_ keeps the entry until a later roster drops
    // it.
    own_players_.erase(it);
    wire::datagram d = make(wire::kind::destroy_player);
    d.id = id;
    // Sent twice: leaving is told once more by close, and silence covers the rest.
    queue(host_address_, d);
    queue(host_address_, d);
    return net_result::ok;
}

void net_udp_engine::close() {
    if (role_ == role::hosting) {
        const wire::datagram d = make(wire::kind::session_end);
        // Farewells are not acknowledged, so three copies make it likelier that one arrives. The
        // first one that does has the effect; the host counts further copies of a leave as
        // strangers, since the member is already gone.
        for (int i = 0; i < 3; ++i)
            for (const member& m : members_) queue(m.address, d);
    } else if (role_ == role::member) {
        const wire::datagram d = make(wire::kind::leave);
        for (int i = 0; i < 3; ++i) queue(host_address_, d);
    }
    // outbox_ is deliberately absent from what is cleared below: the farewells just queued still
    // have to be sent after close returns.
    role_ = role::idle;
    session_ = {};
    request_ = {};
    members_.clear();
    players_.clear();
    player_nonces_.clear();
    own_players_.clear();
    member_id_ = 0;
    host_address_ = {};
    listed_session_ = {};
    listed_players_.clear();
    system_.clear();
    data_.clear();
}

net_result net_udp_engine::send(uint32_t from, uint32_t to, const uint8_t* data, std::size_t size) {
    // Told apart from never having been in a session, so the caller can see that the host went
    // away.
    if (role_ == role::lost) return net_result::session_lost;
    if (role_ != role::hosting && role_ != role::member) return net_result::uninitialized;
    if (size > net_max_message) return net_result::send_too_big;
    if (!owns_player(from)) return net_result::invalid_player;
    const wire::player_entry* target = player(to);
    if (target == nullptr) return net_result::invalid_player;
    // A message between two of the host's own players never reaches the network; it goes straight
    // into the receive queue.
    if (role_ == role::hosting && target->owner == 0) {
        queue_data(from, to, std::vector<uint8_t>(data, data + size));
        return net_result::ok;
    }
    wire::datagram d = make(wire::kind::data);
    d.from = from;
    d.to = to;
    d.data.assign(data, data + size);
    // Members do not send to each other directly. The host gets every message and passes it on to
    // the target's owner.
    if (role_ == role::member) {
        queue(host_address_, d);
        return net_result::ok;
    }
    for (const member& m : members_) {
        if (m.id == target->owner) {
            queue(m.address, d);
            return net_result::ok;
        }
    }
    return net_result::invalid_player;
}

void net_udp_engine::send_roster(const member& m) {
    wire::datagram d = make(wire::kind::roster);
    // For a roster, id carries the version, by which apply_roster tells a new list from an old
    // one.
    d.id = roster_version_;
    d.players = players_;
    queue(m.address, d);
}

void net_udp_engine::roster_changed(uint32_t) {
    // The version has to rise before sending, or members would take the changed list for one they
    // already have. The whole list goes out rather than the difference, so a lost roster is made
    // good by the next.
    ++roster_version_;
    for (const member& m : members_) send_roster(m);
}

void net_udp_engine::remove_member(uint32_t member_id, uint32_t now) {
    // Runs backwards because remove_player_at shifts the later entries down. With owners 0, 2, 2,
    // going upwards would erase index 1, move the last player into its place and then step past
    // it.
    for (std::size_t i = players_.size(); i-- > 0;)
        if (players_[i].owner == member_id) remove_player_at(i);
    members_.erase(std::remove_if(members_.begin(), members_.end(), [&](const member& m) { return m.id == member_id; }),
                   members_.end());
    // Comes after the member is erased, so the new roster goes only to those who remain.
    roster_changed(now);
}

void net_udp_engine::on_datagram(const net_peer_address& from, const uint8_t* bytes, std::size_t size, uint32_t now) {
    wire::datagram d;
    if (!wire::decode(bytes, size, d)) {
        ++figures_.malformed;
        return;
    }
    // Checks run from general to specific: readable bytes, same application, search replies, then
    // whatever the role allows. What fits nowhere is counted in figures_ and has no other effect.
    if (!(d.application == application_)) {
        ++figures_.strangers;
        return;
    }
    if (d.type == wire::kind::search_reply) {
        // Answers to a search come from addresses not yet known.
        const net_guid none{};
        // The first answer for a session is kept and repeats are turned away, as are answers
        // without a session id or beyond the size of the found list.
        if (d.nonce != search_nonce_ || search_nonce_ == 0 || d.session == none || found_.size() >= net_max_found_sessions ||
            find_found(d.session) != nullptr) {
            ++figures_.strangers;
            return;
        }
        found_session f;
        f.desc.application = d.application;
        f.desc.instance = d.session;
        f.desc.name = d.name;
        f.desc.flags = d.flags;
        f.desc.max_players = d.max_players;
        f.desc.current_players = d.current_players;
        f.host = from;
        found_.push_back(std::move(f));
        ++figures_.accepted;
        return;
    }
    if (role_ == role::hosting) {
        on_host_datagram(from, d, now);
        return;
    }
    // Before and after a session: only the answer to the request in hand.
    if (request_pending() && from == request_.to && d.type == request_.awaiting && d.nonce == request_.nonce &&
        (role_ == role::member || d.session == session_.instance || d.type == wire::kind::players_reply)) {
        // Address, type and nonce all have to match the request. The session is compared only for
        // a join reply, because a players reply may concern a session other than session_. A
        // refusal is also taken as the answer: the caller finds it in request_.reply while the
        // role stays unchanged.
        request_.answered = true;
        request_.reply = d;
        ++figures_.accepted;
        if (d.type == wire::kind::players_reply) {
            // Records which session the list belongs to, so that a later join uses it only if it
            // joins that same session.
            listed_session_ = request_.session;
            listed_players_ = d.players;
        } else if (d.type == wire::kind::join_reply && d.result == 0 && role_ == role::idle) {
            role_ = role::member;
            member_id_ = d.id;
            host_heard_ = now;
            last_keep_alive_ = now;
            // The joiner took its slots from the list it was given: the first
            // roster then tells who has left or come since.
            roster_version_ = 0;
            players_.clear();
            if (listed_session_ == session_.instance) players_ = listed_players_;
        } else if (d.type == wire::kind::create_player_reply && d.result == 0 && role_ == role::member) {
            // The id may already be there, since a repeated request is answered with the same
            // player.
            if (!owns_player(d.id)) own_players_.push_back(d.id);
        }
        return;
    }
    if (role_ == role::member) {
        on_member_datagram(from, d, now);
        return;
    }
    ++figures_.strangers;
}

void net_udp_engine::on_host_datagram(const net_peer_address& from, const wire::datagram& d, uint32_t now) {
    // Decides who may discover the session. Members still get the player list when this is false,
    // and join requests have their own flag check below.
    const bool joinable = (session_.flags & (net_session_join_disabled | net_session_private)) == 0;
    if (d.type == wire::kind::search) {
        if (!joinable) return;
        wire::datagram reply = make(wire::kind::search_reply);
        reply.nonce = d.nonce;
        reply.name = session_.name;
        reply.flags = session_.flags;
        reply.max_players = session_.max_players;
        reply.current_players = static_cast<uint32_t>(players_.size());
        queue(from, reply);
        ++figures_.accepted;
        return;
    }
    // Past this point a datagram must name this very session, so leftovers from an earlier one at
    // the same address are refused.
    if (!(d.session == session_.instance)) {
        ++figures_.strangers;
        return;
    }
    member* m = member_at(from);
    // These two requests may come from addresses that are not members yet; everything after this
    // switch needs a member.
    switch (d.type) {
        case wire::kind::players_request: {
            if (!joinable && m == nullptr) return;
            wire::datagram reply = make(wire::kind::players_reply);
            reply.nonce = d.nonce;
            reply.players = players_;
            queue(from, reply);
            ++figures_.accepted;
            return;
        }
        case wire::kind::join_request: {
            wire::datagram reply = make(wire::kind::join_reply);
            reply.nonce = d.nonce;
            if (m != nullptr) {
                reply.id = m->id;  // the answer was lost: the same again
                m->last_heard = now;
            } else if ((session_.flags & (net_session_new_players_disabled | net_session_join_disabled)) != 0) {
                reply.result = static_cast<uint32_t>(net_result::no_new_players);
            } else if (members_.size() + 1 >= session_.max_players) {
                reply.result = static_cast<uint32_t>(net_result::cant_add_player);
            } else {
                member fresh;
                fresh.id = next_member_++;
                fresh.address = from;
                fresh.last_heard = now;
                members_.push_back(fresh);
                reply.id = fresh.id;
                // The reply is queued ahead of the roster because the joiner is still idle: a
                // roster that came first would be counted as a stranger.
                queue(from, reply);
                send_roster(fresh);
                ++figures_.accepted;
                return;
            }
            queue(from, reply);
            ++figures_.accepted;
            return;
        }
        default:
            break;
    }
    if (m == nullptr) {
        ++figures_.strangers;
        return;
    }
    // Any datagram from a member in this session proves it alive, even one refused further down.
    m->last_heard = now;
    // Copied because remove_member erases the entry m points to; m must not be used after that.
    const uint32_t member_id = m->id;
    switch (d.type) {
        case wire::kind::create_player: {
            wire::datagram reply = make(wire::kind::create_player_reply);
            reply.nonce = d.nonce;
            bool done = false;
            for (std::size_t i = 0; i < players_.size(); ++i) {
                // Owner and nonce together identify a repeat, since two members may happen to pick
                // the same nonce.
                if (players_[i].owner == member_id && player_nonces_[i] == d.nonce) {
                    reply.id = players_[i].id;  // asked again: the answer was lost
                    done = true;
                }
            }
            if (!done) {
                // Stands for both reasons to refuse: no free place, or a name already in use by
                // anyone in the session.
                bool taken = players_.size() >= session_.max_players;
                for (const wire::player_entry& p : players_) taken = taken || p.name == d.name;
                if ((session_.flags & net_session_new_players_disabled) != 0) {
                    reply.result = static_cast<uint32_t>(net_result::no_new_players);
                } else if (taken) {
                    reply.result = static_cast<uint32_t>(net_result::cant_create_player);
                } else {
                    reply.id = next_player_++;
                    players_.push_back({reply.id, member_id, d.name});
                    player_nonces_.push_back(d.nonce);
                    if (system_.size() < system_limit)
                        system_.push_back({net_system_kind::create_player, reply.id, d.name});
                    // The roster is queued ahead of the reply. That does no harm, as apply_roster
                    // raises no events for the member's own players.
                    roster_changed(now);
                }
            }
            queue(from, reply);
            break;
        }
        case wire::kind::destroy_player:
            for (std::size_t i = 0; i < players_.size(); ++i) {
                // The owner must match, so a member can remove only its own players. The second
                // copy of the request finds nothing and changes nothing.
                if (players_[i].id == d.id && players_[i].owner == member_id) {
                    remove_player_at(i);
                    roster_changed(now);
                    break;
                }
            }
            break;
        case wire::kind::leave:
            remove_member(member_id, now);
            break;
        case wire::kind::alive:
            break;
        case wire::kind::data: {
            const wire::player_entry* sender = player(d.from);
            const wire::player_entry* target = player(d.to);
            // A member may speak only for its own players, and only to players of someone else.
            if (sender == nullptr || sender->owner != member_id || target == nullptr || target->owner == member_id) {
                ++figures_.strangers;
                return;
            }
            if (target->owner == 0) {
                queue_data(d.from, d.to, d.data);
            } else {
                for (const member& other : members_) {
                    if (other.id == target->owner) {
                        // Passed on unchanged, so the receiver sees the original sender id though
                        // the datagram comes from the host's address.
                        queue(other.address, d);
                        ++figures_.relayed;
                    }
                }
            }
            break;
        }
        default:
            ++figures_.strangers;
            return;
    }
    ++figures_.accepted;
}

// Turns the difference between two lists into events. If players_ holds 5 and 6 and the roster
// brings 6 and 7, the caller is told that 5 left and 7 came, and nothing about 6. A keep-alive
// roster with an unchanged version stops at the first check once there are players.
void net_udp_engine::apply_roster(uint32_t version, const std::vector<wire::player_entry>& players) {
    if (version <= roster_version_ && !players_.empty()) return;  // an old roster, overtaken
    roster_version_ = version;
    // Those gone first, so that a newcomer in a freed slot follows its leaving.
    for (const wire::player_entry& old : players_) {
        bool still = false;
        for (const wire::player_entry& p : players) still = still || p.id == old.id;
        if (!still && old.owner != member_id_ && system_.size() < system_limit)
            system_.push_back({net_system_kind::destroy_player, old.id, old.name});
    }
    for (const wire::player_entry& p : players) {
        bool known = false;
        for (const wire::player_entry& old : players_) known = known || old.id == p.id;
        if (!known && p.owner != member_id_ && system_.size() < system_limit)
            system_.push_back({net_system_kind::create_player, p.id, p.name});
    }
    // Replaced only after both loops, since they compare against the old list.
    players_ = players;
}

void net_udp_engine::on_member_datagram(const net_peer_address& from, const wire::datagram& d, uint32_t now) {
    // Members accept session traffic from the host alone, relayed messages included.
    if (!(from == host_address_) || !(d.session == session_.instance)) {
        ++figures_.strangers;
        return;
    }
    host_heard_ = now;
    switch (d.type) {
        case wire::kind::roster:
            apply_roster(d.id, d.players);
            break;
        case wire::kind::data: {
            const wire::player_entry* sender = player(d.from);
            // The sender must already be in the roster, so data that overtakes the roster
            // announcing its player is dropped.
            if (sender == nullptr || sender->owner == member_id_ || !owns_player(d.to)) {
                ++figures_.strangers;
                return;
            }
            queue_data(d.from, d.to, d.data);
            break;
        }
        case wire::kind::session_end:
            lose();
            break;
        case wire::kind::join_reply:
        case wire::kind::create_player_reply:
        case wire::kind::players_reply:
            break;  // a late copy of an answer already taken
        default:
            ++figures_.strangers;
            return;
    }
    ++figures_.accepted;
}

void net_udp_engine::lose() {
    // Makes the loss a single event, however many copies of the session end arrive.
    if (role_ != role::member) return;
    role_ = role::lost;
    // Not held to system_limit, so the loss is reported even when the queue is full.
    system_.push_back({net_system_kind::session_lost, 0, {}});
}

void net_udp_engine::tick(uint32_t now) {
    if (role_ == role::hosting) {
        // Backwards, because remove_member erases from members_ while this loop runs.
        for (std::size_t i = members_.size(); i-- > 0;) {
            if (elapsed(now, members_[i].last_heard, settings_.silence_ms)) remove_member(members_[i].id, now);
        }
        // The roster doubles as keep-alive: it shows the host is there and repairs any roster lost
        // on the way. keep_alive_ms has to stay below silence_ms, or quiet peers are dropped
        // between two signs of life.
        if (elapsed(now, last_keep_alive_, settings_.keep_alive_ms)) {
            last_keep_alive_ = now;
            for (const member& m : members_) send_roster(m);
        }
    } else if (role_ == role::member) {
        if (elapsed(now, host_heard_, settings_.silence_ms)) {
            lose();
            // The role is now lost, so no keep-alive should follow to a host that is considered
            // gone.
            return;
        }
        if (elapsed(now, last_keep_alive_, settings_.keep_alive_ms)) {
            last_keep_alive_ = now;
            // The host needs no more than its arrival, which renews last_heard for this member.
            wire::datagram d = make(wire::kind::alive);
            d.id = roster_version_;
            queue(host_address_, d);
        }
    }
}

}  // namespace host
