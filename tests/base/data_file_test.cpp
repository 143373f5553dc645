/*
 * Opens data files by name and checks where their bytes come from and where reading stops. With
 * packs on, the part of a name before the first backslash picks a pack, and the rest is looked up
 * in its directory; names without a backslash, opens for writing and all opens with packs off use
 * loose files. A pack stays in the map after its readers are gone, until a purge finds it
 * unmarked. Handles share one open file when copied, while separate opens of one pack keep
 * separate positions. The fixture supplies a data root and a second root, searched in that order,
 * and the damaged packs are built byte by byte.
 */
#include "base/data_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "base/errors.h"
#include "base/mono_screen.h"
#include "host/mono.h"
#include "tests/support/data_fixture.h"
#include "tools/writers/le_writer.h"

namespace {

using test_support::data_set_test;

// Reads once, then trims the text to the number of bytes that came back. A file longer than max
// comes back cut, so larger contents need a larger max.
std::string read_all(data_file_ref& file, size_t max = 4096) {
    std::string text(max, '\0');
    text.resize(file.read(text.data(), text.size()));
    return text;
}

// The handle closes on return, but a pack opened for it stays in the map; the tests that count
// packs afterwards rely on this.
std::string open_and_read(const char* name) {
    data_file_ref file;
    file.open(name, 0);
    return read_all(file);
}

// Writes one pack of four entries, whose order the tests depend on: two names differ only in case,
// so the first must win, and "deep" is followed directly by "NEXT", so a read past its end would
// show.
class pack_test : public data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        writers::atd_writer pack;
        pack.add_text("ACTORS.LST", "first");
        pack.add_text("actors.lst", "second");
        pack.add_text("sub\\Deep.txt", "deep");
        pack.add_text("next.txt", "NEXT");
        write_pack("misc.atd", pack);
    }
};

TEST_F(pack_test, an_entry_is_found_in_any_case_and_the_first_of_two_names_wins) {
    EXPECT_EQ(open_and_read("misc\\actors.lst"), "first");
    EXPECT_EQ(open_and_read("misc\\Actors.Lst"), "first");
    EXPECT_EQ(open_and_read("misc\\SUB\\deep.TXT"), "deep");
    // Three opens through the same folder spelling use one pack.
    EXPECT_EQ(pack_map().size(), 1u);
}

TEST_F(pack_test, the_folder_in_another_case_is_another_pack_name) {
    EXPECT_EQ(open_and_read("misc\\next.txt"), "NEXT");
    // "MISC.atd" finds misc.atd on this file system but is a pack of its own in the map.
    EXPECT_EQ(open_and_read("MISC\\next.txt"), "NEXT");
    // Case is ignored inside a pack's directory but not in the map's keys, so one file on disk is
    // held twice here.
    EXPECT_EQ(pack_map().size(), 2u);
    EXPECT_EQ(pack_map().count("misc.atd"), 1u);
    EXPECT_EQ(pack_map().count("MISC.atd"), 1u);
}

TEST_F(pack_test, reads_of_an_entry_stop_at_its_end) {
    data_file_ref file;
    file.open("misc\\ACTORS.LST", 0);
    // The size is that of the entry, not of the pack that holds it.
    EXPECT_EQ(file.size(), 5);
    char buffer[64]{};
    // The following entry's bytes lie right behind; none of them may come back.
    EXPECT_EQ(file.read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(buffer), "first");
    // A read at the end gives 0 bytes and no exception, and the calls below report the end each in
    // its own way: -1, null and 1.
    EXPECT_EQ(file.read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(file.getc(), -1);
    EXPECT_EQ(file.gets(buffer, sizeof buffer), nullptr);
    EXPECT_EQ(file.at_end(), 1);
    EXPECT_EQ(file.remaining(), 0);
}

TEST_F(pack_test, formatted_and_line_reads_stay_inside_the_entry) {
    writers::atd_writer pack;
    pack.add_text("a.lst", "12");
    pack.add_text("b.lst", "34\nrest");
    write_pack("nums.atd", pack);
    data_file_ref file;
    file.open("nums\\a.lst", 0);
    int value = 0;
    // The digits "34" of the next entry follow "12" directly in the pack: a scan without the limit
    // would give 1234.
    EXPECT_EQ(file.scanf("%d", &value), 1);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(file.scanf("%d", &value), EOF);

    data_file_ref lines;
    lines.open("nums\\b.lst", 0);
    char line[64]{};
    ASSERT_NE(lines.gets(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "34\n");
    ASSERT_NE(lines.gets(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "rest");
    EXPECT_EQ(lines.gets(line, sizeof line), nullptr);
}

TEST_F(pack_test, positions_are_those_of_the_pack_file) {
    data_file_ref file;
    file.open("misc\\actors.lst", 0);
    // The data begins after the directory: a count of 4 bytes, then 88 bytes for each of the four
    // entries, which makes 356.
    const int32_t start = 4 + 4 * 88;
    EXPECT_EQ(file.tell(), start);
    file.skip(2);
    // Two bytes on from 356 is the third letter of "first".
    EXPECT_EQ(file.getc(), 'r');
    file.seek(start);
    EXPECT_EQ(file.getc(), 'f');
    // Before the entry's start nothing can be read.
    file.seek(0);
    char c = 0;
    EXPECT_EQ(file.read(&c, 1), 0u);
}

TEST_F(pack_test, two_handles_on_one_pack_read_independently) {
    data_file_ref a;
    data_file_ref b;
    a.open("misc\\actors.lst", 0);
    b.open("misc\\next.txt", 0);
    std::string from_a;
    std::string from_b;
    // The reads alternate on purpose: if the two handles shared one stream position, each getc
    // would move the other.
    for (int i = 0; i < 2; ++i) {
        from_a += static_cast<char>(a.getc());
        from_b += static_cast<char>(b.getc());
    }
    EXPECT_EQ(from_a, "fi");
    EXPECT_EQ(from_b, "NE");
    // Each open handle is listed once with its pack, which is how the pack knows its readers.
    EXPECT_EQ(pack_map().at("misc.atd")->users.size(), 2u);
    a.release();
    // The released reader's stream goes back to the pack; a new reader still
    // leaves b where it was, half-way through its entry.
    data_file_ref c;
    c.open("misc\\sub\\deep.txt", 0);
    EXPECT_EQ(read_all(c), "deep");
    EXPECT_EQ(read_all(b), "XT");
}

TEST_F(pack_test, a_line_that_runs_into_the_next_entry_stops_at_its_own_end) {
    writers::atd_writer pack;
    pack.add_text("a.lst", "ab\ncd");
    pack.add_text("b.lst", "EF");
    write_pack("lines.atd", pack);
    data_file_ref file;
    file.open("lines\\a.lst", 0);
    char line[64]{};
    ASSERT_NE(file.gets(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "ab\n");
    ASSERT_NE(file.gets(line, sizeof line), nullptr);
    // This last line has no line feed of its own, so a gets that ran on would return "cdEF".
    EXPECT_STREQ(line, "cd");
    EXPECT_EQ(file.gets(line, sizeof line), nullptr);
}

// getc2 reads the pack stream on past the entry's end; unget never steps in
// front of the entry's start.
TEST_F(pack_test, getc2_and_unget_at_the_ends_of_an_entry) {
    data_file_ref file;
    file.open("misc\\sub\\deep.txt", 0);
    // unget and getc2 are called on the open file behind the handle. They move the same position
    // as the handle's own reads, so after getc2 has taken the "d" the handle reads on with "eep".
    data_file& entry = *file.file();
    EXPECT_EQ(entry.unget(), -1);
    EXPECT_EQ(entry.getc(), 'd');
    // 0 means that the step back was made; at the start of the entry, above, it was refused with
    // -1.
    EXPECT_EQ(entry.unget(), 0);
    EXPECT_EQ(entry.getc2(), 'd');
    EXPECT_EQ(read_all(file), "eep");
    EXPECT_EQ(entry.getc(), -1);
    EXPECT_EQ(entry.getc2(), 'N');  // the first byte of the next entry, "NEXT"
}

TEST_F(pack_test, the_drive_part_of_an_entry_path_is_ignored) {
    EXPECT_EQ(open_and_read("misc\\C:next.txt"), "NEXT");
    // Just the drive letter and its colon are dropped; the folder behind them still counts.
    EXPECT_EQ(open_and_read("misc\\d:sub\\deep.txt"), "deep");
    EXPECT_EQ(data_file_exists("misc\\c:next.txt"), 1);
}

// Packs open under the roots as they were at start-up, whatever the data
// root is now; and the data root's pack comes before the second root's.
TEST_F(pack_test, packs_open_under_the_start_up_roots_the_data_root_first) {
    writers::atd_writer shadow;
    shadow.add_text("next.txt", "from the second root");
    ASSERT_TRUE(shadow.save(second_ / "misc.atd"));
    writers::atd_writer elsewhere;
    elsewhere.add_text("next.txt", "from a later root");
    test_support::write_file(folder_.path() / "later" / "misc.atd", "");
    ASSERT_TRUE(elsewhere.save(folder_.path() / "later" / "misc.atd"));
    // This pack lies under the later root alone, so finding it would mean that packs follow the
    // current data root.
    ASSERT_TRUE(elsewhere.save(folder_.path() / "later" / "only.atd"));

    set_data_root_only((folder_.path() / "later").string().append("/").c_str());
    EXPECT_EQ(open_and_read("misc\\next.txt"), "NEXT");
    EXPECT_EQ(data_file_exists("only\\next.txt"), 0);
}

// A purge spares a marked pack and leaves its mark set. The second purge is what shows this: had
// the first cleared the mark, the pack would be gone now.
TEST_F(pack_test, marks_stay_across_a_purge) {
    EXPECT_EQ(open_and_read("misc\\next.txt"), "NEXT");
    mark_pack_used("misc.atd");
    purge_unused_packs();
    purge_unused_packs();
    ASSERT_EQ(pack_map().count("misc.atd"), 1u);
    EXPECT_EQ(pack_map().at("misc.atd")->in_use, 1);
}

TEST_F(pack_test, copies_share_the_file_and_the_last_release_closes_it) {
    data_file_ref a;
    a.open("misc\\next.txt", 0);
    {
        data_file_ref b = a;
        EXPECT_EQ(b.file(), a.file());
        EXPECT_EQ(a.file()->count, 2);
        // The copy has no position of its own: it takes the "N", and the original then goes on
        // with the "E".
        EXPECT_EQ(b.getc(), 'N');
    }
    EXPECT_EQ(a.file()->count, 1);
    EXPECT_EQ(a.getc(), 'E');
    a.release();
    // The last release takes the reader off the pack's list, but the pack itself stays open in the
    // map.
    EXPECT_TRUE(pack_map().at("misc.atd")->users.empty());
}

TEST_F(pack_test, purge_closes_unmarked_packs_and_the_next_open_reopens) {
    writers::atd_writer sounds;
    sounds.add_text("hit.wav", "RIFF");
    write_pack("sounds.atd", sounds);
    EXPECT_EQ(open_and_read("misc\\next.txt"), "NEXT");
    EXPECT_EQ(open_and_read("sounds\\hit.wav"), "RIFF");
    mark_pack_used("sounds.atd");
    // Marking a pack that is not open adds nothing to the map, as the size of 1 after the purge
    // shows.
    mark_pack_used("absent.atd");
    purge_unused_packs();
    ASSERT_EQ(pack_map().size(), 1u);
    EXPECT_EQ(pack_map().count("sounds.atd"), 1u);
    EXPECT_EQ(open_and_read("misc\\next.txt"), "NEXT");
    EXPECT_EQ(pack_map().size(), 2u);

    // Only clearing the mark lets the next purge take this pack. The reopened misc.atd goes with
    // it, since a reopened pack starts unmarked.
    pack_map().at("sounds.atd")->in_use = 0;
    purge_unused_packs();
    EXPECT_TRUE(pack_map().empty());
}

TEST_F(pack_test, a_handle_outlives_the_purge_of_its_pack_safely) {
    data_file_ref file;
    file.open("misc\\next.txt", 0);
    // The purge does not wait for open handles. It closes the pack under this one, which from then
    // on behaves as if at its end, and releasing it later is still allowed.
    purge_unused_packs();
    char buffer[8]{};
    EXPECT_EQ(file.read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(file.getc(), -1);
    EXPECT_EQ(file.at_end(), 1);
    file.release();
}

TEST_F(pack_test, a_missing_entry_of_a_present_pack_is_a_read_error) {
    data_file_ref file;
    try {
        file.open("misc\\absent.txt", 0);
        FAIL() << "no error";
    } catch (const file_error& e) {
        // The message names the pack and the entry apart, unlike the "Couldn't open" of a pack or
        // file that is not there at all.
        EXPECT_STREQ(e.what(), "File read error in misc.atd: absent.txt");
    }
    // The query answers 0 for a missing entry and for a missing pack alike, and does not throw as
    // open does.
    EXPECT_EQ(data_file_exists("misc\\absent.txt"), 0);
    EXPECT_EQ(data_file_exists("misc\\ACTORS.lst"), 1);
    EXPECT_EQ(data_file_exists("nopack\\x.txt"), 0);
}

TEST_F(data_set_test, a_missing_file_is_reported_on_the_mono_monitor_and_thrown) {
    g_mono_off = 0;
    host::show_mono(false);
    g_mono.clear();
    for (const char* name : {"nopack\\arrow.bmp", "absent.txt"}) {
        // Cleared for each name, so that the report lands in row 0 again.
        g_mono.clear();
        data_file_ref file;
        try {
            file.open(name, 0);
            FAIL() << "no error for " << name;
        } catch (const file_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Couldn't open ") + name);
        }
        // The compared part is 5 characters of "!!!: ", 14 of "Couldn't open " and the name;
        // whatever stands behind it in the row is left out.
        EXPECT_EQ(mono_row(0).substr(0, 5 + 14 + std::strlen(name)), std::string("!!!: Couldn't open ") + name);
        EXPECT_EQ(g_mono.row, 1) << "the report ends its line";
        // A failed open leaves the handle empty.
        EXPECT_FALSE(file);
    }
}

TEST_F(data_set_test, the_roots_are_described_as_paths_of_this_system) {
    set_data_root_only("/opt/tav\\data\\");
    // Roots may be given with either slash; the text shows them with forward slashes only.
    EXPECT_EQ(data_roots_description(), "Looked in /opt/tav/data/ and in " + second_.string() + "/.");
    g_source_data_root.fill('\0');
    set_source_data_root();
    EXPECT_EQ(data_roots_description(), "Looked in /opt/tav/data/ (no second root is set).");
}

TEST_F(data_set_test, plain_files_come_from_the_data_root_then_the_second_root) {
    write_data("misc/Actors.lst", "from data");
    write_second("misc/only_second.txt", "from second");
    // Differs in case from the file under the data root, yet counts as the same name, so it must
    // stay hidden behind that one.
    write_second("misc/actors.lst", "shadowed");
    write_data("top.txt", "top");
    // A name without a backslash is a plain file even with packs on.
    EXPECT_EQ(open_and_read("top.txt"), "top");
    EXPECT_EQ(data_file_exists("top.txt"), 1);

    // With packs off, the part before the backslash is an ordinary folder, again found in any
    // case, and no pack is opened on the way.
    g_packs_on = 0;
    EXPECT_EQ(open_and_read("MISC\\ACTORS.LST"), "from data");
    EXPECT_EQ(open_and_read("misc\\only_second.txt"), "from second");
    EXPECT_EQ(data_file_exists("misc\\only_second.txt"), 1);
    EXPECT_EQ(data_file_exists("misc\\absent.txt"), 0);
    EXPECT_TRUE(pack_map().empty());
}

TEST_F(data_set_test, packs_come_from_the_second_root_when_the_data_root_has_none) {
    writers::atd_writer pack;
    pack.add_text("b.txt", "in second pack");
    ASSERT_TRUE(pack.save(second_ / "far.atd"));
    EXPECT_EQ(open_and_read("far\\b.txt"), "in second pack");
}

TEST_F(data_set_test, names_that_leave_the_root_are_refused) {
    // The file does exist outside the roots, so the opens below fail because the name is refused
    // and not because nothing is there.
    test_support::write_file(folder_.path() / "secret.txt", "secret");
    g_packs_on = 0;
    for (const char* name : {"..\\secret.txt", "misc\\..\\..\\secret.txt"}) {
        data_file_ref file;
        EXPECT_THROW(file.open(name, 0), file_error) << name;
        EXPECT_EQ(data_file_exists(name), 0) << name;
    }
    const std::string absolute = (folder_.path() / "secret.txt").string();
    EXPECT_EQ(data_file_exists(absolute.c_str()), 0);
}

TEST_F(pack_test, writing_never_uses_a_pack) {
    std::filesystem::create_directories(data_ / "misc");
    {
        data_file_ref out;
        // Mode 1 opens for writing: although misc.atd exists, the name leads to a loose file under
        // the data root. The block ends before the file is read back, so that it is closed by
        // then.
        out.open("misc\\written.txt", 1);
        out.printf("%d %s", 7, "seven");
        out.puts("\n");
    }
    EXPECT_EQ(test_support::read_file(data_ / "misc/written.txt"), "7 seven\n");
    EXPECT_EQ(pack_map().size(), 0u);
}

TEST_F(data_set_test, read_narrowed_keeps_the_first_half_of_each_item) {
    writers::le_writer bytes;
    bytes.u32(0x22221111).u32(0x44443333).u32(0x66665555);
    g_packs_on = 0;
    ASSERT_TRUE(bytes.save(data_ / "wide.bin"));
    data_file_ref file;
    file.open("wide.bin", 0);
    uint8_t out[6]{};
    // The file's items are twice as wide as the ones wanted: for three items of 2 bytes it reads
    // 12 bytes and keeps the first two of each four. Stored low byte first, 0x22221111 leaves
    // 0x1111. The result counts the bytes kept, 6, not those read.
    EXPECT_EQ(file.read_narrowed(out, sizeof out, 2), 6u);
    EXPECT_EQ(writers::read_le16(out), 0x1111);
    EXPECT_EQ(writers::read_le16(out + 2), 0x3333);
    EXPECT_EQ(writers::read_le16(out + 4), 0x5555);

    file.seek(0);
    uint8_t four[8]{};
    // Only one whole 8-byte item is left after the first: 12 bytes give one item.
    EXPECT_EQ(file.read_narrowed(four, sizeof four, 4), 4u);
    EXPECT_EQ(writers::read_le32(four), 0x22221111u);
}

// The list starts afresh with each run: its first write truncates what an
// earlier run left. A fresh copy of this program is that first run; it runs
// this test again from its start, and finds the folder in its environment.
TEST(file_hits, start_afresh_with_each_run) {
    constexpr const char* k_folder_variable = "TALVANE_FILE_HITS_FOLDER";
    std::optional<test_support::temp_folder> folder;
    // Only the parent finds the variable unset and makes the folder. The child inherits the
    // variable and must not make a second one, or the parent would look in the wrong place.
    if (std::getenv(k_folder_variable) == nullptr) {
        folder.emplace();
        test_support::write_file(folder->path() / "data" / "a.txt", "a");
        test_support::write_file(folder->path() / "file_hits.txt", "left by an earlier run\n");
        // Has to be set before the child starts, which gets its environment from here.
        setenv(k_folder_variable, folder->path().c_str(), 1);
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string run = std::getenv(k_folder_variable);
            set_data_root_only((run + "/data/").c_str());
            std::filesystem::current_path(run);
            g_diag_files = 1;
            open_and_read("a.txt");
            open_and_read("a.txt");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv(k_folder_variable);
    // Only the parent gets this far, since the child exits inside the block above.
    ASSERT_TRUE(folder);
    // The old line is gone but both opens are there, so the first write truncates and the second
    // appends.
    EXPECT_EQ(test_support::read_file(folder->path() / "file_hits.txt"), "a.txt\na.txt\n");
}

TEST_F(data_set_test, diagfiles_logs_every_open_in_file_hits) {
    write_data("a.txt", "a");
    write_data("b.txt", "b");
    // The list is written to the current folder, so the test moves into its own and goes back
    // afterwards; the working folder belongs to the whole process.
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
    g_diag_files = 1;
    open_and_read("a.txt");
    open_and_read("b.txt");
    // The switch is looked at on each open: the third open is not in the list.
    g_diag_files = 0;
    open_and_read("a.txt");
    std::filesystem::current_path(here);
    EXPECT_EQ(test_support::read_file(folder_.path() / "file_hits.txt"), "a.txt\nb.txt\n");
}

// Damaged packs: each is refused with a file_error naming the pack, and is not kept.
struct bad_pack_case {
    const char* what;
    std::vector<uint8_t> bytes;
};

// Builds a pack with one directory record: the count, then offset, size and a name of 80 bytes, 92
// bytes in all, so an entry's data can begin at 92. The count may claim more records than there
// are. Without terminate the name fills its field to the last byte and has no NUL.
std::vector<uint8_t> pack_bytes(uint32_t count, uint32_t offset, uint32_t size, bool terminate, size_t total) {
    writers::le_writer out;
    out.u32(count).u32(offset).u32(size);
    if (terminate)
        out.fixed_text("a.txt", 80);
    else
        out.bytes(std::string(80, 'n').data(), 80);
    if (out.size() < total) out.zeros(total - out.size());
    auto bytes = out.take();
    bytes.resize(total);
    return bytes;
}

class bad_pack_test : public data_set_test, public ::testing::WithParamInterface<bad_pack_case> {};

TEST_P(bad_pack_test, is_refused_with_a_file_error_naming_the_pack) {
    const auto& bytes = GetParam().bytes;
    ASSERT_TRUE(writers::save_bytes(data_ / "bad.atd", bytes.data(), bytes.size()));
    data_file_ref file;
    try {
        file.open("bad\\a.txt", 0);
        FAIL() << "no error";
    } catch (const file_error& e) {
        EXPECT_NE(std::string(e.what()).find("bad.atd"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(pack_map().empty());
    // The query meets the same damage but answers 0 and does not throw.
    EXPECT_EQ(data_file_exists("bad\\a.txt"), 0);
}

// Most cases have one thing wrong in 100 bytes. Two records would need 4 + 2 * 88 = 180 bytes, but
// there are 96. An entry of 9 bytes at 92 ends at 101. 0xFFFFFFF0 plus 0x20 is 0x10 in 32 bits,
// which would seem to fit. The last entry ends at 96, inside the file, so only its name can
// condemn it.
INSTANTIATE_TEST_SUITE_P(
    damaged, bad_pack_test,
    ::testing::Values(bad_pack_case{"short count", {1, 0}},
                      bad_pack_case{"directory past the end", pack_bytes(2, 92, 0, true, 92 + 4)},
                      bad_pack_case{"huge count", pack_bytes(0xFFFFFFFFu, 92, 1, true, 100)},
                      // 88 times this count is 2^32 + 40: in 32 bits the directory would seem to fit.
                      bad_pack_case{"count whose directory wraps 32 bits", pack_bytes(48806447u, 92, 1, true, 100)},
                      bad_pack_case{"offset past the end", pack_bytes(1, 1000, 1, true, 100)},
                      bad_pack_case{"size past the end", pack_bytes(1, 92, 9, true, 100)},
                      bad_pack_case{"offset and size wrap", pack_bytes(1, 0xFFFFFFF0u, 0x20, true, 100)},
                      bad_pack_case{"name without its NUL", pack_bytes(1, 92, 4, false, 100)}),
    [](const auto& info) {
        std::string name = info.param.what;
        // The test library takes only letters, digits and underscores in a case name.
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

// The lower limits of a valid pack, in contrast to the damaged ones: no entries at all just means
// that nothing is found, and an entry of no bytes opens normally and is at its end at once.
TEST_F(data_set_test, an_empty_pack_and_a_zero_sized_entry_are_sound) {
    writers::atd_writer empty;
    write_pack("empty.atd", empty);
    EXPECT_EQ(data_file_exists("empty\\x"), 0);
    writers::atd_writer zero;
    zero.add("z.bin", {});
    write_pack("zero.atd", zero);
    data_file_ref file;
    file.open("zero\\z.bin", 0);
    EXPECT_EQ(file.size(), 0);
    EXPECT_EQ(file.getc(), -1);
    EXPECT_EQ(file.at_end(), 1);
}

}  // namespace

namespace {

using test_support::data_set_test;

TEST_F(data_set_test, the_generated_sample_set_packs_its_folders) {
    const std::string root = std::string(TALVANE_BINARY_DIR) + "/data/";
    set_data_root_only(root.c_str());
    // Packs are sought under the roots noted at start-up, so changing the data root alone would
    // leave the search in the fixture's folders.
    take_pack_roots();
    const std::string plain = test_support::read_file(root + "misc/packs.txt");
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(open_and_read("misc\\PACKS.TXT"), plain);
    // The same text also lies there as a loose file; the pack in the map shows that the read went
    // through the pack.
    EXPECT_EQ(pack_map().count("misc.atd"), 1u);
}

}  // namespace
