/*
 * Checks how data names, written with either slash and in any case, become real paths below a
 * root, and how files and folders are then read, written and removed. The fixture builds a small
 * tree with mixed-case names in a temporary folder. Path lookups share a cache of folder scans
 * that outlives a single test, so it is cleared before the tree is made.
 */
#include "host/files.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "tests/support/data_fixture.h"

namespace {

class files_test : public ::testing::Test {
protected:
    void SetUp() override {
        host::clear_path_cache();
        // The root ends in a slash because the tests append relative names to it directly.
        root_ = folder_.path().string() + "/";
        test_support::write_file(folder_.path() / "Misc" / "ACTORS.LST", "actors");
        test_support::write_file(folder_.path() / "Misc" / "Sub" / "deep.Txt", "deep");
    }
    test_support::temp_folder folder_;
    std::string root_;
};

struct resolve_case {
    const char* name;
    const char* expected;  // relative to the root; null: refused
};

// Joining the fixture with the parameter interface gives the table cases the same tree that the
// plain tests use.
class resolve_test : public files_test, public ::testing::WithParamInterface<resolve_case> {};

TEST_P(resolve_test, maps_the_data_name) {
    const auto path = host::resolve_data_path(root_, GetParam().name);
    if (GetParam().expected == nullptr) {
        // The path is dereferenced only when the check fails, which is when it holds a value.
        EXPECT_FALSE(path) << *path;
    } else {
        ASSERT_TRUE(path);
        EXPECT_EQ(*path, root_ + GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    names, resolve_test,
    ::testing::Values(resolve_case{"Misc\\ACTORS.LST", "Misc/ACTORS.LST"},
                      resolve_case{"misc\\actors.lst", "Misc/ACTORS.LST"},
                      resolve_case{"MISC\\SUB\\DEEP.TXT", "Misc/Sub/deep.Txt"},
                      resolve_case{"misc/./sub//deep.txt", "Misc/Sub/deep.Txt"},
                      // Missing parts stay as written, so files can be made.
                      resolve_case{"misc\\New\\file.bin", "Misc/New/file.bin"},
                      resolve_case{"..\\outside.txt", nullptr}, resolve_case{"misc\\..\\..\\x", nullptr},
                      resolve_case{"\\etc\\passwd", nullptr}, resolve_case{"/etc/passwd", nullptr},
                      resolve_case{"c:\\autoexec.bat", nullptr}, resolve_case{"C:relative", nullptr}));

// With no root, absolute names and leading dots are accepted, yet existing parts are still matched
// without regard to case.
TEST_F(files_test, an_empty_root_takes_the_name_as_an_os_path) {
    const std::string inside = folder_.path().string() + "/misc/sub/DEEP.txt";
    EXPECT_EQ(host::resolve_data_path("", inside), folder_.path().string() + "/Misc/Sub/deep.Txt");
    EXPECT_EQ(host::resolve_data_path("", "../x"), "../x");
}

TEST_F(files_test, the_cached_scan_sees_files_made_later) {
    // This first lookup scans Misc and finds no match, so the name stays as written. The second
    // must notice the new file and return its spelling on disk, not the earlier answer.
    ASSERT_EQ(host::resolve_data_path(root_, "misc\\later.txt"), root_ + "Misc/later.txt");
    test_support::write_file(folder_.path() / "Misc" / "LATER.TXT", "x");
    EXPECT_EQ(host::resolve_data_path(root_, "misc\\later.txt"), root_ + "Misc/LATER.TXT");
}

TEST_F(files_test, a_name_with_a_nul_or_beyond_the_path_limit_is_refused) {
    // The length is given because a plain C string would end at the NUL and leave just "a", a
    // valid name.
    EXPECT_FALSE(host::resolve_data_path(root_, std::string("a\0b", 3)));
    EXPECT_FALSE(host::resolve_data_path(root_, std::string(5000, 'a')));
}

int scan(host::file_stream& stream, int64_t limit, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = stream.vscan(format, args, limit);
    va_end(args);
    return result;
}

TEST_F(files_test, a_bounded_scan_stops_at_its_limit_and_leaves_the_position_after_what_it_used) {
    test_support::write_file(folder_.path() / "n.txt", "12 345678");
    host::file_stream stream;
    ASSERT_TRUE(stream.open(root_ + "n.txt", "rb"));
    int a = 0;
    int b = 0;
    EXPECT_EQ(scan(stream, 6, "%d %d", &a, &b), 2);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 345);
    EXPECT_EQ(stream.tell(), 6);
    // The limit is a position in the file, not a count from the current place: the stream already
    // stands at 6, so nothing is left to read. A limit of -1 lifts the bound, and the scan goes on
    // with 678.
    EXPECT_EQ(scan(stream, 6, "%d", &a), EOF);
    EXPECT_EQ(scan(stream, -1, "%d", &a), 1);
    EXPECT_EQ(a, 678);
}

TEST_F(files_test, streams_and_folders) {
    const std::string dir = root_ + "made";
    EXPECT_TRUE(host::make_folder(dir));
    EXPECT_TRUE(host::make_folder(dir)) << "an existing folder is fine";
    EXPECT_TRUE(host::folder_exists(dir));
    host::file_stream out;
    ASSERT_TRUE(out.open(dir + "/f.bin", "wb"));
    EXPECT_EQ(out.write("abcdef", 6), 6u);
    out.close();
    EXPECT_EQ(host::file_size(dir + "/f.bin"), 6);
    EXPECT_GT(host::file_time(dir + "/f.bin"), 0);
    EXPECT_EQ(host::file_size(dir + "/none"), -1);

    host::file_stream in;
    EXPECT_FALSE(in.open(dir, "rb")) << "a folder is not a file";
    ASSERT_TRUE(in.open(dir + "/f.bin", "rb"));
    EXPECT_EQ(in.size(), 6);
    EXPECT_TRUE(in.seek(4));
    EXPECT_EQ(in.getc(), 'e');
    char line[8]{};
    // Reading a line at the end of the file without a newline still returns what is there, here
    // "f"; the end shows on the next read.
    EXPECT_NE(in.gets(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "f");
    EXPECT_EQ(in.getc(), EOF);
    EXPECT_TRUE(in.at_eof());
    in.close();

    EXPECT_TRUE(host::rename_file(dir + "/f.bin", dir + "/g.bin"));
    EXPECT_TRUE(host::file_exists(dir + "/g.bin"));
    EXPECT_FALSE(host::remove_folder(dir)) << "not empty";
    EXPECT_TRUE(host::remove_file(dir + "/g.bin"));
    EXPECT_TRUE(host::remove_folder(dir));
}

}  // namespace
