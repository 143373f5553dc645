/*
 * Keeps machines, sessions and players as records in one shared state; each attached machine gets
 * a service object that holds that state and its own index. A datagram passes from send through
 * the filter and the fault plan into the receiving machine's pending queue, sorted by due time,
 * and moves to a per-player ready queue when that machine next counts or receives. Joins,
 * departures and lost sessions go straight into the members' system queues. Machine and session
 * records are appended and not removed, so indices stay valid, while pointers into the vectors
 * last only until the next append. There is no locking.
 */
#include "host/net_memory.h"

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/clock.h"

namespace host {

namespace {

struct hub_datagram {
    // A time on the time_ms clock, which wraps, so two of them are compared by the sign of their
    // difference.
    uint32_t due = 0;
    uint64_t serial = 0;
    uint32_t from = 0;
    uint32_t to = 0;
    std::vector<uint8_t> bytes;
};

struct hub_endpoint {
    bool attached = true;
    bool connected = false;
    // An index into the hub's sessions, or -1 outside one. It can still name a session that has
    // ended, which is why session_of also checks live.
    int32_t session = -1;
    std::deque<net_system_message> system;
    std::deque<hub_datagram> pending;                     // not yet due, in the order they fall due
    std::map<uint32_t, std::deque<hub_datagram>> ready;  // due, by the player they are for

    // What has fallen due joins its player's queue.
    void ripen(uint32_t now) {
        // The signed difference stays right when the clock wraps: due 0xFFFFFFFE and now 5 give 7,
        // so the datagram is ripe. Stopping at the first one not yet due is enough because pending
        // is sorted.
        while (!pending.empty() && static_cast<int32_t>(now - pending.front().due) >= 0) {
            ready[pending.front().to].push_back(std::move(pending.front()));
            pending.pop_front();
        }
    }
    void clear() {
        pending.clear();
        ready.clear();
    }
};

struct hub_player {
    uint32_t id = 0;
    std::string name;
    int32_t owner = -1;
};

// Members are machines and players are what those machines create afterwards, so a session can
// have members without players. desc.current_players is not maintained here; enum_sessions fills
// it in its copy.
struct hub_session {
    net_session_desc desc;
    int32_t host = -1;
    std::vector<int32_t> members;
    std::vector<hub_player> players;
    bool live = true;
};

}  // namespace

// Owned jointly by the hub and its endpoints, so the records live on for a service that outlives
// the hub.
struct memory_net_hub::state {
    net_fault_plan plan{};
    uint32_t random = 1;
    net_hub_figures figures{};
    datagram_filter filter;
    std::function<void()> before_create;
    std::vector<hub_endpoint> endpoints;
    std::vector<hub_session> sessions;
    // Ids count up across all sessions of the hub, so an id names one player without its session,
    // and they start above 0, which stands for the system player.
    uint32_t next_player = 0x101;
    uint64_t serial = 0;

    // A linear congruential step modulo 2^32. The low bits of such a generator repeat quickly, so
    // the lowest eight are dropped: seed 1 steps to 1103527590 and yields 4310654.
    uint32_t draw() {
        random = random * 1103515245u + 12345u;
        return random >> 8;
    }
    // A rate of 0 takes no number from the generator, so a fault that is switched off does not
    // shift the draws of the others. After seed 1 the first draw gives 654 of 1000: a rate of 700
    // strikes, a rate of 600 does not.
    bool chance(uint32_t per_mille) { return per_mille != 0 && draw() % 1000u < per_mille; }

    hub_session* session_of(int32_t endpoint) {
        const int32_t s = endpoints[static_cast<std::size_t>(endpoint)].session;
        if (s < 0) return nullptr;
        hub_session& session = sessions[static_cast<std::size_t>(s)];
        return session.live ? &session : nullptr;
    }
    hub_player* player(hub_session& session, uint32_t id) {
        for (hub_player& p : session.players)
            if (p.id == id) return &p;
        return nullptr;
    }
    // The session and endpoint that player `id` belongs to.
    bool find_player(uint32_t id, int32_t& owner) {
        for (hub_session& session : sessions) {
            if (!session.live) continue;
            if (hub_player* p = player(session, id)) {
                owner = p->owner;
                return true;
            }
        }
        return false;
    }
    void tell_others(hub_session& session, int32_t except, const net_system_message& message) {
        for (int32_t m : session.members)
            if (m != except) endpoints[static_cast<std::size_t>(m)].system.push_back(message);
    }
    // Removes one player and tells the other machines. The owner is not told, since it asked for
    // this itself or is leaving.
    void drop_player(hub_session& session, std::size_t index) {
        // A copy, because the erase below destroys the record while its id, name and owner are
        // still needed.
        const hub_player gone = session.players[index];
        session.players.erase(session.players.begin() + static_cast<std::ptrdiff_t>(index));
        tell_others(session, gone.owner, {net_system_kind::destroy_player, gone.id, gone.name});
        // What waits for the player now has nobody to read it.
        for (int32_t m : session.members) {
            hub_endpoint& e = endpoints[static_cast<std::size_t>(m)];
            e.pending.erase(std::remove_if(e.pending.begin(), e.pending.end(),
                                           [&](const hub_datagram& d) { return d.to == gone.id; }),
                            e.pending.end());
            e.ready.erase(gone.id);
        }
    }
    // Shared by close and the endpoint's destructor. Does nothing for a machine outside a session,
    // so running it a second time is harmless.
    void leave(int32_t endpoint) {
        hub_endpoint& e = endpoints[static_cast<std::size_t>(endpoint)];
        if (e.session < 0) return;
        hub_session& session = sessions[static_cast<std::size_t>(e.session)];
        e.session = -1;
        if (!session.live) return;
        // Runs from the back, so that erasing player i moves only entries already looked at.
        for (std::size_t i = session.players.size(); i-- > 0;)
            if (session.players[i].owner == endpoint) drop_player(session, i);
        session.members.erase(std::remove(session.members.begin(), session.members.end(), endpoint), session.members.end());
        // The leaver is out of the member list by now, so only those who stay hear session_lost,
        // after the destroy_player messages for the host's own players. They keep their index to
        // the dead session until they close it.
        if (session.host == endpoint) {
            session.live = false;
            for (int32_t m : session.members)
                endpoints[static_cast<std::size_t>(m)].system.push_back({net_system_kind::session_lost, 0, {}});
        }
        e.clear();
    }
    // Copies the bytes, so the caller's buffer is free on return. Even with delay 0 the datagram
    // goes through pending; it is due at once and ripens at the receiver's next look.
    void deliver(int32_t owner, uint32_t from, uint32_t to, const uint8_t* data, std::size_t size, uint32_t delay) {
        hub_datagram d;
        d.due = time_ms() + delay;
        d.serial = ++serial;
        d.from = from;
        d.to = to;
        d.bytes.assign(data, data + size);
        auto& inbox = endpoints[static_cast<std::size_t>(owner)].pending;
        // The usual case: nothing waiting falls due later, so the end is the right place and no
        // search is needed.
        if (inbox.empty() || static_cast<int32_t>(d.due - inbox.back().due) >= 0) {
            inbox.push_back(std::move(d));
            return;
        }
        // upper_bound puts the new datagram behind those with the same due time, which keeps
        // sending order among equals. With 100 and 130 waiting, one due at 110 goes between them.
        const auto later = std::upper_bound(inbox.begin(), inbox.end(), d, [](const hub_datagram& a, const hub_datagram& b) {
            return static_cast<int32_t>(a.due - b.due) < 0;
        });
        inbox.insert(later, std::move(d));
    }
};

namespace {

class memory_net_endpoint final : public net_service {
public:
    memory_net_endpoint(std::shared_ptr<memory_net_hub::state> hub, int32_t index) : hub_(std::move(hub)), index_(index) {}
    // Leaving comes first, so the other members hear of it just as they do after close.
    ~memory_net_endpoint() override {
        hub_->leave(index_);
        me().attached = false;
    }

    net_result enum_connections(const net_guid&, std::vector<net_connection>& out) override {
        out.clear();
        net_connection c;
        c.provider = net_provider_tcpip;
        c.name = "TCP/IP";
        // One element takes 16 bytes of type, 4 of size and 16 of data, 36 in all, well inside the
        // capacity of 256.
        create_compound_address({{net_address_provider, {c.provider.bytes.begin(), c.provider.bytes.end()}}}, 256,
                                c.address);
        out.push_back(std::move(c));
        return net_result::ok;
    }

    net_result initialize_connection(const uint8_t* address, std::size_t size) override {
        if (me().connected) return net_result::already_initialized;
        std::vector<net_address_element> elements;
        if (!parse_compound_address(address, size, elements)) return net_result::invalid_params;
        for (const net_address_element& e : elements) {
            // The size is checked first because the comparison reads 16 bytes of the provider
            // identity. One matching element is enough; other elements are passed over.
            if (e.type == net_address_provider && e.data.size() == 16 &&
                std::equal(e.data.begin(), e.data.end(), net_provider_tcpip.bytes.begin())) {
                me().connected = true;
                return net_result::ok;
            }
        }
        return net_result::unavailable;
    }

    net_result enum_sessions(const net_guid& application, std::vector<net_session_desc>& out) override {
        out.clear();
        if (!me().connected) return net_result::uninitialized;
        for (const hub_session& s : hub_->sessions) {
            if (!s.live || !(s.desc.application == application)) continue;
            // A session closed only to new players is still listed, though open_session will
            // refuse it. A private one is hidden here but can be joined by whoever has its
            // instance.
            if ((s.desc.flags & (net_session_join_disabled | net_session_private)) != 0) continue;
            net_session_desc d = s.desc;
            d.current_players = static_cast<uint32_t>(s.players.size());
            out.push_back(std::move(d));
        }
        return net_result::ok;
    }

    net_result enum_players(const net_session_desc& session, std::vector<net_player>& out) override {
        out.clear();
        if (!me().connected) return net_result::uninitialized;
        for (const hub_session& s : hub_->sessions) {
            if (!s.live || !(s.desc.instance == session.instance)) continue;
            for (const hub_player& p : s.players) out.push_back({p.id, p.name});
            return net_result::ok;
        }
        return net_result::no_sessions;
    }

    net_result open_session(const net_session_desc& desc, bool create) override {
        if (!me().connected) return net_result::uninitialized;
        // Also refuses a machine whose session was ended by its host, until it calls close.
        if (me().session >= 0) return net_result::already_initialized;
        if (create) {
            hub_session s;
            s.desc = desc;
            const uint32_t n = static_cast<uint32_t>(hub_->sessions.size()) + 1;
            // The running number makes the identity unique within the hub, since sessions are not
            // removed from the list. The instance in the caller's desc is replaced.
            s.desc.instance = make_net_guid(n, 0x4855, 0x4221, {1, 2, 3, 4, 5, 6, 7, 8});
            s.host = index_;
            s.members.push_back(index_);
            hub_->sessions.push_back(std::move(s));
            me().session = static_cast<int32_t>(hub_->sessions.size()) - 1;
            return net_result::ok;
        }
        for (std::size_t i = 0; i < hub_->sessions.size(); ++i) {
            hub_session& s = hub_->sessions[i];
            if (!s.live || !(s.desc.instance == desc.instance)) continue;
            if ((s.desc.flags & (net_session_new_players_disabled | net_session_join_disabled)) != 0)
                return net_result::no_new_players;
            // Counts machines, the host included: with max_players 2 the host and one other fit,
            // and a third is turned away even if no player exists yet.
            if (s.members.size() >= s.desc.max_players) return net_result::cant_add_player;
            s.members.push_back(index_);
            me().session = static_cast<int32_t>(i);
            return net_result::ok;
        }
        return net_result::no_sessions;
    }

    net_result create_player(const std::string& short_name, uint32_t& id) override {
        if (hub_->before_create) {
            // Taken out and cleared before it runs, so it runs once, and the action may itself
            // create a player or install a new action.
            auto action = std::move(hub_->before_create);
            hub_->before_create = nullptr;
            action();
        }
        // Looked up only after the action, which may have ended the session or made the session
        // list grow and move.
        hub_session* s = hub_->session_of(index_);
        if (s == nullptr) return net_result::session_lost;
        if (short_name.size() > net_max_short_name) return net_result::invalid_params;
        if ((s->desc.flags & net_session_new_players_disabled) != 0) return net_result::no_new_players;
        if (s->players.size() >= s->desc.max_players) return net_result::cant_create_player;
        // Names are compared exactly, so two that differ only in case can stand side by side.
        for (const hub_player& p : s->players)
            if (p.name == short_name) return net_result::cant_create_player;
        id = hub_->next_player++;
        s->players.push_back({id, short_name, index_});
        hub_->tell_others(*s, index_, {net_system_kind::create_player, id, short_name});
        return net_result::ok;
    }

    net_result destroy_player(uint32_t id) override {
        hub_session* s = hub_->session_of(index_);
        if (s == nullptr) return net_result::uninitialized;
        for (std::size_t i = 0; i < s->players.size(); ++i) {
            if (s->players[i].id == id && s->players[i].owner == index_) {
                hub_->drop_player(*s, i);
                return net_result::ok;
            }
        }
        return net_result::invalid_player;
    }

    net_result close() override {
        if (me().session < 0) return net_result::no_sessions;
        hub_->leave(index_);
        // Messages about the session just left would otherwise be read as news of the next one.
        me().system.clear();
        return net_result::ok;
    }

    net_result set_session_flags(uint32_t flags) override {
        hub_session* s = hub_->session_of(index_);
        if (s == nullptr || s->host != index_) return net_result::access_denied;
        s->desc.flags = flags;
        return net_result::ok;
    }

    net_result send(uint32_t from, uint32_t to, const uint8_t* data, std::size_t size) override {
        hub_session* s = hub_->session_of(index_);
        if (s == nullptr) return net_result::session_lost;
        if (size > net_max_message) return net_result::send_too_big;
        // A machine may send only as a player it owns. The receiver can be any player of the
        // session, one on this same machine included.
        hub_player* sender = hub_->player(*s, from);
        hub_player* receiver = hub_->player(*s, to);
        if (sender == nullptr || sender->owner != index_ || receiver == nullptr) return net_result::invalid_player;
        // Copied before the filter runs, because a filter that changes the hub could leave the
        // player pointers dangling.
        const int32_t owner = receiver->owner;
        auto& st = *hub_;
        // Counts each accepted send once, before the filter and the plan, so filtered and lost
        // datagrams are included. The sender gets ok for them too, as on a real unguaranteed
        // network.
        ++st.figures.sent;
        if (st.filter && st.filter(from, to, data, size)) {
            ++st.figures.filtered;
            return net_result::ok;
        }
        if (st.chance(st.plan.loss_per_mille)) {
            ++st.figures.lost;
            return net_result::ok;
        }
        const int copies = st.chance(st.plan.duplicate_per_mille) ? 2 : 1;
        if (copies == 2) ++st.figures.duplicated;
        for (int c = 0; c < copies; ++c) {
            uint32_t delay = 0;
            // Each copy draws its own delay, so the two halves of a duplicate can arrive apart and
            // one send can add 2 to delayed. With max_delay_ms 50 the wait is 1 to 50 ms.
            if (st.plan.max_delay_ms > 0 && st.chance(st.plan.delay_per_mille)) {
                delay = 1 + st.draw() % st.plan.max_delay_ms;
                ++st.figures.delayed;
            }
            st.deliver(owner, from, to, data, size, delay);
        }
        return net_result::ok;
    }

    net_result message_count(uint32_t player, int32_t& count) override {
        count = 0;
        if (!me().connected) return net_result::uninitialized;
        me().ripen(time_ms());
        // Datagrams still on their way are left out, so whatever is counted for a player can be
        // received now.
        count = static_cast<int32_t>(me().system.size());
        for (const auto& [to, queue] : me().ready)
            if (player == 0 || to == player) count += static_cast<int32_t>(queue.size());
        return net_result::ok;
    }

    net_result receive_system(net_system_message& out) override {
        if (me().system.empty()) return net_result::no_messages;
        out = std::move(me().system.front());
        me().system.pop_front();
        return net_result::ok;
    }

    net_result receive(uint32_t to, bool only_from, uint32_t& from, uint8_t* buffer, std::size_t& size) override {
        const std::size_t capacity = size;
        size = 0;
        me().ripen(time_ms());
        auto queue = me().ready.find(to);
        if (queue == me().ready.end()) return net_result::no_messages;
        auto& q = queue->second;
        for (auto it = q.begin(); it != q.end();) {
            // Messages from other senders stay queued in their order for a later call.
            if (only_from && it->from != from) {
                ++it;
                continue;
            }
            hub_datagram d = std::move(*it);
            it = q.erase(it);
            // The message is already off the queue, so one that is too large is gone, and the
            // search goes on with the next.
            if (d.bytes.size() > capacity) continue;
            std::copy(d.bytes.begin(), d.bytes.end(), buffer);
            size = d.bytes.size();
            from = d.from;
            ++hub_->figures.delivered;
            return net_result::ok;
        }
        return net_result::no_messages;
    }

private:
    // Looked up by index each time, because attaching another machine can move the endpoints.
    hub_endpoint& me() { return hub_->endpoints[static_cast<std::size_t>(index_)]; }

    std::shared_ptr<memory_net_hub::state> hub_;
    int32_t index_ = 0;
};

}  // namespace

memory_net_hub::memory_net_hub(const net_fault_plan& plan) : state_(std::make_shared<state>()) { set_plan(plan); }

memory_net_hub::~memory_net_hub() = default;

std::unique_ptr<net_service> memory_net_hub::attach() {
    state_->endpoints.emplace_back();
    return std::make_unique<memory_net_endpoint>(state_, static_cast<int32_t>(state_->endpoints.size()) - 1);
}

// Restarts the generator from the seed, so the same plan and the same calls give the same faults.
// The figures keep running.
void memory_net_hub::set_plan(const net_fault_plan& plan) {
    state_->plan = plan;
    state_->random = plan.seed;
}

const net_hub_figures& memory_net_hub::figures() const { return state_->figures; }

void memory_net_hub::set_filter(datagram_filter filter) { state_->filter = std::move(filter); }

// The sender is not checked, so a test can use an id that belongs to nobody. Only delivered counts
// such a datagram, once it is received.
bool memory_net_hub::inject(uint32_t from, uint32_t to, const uint8_t* data, std::size_t size) {
    int32_t owner = -1;
    if (!state_->find_player(to, owner)) return false;
    state_->deliver(owner, from, to, data, size, 0);
    return true;
}

void memory_net_hub::before_next_create_player(std::function<void()> action) { state_->before_create = std::move(action); }

// Clears each member's index as well, so a machine can open another session without calling close
// first.
void memory_net_hub::lose_sessions() {
    for (hub_session& s : state_->sessions) {
        if (!s.live) continue;
        s.live = false;
        for (int32_t m : s.members) {
            state_->endpoints[static_cast<std::size_t>(m)].system.push_back({net_system_kind::session_lost, 0, {}});
            state_->endpoints[static_cast<std::size_t>(m)].session = -1;
        }
    }
}

}  // namespace host
