// A control set as the registry stores it, on any bytes: the first byte
// picks the set's kind (the keyboard set or one of the six Control
// settings), the rest is the stored value. A value that is no control set
// is refused and leaves the set as it was; one that is taken writes back to
// the same bytes, and every binding of it can be named and checked for
// conflicts without reading past its two inputs.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frontend/control_sets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    control_set set;
    set.kind = static_cast<int32_t>(data[0] % 7) - 1;
    set.set_defaults();
    const auto before = set.to_bytes();
    if (!set.from_bytes(data + 1, size - 1)) {
        if (set.to_bytes() != before) std::abort();
        return 0;
    }
    const auto again = set.to_bytes();
    if (size - 1 != again.size() || std::memcmp(again.data(), data + 1, again.size()) != 0) std::abort();
    for (int32_t key = 0; key < control_count; ++key) {
        (void)binding_text(set.kind, set.bindings[static_cast<std::size_t>(key)]);
        (void)control_set::check_conflicts(set, key);
    }
    return 0;
}
