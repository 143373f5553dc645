/*
 * Supplies a table of faulty event scripts, each paired with the full error text expected for it.
 * Short scripts are written in place, while those that must exceed a limit are built in loops
 * first. broken_at puts the file and line in front of a fault, so that layout is kept in one
 * place. A row is meant to hold a single fault, because the text names the first one the reader
 * meets; a new row must not break another rule earlier in its script.
 */
#pragma once
// One broken event script for each fault the script reader reports, with the
// text it is reported with: the file, the line and the fault. The file is
// loaded as "errors\broken.evt", a folder without a pack.
#include <ostream>
#include <string>
#include <vector>

namespace test_support {

// text and error own their characters, as many rows are assembled at run time.
struct broken_script {
    const char* label;
    std::string text;
    std::string error;
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside broken_script.
// Printing the label keeps scripts of thousands of lines out of the test output.
inline void PrintTo(const broken_script& script, std::ostream* out) { *out << script.label; }

// The row "includes_itself" spells this name out inside its script, so the two must change
// together.
inline const char* broken_script_name = "errors\\broken.evt";

inline std::string broken_at(int line, const std::string& fault) {
    return std::string(broken_script_name) + " (line " + std::to_string(line) + "):  " + fault;
}

inline std::vector<broken_script> broken_scripts() {
    // Not part of broken_at, because the "Expected float" faults are reported without this prefix.
    const std::string parsing = "Event parsing error: ";
    std::string many_events = "flood {\n";
    for (int i = 0; i < 4097; ++i) many_events += "nop();\n";
    many_events += "}\n";
    std::string many_names;
    for (int i = 0; i < 1025; ++i) many_names += "n" + std::to_string(i) + " { nop(); }\n";
    std::string deep = "deep { ";
    for (int i = 0; i < 70; ++i) deep += "not(";
    // Closes as many parentheses as were opened, so the depth is the fault and not a missing
    // bracket.
    deep += "test_flag(1, 1)" + std::string(70, ')') + " }";
    return {
        {"unknown_directive", "// the gate\n#define GATE 1\n", broken_at(2, parsing + "Unknown preprocessor instruction: define GATE 1")},
        {"no_open_brace", "gate\n  set_flag(1, 1);\n", broken_at(2, parsing + "Expected {")},
        {"unterminated_block", "gate {\n  set_flag(1, 1);\n", broken_at(3, parsing + "Expected }")},
        {"no_open_parenthesis", "gate { set_flag 1, 1); }", broken_at(1, parsing + "Expected (")},
        {"no_close_parenthesis", "gate {\n  if (test_flag(1, 1) { set_flag(2, 1); }\n}", broken_at(2, parsing + "Expected )")},
        {"no_semicolon", "gate {\n  set_flag(1, 1)\n}", broken_at(3, parsing + "Expected ;")},
        {"empty_block", "gate { }", broken_at(1, parsing + "Expected event class name.")},
        {"stray_semicolon", "gate { if (test_flag(1, 1)) { delay(1); }; }", broken_at(1, parsing + "Expected event class name.")},
        {"unknown_event", "gate {\n  open_the_gate(1);\n}", broken_at(2, parsing + "No event class open_the_gate")},
        {"seventeen_parameters", "gate { set_flag(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17); }",
         broken_at(1, parsing + "No event class takes more than 16 parameters.")},
        {"no_comma", "gate { set_flag(1 2); }", broken_at(1, parsing + "Expected , or ) in parameter list.")},
        {"long_block_name", std::string(32, 'g') + " { nop(); }", broken_at(1, parsing + "Event name greater than 31 characters.")},
        {"long_thread_name", "gate { begin_thread(" + std::string(32, 't') + "); }",
         broken_at(1, parsing + "Event name greater than 32 characters.\n")},
        {"long_string", "gate { load_scene(\"" + std::string(255, 's') + "\"); }", broken_at(1, parsing + "String too long.")},
        {"unterminated_string", "gate { load_scene(\"terminus); }\n", broken_at(2, parsing + "Expected \"")},
        {"thirty_three_digits", "gate { set_flag([" + std::string(33, '1') + "], 1); }",
         broken_at(1, parsing + "Too many digits in binary string.")},
        {"bad_binary_digit", "gate { set_flag([102], 1); }", broken_at(1, parsing + "Expected '0', '1', or ']' in binary string")},
        {"float_expected", "gate { delay(\"soon\"); }", broken_at(1, "Expected float in parameter 0")},
        {"position_of_two", "gate { set_flag(<1,2>, 1); }", broken_at(1, "Expected float in parameter 2")},
        {"string_expected", "gate { load_scene(5); }", broken_at(1, parsing + "Expected string in parameter 0")},
        {"missing_parameter", "gate { load_scene(); }", broken_at(1, parsing + "Expected string in parameter -1")},
        {"position_entity_expected", "gate { set_flag(<1,2,3,4>, 1); }", broken_at(1, parsing + "Expected entity name ($) in parameter 3")},
        {"position_too_long", "gate { set_flag(<1,2,3,$a,5>, 1); }", broken_at(1, parsing + "Too many sub-parameters for position <>.")},
        {"position_separator", "gate { set_flag(<1;2>, 1); }", broken_at(1, parsing + "Expected , or > in position <>.")},
        {"unknown_parameter", "gate { set_flag(+1, 1); }", broken_at(1, parsing + "What kind of parameter is that?  (I'm getting ornery, huh?)")},
        {"no_entity_name", "gate { set_flag($, 1); }", broken_at(1, parsing + "Expected entity name after '$'.")},
        {"bad_number", "gate { delay(-); }", broken_at(1, parsing + "Expected a number.")},
        {"camera_name", "gate { camera_set_intelligence(\"drone\"); }", broken_at(1, parsing + "camera_event: invalid camera intelligence name")},
        {"unknown_setting", "gate { setting_compare(\"Volume\", \"Loud\"); }", broken_at(1, parsing + "Option \"Volume\" not found")},
        {"unknown_setting_value", "gate { setting_compare(\"Control\", \"Telepathy\"); }",
         broken_at(1, parsing + "Option \"Control\" does not use value \"Telepathy\"")},
        {"flag_number", "gate {\n  set_flag(32, 1);\n}", broken_at(2, parsing + "Flag number 32 is not 0 to 31.")},
        {"deep_statements", deep, broken_at(1, parsing + "Statements nested too deeply.")},
        {"too_many_events", many_events, broken_at(4098, parsing + "Too many events: a level holds at most 4096.")},
        {"too_many_names", many_names, broken_at(1025, parsing + "Too many event names: a level holds at most 1024.")},
        {"includes_itself", "#include errors\\broken.evt\n",
         broken_at(1, parsing + "Too many event script files: a level loads at most 7 (errors\\broken.evt).")},
        {"long_include", "#include " + std::string(300, 'f') + "\n", broken_at(1, parsing + "Event script file name too long.")},
    };
}

}  // namespace test_support
