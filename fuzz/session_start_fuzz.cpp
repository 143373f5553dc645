// The loading page's session-start exchange on any messages, as peers could
// send them: the input is a run of (sending slot, length, the message's
// bytes) triples. A start-up record is read field by field with its pack
// count checked; move script records and control bindings arrive as
// large-buffer pieces. Whatever comes, nothing crashes or overruns: a
// transfer longer than its buffer, a damaged record or damaged bindings end
// the exchange with a connection_error; no player gets past its five items,
// and what is kept of a move record lies within what was received.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/data_file.h"
#include "base/errors.h"
#include "frontend/melee_loading_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    g_packs_on = 1;
    melee_loading_page& page = g_melee_loading_page;
    own_startup_record = startup_record{};
    own_startup_record.program_size = 1000;
    own_startup_record.pack_count = 2;
    own_startup_record.pack_codes = {pack_name_code("misc.atd"), pack_name_code("sounds.atd")};
    own_startup_record.pack_sizes = {500, 700};
    page.decoded.fill(-1);
    page.sent = 0;
    page.flags = 0;
    page.target = nullptr;
    for (auto& items : page.received_items) items.clear();
    for (std::size_t p = 0; p < 4; ++p) {
        page.received_scripts[p] = std::make_unique<std::array<uint8_t, script_record_capacity>>();
        page.readers[p].emplace(page.received_scripts[p]->data(), script_record_capacity);
    }
    std::size_t at = 0;
    try {
        while (at + 2 <= size && (page.flags & page::leaving) == 0) {
            const int32_t player = static_cast<int8_t>(data[at]);
            const std::size_t length = data[at + 1];
            at += 2;
            if (length < 2 || length > 252 || at + length > size) break;
            // As the transport delivers it: in a 252-byte buffer, its own
            // length in its first byte.
            uint8_t message[252]{};
            std::memcpy(message, data + at, length);
            message[0] = static_cast<uint8_t>(length);
            at += length;
            page.handle_exchange_message(message, static_cast<int32_t>(length), player);
        }
    } catch (const connection_error&) {
    }
    for (std::size_t p = 0; p < 4; ++p) {
        if (page.decoded[p] < -1 || page.decoded[p] > 5) std::abort();
        for (const auto& item : page.received_items[p])
            if (item.size() > script_record_capacity) std::abort();
        if (page.readers[p] && page.readers[p]->bad() && page.decoded[p] < 5 && page.readers[p]->size() > script_record_capacity)
            std::abort();
    }
    return 0;
}
