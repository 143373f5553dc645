// Four machines in four processes on real UDP sockets over localhost: a host
// and three clients (one typing an IPv4 address, one a name, one searching
// this machine) join, exchange messages through the reliable
// transport, and one client leaves while the others watch it go.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/data_fixture.h"

namespace {

using test_support::child_process;
using namespace std::chrono_literals;

// Generous: the processes start, search and join on a machine that may be busy.
constexpr auto patience = 120s;

TEST(net_end_to_end, a_host_and_three_clients_join_talk_and_see_one_leave) {
    test_support::temp_folder folder;
    const auto start = [&](const std::string& label, std::vector<std::string> arguments) {
        const std::filesystem::path home = folder.path() / label;
        std::filesystem::create_directories(home / "config");
        std::filesystem::create_directories(home / "runtime");
        arguments.insert(arguments.begin(), NET_PEER);
        return std::make_unique<child_process>(
            arguments,
            std::vector<std::string>{"XDG_CONFIG_HOME=" + (home / "config").string(),
                                     "XDG_RUNTIME_DIR=" + (home / "runtime").string()},
            home / "stderr.txt");
    };
    auto host = start("host", {"host", "Duel", "0"});
    std::string port;
    ASSERT_TRUE(child_process::wait_until({host.get()}, [&] {
        for (const std::string& l : host->lines())
            if (l.rfind("port ", 0) == 0) port = l.substr(5);
        return !port.empty();
    }, patience)) << "the host never opened its session";
    ASSERT_NE(port, "0");

    std::vector<std::unique_ptr<child_process>> peers;
    peers.push_back(std::move(host));
    peers.push_back(start("typed", {"join", "127.0.0.1:" + port, "duel", port}));
    peers.push_back(start("named", {"join", "localhost:" + port, "DUEL", port}));
    peers.push_back(start("searching", {"join", "", "Duel", port}));
    std::vector<child_process*> all;
    for (auto& p : peers) all.push_back(p.get());

    // Every machine sees four players; the clients hold slots 1 to 3.
    std::map<child_process*, int> slot;
    ASSERT_TRUE(child_process::wait_until(all, [&] {
        for (child_process* p : all)
            for (const std::string& l : p->lines())
                if (l.rfind("slot ", 0) == 0) slot[p] = std::stoi(l.substr(5));
        for (child_process* p : all)
            if (!p->has_line("players 4")) return false;
        return slot.size() == 4;
    }, patience));
    std::set<int> slots;
    for (auto& [p, s] : slot) slots.insert(s);
    EXPECT_EQ(slots, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(slot[all[0]], 0);

    // Ten messages from each to everyone, each arriving once and in order.
    constexpr int per_peer = 10;
    for (child_process* p : all)
        for (int i = 0; i < per_peer; ++i) p->write_line("send m" + std::to_string(slot[p]) + "." + std::to_string(i));
    const auto received = [&](child_process* p) {
        std::map<int, std::vector<std::string>> by_sender;
        for (const std::string& l : p->lines())
            if (l.rfind("msg ", 0) == 0) by_sender[std::stoi(l.substr(4))].push_back(l.substr(l.find(' ', 4) + 1));
        return by_sender;
    };
    ASSERT_TRUE(child_process::wait_until(all, [&] {
        for (child_process* p : all) {
            const auto got = received(p);
            if (got.size() != 3) return false;
            for (const auto& [sender, texts] : got)
                if (texts.size() < static_cast<std::size_t>(per_peer)) return false;
        }
        return true;
    }, patience));
    for (child_process* p : all) {
        for (const auto& [sender, texts] : received(p)) {
            EXPECT_NE(sender, slot[p]);
            ASSERT_EQ(texts.size(), static_cast<std::size_t>(per_peer));
            for (int i = 0; i < per_peer; ++i)
                EXPECT_EQ(texts[static_cast<std::size_t>(i)], "m" + std::to_string(sender) + "." + std::to_string(i));
        }
    }

    // The client in slot 2 leaves; the other three see it go.
    child_process* leaver = nullptr;
    for (child_process* p : all)
        if (slot[p] == 2) leaver = p;
    ASSERT_NE(leaver, nullptr);
    leaver->write_line("leave");
    EXPECT_EQ(leaver->wait_exit(patience), 0);
    EXPECT_TRUE(leaver->has_line("bye"));
    std::vector<child_process*> rest;
    for (child_process* p : all)
        if (p != leaver) rest.push_back(p);
    ASSERT_TRUE(child_process::wait_until(rest, [&] {
        for (child_process* p : rest)
            if (!p->has_line("left 2") || p->lines().back() != "players 3") return false;
        return true;
    }, patience));

    // The clients leave, then the host.
    for (child_process* p : rest) {
        if (p != all[0]) p->write_line("leave");
    }
    for (child_process* p : rest) {
        if (p == all[0]) continue;
        EXPECT_EQ(p->wait_exit(patience), 0);
    }
    all[0]->write_line("leave");
    EXPECT_EQ(all[0]->wait_exit(patience), 0);
}

}  // namespace
