/*
 * Looks up one value under the current user's key in the host registry and returns it as text.
 */
#include "tests/support/user_values.h"

#include "base/registry_key.h"
#include "host/registry_store.h"

namespace test_support {

std::string stored_user_value(const char* name) {
    host::registry_value value;
    if (host::registry().query(host::registry_root::current_user, g_user_key_path, name, value) != host::registry_ok)
        return "<missing>";
    // The last byte, the terminator, is dropped: four bytes give three characters, and empty data
    // gives empty text.
    return std::string(value.data.begin(), value.data.end() - (value.data.empty() ? 0 : 1));
}

}  // namespace test_support
