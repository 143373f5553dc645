/*
 * Reads one parameter of a script statement into a value tagged with its kind, and hands it out
 * again through getters that throw when the kind is not the one asked for. The first character,
 * only peeked at, picks the parser; a position calls back into the same choice for each of its
 * places, with a depth that bounds the nesting. A parser takes its own opening character and stops
 * right behind its parameter, giving back whatever it read too far, so that the caller finds the
 * separator next.
 */
#include "events/event_parameter.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "events/event.h"
#include "events/event_script.h"
#include "events/script_reader.h"
#include "world/entity_names.h"

namespace {

constexpr int32_t event_name_scan_width = 128;
constexpr int32_t string_limit = 255;        // a string of this length or more is refused
constexpr int32_t entity_name_limit = 255;   // the longest entity name taken
constexpr int32_t position_places = 4;
// A position inside a position is never valid, but the list is read before
// its places are tested: the depth keeps "<<<<..." from running the stack out.
constexpr int32_t position_depth_limit = 8;

// The end of the file is a negative value and fails all four tests, so the loops built on them
// stop there too.
bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_word_char(int c) { return is_letter(c) || is_digit(c) || c == '_'; }
bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string with_index(const char* format, int32_t index) {
    // The format must hold exactly one %d; a longer result is cut to fit.
    char text[96];
    std::snprintf(text, sizeof text, format, index);
    return text;
}

// Skips white space (line feeds counted) and returns the next character.
int next_non_blank(script_reader& reader) {
    int c = reader.get();
    while (is_blank(c)) {
        if (c == '\n') ++event_script_line;
        c = reader.get();
    }
    return c;
}

float parse_number(script_reader& reader) {
    std::string digits;
    int c = reader.get();
    if (c == '-') {
        digits.push_back('-');
        c = reader.get();
    }
    // Set by digits on either side of the point: "5." and ".5" are numbers, "-" and "." are not.
    bool any_digit = false;
    while (is_digit(c)) {
        digits.push_back(static_cast<char>(c));
        any_digit = true;
        c = reader.get();
    }
    if (c == '.') {
        digits.push_back('.');
        c = reader.get();
        while (is_digit(c)) {
            digits.push_back(static_cast<char>(c));
            any_digit = true;
            c = reader.get();
        }
    }
    if (!any_digit) raise_event_parsing_error("Expected a number.");
    // An exponent only when digits follow it; otherwise the letter is the
    // next token's.
    if (c == 'e' || c == 'E') {
        const int sign = reader.get();
        const int first = (sign == '+' || sign == '-') ? reader.get() : sign;
        if (is_digit(first)) {
            digits.push_back('e');
            if (sign == '+' || sign == '-') digits.push_back(static_cast<char>(sign));
            c = first;
            while (is_digit(c)) {
                digits.push_back(static_cast<char>(c));
                c = reader.get();
            }
        } else {
            // Each unget steps back one character. For "2e+x" the reader is past 'x': this gives
            // back 'x', the next one '+', and the one after the block 'e'. The reader must
            // therefore allow three in a row.
            if (sign == '+' || sign == '-') reader.unget();
            reader.unget();
        }
    }
    // Gives back the character that ended the number, such as the comma after "1.5".
    reader.unget();
    float value = 0.0f;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text has to be used up and the value has to fit a float: "1e99" is refused here.
    if (error != std::errc() || end != digits.data() + digits.size()) raise_event_parsing_error("Number out of range.");
    return value;
}

// A parameter of the given kind at the given place, its value still unset.
event_parameter of_kind(event_parameter::kind_code kind, int32_t place) {
    event_parameter p = event_parameter::missing(place);
    p.kind = kind;
    return p;
}

}  // namespace

event_parameter event_parameter::of_float(int32_t place, float value) {
    event_parameter p = of_kind(number, place);
    p.number_ = value;
    return p;
}

event_parameter event_parameter::of_string(int32_t place, const std::string& value) {
    event_parameter p = of_kind(text, place);
    p.text_ = value;
    return p;
}

event_parameter event_parameter::of_event_name(int32_t place, int32_t event_id) {
    event_parameter p = of_kind(name, place);
    // Event names and entities share id_; only the kind tells them apart, which is why the getters
    // test it first.
    p.id_ = event_id;
    return p;
}

event_parameter event_parameter::of_position(int32_t place, const script_position& value) {
    event_parameter p = of_kind(position, place);
    p.position_ = value;
    return p;
}

event_parameter event_parameter::of_bits(int32_t place, uint32_t value) {
    event_parameter p = of_kind(bit_string, place);
    p.bits_ = value;
    return p;
}

event_parameter event_parameter::of_entity(int32_t place, int32_t entity_id) {
    event_parameter p = of_kind(entity, place);
    p.id_ = entity_id;
    return p;
}

event_parameter event_parameter::missing(int32_t place) {
    event_parameter p;
    // The place is kept even without a value, so a getter called on an absent parameter can name
    // it in its error.
    p.index = place;
    return p;
}

float event_parameter::get_float() const {
    // Not a parsing error: the entry function's handler reports it.
    if (kind != number) throw std::runtime_error(with_index("Expected float in parameter %d", index));
    return number_;
}

const char* event_parameter::get_string() const {
    if (kind != text) raise_event_parsing_error(with_index("Expected string in parameter %d", index));
    // Points into this parameter's own text: copy it if it is to outlast the parameter.
    return text_.c_str();
}

script_position event_parameter::get_position() const {
    if (kind != position) raise_event_parsing_error(with_index("Expected position[] in parameter %d", index));
    return position_;
}

uint32_t event_parameter::get_bits() const {
    if (kind != bit_string) raise_event_parsing_error(with_index("Expected bit string<> in parameter %d", index));
    return bits_;
}

int32_t event_parameter::get_event_name() const {
    if (kind != name) raise_event_parsing_error(with_index("Expected event name in parameter %d", index));
    return id_;
}

int32_t event_parameter::get_entity() const {
    if (kind != entity) raise_event_parsing_error(with_index("Expected entity name ($) in parameter %d", index));
    return id_;
}

namespace {

// Declared ahead because parse_position and parse_at call each other.
event_parameter parse_at(script_reader& reader, int32_t index, int32_t depth);

event_parameter parse_event_name(script_reader& reader, int32_t index) {
    std::string word;
    for (int c = reader.get();; c = reader.get()) {
        if (!is_word_char(c) || static_cast<int32_t>(word.size()) == event_name_scan_width) {
            reader.unget();
            break;
        }
        word.push_back(static_cast<char>(c));
    }
    // Names of up to 31 characters pass. The scan width only bounds how much of an overlong word
    // is read before this refuses it.
    if (word.size() >= 32) raise_event_parsing_error("Event name greater than 32 characters.\n");
    // The word "none" comes back as -1 and takes no place in the name table.
    return event_parameter::of_event_name(index, intern_event_name(word.c_str()));
}

event_parameter parse_string(script_reader& reader, int32_t index) {
    reader.get();  // the opening quote
    std::string value;
    for (;;) {
        const int c = reader.get();
        // There are no escapes: a backslash is an ordinary character and the next quote ends the
        // string.
        if (c == '"') break;
        // Only one that is never closed reaches the end of the file.
        if (c < 0) raise_event_parsing_error("Expected \"");
        // Tested before the character is added: with 253 held, 254 is below the limit and one more
        // fits; with 254 held it is refused. The longest string is 254 characters.
        if (static_cast<int32_t>(value.size()) + 1 >= string_limit) raise_event_parsing_error("String too long.");
        if (c == '\n') ++event_script_line;
        value.push_back(static_cast<char>(c));
    }
    return event_parameter::of_string(index, value);
}

event_parameter parse_bits(script_reader& reader, int32_t index) {
    reader.get();  // '['
    uint32_t value = 0;
    int32_t digits = 0;
    for (;;) {
        const int c = reader.get();
        if (c == ']') break;
        if (c != '0' && c != '1') raise_event_parsing_error("Expected '0', '1', or ']' in binary string");
        // Tested before the shift, so 32 digits fill the value and none is pushed out at the top.
        if (digits == 32) raise_event_parsing_error("Too many digits in binary string.");
        // The first digit is the most significant: "[101]" goes 1, 2, 5. An empty "[]" gives 0.
        value = value * 2u + static_cast<uint32_t>(c - '0');
        ++digits;
    }
    return event_parameter::of_bits(index, value);
}

event_parameter parse_position(script_reader& reader, int32_t index, int32_t depth) {
    // The outermost position has depth 0, so eight levels are read and the ninth '<' stops the
    // load.
    if (depth >= position_depth_limit) raise_event_parsing_error("Positions nested too deeply.");
    reader.get();  // '<'
    std::array<event_parameter, position_places> places{};
    // Numbers every place beforehand, so that an error about one that is never filled names the
    // right one.
    for (int32_t i = 0; i < position_places; ++i) places[static_cast<std::size_t>(i)] = event_parameter::missing(i);
    int32_t count = 0;
    for (;;) {
        // Reached with four places read only when a comma followed the fourth.
        if (count == position_places) raise_event_parsing_error("Too many sub-parameters for position <>.");
        event_preprocess(reader);
        places[static_cast<std::size_t>(count)] = parse_at(reader, count, depth + 1);
        ++count;
        const int c = next_non_blank(reader);
        if (c == '>') break;
        if (c != ',') raise_event_parsing_error("Expected , or > in position <>.");
    }
    // Runs before the entity is looked at, so fewer than three places fail here: "<1,2>" reports a
    // missing float in parameter 2. That error, like any from get_float, is not a parsing error.
    const vec3 point{places[0].get_float(), places[1].get_float(), places[2].get_float()};
    // Three places mean no entity, -1; a fourth must be an entity name, and any other kind is an
    // error.
    const int32_t entity = count == 3 ? -1 : places[3].get_entity();
    return event_parameter::of_position(index, script_position(point, entity));
}

event_parameter parse_entity(script_reader& reader, int32_t index) {
    reader.get();  // '$'
    std::string value;
    for (int c = reader.get();; c = reader.get()) {
        // Unlike an event name, an entity name may contain points and may start with a digit.
        if (!is_word_char(c) && c != '.') {
            reader.unget();
            break;
        }
        // The test comes before the append: 255 characters are taken, the next one raises.
        if (static_cast<int32_t>(value.size()) == entity_name_limit)
            raise_event_parsing_error("Entity name greater than 255 characters.");
        value.push_back(static_cast<char>(c));
    }
    if (value.empty()) raise_event_parsing_error("Expected entity name after '$'.");
    return event_parameter::of_entity(index, intern_entity_name(value.c_str(), 1).index);
}

event_parameter parse_at(script_reader& reader, int32_t index, int32_t depth) {
    // Peeks only, because the parsers consume the first character themselves. A leading '+' or '_'
    // matches no kind and is an error.
    const int c = reader.peek();
    if (is_letter(c)) return parse_event_name(reader, index);
    if (is_digit(c) || c == '-' || c == '.') return event_parameter::of_float(index, parse_number(reader));
    if (c == '"') return parse_string(reader, index);
    if (c == '[') return parse_bits(reader, index);
    if (c == '<') return parse_position(reader, index, depth);
    if (c == '$') return parse_entity(reader, index);
    raise_event_parsing_error("What kind of parameter is that?  (I'm getting ornery, huh?)");
}

}  // namespace

event_parameter event_parameter::parse(script_reader& reader, int32_t index) { return parse_at(reader, index, 0); }

int32_t truncate_to_int(float value) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value)) return 0;
    // As a float this bound rounds to 2147483648, the first value that does not fit; the next
    // float below is 2147483520 and converts exactly. In range the cast drops the fraction: -2.7
    // becomes -2.
    if (value >= 2147483647.0f) return 2147483647;
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int32_t>(value);
}
