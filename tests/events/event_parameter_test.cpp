// Statement parameters: each kind read from its text, the texts that are
// refused with their messages, and the getters' messages for the wrong kind.
#include "events/event_parameter.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "base/errors.h"
#include "events/event.h"
#include "events/event_thread.h"
#include "events/script_reader.h"
#include "tests/events/script_fixture.h"
#include "world/entity.h"
#include "world/entity_names.h"

namespace {

using test_support::script_test;

// Feeds short texts to the parameter parser and checks the kind, the value and the place of what
// comes back, or the exact message when a text is refused. The fixture's read() puts a fresh
// reader over each text and parses one parameter from it, and the tests then use the typed
// getters, which throw when the kind does not match. Other tests build parameters directly to
// check those getters' messages and the independence of copies. The last one covers the conversion
// of floats to whole numbers.
struct read_case {
    std::string text;
    event_parameter::kind_code kind;
    float number = 0.0f;
    uint32_t bits = 0;
    std::string string = "";
};

struct refused_case {
    std::string text;
    // The whole message including its prefix, because it is compared for equality.
    std::string error;
};

class parameter_test : public script_test {
protected:
    // The reader is gone when this returns, so the parameter must not depend on it. Parsing stops
    // behind the parameter and the rest of the text is not examined, which lets the tests pass a
    // trailing bracket or comma.
    static event_parameter read(const std::string& text, int32_t index = 0) {
        script_reader reader(text);
        return event_parameter::parse(reader, index);
    }
};

TEST_F(parameter_test, each_kind_is_read_from_its_text) {
    // The last digit of a bit string is bit 0: 31 zeros and a 1 give 1, while a 1 and 31 zeros
    // give 0x80000000. The longest string accepted here has 254 characters; 255 are refused
    // further down.
    const read_case cases[] = {
        {"[101]", event_parameter::bit_string, 0.0f, 5},
        {"[]", event_parameter::bit_string, 0.0f, 0},
        {"[" + std::string(31, '0') + "1]", event_parameter::bit_string, 0.0f, 1},
        {"[1" + std::string(31, '0') + "]", event_parameter::bit_string, 0.0f, 0x80000000u},
        {"-.5", event_parameter::number, -0.5f},
        {".25", event_parameter::number, 0.25f},
        {"12", event_parameter::number, 12.0f},
        {"1.5e2", event_parameter::number, 150.0f},
        {"\"\"", event_parameter::text, 0.0f, 0, ""},
        {"\"two\nlines\"", event_parameter::text, 0.0f, 0, "two\nlines"},
        {"\"" + std::string(254, 'x') + "\"", event_parameter::text, 0.0f, 0, std::string(254, 'x')},
    };
    for (const read_case& c : cases) {
        const event_parameter p = read(c.text, 3);
        // An assertion, because the getters below throw when the parameter is of another kind.
        ASSERT_EQ(p.kind, c.kind) << c.text;
        EXPECT_EQ(p.index, 3);
        if (c.kind == event_parameter::bit_string) {
            EXPECT_EQ(p.get_bits(), c.bits) << c.text;
        } else if (c.kind == event_parameter::number) {
            EXPECT_FLOAT_EQ(p.get_float(), c.number) << c.text;
        } else {
            EXPECT_EQ(p.get_string(), c.string);
        }
    }
}

TEST_F(parameter_test, names_and_entities_are_interned) {
    // 31 characters are the longest event name; 32 are among the refused texts.
    const std::string longest(31, 'n');
    EXPECT_EQ(read(longest).get_event_name(), intern_event_name(longest.c_str()));
    EXPECT_EQ(read("none").get_event_name(), -1);
    // The bracket ends the name and is not part of it. The comma after the entity name below does
    // the same, while the dot belongs to the name.
    EXPECT_EQ(read("gate_2)").get_event_name(), intern_event_name("gate_2"));
    const event_parameter lid = read("$crate.lid,");
    EXPECT_EQ(lid.get_entity(), intern_entity_name("crate.lid", 0).index);
    // The word trigger stands for entity 0, whatever entities the level has.
    EXPECT_EQ(read("$trigger").get_entity(), 0);
}

TEST_F(parameter_test, positions_are_absolute_with_three_numbers_and_relative_with_an_entity) {
    // Spaces are allowed on either side of the numbers and commas.
    const script_position absolute = read("< 1, 2 ,3>").get_position();
    EXPECT_EQ(absolute.relative(), 0u);
    EXPECT_EQ(absolute.entity(), -1);
    EXPECT_FLOAT_EQ(absolute.point().y, 2.0f);
    const script_position carried = read("<0,0,10,$trigger>").get_position();
    EXPECT_EQ(carried.relative(), 1u);
    EXPECT_EQ(carried.entity(), 0);
    // Comments may stand before a place.
    EXPECT_FLOAT_EQ(read("</* x */ 4, // y\n 5, 6>").get_position().point().x, 4.0f);
}

TEST_F(parameter_test, texts_that_are_no_parameter_are_refused_with_their_message) {
    const std::string parsing = "Event parsing error: ";
    // Places inside a position count from 0, so <1,2> lacks parameter 2, and a number in fourth
    // place is reported as parameter 3. Several rows sit one past a limit, such as 33 binary
    // digits, 255 string characters or 256 entity characters. The very long texts check that the
    // length limits hold while the text is being read.
    const refused_case cases[] = {
        {"[" + std::string(33, '1') + "]", parsing + "Too many digits in binary string."},
        {"[10 1]", parsing + "Expected '0', '1', or ']' in binary string"},
        {"[10", parsing + "Expected '0', '1', or ']' in binary string"},
        {"<1,2>", "Expected float in parameter 2"},
        {"<1,2,3,4>", parsing + "Expected entity name ($) in parameter 3"},
        {"<1,2,3,$a,5>", parsing + "Too many sub-parameters for position <>."},
        {"<1;2>", parsing + "Expected , or > in position <>."},
        {"<\"x\",2,3>", "Expected float in parameter 0"},
        {std::string(32, 'n'), parsing + "Event name greater than 32 characters.\n"},
        {std::string(500, 'n'), parsing + "Event name greater than 32 characters.\n"},
        {"\"" + std::string(255, 'x') + "\"", parsing + "String too long."},
        {"\"" + std::string(100000, 'x'), parsing + "String too long."},
        {"\"never closed", parsing + "Expected \""},
        {"-", parsing + "Expected a number."},
        {".e5", parsing + "Expected a number."},
        {"1e99", parsing + "Number out of range."},
        {"+1", parsing + "What kind of parameter is that?  (I'm getting ornery, huh?)"},
        {"_x", parsing + "What kind of parameter is that?  (I'm getting ornery, huh?)"},
        {"", parsing + "What kind of parameter is that?  (I'm getting ornery, huh?)"},
        {"$", parsing + "Expected entity name after '$'."},
        {"$" + std::string(256, 'e'), parsing + "Entity name greater than 255 characters."},
        {std::string(100, '<') + "1", parsing + "Positions nested too deeply."},
    };
    for (const refused_case& c : cases) {
        // Stays empty when nothing is thrown, so a text that is wrongly accepted fails the
        // comparison below.
        std::string text;
        bool plain = false;
        try {
            read(c.text);
        } catch (const std::runtime_error& e) {
            text = e.what();
            // The handler also catches derived errors. typeid on the reference gives the type
            // actually thrown, so this is true only for a bare runtime_error.
            plain = typeid(e) == typeid(std::runtime_error);
        }
        // Only the first 40 characters are printed, as one of the texts is 100,001 characters
        // long.
        EXPECT_EQ(text, c.error) << c.text.substr(0, 40);
        // Only a wrong-kind number is left to the entry function's handler.
        EXPECT_EQ(plain, c.error.rfind("Expected float", 0) == 0) << c.text.substr(0, 40);
    }
}

TEST_F(parameter_test, each_getter_names_the_place_of_a_parameter_of_another_kind) {
    // Built without a reader; the first argument is the place that the messages must repeat.
    const event_parameter string_at_4 = event_parameter::of_string(4, "x");
    const event_parameter number_at_1 = event_parameter::of_float(1, 1.0f);
    const event_parameter missing = event_parameter::missing(-1);
    const std::string parsing = "Event parsing error: ";
    EXPECT_EQ(error_of([&] { string_at_4.get_float(); }), "Expected float in parameter 4");
    EXPECT_EQ(error_of([&] { number_at_1.get_string(); }), parsing + "Expected string in parameter 1");
    EXPECT_EQ(error_of([&] { number_at_1.get_position(); }), parsing + "Expected position[] in parameter 1");
    EXPECT_EQ(error_of([&] { number_at_1.get_bits(); }), parsing + "Expected bit string<> in parameter 1");
    EXPECT_EQ(error_of([&] { number_at_1.get_event_name(); }), parsing + "Expected event name in parameter 1");
    EXPECT_EQ(error_of([&] { number_at_1.get_entity(); }), parsing + "Expected entity name ($) in parameter 1");
    EXPECT_EQ(error_of([&] { missing.get_string(); }), parsing + "Expected string in parameter -1");
    // A copy is a parameter of its own.
    event_parameter copy = string_at_4;
    // If copies shared their text, this assignment would change or release the string that
    // string_at_4 still uses.
    copy = event_parameter::of_string(4, "y");
    EXPECT_STREQ(string_at_4.get_string(), "x");
    EXPECT_STREQ(copy.get_string(), "y");
}

TEST(parameter_numbers, whole_numbers_are_truncated_and_held_at_the_ends) {
    // Truncation goes toward zero, so -2.9 becomes -2 and not -3. Converting a float outside the
    // range of int is undefined in C++, so 1e20 is held at the largest int and NaN becomes 0.
    EXPECT_EQ(truncate_to_int(2.9f), 2);
    EXPECT_EQ(truncate_to_int(-2.9f), -2);
    EXPECT_EQ(truncate_to_int(1e20f), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would have
    // a wider type.
    EXPECT_EQ(truncate_to_int(-1e20f), -2147483647 - 1);
    EXPECT_EQ(truncate_to_int(std::nanf("")), 0);
}

}  // namespace
