#include "base/registry_key.h"

#include <cstring>
#include <string>

#include "host/registry_store.h"

const char* const g_machine_key_path = "Software\\Quorvanta\\Talvane\\1.0";
const char* const g_user_key_path = "Software\\Quillfen\\Talvane\\1.0";
const char* const g_user_demo_key_path = "Software\\Quillfen\\Talvane\\Demo";

struct registry_key::key_holder {
    host::registry_root root = host::registry_root::current_user;
    std::string path;
    // The key is opened (created when missing) at each use rather than when
    // it is built, so that the static user key touches no file before the
    // program, or a test, has chosen its store. Opening an open key is cheap.
    int32_t open() { return host::registry().create_key(root, path); }
};

registry_key::registry_key(int32_t machine) : holder_(std::make_unique<key_holder>()) {
    holder_->root = machine != 0 ? host::registry_root::local_machine : host::registry_root::current_user;
    // The user key would end in "Demo" for a game type other than 0, but the one
    // user key is built before the entry function, while the type is still 0.
    holder_->path = machine != 0 ? g_machine_key_path : g_user_key_path;
}

registry_key::~registry_key() = default;

int32_t registry_key::set_string(const char* name, const char* text) {
    int32_t result = holder_->open();
    if (result != host::registry_ok) return result;
    host::registry_value value;
    value.type = host::registry_string;
    const size_t length = std::strlen(text);
    value.data.assign(text, text + length);
    value.data.push_back(0);
    return host::registry().set(holder_->root, holder_->path, name, value);
}

int32_t registry_key::get_string(const char* name, char* buffer, size_t buffer_size) {
    if (buffer == nullptr || buffer_size == 0) return host::registry_more_data;
    int32_t result = holder_->open();
    if (result != host::registry_ok) return result;
    host::registry_value value;
    result = host::registry().query(holder_->root, holder_->path, name, value);
    if (result == host::registry_file_not_found) {
        buffer[buffer_size - 1] = '\0';
        return set_string(name, buffer);
    }
    if (result != host::registry_ok) return result;
    // The stored text may be longer than the caller's buffer (the file can be
    // edited by hand): copy what fits and always end it.
    size_t length = value.data.size();
    if (length > 0 && value.data[length - 1] == 0) --length;
    if (length >= buffer_size) {
        std::memcpy(buffer, value.data.data(), buffer_size - 1);
        buffer[buffer_size - 1] = '\0';
        return host::registry_more_data;
    }
    if (length > 0) std::memcpy(buffer, value.data.data(), length);
    buffer[length] = '\0';
    return host::registry_ok;
}

registry_key& user_registry() {
    static registry_key key(0);
    return key;
}

registry_key& g_user_registry = user_registry();
