// Event script files: the events each construct makes and how they are tied
// together, includes, comments, the end of the text, the game's table of
// script files, and every fault reported with its file and line.
#include "events/event_script.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "events/event.h"
#include "events/event_thread.h"
#include "events/script_log.h"
#include "game/game.h"
#include "tests/events/broken_scripts.h"
#include "tests/support/data_fixture.h"

namespace {

// Parses script texts and files and inspects the event table they leave, without running a thread.
// Text goes in either directly with a file name for messages or through data files written by the
// test, and the events come out in the order in which they were made. Tests compare the keywords
// in that order first and then follow the next pointers and ids between the entries. Faults are
// compared by their complete message, and events made before a fault stay in the table, which the
// include test relies on.
class script_file_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        game_object = new game;
        script_log.copy = &log;
    }
    void TearDown() override {
        // The log belongs to this fixture object, so the global pointer to it must be cleared
        // before the object goes.
        script_log.copy = nullptr;
        delete game_object;
        game_object = nullptr;
        data_set_test::TearDown();
    }

    // The keyword of each event of the table, in table order.
    static std::vector<std::string> table_keywords() {
        // An event carries only its class number, so the keyword list is turned round into a map
        // from number to keyword. A number without a keyword would show up as an empty string in
        // the comparison.
        std::map<uint32_t, std::string> by_number;
        std::istringstream all(registered_event_keywords());
        for (std::string k; all >> k;) by_number[find_event_class(k.c_str())->class_number] = k;
        std::vector<std::string> keywords;
        for (event* e : event_table) keywords.push_back(by_number[e->class_number]);
        return keywords;
    }
    static std::string load_error(const char* name) {
        try {
            load_event_script(name);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return std::string();
    }

    std::string log;
};

TEST_F(script_file_test, an_if_with_else_makes_its_events_inner_first_and_joins_both_branches) {
    parse_event_script("gate { if (test_flag(1, 1)) { set_flag(2, 1); } else { set_flag(3, 1); } set_flag(4, 1); }",
                       "gate.evt");
    // An assertion, because the indexes below mean something only when the table has exactly this
    // order.
    ASSERT_EQ(table_keywords(),
              (std::vector<std::string>{"test_flag", "set_flag", "set_flag", "if_else", "delay", "set_flag"}));
    event* test = event_table[0];
    event* then_first = event_table[1];
    event* else_first = event_table[2];
    event* choice = event_table[3];
    event* join = event_table[4];
    EXPECT_EQ(test->id, intern_event_name("gate"));
    // The condition leads to the choice, and the last event of each branch leads to the delay that
    // serves as the join. Both ways therefore meet before the statement after the if.
    EXPECT_EQ(test->next, choice);
    EXPECT_EQ(then_first->next, join);
    EXPECT_EQ(else_first->next, join);
    EXPECT_EQ(join->next, event_table[5]);
    // Anonymous ids, taken in order: then, else, join, the choice, the next statement.
    EXPECT_GT(then_first->id, else_first->id);
    EXPECT_GT(else_first->id, join->id);
    EXPECT_GT(join->id, choice->id);
    EXPECT_GT(choice->id, event_table[5]->id);
    // Interned names have ids from 0 to one below the capacity. Anonymous ids count downwards from
    // above it, so the two kinds do not meet.
    EXPECT_GT(event_table[5]->id, event_name_capacity);
}

TEST_F(script_file_test, a_wait_loops_through_a_nop_back_to_its_test_and_a_thread_block_stands_apart) {
    // The wait makes entries 0 to 4: the test, its negation, the choice, the delay that leads
    // onward and the nop that leads back. Each dravo block then adds its own delay and, after it,
    // the begin_thread that starts it.
    parse_event_script("w { wait(not(test_flag(1, 1))); dravo() { delay(1); } dravo(named) { delay(2); } }", "w.evt");
    ASSERT_EQ(table_keywords(), (std::vector<std::string>{"test_flag", "not", "if_else", "delay", "nop", "delay",
                                                          "begin_thread", "delay", "begin_thread"}));
    event* test = event_table[0];
    event* nop = event_table[4];
    EXPECT_EQ(test->next, event_table[1]);
    EXPECT_EQ(event_table[1]->next, event_table[2]);
    EXPECT_EQ(nop->next, test);
    EXPECT_EQ(event_table[3]->next, event_table[6]) << "after the wait, the first thread's starter";
    EXPECT_EQ(event_table[5]->next, nullptr) << "a thread's block is not in the chain";
    EXPECT_EQ(event_table[6]->next, event_table[8]);
    // The name in brackets becomes the id of the block, so other scripts can launch it by name.
    EXPECT_EQ(event_table[7]->id, intern_event_name("named"));
    EXPECT_GT(event_table[5]->id, event_name_capacity) << "an unnamed thread";
}

TEST_F(script_file_test, an_include_is_read_where_it_stands_and_the_file_goes_on_with_its_own_lines) {
    write_data("scenes/inner.evt", "inner { set_flag(9, 1); }\n");
    // Written with a forward slash and loaded with a backslash; the script tables keep the
    // spelling of the request.
    write_data("scenes/outer.evt",
               "outer { nop(); }\n"
               "#include scenes\\inner.evt  \n"
               "after { nop(); }\n"
               "broken { ; }\n");
    // The inner file's lines do not count for the outer one: the fault is on the fourth line of
    // outer.evt, with the include line counted as one. The spaces behind the included name are not
    // taken as part of it.
    EXPECT_EQ(load_error("scenes\\outer.evt"), "scenes\\outer.evt (line 4):  Event parsing error: Expected event class name.");
    // The load failed, but the events from before the fault are still there to be examined.
    ASSERT_GE(event_table.count(), 3);
    EXPECT_EQ(event_table[1]->id, intern_event_name("inner"));
    EXPECT_EQ(event_table[2]->id, intern_event_name("after"));
    // Both files are in the game's table, the including one first.
    const game::saved_block_type& block = game_object->saved_block;
    ASSERT_EQ(block.include_count, 3);
    EXPECT_STREQ(block.include_names[1].data(), "scenes\\outer.evt");
    EXPECT_STREQ(block.include_names[2].data(), "scenes\\inner.evt");
    // The length of the inner text with its line feed: 25 characters and 1.
    EXPECT_EQ(block.include_sizes[2], 26u);
}

TEST_F(script_file_test, the_text_ends_at_the_end_of_the_file_or_where_no_name_can_begin) {
    struct ending {
        const char* text;
        int32_t events;
    };
    // A closing brace outside a block ends the text without an error, so the block b behind it is
    // not read. An unclosed comment takes the rest of the text with it.
    const ending cases[] = {
        {"a { nop(); } // the last line has no line feed", 1},
        {"a { nop(); } /* never closed", 1},
        {"a { nop(); } /* a * b */ b { nop(); }", 2},
        // The '*' after a '*' takes no part in the end mark: "**/" does not close.
        {"a { nop(); } /* a **/ b { nop(); }", 1},
        {"a { nop(); }\n}\nb { nop(); }", 1},
        {"", 0},
        {"// nothing but a comment\n", 0},
    };
    for (const ending& c : cases) {
        // Parsing adds to the table, so the count must start from zero for each text.
        delete_all_events();
        EXPECT_NO_THROW(parse_event_script(c.text, "end.evt")) << c.text;
        EXPECT_EQ(event_table.count(), c.events) << c.text;
    }
}

TEST_F(script_file_test, a_missing_file_is_the_data_layers_error) {
    try {
        load_event_script("scenes\\nowhere.evt");
        FAIL() << "loaded";
    } catch (const missing_data_file& e) {
        EXPECT_NE(std::string(e.what()).find("scenes\\nowhere.evt"), std::string::npos) << e.what();
    }
    write_data("scenes/missing_include.evt", "#include scenes\\nowhere.evt\n");
    // A missing include raises the same type as a missing script, so a caller can handle both in
    // one place.
    EXPECT_THROW(load_event_script("scenes\\missing_include.evt"), missing_data_file);
}

TEST_F(script_file_test, without_a_game_includes_are_held_to_eight_deep) {
    delete game_object;
    game_object = nullptr;
    // The file includes itself, so only the depth limit can end the load.
    write_data("loop.evt", "#include loop.evt\n");
    EXPECT_EQ(load_error("loop.evt"), "loop.evt (line 1):  Event parsing error: Includes nested too deeply: loop.evt");
    game_object = new game;
}

// Each broken script becomes a test of its own, with a fresh game and its own set-up and
// tear-down.
class broken_script_test : public script_file_test,
                           public testing::WithParamInterface<test_support::broken_script> {};

TEST_P(broken_script_test, is_reported_with_its_file_and_line) {
    // This path and broken_script_name must mean the same file, since one writes it and the other
    // loads it.
    write_data("errors/broken.evt", GetParam().text);
    std::string text;
    try {
        load_event_script(test_support::broken_script_name);
    } catch (const located_script_error& e) {
        // Only errors that carry a place are caught. A script that loads leaves the text empty and
        // fails the comparison, and any other exception fails the test by itself.
        text = e.what();
    }
    EXPECT_EQ(text, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(faults, broken_script_test, testing::ValuesIn(test_support::broken_scripts()),
                         [](const testing::TestParamInfo<test_support::broken_script>& info) {
                             // The label becomes part of the test's name, so googletest needs it
                             // to be unique and made of letters, digits and underscores.
                             return std::string(info.param.label);
                         });

}  // namespace
