// Move files, move records and the scripts log: what a file holds comes back
// whole, scripts of one file share its bytes, and a broken file, record or
// name gives a clear error instead of an overrun.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "actors/fighter.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "behaviour/scripts/move_script.h"
#include "behaviour/scripts/scripts_log.h"
#include "tests/support/data_fixture.h"
#include "tools/writers/move_writer.h"

namespace {

using writers::move_code;

// Built from iterators, so zero bytes inside a file do not end the string.
std::string text_of(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

writers::move_file cut_move(const std::string& name = "Cut from high right") {
    writers::move_file m;
    m.name = name;
    m.group_mask = 3;
    m.carried = 1;
    move_code code;
    // Channel 15 runs -20, -10, 0, 10, 20 over five frames; the sharing test reads the -20 of the
    // first frame back to see that the old bytes are still in use.
    for (int32_t i = 0; i < 5; ++i) code.channel(15, -20.0f + 10.0f * static_cast<float>(i)).end_frame();
    m.code = code.end_script().bytes;
    m.strike_frame = 3;
    m.vector_a = {0.1f, -0.2f, 40.0f};
    m.vector_b = {1, 2, 3};
    m.rotation = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    m.angles = {64, 0, 0};
    return m;
}

class move_file_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        // Taken after the base set-up and put back before the base tear-down, so the base finds
        // the path as it left it.
        saved_data_path_ = g_data_path;
    }
    void TearDown() override {
        g_data_path = saved_data_path_;
        g_diag_files = 0;
        data_set_test::TearDown();
    }
    std::string plain(const std::string& relative) const { return (folder_.path() / relative).string(); }
    void write_plain(const std::string& relative, const std::vector<uint8_t>& bytes) {
        test_support::write_file(folder_.path() / relative, text_of(bytes));
    }
    void set_data_path(const std::string& path) {
        // Clearing first removes the rest of a longer earlier path and leaves the text terminated.
        // The path must be shorter than data_path_size, as memcpy copies it without a check.
        g_data_path.fill('\0');
        std::memcpy(g_data_path.data(), path.data(), path.size());
    }

    std::array<char, data_path_size> saved_data_path_{};
};

TEST_F(move_file_test, a_saved_move_loads_back_whole) {
    fighter f;
    move_script source;
    source.start_recording(&f, 3, 1, nullptr, 256);
    for (uint8_t b : cut_move().code) source.emit_byte(b);
    source.strike_frame = 3;
    source.move_vector_a = {0.1f, -0.2f, 40.0f};
    source.move_rotation.set_y_rotation(64);
    source.move_rotation.th = 64;
    // The name field keeps 39 characters.
    ASSERT_EQ(source.save_file(plain("cut.dmv").c_str(), std::string(50, 'n').c_str()), 1);
    EXPECT_EQ(std::string(source.name.data()), std::string(39, 'n'));

    move_script loaded;
    loaded.load_file(plain("cut.dmv").c_str(), &f);
    EXPECT_EQ(std::string(loaded.name.data()), std::string(39, 'n'));
    EXPECT_EQ(loaded.group_mask, 3);
    EXPECT_EQ(loaded.carried_flag, 1);
    // Recording was given room for 256 bytes, but the loaded script's capacity is just the number
    // of bytes written.
    EXPECT_EQ(loaded.capacity, source.written());
    EXPECT_EQ(loaded.frame_count, 5);
    EXPECT_EQ(loaded.strike_frame, 3);
    EXPECT_EQ(loaded.move_vector_a, source.move_vector_a);
    EXPECT_EQ(loaded.move_rotation.m, source.move_rotation.m);
    EXPECT_EQ(loaded.move_rotation.th, 64);
    EXPECT_EQ(loaded.is_active(), 0);
    EXPECT_EQ(loaded.frame, 0);
    EXPECT_EQ(loaded.actor, &f);
    EXPECT_EQ(loaded.next, nullptr);
    EXPECT_EQ(loaded.file_bytes(), source.file_bytes());
    EXPECT_EQ(move_script::load_path(plain("cut.dmv").c_str()), std::string(39, 'n'));
}

TEST_F(move_file_test, headers_with_and_without_the_mark) {
    struct header_case {
        const char* what;
        writers::move_file file;
        std::string name;
    };
    writers::move_file bare = cut_move();
    bare.header = false;
    writers::move_file other_tag = cut_move("Thrust");
    other_tag.extra_tags = {7, 9};
    writers::move_file long_name = cut_move(std::string(80, 'x'));
    const std::vector<header_case> cases = {
        {"no header: the group mask comes first", bare, ""},
        {"another tag before tag 2", other_tag, "Thrust"},
        {"a name longer than the field", long_name, std::string(39, 'x')},
    };
    for (const header_case& c : cases) {
        write_plain("m.dmv", c.file.bytes());
        move_script s;
        s.load_file(plain("m.dmv").c_str(), nullptr);
        EXPECT_EQ(std::string(s.name.data()), c.name) << c.what;
        // The fields after the name come out right only if the reader skips the whole name: of 80
        // characters 39 are kept, but all 80 are passed over.
        EXPECT_EQ(s.group_mask, 3) << c.what;
        EXPECT_EQ(s.frame_count, 5) << c.what;
        EXPECT_EQ(move_script::load_path(plain("m.dmv").c_str()), c.name) << c.what;
    }
    // A missing file gives an empty name here, whereas load_file throws.
    EXPECT_EQ(move_script::load_path(plain("missing.dmv").c_str()), "");
}

TEST_F(move_file_test, a_file_cut_short_is_refused_with_its_name) {
    const std::vector<uint8_t> whole = cut_move().bytes();
    // The header is the mark and tag 1 (2 bytes), the 19 characters of the name, then its NUL and
    // tag 2 (2 more), 23 in all. Two 4-byte fields follow, so the length stands at header + 8, and
    // header + 11 is its highest byte, where 0x80 sets the sign.
    const size_t header = 2 + std::strlen("Cut from high right") + 2;
    std::vector<uint8_t> long_length = whole;
    long_length[header + 8] = 0xff;  // the length's low byte: past the end
    std::vector<uint8_t> negative_length = whole;
    negative_length[header + 11] = 0x80;
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"empty", {}},
        {"a header without tag 2", {'4', 1, 'a', 0}},
        {"a name without its NUL", {'4', 1, 'a', 'b'}},
        {"inside the counts", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(header) + 6)},
        {"without the rotation", std::vector<uint8_t>(whole.begin(), whole.end() - 1)},
        {"a length beyond the file", long_length},
        {"a negative length", negative_length},
    };
    for (const auto& [what, bytes] : cases) {
        write_plain("short.dmv", bytes);
        move_script s;
        // Caught by hand rather than with EXPECT_THROW, because the message must name the file.
        // The failure line is reached if nothing was thrown.
        try {
            s.load_file(plain("short.dmv").c_str(), nullptr);
            ADD_FAILURE() << what << " loaded";
        } catch (const file_error& e) {
            EXPECT_NE(std::string(e.what()).find("short.dmv"), std::string::npos) << what;
        }
    }
    move_script s;
    try {
        s.load_file(plain("absent.dmv").c_str(), nullptr);
        ADD_FAILURE() << "a missing file loaded";
    } catch (const file_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to load move " + plain("absent.dmv"));
    }
}

TEST_F(move_file_test, two_fighters_loading_one_move_share_one_buffer) {
    ASSERT_TRUE(cut_move().save(data_ / "moves" / "cut.dmv"));
    // load puts this root before the name, so a's path equals the full one given to b, and both
    // find one buffer. The bytes still come from data_.
    set_data_path("/opt/tav/data\\");
    fighter hero, orc;
    move_script a, b, c;
    a.load("moves\\cut.dmv", &hero);
    b.load_file("/opt/tav/data\\moves\\cut.dmv", &orc);
    c.load_file("/opt/tav/data\\MOVES\\CUT.DMV", &orc);
    EXPECT_EQ(a.buffer, b.buffer);
    EXPECT_EQ(a.buffer, c.buffer) << "paths are compared without regard to case";
    move_script elsewhere;
    elsewhere.load_file("C:\\games\\data\\moves\\cut.dmv", nullptr);
    EXPECT_NE(elsewhere.buffer, a.buffer) << "read through the data layer, but another path";
    EXPECT_EQ(elsewhere.frame_count, 5);
    // a, b and c count; elsewhere has a buffer of its own.
    EXPECT_EQ(a.buffer->references, 3);
    EXPECT_EQ(a.control(), &hero.script_record);
    EXPECT_EQ(b.control(), &orc.script_record);
    a.release_buffer();
    EXPECT_EQ(b.buffer->references, 2);
    // Rewinding makes the step play the first frame, which writes -20 into channel 15 of the
    // script record of b's fighter.
    b.rewind();
    ASSERT_EQ(b.step_frame(), 1);
    EXPECT_EQ(orc.script_record.channels[15], -20.0f) << "the bytes stay for the others";

    // The file changes: later loads get the new bytes, the scripts loaded
    // before keep the old ones.
    writers::move_file changed = cut_move();
    // One bit changes and the length stays the same, so the size of the file cannot reveal the
    // change.
    changed.code[1] ^= 0x40;
    ASSERT_TRUE(changed.save(data_ / "moves" / "cut.dmv"));
    move_script d;
    d.load("moves\\cut.dmv", &hero);
    EXPECT_NE(d.buffer, b.buffer);
    EXPECT_EQ(b.buffer->references, 2);
    b.rewind();
    b.step_frame();
    EXPECT_EQ(orc.script_record.channels[15], -20.0f);
    move_script e;
    e.load("moves\\cut.dmv", &orc);
    EXPECT_EQ(e.buffer, d.buffer) << "the newest bytes are shared from then on";
}

TEST_F(move_file_test, a_move_name_never_leaves_the_data_root) {
    // The file outside the root really exists, so a refusal cannot be mistaken for a missing file.
    // The moves folder is created too, which gives the name that climbs out through it a real
    // folder to start from.
    ASSERT_TRUE(cut_move().save(folder_.path() / "secret.dmv"));
    ASSERT_TRUE(cut_move().save(data_ / "moves" / "cut.dmv"));
    for (const char* name : {"..\\secret.dmv", "moves\\..\\..\\secret.dmv", "/secret.dmv", "C:\\secret.dmv"}) {
        move_script s;
        EXPECT_THROW(s.load(name, nullptr), file_error) << name;
        // A refused load leaves the script without a buffer.
        EXPECT_EQ(s.buffer, nullptr) << name;
    }
    move_script saved;
    saved.start_recording(nullptr, 1, 0, nullptr, 8);
    saved.emit_byte('-');
    // save reports a refusal by returning 0 where load throws; the next check makes sure that
    // nothing was written all the same.
    EXPECT_EQ(saved.save("..\\escaped.dmv", "x"), 0);
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "escaped.dmv"));
    EXPECT_EQ(saved.save("moves\\mine.dmv", "Mine"), 1);
    EXPECT_EQ(move_script::load_path((data_ / "moves" / "mine.dmv").string().c_str()), "Mine");
    EXPECT_EQ(saved.save("absent_folder\\x\\mine.dmv", "Mine"), 0) << "a file that cannot be created";
}

TEST_F(move_file_test, a_move_record_is_checked_against_what_was_received) {
    fighter f;
    write_plain("cut.dmv", cut_move().bytes());
    move_script sent;
    sent.load_file(plain("cut.dmv").c_str(), nullptr);
    std::vector<uint8_t> record = sent.write_record();
    EXPECT_EQ(record, cut_move().record());

    move_script got;
    ASSERT_EQ(got.read_from_record(&f, record.data(), record.size()), 1);
    EXPECT_EQ(got.group_mask, 3);
    EXPECT_EQ(got.strike_frame, 3);
    EXPECT_EQ(got.move_vector_b, (vec3{1, 2, 3}));
    EXPECT_EQ(got.frame_count, 5);
    // The record carries no name, so this stays empty although the sender's script has one.
    EXPECT_EQ(got.name[0], '\0');
    EXPECT_EQ(got.actor, &f);
    EXPECT_NE(got.buffer, sent.buffer) << "a record's bytes are its own";
    EXPECT_EQ(got.write_record(), record);

    move_script untouched;
    const std::vector<uint8_t> cut(record.begin(), record.end() - 1);
    EXPECT_EQ(untouched.read_from_record(&f, cut.data(), cut.size()), 0) << "the length says more than arrived";
    // 20 bytes end before the length at byte 84 could be read.
    EXPECT_EQ(untouched.read_from_record(&f, record.data(), 20), 0);
    std::vector<uint8_t> huge = record;
    // The length is the int32 at byte 84; with its four bytes at 0xff it is -1 if signed and
    // 4294967295 if not, and either way it must be refused.
    huge[84] = huge[85] = huge[86] = huge[87] = 0xff;
    EXPECT_EQ(untouched.read_from_record(&f, huge.data(), huge.size()), 0);
    // None of the three refusals may have created a buffer.
    EXPECT_EQ(untouched.buffer, nullptr);
}

TEST_F(move_file_test, the_scripts_log_counts_created_and_shared_buffers) {
    ASSERT_TRUE(cut_move().save(data_ / "a.dmv"));
    // With an empty root the path of the script is just its name, and the log shows a.dmv.
    set_data_path("");
    const std::filesystem::path before = std::filesystem::current_path();
    // The log is written into the working directory, so that is moved into the test's folder and
    // moved back once the log is closed.
    std::filesystem::current_path(folder_.path());
    g_diag_files = 1;
    open_scripts_log("arena\\");
    {
        move_script a, b;
        // The first load creates the buffer and counts length + 468 bytes; the second shares it
        // and counts 192. A script of 100 bytes would give 568 and then a total of 760.
        a.load("a.dmv", nullptr);
        b.load("a.dmv", nullptr);
    }
    // Both scripts are gone by now, and the expected text has no line for that.
    close_scripts_log();
    g_diag_files = 0;
    std::filesystem::current_path(before);
    const int32_t length = static_cast<int32_t>(cut_move().code.size());
    EXPECT_EQ(test_support::read_file(folder_.path() / "SCRIPTS.TXT"),
              "Subdirectory: arena\\\n"
              "script. size: " + std::to_string(length + 468) + " total size: " + std::to_string(length + 468) + " a.dmv\n" +
              "script. size: 192 total size: " + std::to_string(length + 468 + 192) + " a.dmv\n");
}

}  // namespace
