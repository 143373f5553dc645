/*
 * Turns script text into linked events in a single pass, with no tree in between. A file is read
 * whole and split into named blocks; each statement parser returns the first and last event of the
 * chain it made, and the block parser joins one chain's last to the next one's first. Conditions
 * and waits are rewritten as plain events that name their branches by fresh ids. The line, the
 * current file and the depth counts are globals that scope objects put back, so an include may
 * stand in the middle of a statement and reading resumes at the right place.
 */
#include "events/event_script.h"

#include <algorithm>
#include <cstring>

#include "base/data_file.h"
#include "base/errors.h"
#include "events/event.h"
#include "events/script_reader.h"
#include "game/game.h"

// Line ends passed in the file being read, so it counts from 0; messages and events add 1.
int32_t event_script_line = 0;

namespace {

// Deeper statements than this are no script a person writes, and each level
// is a frame of the parser's stack.
constexpr int32_t nesting_limit = 64;
// Includes inside includes; a game's table of script files stops runaway
// includes sooner, this holds where there is no game.
constexpr int32_t include_depth_limit = 8;
// Longer words are errors however they go on (names and keywords have at
// most 31 characters); this is only what is kept to report them.
constexpr std::size_t word_limit = 255;
constexpr std::size_t file_name_limit = 259;

// Counts open statements across includes too: a file read from inside a block does not start again
// at 0.
int32_t g_nesting = 0;
int32_t g_include_depth = 0;
// Index into event_script_names, -1 while no file is being read.
int32_t g_current_file = -1;

// Plain ASCII ranges, whatever the locale. The negative value that stands for the end of the text
// fails them all, so a scan stops there.
bool is_word_char(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A '/' is not among these, so a comment after an include name ends the run. Neither is a line
// end, which is left for event_preprocess to count.
bool is_directive_char(int c) { return is_word_char(c) || c == ' ' || c == '\\' || c == '.'; }

std::string scan_word(script_reader& reader) {
    std::string word;
    for (int c = reader.get();; c = reader.get()) {
        // The character that ends the word goes back, so the caller sees it next. A longer word is
        // cut at 255 characters and its rest stays unread.
        if (!is_word_char(c) || word.size() == word_limit) {
            reader.unget();
            return word;
        }
        word.push_back(static_cast<char>(c));
    }
}

// Undoes a scan_word that found some other word. A word holds no line end, so event_script_line
// needs no change.
void step_back(script_reader& reader, std::size_t characters) {
    for (std::size_t i = 0; i < characters; ++i) reader.unget();
}

class nesting_guard {
public:
    // The check comes before the count goes up: a constructor that throws gets no destructor call,
    // so the count stays balanced. With 64 statements open, the 65th is refused.
    nesting_guard() {
        if (g_nesting == nesting_limit) raise_event_parsing_error("Statements nested too deeply.");
        ++g_nesting;
    }
    ~nesting_guard() { --g_nesting; }
    nesting_guard(const nesting_guard&) = delete;
    nesting_guard& operator=(const nesting_guard&) = delete;
};

// What reading one file changes, put back when it ends however it ends.
class file_scope {
public:
    // The old line and index are saved in the initialisers, before the body overwrites them. The
    // name stays in the list after the scope ends, because events keep its index.
    explicit file_scope(const char* file_name)
        : line_(event_script_line), file_(g_current_file) {
        event_script_line = 0;
        event_script_names().emplace_back(file_name);
        g_current_file = static_cast<int32_t>(event_script_names().size()) - 1;
        ++g_include_depth;
    }
    ~file_scope() {
        event_script_line = line_;
        g_current_file = file_;
        --g_include_depth;
    }
    file_scope(const file_scope&) = delete;
    file_scope& operator=(const file_scope&) = delete;

private:
    int32_t line_;
    int32_t file_;
};

// The event gets the line the reader has reached; for a plain statement spread over several lines
// that is the line of its closing bracket. With 4 line ends passed, source_line is 5.
event* make_event(int32_t id, const char* keyword, event* next, const event_parameters& parameters) {
    event* made = create_event(id, keyword, next, 0, parameters);
    made->source_file = g_current_file;
    made->source_line = event_script_line + 1;
    add_to_event_table(made);
    return made;
}

// Parameters of an if_else: the id to go on with when the test holds, then the one for when it
// fails.
event_parameters two_names(int32_t first, int32_t second) {
    event_parameters p{};
    p[0] = event_parameter::of_event_name(0, first);
    p[1] = event_parameter::of_event_name(1, second);
    return p;
}

event_parameters parse_parameters(script_reader& reader) {
    event_parameters p{};
    expect_char(reader, '(');
    event_preprocess(reader);
    // An empty list is settled here, because the loop demands a parameter at its start and after
    // each comma. Slots that are not filled keep the kind none.
    if (reader.peek() == ')') {
        reader.get();
        return p;
    }
    for (int32_t count = 0;;) {
        // Checked before the slot is written: count runs from 0 to 15, and a 17th parameter stops
        // here instead of going past the array.
        if (count == event_parameter_capacity) raise_event_parsing_error("No event class takes more than 16 parameters.");
        event_preprocess(reader);
        p[static_cast<std::size_t>(count)] = event_parameter::parse(reader, count);
        ++count;
        event_preprocess(reader);
        const int c = reader.get();
        if (c == ',') continue;
        if (c == ')') break;
        raise_event_parsing_error("Expected , or ) in parameter list.");
    }
    return p;
}

// "(" statement ")"
parsed_statement parse_condition(script_reader& reader, int32_t id) {
    expect_char(reader, '(');
    // The inner statement takes the id of the whole, so a jump to that id starts with the test.
    // Its needs_semicolon is not used, as the bracket ends it.
    const parsed_statement inner = parse_event_statement(reader, id);
    expect_char(reader, ')');
    return inner;
}

// For a test T with blocks A and B, T leads to if_else(A, B), and the last events of A and B both
// have the join as next. Without an else, the if_else names the join itself as its second way. The
// join is a delay of 0 that gives the statement a single last event for the block around it to
// link on.
parsed_statement parse_if(script_reader& reader, int32_t id) {
    const parsed_statement test = parse_condition(reader, id);
    const int32_t then_id = next_anonymous_event_id();
    // A block holds at least one statement, so the result is not null; that is also why else_last
    // can tell whether there was an else.
    event* then_last = parse_event_block(reader, then_id);
    event* else_last = nullptr;
    int32_t else_id = -1;
    event_preprocess(reader);
    const std::string word = scan_word(reader);
    if (word == "else") {
        else_id = next_anonymous_event_id();
        else_last = parse_event_block(reader, else_id);
    } else {
        // The word belongs to what follows and is read again there. Blanks and line ends before it
        // are already passed and counted, so only the word goes back.
        step_back(reader, word.size());
    }
    const int32_t join_id = next_anonymous_event_id();
    const int32_t choice_id = next_anonymous_event_id();
    test.last->next = make_event(choice_id, "if_else", nullptr,
                                 two_names(then_id, else_last != nullptr ? else_id : join_id));
    event_parameters no_time{};
    no_time[0] = event_parameter::of_float(0, 0.0f);
    event* join = make_event(join_id, "delay", nullptr, no_time);
    then_last->next = join;
    if (else_last != nullptr) else_last->next = join;
    return {test.first, join, false};
}

// The test runs once a step until it holds: when it fails, the nop keeps the
// thread for one step and leads back to the test.
parsed_statement parse_wait(script_reader& reader, int32_t id) {
    const parsed_statement test = parse_condition(reader, id);
    const int32_t choice_id = next_anonymous_event_id();
    const int32_t pass_id = next_anonymous_event_id();
    const int32_t again_id = next_anonymous_event_id();
    // The if_else knows both ways by id only. No next pointer leads to the nop, so its place in
    // the event table is what keeps it reachable.
    test.last->next = make_event(choice_id, "if_else", nullptr, two_names(pass_id, again_id));
    event_parameters pass{};
    pass[0] = event_parameter::of_float(0, 0.0f);
    pass[1] = event_parameter::of_event_name(1, again_id);
    event* passed = make_event(pass_id, "delay", nullptr, pass);
    make_event(again_id, "nop", test.first, event_parameters{});
    return {test.first, passed, true};
}

// Appends a not event to the test's chain. The test keeps the statement's id and the not gets a
// fresh one, since the chain must be entered at the test.
parsed_statement parse_not(script_reader& reader, int32_t id) {
    const parsed_statement test = parse_condition(reader, id);
    event* inverse = make_event(next_anonymous_event_id(), "not", nullptr, event_parameters{});
    test.last->next = inverse;
    return {test.first, inverse, false};
}

// A block that runs as a thread of its own beside the one that goes on.
parsed_statement parse_thread(script_reader& reader, int32_t id) {
    expect_char(reader, '(');
    event_preprocess(reader);
    const std::string name = scan_word(reader);
    expect_char(reader, ')');
    const int32_t thread_id = name.empty() ? next_anonymous_event_id() : intern_event_name(name.c_str());
    // The block's last event is left without a next, so the new thread ends after it. The starter
    // alone is first and last of this statement, and the block around it goes on from there.
    parse_event_block(reader, thread_id);
    event_parameters p{};
    p[0] = event_parameter::of_event_name(0, thread_id);
    event* starter = make_event(id, "begin_thread", nullptr, p);
    return {starter, starter, false};
}

void read_directive(script_reader& reader) {
    std::string run;
    for (int c = reader.get();; c = reader.get()) {
        if (!is_directive_char(c)) {
            reader.unget();
            break;
        }
        // The 8 is the length of "include ", so a run may reach 8 + 259 = 267 characters before
        // one more is refused.
        if (run.size() == 8 + file_name_limit) {
            if (run.compare(0, 8, "include ") == 0) raise_event_parsing_error("Event script file name too long.");
            raise_event_parsing_error("Unknown preprocessor instruction: " + run);
        }
        run.push_back(static_cast<char>(c));
    }
    if (run.compare(0, 8, "include ") != 0) raise_event_parsing_error("Unknown preprocessor instruction: " + run);
    // Blanks after the name are no part of it (the data set's file system
    // drops them too).
    std::string file = run.substr(8);
    while (!file.empty() && file.back() == ' ') file.pop_back();
    // Read at once: the included blocks are events before the text behind the directive is looked
    // at.
    load_event_script(file.c_str());
}

}  // namespace

// Leaves the reader on the first character of a token or at the end of the text. In this file
// lines are counted only here, so the word and directive scans must put a line end back.
void event_preprocess(script_reader& reader) {
    for (;;) {
        const int c = reader.get();
        if (c == ' ' || c == '\t' || c == '\r') continue;
        if (c == '\n') {
            ++event_script_line;
            continue;
        }
        if (c == '/') {
            const int d = reader.get();
            if (d == '/') {
                // The end of the file ends a comment on the last line too.
                for (int e = reader.get(); e >= 0; e = reader.get()) {
                    if (e == '\n') {
                        ++event_script_line;
                        break;
                    }
                }
                continue;
            }
            if (d == '*') {
                // A '*' that is not followed by '/' takes the next character
                // with it; a comment that never closes ends with the file.
                for (int e = reader.get(); e >= 0; e = reader.get()) {
                    if (e == '*') {
                        const int f = reader.get();
                        if (f < 0 || f == '/') break;
                        // The outer loop does not see a line end taken as the character after '*',
                        // so it is counted here.
                        if (f == '\n') ++event_script_line;
                    } else if (e == '\n') {
                        ++event_script_line;
                    }
                }
                continue;
            }
            // A '/' that opens no comment is left to the caller, so both characters go back.
            reader.unget();
            reader.unget();
            return;
        }
        if (c == '#') {
            read_directive(reader);
            continue;
        }
        reader.unget();
        return;
    }
}

void expect_char(script_reader& reader, char c) {
    event_preprocess(reader);
    // Compared as an unsigned value, so the negative end of the text matches no character.
    if (reader.get() != static_cast<unsigned char>(c)) raise_event_parsing_error(std::string("Expected ") + c);
}

// The four words tested here do not reach create_event; another word is taken as an event class
// name. A plain event and a wait ask for a ';' after them, the other forms do not.
parsed_statement parse_event_statement(script_reader& reader, int32_t id) {
    nesting_guard guard;
    event_preprocess(reader);
    const std::string word = scan_word(reader);
    if (word.empty()) raise_event_parsing_error("Expected event class name.");
    if (word == "if") return parse_if(reader, id);
    if (word == "wait") return parse_wait(reader, id);
    if (word == "dravo") return parse_thread(reader, id);
    if (word == "not") return parse_not(reader, id);
    const event_parameters parameters = parse_parameters(reader);
    event* statement = make_event(id, word.c_str(), nullptr, parameters);
    return {statement, statement, true};
}

// With id 7, { x(); y(); } makes x with id 7 and y with a fresh id, and x's next is y. An empty
// block is refused by parse_event_statement, which finds no word at the '}'.
event* parse_event_block(script_reader& reader, int32_t id) {
    expect_char(reader, '{');
    event* last = nullptr;
    for (int32_t statement_id = id;;) {
        const parsed_statement statement = parse_event_statement(reader, statement_id);
        if (last != nullptr) last->next = statement.first;
        last = statement.last;
        if (statement.needs_semicolon) expect_char(reader, ';');
        event_preprocess(reader);
        const int c = reader.get();
        if (c == '}') return last;
        // A block still open at the end of the file.
        if (c < 0) raise_event_parsing_error("Expected }");
        reader.unget();
        statement_id = next_anonymous_event_id();
    }
}

void parse_event_script(std::string_view text, const char* file_name) {
    // Stands outside the try, so the handlers still see this file's line; the includer's line
    // comes back only after them.
    const file_scope scope(file_name);
    try {
        script_reader reader(text);
        for (;;) {
            event_preprocess(reader);
            const std::string name = scan_word(reader);
            if (name.empty()) break;
            parse_event_block(reader, intern_event_name(name.c_str()));
        }
    } catch (const located_script_error&) {
        // A fault from an included file has its place already. It must be caught before the
        // runtime_error handler, which would put this file's name in front as well.
        throw;
    } catch (const file_error&) {
        throw;
    } catch (const std::runtime_error& error) {
        throw located_script_error(script_fault_text(file_name, event_script_line + 1, error.what()));
    }
}

void load_event_script(const char* file_name) {
    const std::string name = file_name != nullptr ? file_name : "";
    // The file about to be read is not counted yet, so eight may be open one inside another and a
    // ninth is refused.
    if (g_include_depth >= include_depth_limit) raise_event_parsing_error("Includes nested too deeply: " + name);
    if (game_object != nullptr) {
        const game::saved_block_type& block = game_object->saved_block;
        if (block.include_count >= game::include_capacity)
            raise_event_parsing_error("Too many event script files: a level loads at most 7 (" + name + ").");
        if (name.size() > file_name_limit) raise_event_parsing_error("Event script file name too long.");
    }
    data_file_ref file;
    file.open(name.c_str(), 0);
    // A negative size counts as an empty file, and the text is then cut to the bytes really read.
    std::string text(static_cast<std::size_t>(std::max(file.size(), 0)), '\0');
    text.resize(file.read(text.data(), text.size()));
    if (game_object != nullptr) {
        game::saved_block_type& block = game_object->saved_block;
        const auto entry = static_cast<std::size_t>(block.include_count);
        // Copies the terminator too; the name limit checked above keeps this at 260 bytes or
        // fewer.
        std::memcpy(block.include_names[entry].data(), name.c_str(), name.size() + 1);
        block.include_sizes[entry] = static_cast<uint32_t>(text.size());
        // Counted before the text is parsed, because an include inside it comes through this
        // function and takes the next entry.
        ++block.include_count;
    }
    parse_event_script(text, name.c_str());
}

std::string script_fault_text(const std::string& file, int32_t line, const std::string& fault) {
    return file + " (line " + std::to_string(line) + "):  " + fault;
}

// Built on the first call, so it is ready whenever it is asked for. Adding a file may move the
// strings, so keep an index and not a reference to one name.
std::vector<std::string>& event_script_names() {
    static std::vector<std::string> names;
    return names;
}

std::string event_source_text(const event& e, const std::string& fault) {
    const std::vector<std::string>& names = event_script_names();
    // An index outside the list, such as -1, gives the fault's text back without a place.
    if (e.source_file < 0 || e.source_file >= static_cast<int32_t>(names.size())) return fault;
    return script_fault_text(names[static_cast<std::size_t>(e.source_file)], e.source_line, fault);
}
