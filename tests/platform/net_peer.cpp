// A network peer for the end-to-end test: hosts or joins a session over the
// real UDP service the way the multiplayer pages do, then reports on stdout
// what happens and takes commands on stdin, one line each.
//   net_peer host <session name> <port> [lan]        (port 0: any free port)
//   net_peer join <address> <session name> <port> [lan]
// A search (an empty address) asks only this machine unless "lan" is given.
// Reports: "port N", "slot K", "joined K", "left K", "players N",
// "msg K TEXT", "bye", "lost TEXT", "unavailable".
// Commands: "send TEXT" (to every player), "leave".
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/registry_key.h"
#include "host/net.h"
#include "platform/net_session.h"
#include "platform/net_transport.h"

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// One whole line from stdin when one is there; false at its end.
bool read_command(std::string& pending, std::string& line, bool& ended) {
    pollfd in{0, POLLIN, 0};
    if (::poll(&in, 1, 2) > 0) {
        char buffer[512];
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n <= 0) ended = true;
        else pending.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t end = pending.find('\n');
    if (end == std::string::npos) return false;
    line = pending.substr(0, end);
    pending.erase(0, end + 1);
    return true;
}

int run(int argc, char** argv) {
    const bool lan = argc >= 2 && std::string(argv[argc - 1]) == "lan";
    const int words = lan ? argc - 1 : argc;
    const bool hosting = words == 4 && std::string(argv[1]) == "host";
    const bool joining = words == 5 && std::string(argv[1]) == "join";
    if (!hosting && !joining) {
        std::fprintf(stderr, "usage: net_peer host <name> <port> [lan] | join <address> <name> <port> [lan]\n");
        return 1;
    }
    const std::string address = joining ? argv[2] : "";
    const std::string name = argv[joining ? 3 : 2];
    g_user_registry.set_string("net_port", argv[joining ? 4 : 3]);
    host::set_net_service_factory([lan](const host::net_settings& settings) {
        host::net_settings chosen = settings;
        chosen.search_this_machine_only = !lan;
        return host::make_udp_net_service(chosen);
    });

    std::vector<std::string> connections;
    create_direct_play(connections);
    int32_t index = 0;
    while (index < static_cast<int32_t>(connections.size()) && connections[static_cast<std::size_t>(index)] != "TCP/IP")
        ++index;
    g_net_transport = new net_transport(index, address.c_str(), nullptr, 0);
    if (g_net_transport->session().poll_state() == 4) {
        say("unavailable");
        end_network();
        return 2;
    }
    const auto joined = [](int32_t slot) { say("joined " + std::to_string(slot)); };
    const auto left = [](int32_t slot) { say("left " + std::to_string(slot)); };
    try {
        if (hosting) {
            g_net_transport->open(1, -1, left, joined, name.c_str());
            say("port " + std::to_string(g_direct_play.service->session_port()));
        } else {
            std::vector<std::string> sessions;
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (sessions.empty() && std::chrono::steady_clock::now() < give_up) enum_net_sessions(sessions);
            g_net_transport->open(0, -1, left, joined, name.c_str());
        }
        net_session& session = g_net_transport->session();
        say("slot " + std::to_string(session.local_player()));
        int32_t players = 0;
        std::string pending;
        bool ended = false;
        while (!ended) {
            uint8_t buffer[net_max_packet]{};
            int32_t from = -1;
            for (int32_t n; (n = g_net_transport->receive(buffer, from, 0, 0.5f)) != 0;) {
                if (n >= 4 && buffer[1] == 20)
                    say("msg " + std::to_string(from) + " " +
                        std::string(reinterpret_cast<char*>(buffer) + 4, static_cast<std::size_t>(n - 4)));
            }
            if (session.player_count() != players) {
                players = session.player_count();
                say("players " + std::to_string(players));
            }
            std::string line;
            while (read_command(pending, line, ended)) {
                if (line.rfind("send ", 0) == 0) {
                    const std::string text = line.substr(5, net_max_packet - 4);
                    uint8_t packet[net_max_packet]{};
                    packet[0] = static_cast<uint8_t>(4 + text.size());
                    packet[1] = 20;
                    text.copy(reinterpret_cast<char*>(packet) + 4, text.size());
                    g_net_transport->send(packet, flag_set{});
                } else if (line == "leave") {
                    end_network();
                    say("bye");
                    return 0;
                }
            }
        }
    } catch (const connection_error& e) {
        say(std::string("lost ") + e.what());
        end_network();
        return 3;
    }
    end_network();
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
