/*
 * Checks a bounded text that compares without case and carries an integer value, including null
 * and over-long input.
 */
#include "base/name_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(name_string, compares_without_case_and_starts_empty) {
    name_string fresh;
    EXPECT_EQ(fresh.equals(""), 1);
    EXPECT_EQ(fresh.value, 0);
    name_string done("done", 0);
    EXPECT_EQ(done.equals("DONE"), 1);
    EXPECT_EQ(done.equals("Done"), 1);
    EXPECT_EQ(done.equals("don"), 0);
    EXPECT_EQ(done.equals("doneX"), 0);
    EXPECT_EQ(done.equals(nullptr), 0);
    name_string guy("newguy", -1);
    EXPECT_EQ(guy.value, -1);
    // A null text is stored as an empty one, and the value is still taken.
    guy.set(nullptr, 3);
    EXPECT_EQ(guy.equals(""), 1);
    EXPECT_EQ(guy.value, 3);
}

// The struct's text sits right before its value: an overrun would show there.
TEST(name_string, an_over_long_text_is_cut_at_255_characters) {
    std::string long_text(400, 'a');
    name_string n;
    n.set(long_text.c_str(), 77);
    EXPECT_EQ(n.value, 77);
    EXPECT_EQ(std::string(n.c_str()), std::string(255, 'a'));
    EXPECT_EQ(n.equals(std::string(255, 'A').c_str()), 1);
    // The stored text is cut but the argument of equals is not, so 255 characters do not match
    // 400.
    EXPECT_EQ(n.equals(long_text.c_str()), 0);
    n.set(std::string(255, 'b').c_str(), 1);
    EXPECT_EQ(std::string(n.c_str()), std::string(255, 'b'));
}

}  // namespace
