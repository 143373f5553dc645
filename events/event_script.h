#pragma once
// Event script files (.evt): named blocks of statements, turned into events
// at once when the file loads. Blanks, line ends, "//" and "/* */" comments
// may stand between any two tokens, and "#include <file>" reads another
// script at that point.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class event;
class script_reader;

// Skips everything that is not a token (and carries out directives).
void event_preprocess(script_reader& reader);
// The next token must be the character: "Expected %c" otherwise.
void expect_char(script_reader& reader, char c);

struct parsed_statement {
    event* first = nullptr;
    event* last = nullptr;
    bool needs_semicolon = false;
};
parsed_statement parse_event_statement(script_reader& reader, int32_t id);
// Parses "{ statements }"; the first statement takes the id. Returns the last
// event of the last statement.
event* parse_event_block(script_reader& reader, int32_t id);

// Loads one file of the data set: every block becomes events of the event
// table. A fault in the text ends the load with a located_script_error that
// names the file and the line; a missing file is the data layer's file_error.
void load_event_script(const char* file_name);
// The same for a text in memory, named as a file would be.
void parse_event_script(std::string_view text, const char* file_name);

// A script fault with the place where it stands: "%s (line %d):  %s".
struct located_script_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The text of one: the file, the line counted from 1 and the fault's own text.
std::string script_fault_text(const std::string& file, int32_t line, const std::string& fault);

// The names of the files loaded for the level, in the order they were opened
// (events keep an index into it); emptied with the events.
std::vector<std::string>& event_script_names();
// The file and line an event was made from, as the start of a fault's text.
std::string event_source_text(const event& e, const std::string& fault);
