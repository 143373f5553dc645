/*
 * Checks dir_walker by building a small tree on disk, walking it to the end and comparing the
 * reports with the tree. The fixture lays out the tree before each test, and walk() drains a
 * walker into pairs of path and folder flag. Lists are sorted before they are compared whole,
 * because siblings come in the file system's own order. Expected paths join folder and entry with
 * a backslash, as the walker does.
 */
#include "base/directory_walker.h"
#include "tests/support/data_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using walked = std::vector<std::pair<std::string, int32_t>>;

walked walk(const std::string& top, size_t size = 260) {
    walked out;
    dir_walker w(top.c_str());
    // Eight spare '#' bytes follow the part the walker is told about, so an overrun shows up as a
    // changed guard byte.
    std::vector<char> buffer(size + 8, '#');
    // A record is kept even when that same next() call sets done, so done has to be set together
    // with the last entry; setting it later would add a record and break the exact comparison.
    while (w.done == 0) {
        int32_t is_dir = w.next(buffer.data(), size);
        out.emplace_back(buffer.data(), is_dir);
        // Nothing written past the caller's size.
        for (size_t i = size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#');
    }
    w.close();
    return out;
}

class directory_walker_test : public testing::Test {
protected:
    void SetUp() override {
        top = folder_.path() / "top";
        fs::create_directories(top / "S");
        fs::create_directories(top / ".hidden");
        fs::create_directories(top / "elsewhere");
        touch(top / "f");
        touch(top / "S" / "g");
        touch(top / ".hidden" / "h");
        touch(top / "elsewhere" / "e");
        // The target holds a file, so a walker that followed the link would report a path below
        // S\link.
        fs::create_directory_symlink(top / "elsewhere", top / "S" / "link");
    }
    static void touch(const fs::path& p) { std::ofstream(p) << "x"; }
    std::string name(const std::string& rest) const { return top.string() + "\\" + rest; }

    test_support::temp_folder folder_;
    fs::path top;
};

TEST_F(directory_walker_test, reports_every_entry_with_contents_before_their_folder) {
    walked got = walk(top.string());

    const walked s_contents_expected = {{name("S\\."), 1}, {name("S\\.."), 1}, {name("S\\g"), 0}, {name("S\\link"), 0}};
    auto at_s = std::find(got.begin(), got.end(), std::make_pair(name("S"), int32_t{1}));
    ASSERT_NE(at_s, got.end());
    // Guards the at_s - 4 below, which could otherwise reach before the start of the list.
    ASSERT_GE(at_s - got.begin(), 4);
    walked s_contents(at_s - 4, at_s);
    walked s_sorted = s_contents;
    std::sort(s_sorted.begin(), s_sorted.end());
    walked s_expected_sorted = s_contents_expected;
    std::sort(s_expected_sorted.begin(), s_expected_sorted.end());
    EXPECT_EQ(s_sorted, s_expected_sorted);  // S's own listing order, right before S

    // Without S's contents: the top's entries, each once; the dotted folder
    // and the link are reported but never entered.
    walked top_level = got;
    // at_s points into got, so both ends become offsets for the copy: with S at index 9, elements
    // 5 to 8 go and S itself stays.
    top_level.erase(at_s - 4 - got.begin() + top_level.begin(), at_s - got.begin() + top_level.begin());
    std::sort(top_level.begin(), top_level.end());
    walked expected = {{name("."), 1},       {name(".."), 1}, {name(".hidden"), 1},
                       {name("S"), 1},       {name("f"), 0},  {name("elsewhere"), 1}};
    std::vector<std::pair<std::string, int32_t>> elsewhere = {{name("elsewhere\\."), 1}, {name("elsewhere\\.."), 1},
                                                              {name("elsewhere\\e"), 0}};
    expected.insert(expected.end(), elsewhere.begin(), elsewhere.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(top_level, expected);
    for (const auto& e : got) EXPECT_EQ(e.first.find("hidden\\h"), std::string::npos);
    for (const auto& e : got) EXPECT_EQ(e.first.find("link\\"), std::string::npos);
}

TEST_F(directory_walker_test, a_missing_folder_is_done_at_once) {
    dir_walker w((top / "nothing").string().c_str());
    EXPECT_EQ(w.done, 1);
    EXPECT_EQ(w.handle, nullptr);
}

TEST_F(directory_walker_test, paths_too_long_for_the_buffer_come_out_empty_never_cut) {
    fs::remove_all(top);
    fs::create_directories(top);
    touch(top / "short");
    std::string long_name(259 - top.string().size(), 'n');  // joined: 260, one past the limit
    touch(top / long_name);
    walked got = walk(top.string());
    EXPECT_NE(std::find(got.begin(), got.end(), std::make_pair(name("short"), int32_t{0})), got.end());
    // The overlong entry still yields one record, with an empty path and flag 0.
    EXPECT_EQ(std::count(got.begin(), got.end(), std::make_pair(std::string(), int32_t{0})), 1);

    walked tiny = walk(top.string(), 4);  // nothing fits in four bytes
    // Equal sizes show that an entry which does not fit is blanked, not skipped.
    EXPECT_EQ(tiny.size(), got.size());
    for (const auto& e : tiny) EXPECT_EQ(e.first, "");
}

}  // namespace
