/*
 * Checks the table that translates texts with key and value pairs read from a language file. After
 * a header line, a file alternates key lines and value lines. translate() splits a text at line
 * feeds and markup, looks up each piece without regard to case, and puts the result together again
 * with the surrounding blanks kept. The fixture loads one small file that holds a comment, an
 * empty line, a duplicate key and a key without a value.
 */
#include "base/string_table.h"

#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "tests/support/data_fixture.h"

namespace {

class string_table_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        // The base fixture must be set up first, because write_data needs its data folder.
        data_set_test::SetUp();
        write_data("Testish.txt",
                   "txt 1\n"
                   "# a comment between pairs\n"
                   "BACK\n"
                   "Bak\n"
                   "\n"
                   "   Quest\n"
                   "Kwest \n"
                   "Arena\n"
                   "Areena\n"
                   "back\n"
                   "second back\n"
                   "Alpha\n"
                   "Alfa\n"
                   "Zulu\n"
                   "Zooloo\n"
                   "Dangling\n");
        table.load("Testish.txt");
    }
    const char* tr(const char* text) { return table.translate(text); }

    string_table table;
};

TEST_F(string_table_test, load_reads_pairs_and_a_dangling_key_has_an_empty_value) {
    EXPECT_EQ(table.loaded, 1);
    // The duplicate "back" and the unfinished "Dangling" both count: BACK, Quest, Arena, back,
    // Alpha, Zulu and Dangling make 7.
    EXPECT_EQ(table.count, 7);
    const int32_t dangling = table.find("Dangling");
    ASSERT_GE(dangling, 0);
    EXPECT_STREQ(table.values[static_cast<size_t>(dangling)].data(), "");
    // Trailing spaces of a line stay part of it.
    EXPECT_STREQ(tr("Quest"), "Kwest ");
}

// Every load accepts any version: a second language file of another version
// than the first must not stop the program as an older or newer format.
TEST_F(string_table_test, each_load_accepts_any_version) {
    write_data("Newer.txt", "txt 3\nBack\nZurueck\n");
    write_data("Older.txt", "txt 0\nBack\nTerug\n");
    table.load("Newer.txt");
    EXPECT_STREQ(tr("Back"), "Zurueck");
    table.load("Older.txt");
    EXPECT_STREQ(tr("Back"), "Terug");
    EXPECT_EQ(table.count, 1);
}

TEST_F(string_table_test, lookups_ignore_case_and_the_first_pair_wins) {
    EXPECT_STREQ(tr("Back"), "Bak");
    EXPECT_STREQ(tr("bAcK"), "Bak");
    // These keys are not in file order, so lookup must not depend on the order of the pairs.
    for (const char* key : {"Alpha", "Arena", "Zulu", "Quest", "BACK"}) EXPECT_GE(table.find(key), 0) << key;
    EXPECT_EQ(table.find("Missing"), -1);
    EXPECT_EQ(table.find(""), -1);
}

struct translate_case {
    const char* text;
    const char* expected;
};

// Deriving from string_table_test gives every case a freshly loaded table.
class translate_test : public string_table_test, public ::testing::WithParamInterface<translate_case> {};

TEST_P(translate_test, translates_piece_by_piece) { EXPECT_STREQ(tr(GetParam().text), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    texts, translate_test,
    ::testing::Values(translate_case{"  Back  ", "  Bak  "}, translate_case{"Back\nArena", "Bak\nAreena"},
                      translate_case{"Back<c=3>Arena<c=0>", "Bak<c=3>Areena<c=0>"},
                      translate_case{"Not a key", "Not a key"}, translate_case{"Back\n", "Bak\n"},
                      translate_case{"a < b", "a < b"}, translate_case{"<Back>", "<Back>"},
                      translate_case{"\n\n", "\n\n"},
                      // The markup ends where the font's parser says: at its own '>',
                      // names up to a blank, runs included; a '<' without one is text.
                      translate_case{"<COLOR=7> Back", "<COLOR=7> Bak"},
                      translate_case{"Back<D=Arena>Arena", "Bak<D=Arena>Areena"},
                      translate_case{"<TAB=40 x>Back", "<TAB=40 x>Bak"},
                      translate_case{"Back <", "Back <"}));

TEST_F(string_table_test, an_empty_text_gives_no_text) {
    // An empty text yields a null pointer and not an empty string, so a caller must check the
    // result before using it.
    EXPECT_EQ(tr(""), nullptr);
    EXPECT_EQ(tr(nullptr), nullptr);
}

TEST_F(string_table_test, long_texts_stay_inside_the_work_areas) {
    // 40 line feeds make more pieces than the 32 the work area holds.
    std::string many;
    for (int i = 0; i < 40; ++i) many += "Back\n";
    const std::string out = tr(many.c_str());
    // Only the start and the length limit are checked, because the pieces do not all fit the work
    // area.
    EXPECT_EQ(out.substr(0, 8), "Bak\nBak\n");
    EXPECT_LE(out.size(), 255u);

    const std::string huge(1000, 'x');
    EXPECT_EQ(std::string(tr(huge.c_str())), huge.substr(0, 255));
    const std::string long_markup = "Back<" + std::string(40, 'm') + ">Arena";
    // Markup of 42 characters is too long to be handled as a piece, and the whole text comes back
    // unchanged, even "Back" and "Arena", which have translations.
    EXPECT_EQ(std::string(tr(long_markup.c_str())), long_markup);
}

TEST_F(string_table_test, lines_are_kept_to_127_characters) {
    write_data("Long.txt", "txt 1\n" + std::string(200, 'k') + "\n" + std::string(200, 'v') + "\n");
    string_table other;
    other.load("Long.txt");
    // The 73 characters beyond the limit are dropped. If they became a line of their own, the
    // value would be the rest of the key.
    ASSERT_EQ(other.count, 1);
    EXPECT_EQ(std::string(other.keys[0].data()), std::string(127, 'k'));
    EXPECT_EQ(std::string(other.values[0].data()), std::string(127, 'v'));
}

TEST_F(string_table_test, reload_and_unload) {
    write_data("Other.txt", "txt 1\nQuit\nKwit\n");
    table.load("Other.txt");
    // A load replaces the earlier pairs instead of adding to them, so "Back" no longer has a
    // translation and is returned as it is.
    EXPECT_EQ(table.count, 1);
    EXPECT_STREQ(tr("Back"), "Back");
    EXPECT_STREQ(tr("quit"), "Kwit");
    table.unload();
    EXPECT_EQ(table.loaded, 0);
    // An unloaded table still answers, handing back the given text.
    EXPECT_STREQ(tr("Quit"), "Quit");
}

TEST_F(string_table_test, a_missing_language_file_is_the_data_files_error) {
    string_table other;
    EXPECT_THROW(other.load("Klingon.txt"), file_error);
    EXPECT_EQ(other.loaded, 0);
}

}  // namespace
