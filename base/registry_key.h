#pragma once
// One of the program's two registry keys, holding text values. A value read
// before it exists is created with the caller's default.
#include <cstddef>
#include <cstdint>
#include <memory>

class registry_key {
public:
    // Nonzero: the machine key; 0: the user key.
    explicit registry_key(int32_t machine);
    ~registry_key();
    registry_key(const registry_key&) = delete;
    registry_key& operator=(const registry_key&) = delete;

    // Stores the text; returns the registry's result code.
    int32_t set_string(const char* name, const char* text);
    // The buffer holds the default on entry and the value on return; a missing
    // value is stored with the default. A value longer than the buffer is cut
    // to fit (the result is then registry_more_data).
    int32_t get_string(const char* name, char* buffer, size_t buffer_size);
    template <size_t N>
    int32_t get_string(const char* name, char (&buffer)[N]) {
        return get_string(name, buffer, N);
    }

private:
    struct key_holder;
    std::unique_ptr<key_holder> holder_;
};

extern const char* const g_machine_key_path;
extern const char* const g_user_key_path;
extern const char* const g_user_demo_key_path;

// The user key, built before the entry function: on first use, so that
// static objects that read settings while they are built (the game
// configuration) find it whatever order their files are linked in.
registry_key& user_registry();
extern registry_key& g_user_registry;
