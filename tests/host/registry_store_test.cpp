/*
 * Tests the registry stores, which keep values under a root, a key path and a value name and
 * report results as registry error codes, 0 for success. The file store is checked by writing with
 * one object and reading with another, by feeding it a damaged file, and by giving it a path it
 * cannot write. The memory store covers the rules that need no file. A key has to be created
 * before a value can be set in it, so the tests call create_key first.
 */
#include "host/registry_store.h"

#include <gtest/gtest.h>

#include <fstream>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/data_fixture.h"

namespace {

using host::registry_root;

// Text is stored with its closing zero byte, so "x" becomes two bytes.
host::registry_value text_value(const std::string& text) {
    host::registry_value value;
    value.data.assign(text.begin(), text.end());
    value.data.push_back(0);
    return value;
}

// Drops the closing zero without looking at it. A value with no data gives an empty string, where
// stepping back from the end would be invalid.
std::string text_of(const host::registry_value& value) {
    return std::string(value.data.begin(), value.data.end() - (value.data.empty() ? 0 : 1));
}

class registry_store_test : public ::testing::Test {
protected:
    // Declared before file_, whose initialiser uses it.
    test_support::temp_folder folder_;
    std::filesystem::path file_ = folder_.path() / "talvane" / "registry.txt";
};

TEST_F(registry_store_test, values_survive_a_restart_of_the_store) {
    // Quotes, backslashes, a line break, a tab and a control character would each break a
    // line-based file if written as they are.
    const std::string awkward = "a \"quoted\" C:\\path\nnext line\ttab \x01 end";
    host::registry_value bytes;
    bytes.type = host::registry_binary;
    bytes.data = {0x00, 0xff, 0x10};
    {
        // The block ends this store's life, so the one opened after it can know the values only
        // from the file.
        host::file_registry_store store(file_);
        ASSERT_EQ(store.create_key(registry_root::current_user, "Software\\Quillfen\\Talvane\\1.0"), 0);
        ASSERT_EQ(store.create_key(registry_root::local_machine, "Software\\Quorvanta\\Talvane\\1.0"), 0);
        EXPECT_EQ(store.set(registry_root::current_user, "Software\\Quillfen\\Talvane\\1.0", "awkward \"name\"",
                            text_value(awkward)),
                  0);
        EXPECT_EQ(store.set(registry_root::current_user, "Software\\Quillfen\\Talvane\\1.0", "blob", bytes), 0);
        EXPECT_EQ(store.set(registry_root::local_machine, "Software\\Quorvanta\\Talvane\\1.0", "Language",
                            text_value("English")),
                  0);
    }
    host::file_registry_store again(file_);
    host::registry_value out;
    // Key paths are found whatever their case.
    ASSERT_EQ(again.query(registry_root::current_user, "software\\QUILLFEN\\Talvane\\1.0", "awkward \"name\"", out), 0);
    EXPECT_EQ(text_of(out), awkward);
    ASSERT_EQ(again.query(registry_root::current_user, "Software\\Quillfen\\Talvane\\1.0", "blob", out), 0);
    EXPECT_EQ(out.type, host::registry_binary);
    EXPECT_EQ(out.data, bytes.data);
    EXPECT_EQ(again.query(registry_root::current_user, "Software\\Quorvanta\\Talvane\\1.0", "Language", out),
              host::registry_file_not_found)
        << "the two roots are apart";
    ASSERT_EQ(again.query(registry_root::local_machine, "Software\\Quorvanta\\Talvane\\1.0", "Language", out), 0);
    EXPECT_EQ(text_of(out), "English");
    // Written through a temporary file that is renamed into place.
    for (const auto& item : std::filesystem::directory_iterator(file_.parent_path()))
        EXPECT_EQ(item.path().filename(), "registry.txt");
}

TEST_F(registry_store_test, a_hand_edited_file_with_bad_lines_loses_only_those) {
    test_support::write_file(file_,
                             "# comment\n"
                             "\"orphan\"=\"before any key\"\n"
                             "[HKEY_CURRENT_USER\\K]\r\n"
                             "\"good\"=\"yes\"\r\n"
                             "\"unterminated\"=\"oops\n"
                             "\"badhex\"=hex:0g\n"
                             "garbage line\n"
                             "\"also\"=hex:01,02\n"
                             "[broken\n");
    // Five lines are unreadable: the value before any key, the open quote, the bad hex digit, the
    // garbage and the unclosed bracket. The comment is not counted, and lines may end in CR LF.
    host::file_registry_store store(file_);
    host::registry_value out;
    // Started after the store is made, yet the message is caught: the file is read at the first
    // query, not in the constructor.
    testing::internal::CaptureStderr();
    ASSERT_EQ(store.query(registry_root::current_user, "K", "good", out), 0);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("could not read 5 lines of its settings in " + file_.string()), std::string::npos) << told;
    EXPECT_EQ(text_of(out), "yes");
    ASSERT_EQ(store.query(registry_root::current_user, "K", "also", out), 0);
    EXPECT_EQ(out.data, (std::vector<uint8_t>{1, 2}));
    EXPECT_NE(store.query(registry_root::current_user, "K", "unterminated", out), 0);
    EXPECT_NE(store.query(registry_root::current_user, "K", "badhex", out), 0);
}

TEST_F(registry_store_test, a_value_needs_its_key_and_a_failing_store_denies_everything) {
    host::memory_registry_store store;
    // Setting a value does not create its key.
    EXPECT_EQ(store.set(registry_root::current_user, "K", "v", text_value("x")), host::registry_file_not_found);
    ASSERT_EQ(store.create_key(registry_root::current_user, "K"), 0);
    EXPECT_EQ(store.set(registry_root::current_user, "K", "v", text_value("x")), 0);
    // From here even a value that is present is refused.
    store.set_failing(true);
    host::registry_value out;
    EXPECT_EQ(store.query(registry_root::current_user, "K", "v", out), host::registry_access_denied);
    EXPECT_EQ(store.create_key(registry_root::current_user, "L"), host::registry_access_denied);
}

// A settings folder that cannot be made (here its parent is a file, which
// holds for every user, root too): the values live on in memory and the
// problem is told once.
TEST_F(registry_store_test, a_file_that_cannot_be_written_is_told_once_and_the_values_stay) {
    // The stream is a temporary, so the file is written and closed by the end of this statement.
    std::ofstream(folder_.path() / "not_a_folder") << "x";
    const auto file = folder_.path() / "not_a_folder" / "talvane" / "registry.txt";
    host::file_registry_store store(file);
    ASSERT_EQ(store.create_key(registry_root::current_user, "K"), 0);
    testing::internal::CaptureStderr();
    // The error code comes back on each call, while the message is printed only the first time.
    EXPECT_EQ(store.set(registry_root::current_user, "K", "a", text_value("1")), host::registry_access_denied);
    EXPECT_EQ(store.set(registry_root::current_user, "K", "b", text_value("2")), host::registry_access_denied);
    const std::string told = testing::internal::GetCapturedStderr();
    // Compared whole, so a second copy of the message would fail the test.
    EXPECT_EQ(told, "Talvane cannot save its settings in " + file.string() +
                        " (Not a directory): it goes on without saving them.\n");
    host::registry_value out;
    // The refused value can still be read, since it was kept in memory.
    ASSERT_EQ(store.query(registry_root::current_user, "K", "b", out), 0);
    EXPECT_EQ(text_of(out), "2");
}

TEST_F(registry_store_test, the_default_file_follows_xdg_config_home) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the pointer. After that the pointer serves only
    // to tell an unset variable from an empty one, so that the right state is restored.
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
    EXPECT_EQ(host::default_registry_file(), file_);
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
