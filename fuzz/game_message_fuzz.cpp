// The decoder of the messages of play on any bytes: the first byte picks the
// sender and the second the slots in the game; the rest is the message as
// the transport delivered it. A message taken must be one of the four kinds
// of play with its exact length and a sender of the game, and a frame input
// taken must carry at most four key events and a scheme of the six.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/net_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    message_context context;
    const int32_t sender = static_cast<int8_t>(data[0]);
    for (int slot = 0; slot < 4; ++slot) context.present[static_cast<size_t>(slot)] = (data[1] >> slot) & 1;
    context.local_slot = (data[1] >> 4) & 3;
    context.next_input = {0, 1, 2, 3};
    const uint8_t* message = data + 2;
    const std::size_t length = size - 2;
    // The transport hands out at most 252 bytes, in a buffer of that size.
    uint8_t buffer[252]{};
    std::memcpy(buffer, message, length < sizeof buffer ? length : sizeof buffer);
    game_message out;
    const message_fault fault =
        decode_game_message(buffer, static_cast<int32_t>(length > 300 ? 300 : length), sender, context, out);
    if (fault != message_fault::none) return 0;
    if (out.sender != sender || sender < 0 || sender > 3 || sender == context.local_slot ||
        context.present[static_cast<size_t>(sender)] == 0)
        std::abort();
    switch (out.kind) {
    case 0: {
        if (length != 36 || out.input.key_count > 4 || out.input.scheme_index() > 5) std::abort();
        if (out.input.input_number != context.next_input[static_cast<size_t>(sender)]) std::abort();
        input_ring ring;
        for (int i = 0; i < 20; ++i) ring.append(out.input);
        if (ring.count != input_ring::capacity) std::abort();
        break;
    }
    case 5:
        if (length != 8 || out.leaving_slot != sender) std::abort();
        break;
    case 7:
        if (length != 132 || std::memchr(out.chat.data(), 0, out.chat.size()) == nullptr) std::abort();
        break;
    case 10:
        if (length != 16) std::abort();
        break;
    default:
        std::abort();
    }
    return 0;
}
