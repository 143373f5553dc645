/*
 * Checks that a directory listing hands out its entries one at a time through next, which returns
 * false at the end, and that a folder that does not exist gives a null listing. The first test
 * reads a real temporary folder; the second switches to a back end in memory, fills it by name and
 * reads it through the same calls.
 */
#include "host/directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include "tests/support/data_fixture.h"

namespace fs = std::filesystem;

namespace {

TEST(directory, lists_dot_entries_folders_and_files_without_following_links) {
    const test_support::temp_folder folder;
    const fs::path& top = folder.path();
    fs::create_directories(top / "sub");
    std::ofstream(top / "file") << "12345";
    fs::create_directory_symlink(top / "sub", top / "link");

    // Backslashes separate, as in the data names.
    auto listing = host::open_directory_listing(top.string() + "\\");
    ASSERT_NE(listing, nullptr);
    std::map<std::string, host::directory_entry> seen;
    host::directory_entry e{};
    while (listing->next(e)) seen[e.name] = e;
    // The five are the two dot entries, sub, link and file. The link points to a folder but must
    // not carry the directory attribute, or a recursive walk could follow it.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen["."].attributes & host::attribute_directory, host::attribute_directory);
    EXPECT_EQ(seen[".."].attributes & host::attribute_directory, host::attribute_directory);
    EXPECT_EQ(seen["sub"].attributes & host::attribute_directory, host::attribute_directory);
    EXPECT_EQ(seen["link"].attributes & host::attribute_directory, 0u);
    EXPECT_EQ(seen["file"].attributes & host::attribute_directory, 0u);
    EXPECT_EQ(seen["file"].size, 5u);
    listing.reset();
    EXPECT_EQ(host::open_directory_listing((top / "missing").string()), nullptr);
}

TEST(directory, memory_back_end_lists_what_it_was_given) {
    host::use_memory_directories(true);
    host::memory_directory_set("A", {{host::attribute_directory, 0, 0, 0, 0, "."}, {0, 0, 0, 0, 3, "f"}});
    auto listing = host::open_directory_listing("A");
    ASSERT_NE(listing, nullptr);
    host::directory_entry e{};
    ASSERT_TRUE(listing->next(e));
    EXPECT_EQ(e.name, ".");
    ASSERT_TRUE(listing->next(e));
    EXPECT_EQ(e.name, "f");
    EXPECT_FALSE(listing->next(e));
    EXPECT_EQ(host::open_directory_listing("B"), nullptr);
    // The back end is a setting of the whole process, so it is emptied and switched off again for
    // the tests that follow.
    host::memory_directories_clear();
    host::use_memory_directories(false);
}

}  // namespace
