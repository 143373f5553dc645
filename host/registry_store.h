#pragma once
// The registry: keys holding named string and binary values. The program keeps
// them in a human-readable text file, $XDG_CONFIG_HOME/talvane/registry.txt
// (~/.config/talvane/ without XDG_CONFIG_HOME), rewritten atomically on every
// change; tests use the memory back end.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace host {

// The result codes the registry calls return.
constexpr int32_t registry_ok = 0;
constexpr int32_t registry_file_not_found = 2;
constexpr int32_t registry_access_denied = 5;
constexpr int32_t registry_more_data = 234;

constexpr uint32_t registry_string = 1;  // REG_SZ: text with its terminating NUL
constexpr uint32_t registry_binary = 3;

enum class registry_root { local_machine, current_user };

struct registry_value {
    uint32_t type = registry_string;
    std::vector<uint8_t> data;
};

class registry_store {
public:
    virtual ~registry_store() = default;
    // Opens the key, creating it when it is missing.
    virtual int32_t create_key(registry_root root, const std::string& path) = 0;
    virtual int32_t query(registry_root root, const std::string& path, const std::string& name,
                          registry_value& out) = 0;
    virtual int32_t set(registry_root root, const std::string& path, const std::string& name,
                        const registry_value& value) = 0;
};

// Keys and values in memory; told to fail, every call answers access denied.
class memory_registry_store : public registry_store {
public:
    int32_t create_key(registry_root root, const std::string& path) override;
    int32_t query(registry_root root, const std::string& path, const std::string& name,
                  registry_value& out) override;
    int32_t set(registry_root root, const std::string& path, const std::string& name,
                const registry_value& value) override;
    void set_failing(bool failing) { failing_ = failing; }

protected:
    // Key paths compare without regard to case, as in the registry.
    struct key_less {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using key_values = std::map<std::string, registry_value, key_less>;
    using key_map = std::map<std::string, key_values, key_less>;
    static std::string key_id(registry_root root, const std::string& path);

    key_map keys_;
    bool failing_ = false;
    std::mutex lock_;
};

// The memory store kept in a text file: read at the first call, written
// through a synced temporary file and a rename after every change. A file
// that cannot be written is reported once; the values stay in memory.
class file_registry_store : public memory_registry_store {
public:
    explicit file_registry_store(std::filesystem::path file);
    int32_t create_key(registry_root root, const std::string& path) override;
    int32_t query(registry_root root, const std::string& path, const std::string& name,
                  registry_value& out) override;
    int32_t set(registry_root root, const std::string& path, const std::string& name,
                const registry_value& value) override;
    const std::filesystem::path& file() const { return file_; }

private:
    void load_once();
    bool save();
    // Says once on stderr that the settings cannot be written; false.
    bool report_unsaved(int error);

    std::filesystem::path file_;
    bool loaded_ = false;
    bool unsaved_reported_ = false;
};

// The file the real store uses.
std::filesystem::path default_registry_file();
// The store in use; the file store on default_registry_file() unless replaced.
registry_store& registry();
// Replaces the store in use (null restores the default file store, created
// again from the environment at its next use).
void set_registry_store(std::unique_ptr<registry_store> store);

}  // namespace host

// A program whose static objects must not see the user's own settings file
// (a test program) defines this: the registry's first use then takes the
// store it makes instead of the file.
extern "C" host::registry_store* talvane_first_registry_store() __attribute__((weak));
