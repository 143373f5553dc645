// Attribute files and their bindings: keyword lookup, the operators, the
// handedness of the arm keywords, the defaults and the .ALL dump.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

#include "actors/attributes.h"
#include "actors/fighter.h"
#include "base/errors.h"
#include "tests/support/data_fixture.h"
#include "tests/support/fighter_fixture.h"
#include "world/polygonal_body.h"

namespace {

// The result is the keyword's row in the table. The second argument decides about an unknown name:
// 1 returns -1, for callers that test the result, and 0 throws with the name in the message.
TEST(attribute_table, keywords_are_found_without_regard_to_case) {
    EXPECT_EQ(attribute_table::find("RACE", 0), 0);
    EXPECT_EQ(attribute_table::find("speed", 0), SPEED);
    EXPECT_EQ(attribute_table::find("Right_Handed", 0), 27);
    EXPECT_EQ(attribute_table::find("arm_strength_boost", 0), 198);
    EXPECT_EQ(attribute_table::find("LEFT_BM_RHO_HIGH", 0), 129);
    EXPECT_EQ(attribute_table::find("SPEEDY", 1), -1);
    try {
        attribute_table::find("SPEEDY", 0);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid attribute: SPEEDY");
    }
}

// write_att puts the header in front, so the cases hold only the lines that differ.
class attribute_file_test : public test_support::body_data_test {
protected:
    // The attribute file's lines after the header.
    void write_att(const std::string& body) { write_data("t.ATT", "ATT 1\n" + body); }
};

// Starting values are set first, so each operator has something to act on: 100 x 1.5 = 150, and 80
// + -10 = 70, which is how a file subtracts. Keywords and the end mark are read without regard to
// case.
TEST_F(attribute_file_test, each_line_multiplies_adds_to_or_sets_its_keyword) {
    actor_attributes a;
    // An attribute that isn't bound ignores what a file sets, so the binding must come before
    // read_file.
    a.bind_all(0);
    a.value(SPEED) = 100.0f;
    a.value(MASS) = 80.0f;
    a.value(RACE) = 3.0f;
    a.value(QUICKNESS) = 2.0f;
    write_att("speed * 1.5\nMASS + -10\nRace = 1\nQUICKNESS x 9\n# a comment\nCAN_SWIM =  1\neof\nSIZE = 5\n");
    a.read_file("t.ATT");
    EXPECT_FLOAT_EQ(a.get(SPEED), 150.0f);
    EXPECT_FLOAT_EQ(a.get(MASS), 70.0f);
    EXPECT_FLOAT_EQ(a.get(RACE), 1.0f);
    // An unknown operator is no error. Its line is still consumed, name, operator and value, or
    // the 9 would be taken for the next keyword.
    EXPECT_FLOAT_EQ(a.get(QUICKNESS), 2.0f) << "x changes nothing";
    EXPECT_FLOAT_EQ(a.get(CAN_SWIM), 1.0f) << "the x line took its three tokens";
    EXPECT_FLOAT_EQ(a.get(SIZE), 0.0f) << "nothing after EOF";
}

// The end mark is required: a file whose last line is complete is still refused without it. A
// value that is missing and a value that isn't a number give different messages.
TEST_F(attribute_file_test, a_broken_file_ends_the_load_naming_the_file) {
    const struct {
        std::string body;
        const char* text;
    } cases[] = {
        {"SPEED = 1\nSPED = 2\nEOF\n", "Invalid attribute: SPED in t.ATT"},
        {"SPEED = 1\n", "Premature end of file: t.ATT"},
        {"SPEED = fast\nEOF\n", "Expected float in t.ATT"},
        {"SPEED =\n", "Premature end of file: t.ATT"},
        {std::string(300, 'A') + " = 1\nEOF\n", nullptr},
    };
    for (const auto& c : cases) {
        write_att(c.body);
        actor_attributes a;
        a.bind_all(0);
        try {
            a.read_file("t.ATT");
            ADD_FAILURE() << "no error for " << c.body;
        } catch (const std::runtime_error& e) {
            // The long name has no fixed text to compare with. It is searched for instead, at its
            // full 300 characters and followed by the file name.
            if (c.text != nullptr)
                EXPECT_STREQ(e.what(), c.text);
            else
                EXPECT_NE(std::string(e.what()).find(std::string(300, 'A') + " in t.ATT"), std::string::npos)
                    << "a long name is named whole";
        }
    }
}

// bind_all is not called here, so apply leaves even a valid index alone. Indexes outside the
// table, -1 and 250, are ignored as well.
TEST_F(attribute_file_test, an_unbound_attribute_changes_nothing) {
    actor_attributes a;
    a.value(SPEED) = 5.0f;
    a.apply(SPEED, '=', 9.0f);
    a.apply(-1, '=', 9.0f);
    a.apply(250, '=', 9.0f);
    EXPECT_FLOAT_EQ(a.value(SPEED), 5.0f);
    // Limb bytes form 48 rows of 64. Writes to row 48 or column 64 are dropped, column 63 is the
    // last that takes a value, and reading past the rows gives 0.
    a.set_limb_byte(48, 0, 1);
    a.set_limb_byte(0, 64, 1);
    a.set_limb_byte(2, 63, 9);
    EXPECT_EQ(a.limb_byte(2, 63), 9);
    EXPECT_EQ(a.limb_byte(48, 0), 0);
}

class loaded_fighter_attributes : public attribute_file_test {
protected:
    // Builds a fighter whose stats file sets the handedness and whose attribute file touches one
    // keyword of each group checked below.
    std::unique_ptr<fighter> load(float right_handed) {
        writers::sta_file stats = test_support::box_fighter_stats();
        stats.right_handed = right_handed;
        writers::att_file att;
        att.lines = {{"speed", "*", 1.5f},         {"MASS", "+", -10.0f},       {"STANCE_DEFAULT_OFFSET_X", "=", 4.0f},
                     {"RIGHT_ARM_STRENGTH", "=", 3.0f}, {"RIGHT_THETA_LOW", "=", -20.0f}, {"LEFT_BM_PSI_HIGH", "=", 7.0f},
                     {"RIGHT_TM_RHO_CENTER", "=", 0.8f}, {"LEFT_ELBOW_PHI_PEG_HIGH", "=", 100.0f},
                     {"ATT_RIGHT_WRIST_PSI_SCALE", "=", 0.5f}, {"ATT_LEFT_SHOULDER_THETA_RANGE", "=", 90.0f},
                     {"JUMP_HEIGHT", "=", 30.0f}, {"MAIN_NOSE_Y", "=", 120.0f}, {"SIZE", "=", 7777.0f}};
        test_support::write_box_fighter(data_, "box", test_support::box_fighter_body(), stats, att);
        auto f = test_support::load_box_fighter("box");
        // The defaults must come before the fighter's own file. Its multiplier then acts on the
        // default, 200 x 1.5 = 300 for the speed, and its plain settings aren't overwritten.
        f->attributes->load_defaults();
        f->attributes->read_file("box\\box.ATT");
        return f;
    }
};

TEST_F(loaded_fighter_attributes, keywords_reach_their_fields_and_follow_the_handedness) {
    for (const float handed : {1.0f, 0.0f}) {
        const auto f = load(handed);
        // Block 0 belongs to the main hand, not to the right one. For a left-handed fighter the
        // RIGHT keywords must therefore land in block 1 and the LEFT ones in block 0.
        arm_control& right = f->arm_controls[handed != 0.0f ? 0 : 1];
        arm_control& left = f->arm_controls[handed != 0.0f ? 1 : 0];
        EXPECT_FLOAT_EQ(right.arm_strength, 3.0f) << handed;
        EXPECT_FLOAT_EQ(left.arm_strength, 1.0f) << "1 over the weaker computed strength (1)";
        // The angle in the keyword picks the servo: THETA goes to a, PSI to b and RHO to c. The
        // prefix picks the set: none for the plain servos, TM for alt1 and BM for alt2.
        EXPECT_FLOAT_EQ(right.servo_a.soft_low, -20.0f);
        EXPECT_FLOAT_EQ(left.alt2_b.soft_high, 7.0f) << "BM limits: the control word's, asked first";
        EXPECT_FLOAT_EQ(right.alt1_c.start, 0.8f) << "TM limits: the hold's";
        EXPECT_FLOAT_EQ(left.elbow.servo.high, 100.0f);
        EXPECT_FLOAT_EQ(right.wrist_x.servo.factor_b, 0.5f);
        EXPECT_FLOAT_EQ(left.shoulder_y.servo.range, 90.0f);
        EXPECT_FLOAT_EQ(f->jump_height, 30.0f);
        EXPECT_FLOAT_EQ(f->main_nose.y, 120.0f);
        EXPECT_FLOAT_EQ(f->stance_default_offset.x, 4.0f);
        // The file sets only the X part, so Z must keep its default of -999.
        EXPECT_FLOAT_EQ(f->stance_default_offset.z, -999.0f);
        EXPECT_FLOAT_EQ(f->attributes->get(RIGHT_HANDED), handed) << "kept through the binding";
        // The next pass writes and loads a fighter under the same names, so its bodies are dropped
        // first.
        reset_polygonal_body_registry();
    }
}

// Reads the dump back line by line. The counter doubles as the expected table row, so a keyword
// that is missing, repeated or out of place fails at its own line.
TEST_F(loaded_fighter_attributes, the_all_dump_writes_every_bound_keyword) {
    const auto f = load(1.0f);
    f->attributes->write_all();
    std::istringstream in(test_support::read_file(data_ / "box" / "box.ALL"));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "ALL 1");
    std::map<std::string, std::string> values;
    int32_t count = 0;
    std::string last;
    while (std::getline(in, line)) {
        last = line;
        // The end mark has no fields and must not be counted. It is kept in last, so a dump that
        // stops without it is noticed after the loop.
        if (line == "EOF") break;
        std::istringstream fields(line);
        std::string name, eq, value;
        fields >> name >> eq >> value;
        EXPECT_EQ(eq, "=") << line;
        EXPECT_EQ(attribute_table::find(name.c_str(), 1), count) << "in keyword order: " << line;
        values[name] = value;
        ++count;
    }
    EXPECT_EQ(last, "EOF");
    EXPECT_EQ(count, attribute_count);
    // Values that were set are written with six decimals, while the marker for a value not set
    // appears as plain -9999. The stance offset of -999 is an ordinary value and not that marker.
    // SIZE shows the marker although the fighter's file gives 7777.
    const std::map<std::string, std::string> expected = {
        // default.att's 200 times 1.5 from the fighter's file.
        {"SPEED", "300.000000"},
        // The stats file's 80, less 10.
        {"MASS", "70.000000"},
        {"RIGHT_HANDED", "1.000000"},
        // Set by default.att and put back by the defaults.
        {"RACE", "0.000000"},
        {"IMMORTAL", "0.000000"},
        {"HEAD_SPEED", "1.000000"},
        {"RUN_SPEED_MULT", "1.500000"},
        {"STANCE_EXIT_SPEED", "160.000000"},
        {"GAIT_PACE_LENGTH_MAX_SPEED", "320.000000"},
        {"VCYLINDER_YMIDFACTOR", "0.650000"},
        {"STANCE_FOOT_FORWARD", "1.000000"},
        {"ATT_RIGHT_BLADE_AIM_LEFT", "0.500000"},
        {"STANCE_DEFAULT_OFFSET_X", "4.000000"},
        {"STANCE_DEFAULT_OFFSET_Z", "-999.000000"},
        {"BREAKS_THINGS", "1.000000"},
        {"MAX_DAMAGE", "0.000000"},
        {"RIGHT_ARM_STRENGTH", "3.000000"},
        {"LEFT_BM_PSI_HIGH", "7.000000"},
        // Never set, and set to the marker itself.
        {"JUMP_STRENGTH", "-9999"},
        {"TIME_DOWN", "-9999"},
        {"SIZE", "-9999"},
    };
    // Looking up a name that was never read gives an empty string, so a keyword absent from the
    // dump fails here as well.
    for (const auto& [name, value] : expected) EXPECT_EQ(values[name], value) << name;
}

}  // namespace
