// The arena page's set-up messages of the network session on any bytes: the
// first byte is the sending slot, the second who is in the session (bits 0
// and 1 the local slot, bits 4 to 7 the active slots), the rest the message
// as the transport delivered it. Whatever comes, the melee set-up keeps
// characters, teams, the terrain and the game type within their lists,
// ready flags of 0 or 1, and names that end within their field and hold only
// what a player could type.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/static_array.h"
#include "frontend/arena_page.h"
#include "frontend/melee_setup.h"
#include "ui/controls.h"

namespace {

void fill(static_array<std::string>& list, int32_t n, const char* stem) {
    for (int32_t i = 0; i < n; ++i) list.add(stem + std::to_string(i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static static_array<std::string> characters{9}, terrains{2};
    static bool ready = false;
    if (!ready) {
        fill(characters, 9, "fighter");
        fill(terrains, 2, "terrain");
        g_melee_name_lists.characters = &characters;
        g_melee_name_lists.terrains = &terrains;
        melee_list.clear();
        for (int32_t i = 0; i < 3; ++i) melee_list.add(melee_entry{});
        ready = true;
    }
    if (size < 2) return 0;
    melee_setup_object = melee_setup("Dovan");
    std::array<std::string, melee_slot_count> names_before;
    for (int32_t s = 0; s < melee_slot_count; ++s) names_before[static_cast<std::size_t>(s)] = melee_setup_object.player_name(s);
    const int32_t player = static_cast<int8_t>(data[0]);
    setup_peers peers;
    peers.local_slot = data[1] & 3;
    for (int32_t s = 0; s < 4; ++s) peers.active[static_cast<std::size_t>(s)] = (data[1] >> (4 + s)) & 1;
    uint8_t buffer[252]{};
    const std::size_t length = size - 2 < sizeof buffer ? size - 2 : sizeof buffer;
    std::memcpy(buffer, data + 2, length);
    (void)take_setup_message(buffer, static_cast<int32_t>(size - 2 > 300 ? 300 : size - 2), player, peers);
    const melee_setup& m = melee_setup_object;
    if (m.terrain < 0 || m.terrain >= 2 || m.melee_index < 0 || m.melee_index >= 3) std::abort();
    for (int32_t s = 0; s < melee_slot_count; ++s) {
        const auto i = static_cast<std::size_t>(s);
        if (m.character[i] < 0 || m.character[i] >= 9 || m.team[i] < least_team || m.team[i] > most_team) std::abort();
        if (m.ready[i] != 0 && m.ready[i] != 1) std::abort();
        const char* name = melee_setup_object.player_name(s);
        if (std::memchr(name, 0, 64) == nullptr) std::abort();
        if (names_before[i] == name) continue;
        for (const char* c = name; *c != '\0'; ++c)
            if (!is_name_char(static_cast<unsigned char>(*c))) std::abort();
    }
    return 0;
}
