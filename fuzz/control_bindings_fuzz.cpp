// The control bindings a peer sends at the start of a network match: any
// bytes of any length. Nothing may crash or overrun; a record that is taken
// writes back to the same bytes, and every control it gives is safe to
// evaluate against a brain's devices.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "behaviour/scripts/control_binding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    control_binding_set set;
    if (!decode_control_bindings(data, size, set)) return 0;
    std::vector<uint8_t> again(control_binding_set_bytes);
    encode_control_bindings(set, again.data());
    if (std::memcmp(again.data(), data, size) != 0) std::abort();
    const control_devices none{};
    for (const control_binding& b : set) (void)(b.is_down(none) + b.transition(none) + b.double_tapped(none));
    return 0;
}
