// The settings file's reader on any bytes: whatever it keeps of them is
// written back whole by the next change and read again the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/registry_store.h"

namespace {

struct open_store : host::file_registry_store {
    using host::file_registry_store::file_registry_store;
    const key_map& all() const { return keys_; }
};

bool same(const open_store& a, const open_store& b) {
    if (a.all().size() != b.all().size()) return false;
    for (const auto& [key, values] : a.all()) {
        const auto other = b.all().find(key);
        if (other == b.all().end() || other->second.size() != values.size()) return false;
        for (const auto& [name, value] : values) {
            const auto v = other->second.find(name);
            if (v == other->second.end() || v->second.type != value.type || v->second.data != value.data) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string path = fuzz::write_scratch_file("registry.txt", data, size);
    open_store read(path);
    host::registry_value value;
    read.query(host::registry_root::current_user, "Software\\Talvane", "Sound", value);
    // A change rewrites the file from what was read.
    if (read.create_key(host::registry_root::current_user, "Software\\Talvane") != host::registry_ok) std::abort();
    value.type = host::registry_string;
    value.data = {'1', 0};
    if (read.set(host::registry_root::current_user, "Software\\Talvane", "fuzz_mark", value) != host::registry_ok)
        std::abort();
    open_store again(path);
    again.query(host::registry_root::current_user, "Software\\Talvane", "Sound", value);
    if (!same(read, again)) std::abort();
    return 0;
}
