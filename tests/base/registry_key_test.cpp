/*
 * Checks registry_key on top of the replaceable store behind host::registry(). The fixture points
 * XDG_CONFIG_HOME at a temporary folder and drops the current store, so that the default file
 * store is built there and not in the user's own settings. Tests go through registry_key and then
 * look at the store directly, swap the store to imitate a restart, or install one that fails.
 */
#include "base/registry_key.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/data_file.h"
#include "host/registry_store.h"
#include "tests/support/data_fixture.h"

namespace {

class registry_key_test : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        had_old_ = old != nullptr;
        // Copied before setenv runs, since setenv may invalidate the pointer that getenv returned.
        if (had_old_) old_ = old;
        setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
        // The default file store, made again from the environment at its next use.
        host::set_registry_store(nullptr);
    }
    void TearDown() override {
        // A memory store takes over after each test, so later code does not write to a file.
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
        if (had_old_)
            setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    // Reads the store without registry_key. The text is stored with its terminating zero, which is
    // dropped here, so the value found must hold at least one byte.
    std::string stored(host::registry_root root, const char* path, const char* name) {
        host::registry_value value;
        if (host::registry().query(root, path, name, value) != host::registry_ok) return "(missing)";
        return std::string(value.data.begin(), value.data.end() - 1);
    }

    test_support::temp_folder folder_;
    bool had_old_ = false;
    std::string old_;
};

TEST_F(registry_key_test, a_missing_value_is_stored_with_the_default_and_survives_a_restart) {
    {
        registry_key machine(1);
        char language[32] = "English";
        // The buffer is both input and output: it brings the default, which is written to the
        // store when the value is missing.
        EXPECT_EQ(machine.get_string("Language", language), host::registry_ok);
        EXPECT_STREQ(language, "English");
        char source[256]{};
        EXPECT_EQ(machine.get_string("SrcPath", source), host::registry_ok);
        EXPECT_STREQ(source, "");
    }
    EXPECT_EQ(stored(host::registry_root::local_machine, g_machine_key_path, "Language"), "English");
    EXPECT_TRUE(std::filesystem::exists(folder_.path() / "talvane" / "registry.txt"));

    // Dropping the store forces the next use to read the file again. The different default below
    // proves that "English" came from the file.
    host::set_registry_store(nullptr);
    registry_key machine(1);
    char language[32] = "Default";
    machine.get_string("Language", language);
    EXPECT_STREQ(language, "English");
}

TEST_F(registry_key_test, set_then_get_returns_the_text_on_the_user_key) {
    registry_key user(0);
    EXPECT_EQ(user.set_string("default_cam", "3"), host::registry_ok);
    char value[8] = "0";
    EXPECT_EQ(user.get_string("default_cam", value), host::registry_ok);
    EXPECT_STREQ(value, "3");
    EXPECT_EQ(stored(host::registry_root::current_user, "Software\\Quillfen\\Talvane\\1.0", "default_cam"), "3");
    EXPECT_EQ(stored(host::registry_root::local_machine, "Software\\Quorvanta\\Talvane\\1.0", "default_cam"),
              "(missing)");
    // The static user key is the same key.
    char again[8] = "x";
    g_user_registry.get_string("default_cam", again);
    EXPECT_STREQ(again, "3");
}

TEST_F(registry_key_test, a_value_longer_than_the_buffer_is_cut_to_fit) {
    registry_key user(0);
    user.set_string("long", "0123456789abcdefghij");
    struct {
        char buffer[8];
        char guard[8];
    } area{};
    std::memset(area.guard, 'G', sizeof area.guard);
    // The stored text has 20 characters and the buffer 8 bytes, so 7 characters and the zero fit.
    // The guard right behind the buffer would show an overrun.
    EXPECT_EQ(user.get_string("long", area.buffer), host::registry_more_data);
    EXPECT_STREQ(area.buffer, "0123456");
    for (char c : area.guard) EXPECT_EQ(c, 'G');
}

TEST_F(registry_key_test, a_failing_store_keeps_the_default_in_the_buffer) {
    auto store = std::make_unique<host::memory_registry_store>();
    store->set_failing(true);
    host::set_registry_store(std::move(store));
    registry_key user(0);
    char value[16] = "default";
    EXPECT_EQ(user.get_string("anything", value), host::registry_access_denied);
    EXPECT_STREQ(value, "default");
    EXPECT_EQ(user.set_string("anything", "x"), host::registry_access_denied);
}

TEST_F(registry_key_test, the_second_root_comes_from_src_path) {
    registry_key machine(1);
    machine.set_string("SrcPath", "/opt/talvane");
    // The path must be loaded from the registry before the root is built from it.
    load_source_data_path();
    set_source_data_root();
    EXPECT_EQ(get_source_data_root(), "/opt/talvane\\data\\");
    // The path is global, so it is wiped and the root built again to keep this value out of later
    // tests.
    g_source_data_root.fill('\0');
    set_source_data_root();
}

}  // namespace
