/*
 * Checks token_file, which reads text files as lines, tokens, quoted strings and numbers, and the
 * writing side that token_writer uses. Opening a file checks a header line whose tag is the file's
 * extension and whose version must match the one given to the constructor, except for a few kinds
 * without a header. The readers share one position in the current line, so their calls can be
 * mixed freely, and they fetch a new line when it is used up. Bad data and a premature end throw
 * file_error, whereas a wrong tag or version ends the process.
 */
#include "base/token_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "host/clock.h"
#include "tests/support/data_fixture.h"
#include "tools/writers/token_writer.h"

namespace {

using test_support::data_set_test;

class token_file_test : public data_set_test {
protected:
    // Writes t.<ext> under the data root; opens it for a reader of the version.
    void open_text(token_file& file, const std::string& bytes, const char* name = "t.att") {
        write_data(name, bytes);
        file.open(name);
    }

    // Turns an expected exception into its message. "(none)" makes a missing exception fail the
    // comparison instead of passing unnoticed.
    static std::string error_of(const std::function<void()>& action) {
        try {
            action();
        } catch (const file_error& e) {
            return e.what();
        }
        return "(none)";
    }

    // Reads until next_token throws, which is how the end of the file shows itself. The message is
    // checked too, so another file_error cannot pass for the end. Afterwards the reader stands at
    // its end and has to be rewound for further use.
    static std::vector<std::string> all_tokens(token_file& file) {
        std::vector<std::string> tokens;
        char token[token_file::line_size]{};
        try {
            for (;;) {
                file.next_token(token);
                tokens.emplace_back(token);
            }
        } catch (const file_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Premature end of file: ") + file.name.data());
        }
        return tokens;
    }
};

struct line_case {
    // Also serves as the test's name, so it may hold only letters, digits and underscores.
    const char* what;
    const char* body;
    std::vector<std::string> tokens;
};

class token_line_test : public token_file_test, public ::testing::WithParamInterface<line_case> {};

TEST_P(token_line_test, yields_the_tokens) {
    token_file file(1);
    open_text(file, std::string("att 1\n") + GetParam().body);
    EXPECT_EQ(all_tokens(file), GetParam().tokens);
    EXPECT_EQ(file.at_end, 1);
}

// '#' and "//" start a comment only where a token could begin; inside a token they are plain text,
// as is a single '/'. A carriage return is dropped before a line feed but kept when it stands
// alone.
INSTANTIATE_TEST_SUITE_P(
    lines, token_line_test,
    ::testing::Values(
        line_case{"comment_after_a_word", "  word #more text\nnext\n", {"word", "next"}},
        line_case{"hash_inside_a_token", "a#b c//d e\n", {"a#b", "c//d", "e"}},
        line_case{"slash_slash_after_a_token", "a //b c\n", {"a"}},
        line_case{"skipped_lines", "// comment\n\n   \n# hash\n/slash\n", {"/slash"}},
        line_case{"crlf_and_tabs", "one\ttwo\r\n\t three  \r\nfour", {"one", "two", "three", "four"}},
        line_case{"rest_of_the_header_line", "", {}},
        line_case{"lone_cr_is_kept", "x\r", {"x\r"}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(token_file_test, the_header_line_may_hold_content_after_the_version) {
    token_file file(1);
    open_text(file, "att 1 extra words\nnext\n");
    // Opening stops right behind the version number, so the rest of the header line is the first
    // content.
    EXPECT_EQ(all_tokens(file), (std::vector<std::string>{"extra", "words", "next"}));
}

TEST_F(token_file_test, a_physical_line_over_1023_characters_gives_several_lines) {
    token_file file(1);
    const std::string longest(1023, 'a');
    open_text(file, "att 1\n" + longest + "bbb\nlast\n");
    char line[2048]{};
    ASSERT_EQ(file.read_line(line), 1);
    // The first read gives 1023 characters and leaves "bbb" in the file, which the next read
    // returns as a line of its own.
    EXPECT_EQ(std::string(line), longest);
    ASSERT_EQ(file.read_line(line), 1);
    EXPECT_STREQ(line, "bbb");
    ASSERT_EQ(file.read_line(line), 1);
    EXPECT_STREQ(line, "last");
    EXPECT_EQ(file.read_line(line), 0);
}

TEST_F(token_file_test, out_texts_are_cut_to_the_callers_buffer) {
    token_file file(1);
    open_text(file, "att 1\nabcdefghij \"quoted text here\" tail\n" + std::string(300, '7') + "\n");
    char small[5]{};
    // A buffer of 5 bytes takes 4 characters and the zero. The rest of the token is consumed all
    // the same, so the next read starts at the quote and not at "efghij".
    file.next_token(small);
    EXPECT_STREQ(small, "abcd");
    file.read_quoted(small);
    EXPECT_STREQ(small, "quot");
    // Returns what is left of the current line, without the blank in front of it.
    file.read_line(small);
    EXPECT_STREQ(small, "tail");
    // A number token beyond 79 characters is converted from what is kept.
    int32_t value = 5;
    EXPECT_EQ(file.read_int(value), 1);
}

TEST_F(token_file_test, quoted_strings_and_their_errors) {
    token_file file(1);
    open_text(file, "att 1\n\"hello  world\" after\n  \"two\"\"three\"\n\"\"\nnoquote\n\"open\n");
    char text[64]{};
    file.read_quoted(text);
    EXPECT_STREQ(text, "hello  world");
    file.next_token(text);
    EXPECT_STREQ(text, "after");
    file.read_quoted(text);
    EXPECT_STREQ(text, "two");
    file.read_quoted(text);
    EXPECT_STREQ(text, "three");
    file.read_quoted(text);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(error_of([&] { file.read_quoted(text); }), "Open quote expected: t.att");
    // The failed read did not consume "noquote", so it has to be taken as a token before the next
    // quote can be reached.
    file.next_token(text);
    EXPECT_EQ(error_of([&] { file.read_quoted(text); }), "Close quote expected: t.att");
}

TEST_F(token_file_test, conversions) {
    token_file file(1);
    open_text(file,
              "att 1\n12abc -7 2147483648 abc\nff 0x1F zz\n1.5 -2.25e1 3 .5x nope\ntrue FALSE TrUe yes\n"
              "1 2 3 4 5 6 7 8 9 10 11 12\n");
    int32_t i = 0;
    file.read_int(i);
    // Digits at the start are enough; the "abc" behind them goes with the token.
    EXPECT_EQ(i, 12);
    file.read_int(i);
    EXPECT_EQ(i, -7);
    file.read_int(i);
    // 2147483648 is 0x80000000, which read as a signed 32-bit value is the lowest int.
    EXPECT_EQ(i, INT32_MIN) << "%d keeps the low 32 bits";
    i = 99;
    EXPECT_EQ(error_of([&] { file.read_int(i); }), "Expected integer in t.att");
    // A failed conversion leaves the caller's variable alone but uses up its token: the hex reader
    // below goes on with "ff".
    EXPECT_EQ(i, 99);

    uint32_t h = 0;
    file.read_hex(h);
    EXPECT_EQ(h, 0xFFu);
    file.read_hex(h);
    EXPECT_EQ(h, 0x1Fu);
    EXPECT_EQ(error_of([&] { file.read_hex(h); }), "Expected integer in t.att");

    float f = 0;
    file.read_float(f);
    EXPECT_EQ(f, 1.5f);
    file.read_float(f);
    EXPECT_EQ(f, -22.5f);
    file.read_float(f);
    EXPECT_EQ(f, 3.0f);
    file.read_float(f);
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(error_of([&] { file.read_float(f); }), "Expected float in t.att");

    int32_t b = 7;
    file.read_bool(b);
    EXPECT_EQ(b, 1);
    file.read_bool(b);
    EXPECT_EQ(b, 0);
    file.read_bool(b);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(error_of([&] { file.read_bool(b); }), "Bool expected; instead got:yes in file:t.att");

    float v[3]{};
    float m[9]{};
    // The vector takes 1 to 3 and the matrix goes on with 4 to 12 on the same line.
    file.read_vec3(v);
    file.read_matrix(m);
    EXPECT_EQ(v[2], 3.0f);
    EXPECT_EQ(m[0], 4.0f);
    EXPECT_EQ(m[8], 12.0f);
}

TEST_F(token_file_test, float_to_copies_the_bits) {
    token_file file(1);
    open_text(file, "att 1\n0.25\n");
    int32_t slot = 0;
    EXPECT_EQ(file.read_float_to(slot), 1);
    float back = 0;
    // Copying the bytes is the defined way to view an integer's storage as a float.
    std::memcpy(&back, &slot, sizeof back);
    EXPECT_EQ(back, 0.25f);
}

TEST_F(token_file_test, end_of_file_behaviour_of_each_reader) {
    token_file file(1);
    open_text(file, "att 1\n");
    char text[16] = "keep";
    int32_t i = 42;
    float f = 4.5f;
    uint32_t h = 9;
    int32_t b = 3;
    EXPECT_EQ(file.read_line(text), 0);
    EXPECT_STREQ(text, "keep");
    // The failed read_line sets this flag, and the different results below depend on it.
    EXPECT_EQ(file.at_end, 1);
    // After the end: the int and float readers return 0 and write nothing...
    EXPECT_EQ(file.read_int(i), 0);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(file.read_float(f), 0);
    EXPECT_EQ(f, 4.5f);
    // ...the others throw.
    const std::string premature = "Premature end of file: t.att";
    EXPECT_EQ(error_of([&] { file.next_token(text); }), premature);
    EXPECT_EQ(error_of([&] { file.read_quoted(text); }), premature);
    EXPECT_EQ(error_of([&] { file.read_hex(h); }), premature);
    EXPECT_EQ(error_of([&] { file.read_bool(b); }), premature);
    EXPECT_EQ(file.read_line(text), 0);

    // Reaching the end while searching throws for the int reader too.
    token_file fresh(1);
    open_text(fresh, "att 1\n# only a comment\n", "u.att");
    EXPECT_EQ(error_of([&] { fresh.read_int(i); }), "Premature end of file: u.att");
    // The search above reached the end and set at_end, so the same call now returns 0 instead of
    // throwing.
    EXPECT_EQ(fresh.read_int(i), 0);
}

TEST_F(token_file_test, a_reader_can_start_again_at_the_header_end) {
    token_file file(1);
    open_text(file, "att 1\nalpha beta\n");
    EXPECT_EQ(all_tokens(file).size(), 2u);
    // All three steps are needed: the seek goes back to the first content, at_end would otherwise
    // keep the readers at the end, and need_line makes them fetch a line instead of going on with
    // the used one.
    file.file.seek(file.header_end);
    file.at_end = 0;
    file.need_line = 1;
    EXPECT_EQ(all_tokens(file), (std::vector<std::string>{"alpha", "beta"}));
}

// The 5 given to the constructor is not compared with anything for these extensions, and their
// case does not matter.
TEST_F(token_file_test, headerless_kinds_read_their_first_line_as_content) {
    for (const char* name : {"a.vue", "b.LWS", "c.txm", "d.tcl"}) {
        token_file file(5);
        open_text(file, "first line\n", name);
        char text[32]{};
        file.next_token(text);
        EXPECT_STREQ(text, "first") << name;
        EXPECT_EQ(file.header_end, 0);
    }
}

TEST_F(token_file_test, header_tag_ignores_case_and_minus_one_takes_any_version) {
    token_file exact(3);
    open_text(exact, "ATT 3\nx\n", "a.att");
    EXPECT_EQ(exact.expected_version, 3);
    token_file any(-1);
    open_text(any, "Att 17\nx\n", "b.ATT");
    // The -1 is overwritten with the version found, so a reader that should accept any version
    // again needs -1 set anew.
    EXPECT_EQ(any.expected_version, 17);
    // The extension is everything after the first dot.
    token_file two_dots(1);
    open_text(two_dots, "tar.g 1\nx\n", "c.tar.g");
    char text[8]{};
    two_dots.next_token(text);
    EXPECT_STREQ(text, "x");
}

TEST_F(token_file_test, a_file_inside_a_pack_is_read_with_its_header) {
    writers::atd_writer pack;
    pack.add_text("ACTORS.LST", "lst 1\nkobold\\kobold.act Kobold\n");
    // A second entry in the same pack: its "9999" would turn up among the tokens if reading ran
    // past the end of the first.
    pack.add_text("after.lst", "9999 garbage");
    write_pack("misc.atd", pack);
    token_file file(1);
    file.open("misc\\actors.lst");
    EXPECT_EQ(all_tokens(file), (std::vector<std::string>{"kobold\\kobold.act", "Kobold"}));
}

TEST_F(token_file_test, a_missing_file_is_the_data_files_error) {
    token_file file(1);
    EXPECT_EQ(error_of([&] { file.open("absent.att"); }), "Couldn't open absent.att");
    EXPECT_EQ(file.open_flag, 0);
}

TEST_F(token_file_test, writers_and_a_round_trip_through_open_path) {
    const auto path = folder_.path() / "out" / "w.att";
    {
        writers::token_writer out(path, "att", 2);
        token_file& t = out.file();
        // A token is followed by a blank unless it ends in a line feed, and an empty token writes
        // nothing.
        t.write_token("word");
        t.write_token("");
        t.write_token("line\n");
        // write_line adds a line feed only if the text has none, and an empty text does not even
        // produce an empty line.
        t.write_line("");
        t.write_line("plain");
        t.write_line("ended\n");
        t.write_int(-5);
        t.write_float(1.5f);
        t.end_line();
        const float v[3] = {1.0f, -2.0f, 0.125f};
        t.write_vec3(v);
        t.end_line();
    }
    EXPECT_EQ(test_support::read_file(path),
              "att 2 \nword line\nplain\nended\n-5 1.500000 \n1.000000 -2.000000 0.125000 \n");

    token_file in(2);
    const std::string root_before = g_data_root;
    in.open_path(path.string().c_str());
    // open_path takes the path as given and must leave the global data root as it was.
    EXPECT_EQ(g_data_root, root_before);
    EXPECT_EQ(all_tokens(in),
              (std::vector<std::string>{"word", "line", "plain", "ended", "-5", "1.500000", "1.000000", "-2.000000",
                                        "0.125000"}));
}

TEST_F(token_file_test, the_name_keeps_79_characters) {
    const std::string long_name = std::string(100, 'n') + ".att";
    token_file file(1);
    open_text(file, "att 1\n", long_name.c_str());
    // Only the stored name is cut. The file is found by its full name, and its "att" header is
    // accepted although the kept part has no extension.
    EXPECT_EQ(std::string(file.name.data()), long_name.substr(0, 79));
}

TEST(strip_directory, takes_the_part_after_the_last_backslash) {
    char out[16]{};
    strip_directory("misc\\sub\\ACTORS.LST", out, sizeof out);
    EXPECT_STREQ(out, "ACTORS.LST");
    strip_directory("plain.txt", out, sizeof out);
    EXPECT_STREQ(out, "plain.txt");
    strip_directory("a\\averyveryverylongname.txt", out, sizeof out);
    // The size counts the terminating zero, so 16 bytes hold 15 characters.
    EXPECT_STREQ(out, "averyveryverylo");
}

// The fatal stop ends the process with status 255 and its text.
class token_header_death_test : public token_file_test {};

TEST_F(token_header_death_test, wrong_tag_and_versions_stop_the_program) {
    // In this style the child process runs the test again from its start, so the two files are
    // written there as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    write_data("t.att", "att 3\nx\n");
    write_data("w.att", "wpn 3\nx\n");
    // Runs inside the child process of EXPECT_EXIT, so the switch to the virtual clock does not
    // reach the parent.
    auto open_with = [](int version, const char* name) {
        host::use_virtual_clock(0);
        token_file file(version);
        file.open(name);
    };
    // The version matches here, so only the tag "wpn" can cause the stop.
    EXPECT_EXIT(open_with(3, "w.att"), ::testing::ExitedWithCode(255), "w\\.att is not really a att file");
    // The file has version 3: a reader that expects 2 calls it too new, and one that expects 4
    // calls it obsolete.
    EXPECT_EXIT(open_with(2, "t.att"), ::testing::ExitedWithCode(255),
                "t\\.att is new format:  upgrade to the latest exectuable\\.");
    EXPECT_EXIT(open_with(4, "t.att"), ::testing::ExitedWithCode(255), "t\\.att is obsolete format\\.");
    // The same file opens with the matching version, which shows that the stops above came from
    // the version alone.
    token_file fine(3);
    fine.open("t.att");
    EXPECT_EQ(fine.open_flag, 1);
}

}  // namespace
