/*
 * Reads and writes text data files through one line buffer. Opening a file for reading checks its
 * header, and every later read goes through fetch_line, which loads a new line only while
 * need_line is set. Readers take text from the front of the buffer, and take_rest moves the
 * remainder up and classifies it again, so tokens, quoted strings and whole lines can be mixed on
 * one line. Number and boolean readers are built on next_token, and the writers on write_token.
 * at_end is set when a fetch finds no more lines.
 */
#include "base/token_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "base/global.h"

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_without_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    // Equal only when both texts ended together, so a prefix does not match.
    return *a == *b;
}

// Copies at most out_size - 1 characters and always ends the text.
void copy_cut(char* out, size_t out_size, const char* text, size_t length) {
    // With no output buffer the text is dropped, while the calling reader still moves past it.
    if (out == nullptr || out_size == 0) return;
    if (length >= out_size) length = out_size - 1;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

// The first snprintf only measures. The extra character is room for the NUL the second one writes,
// and is removed afterwards. A format with a single %s ignores second.
std::string with_name(const char* format, const char* first, const char* second = nullptr) {
    const int length = std::snprintf(nullptr, 0, format, first, second);
    std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, first, second);
    text.resize(text.size() - 1);
    return text;
}

// Plain decimal numbers convert the same through strtol/strtof as through
// scanf; everything else (exponents, hex floats, trailing text) goes to scanf.
bool is_plain_integer(const char* t) {
    if (*t == '-' || *t == '+') ++t;
    if (*t == '\0') return false;
    for (; *t != '\0'; ++t)
        if (*t < '0' || *t > '9') return false;
    return true;
}

// Accepts "5.", ".5" and "-2.25", but not a lone "." or sign, as at least one digit is needed.
bool is_plain_decimal(const char* t) {
    if (*t == '-' || *t == '+') ++t;
    bool digit = false;
    bool dot = false;
    for (; *t != '\0'; ++t) {
        if (*t >= '0' && *t <= '9') {
            digit = true;
        } else if (*t == '.' && !dot) {
            dot = true;
        } else {
            return false;
        }
    }
    return digit;
}

bool scan_int(const char* token, int32_t& out) {
    if (is_plain_integer(token)) {
        // scanf's %d keeps the low 32 bits of the long it converts.
        out = static_cast<int32_t>(static_cast<uint32_t>(std::strtol(token, nullptr, 10)));
        return true;
    }
    // Leading digits are enough here: "12abc" gives 12 and "1.5" gives 1. When nothing converts,
    // out keeps its value.
    int value = 0;
    if (std::sscanf(token, "%d", &value) != 1) return false;
    out = value;
    return true;
}

bool scan_float(const char* token, float& out) {
    if (is_plain_decimal(token)) {
        out = std::strtof(token, nullptr);
        return true;
    }
    float value = 0.0f;
    if (std::sscanf(token, "%f", &value) != 1) return false;
    out = value;
    return true;
}

}  // namespace

token_file::token_file(int32_t expected) : expected_version(expected) {}

token_file::~token_file() {
    if (open_flag) file.release();
}

void token_file::open_common(const char* text, bool write) {
    if (text == nullptr) text = "";
    file.open(text, write ? 1 : 0);
    // The name is kept before the header check because its error texts print it.
    copy_cut(name.data(), name.size(), text, std::strlen(text));
    flag_one = 1;
    flag_zero = 0;
    if (!write) {
        // The extension comes from the whole name, also when the kept copy is cut.
        const char* dot = std::strchr(text, '.');
        extension_ = dot == nullptr ? std::string() : std::string(dot + 1);
        check_header();
    }
    // For a file being read this is the offset just past the header, where a second pass can
    // start.
    header_end = file.tell();
    open_flag = 1;
}

void token_file::check_header() {
    // Files with these extensions carry no tag line, so reading starts at their first byte.
    static const char* const headerless[] = {"vue", "lws", "txm", "tcl"};
    for (const char* kind : headerless)
        if (same_without_case(extension_.c_str(), kind)) return;
    char tag[6]{};
    int version = 0;
    // The width of 5 leaves room for the NUL in tag.
    file.scanf("%5s %d", tag, &version);
    if (!same_without_case(tag, extension_.c_str()))
        fatal_error(with_name("%s is not really a %s file", name.data(), extension_.c_str()).c_str());
    // -1 accepts whatever version comes first, but the value then stays: a second file opened
    // through the same object must match it unless the caller resets it.
    if (expected_version == -1) expected_version = version;
    if (version < expected_version) fatal_error(with_name("%s is obsolete format.", name.data()).c_str());
    if (version > expected_version)
        fatal_error(with_name("%s is new format:  upgrade to the latest exectuable.", name.data()).c_str());
}

int32_t token_file::open(const char* text) {
    open_common(text, false);
    at_end = 0;
    need_line = 1;
    return 1;
}

int32_t token_file::open_mode(const char* text, const char* mode) {
    // Only the first letter counts: 'w' writes, anything else or null reads.
    open_common(text, mode != nullptr && mode[0] == 'w');
    return 1;
}

int32_t token_file::open_path(const char* path) { return open_path(path, "r"); }

int32_t token_file::open_path(const char* path, const char* mode) {
    // The destructor puts the old data root back even when opening throws.
    struct root_restore {
        std::string old;
        ~root_restore() { set_data_root(old.c_str(), nullptr); }
    } restore;
    set_data_root("", &restore.old);
    open_common(path, mode != nullptr && mode[0] == 'w');
    return 1;
}

void token_file::close() {
    file.release();
    // Keeps the destructor from releasing the file a second time.
    open_flag = 0;
}

// The format must hold exactly one %s, which receives the file name.
void token_file::fail(const char* format) const { throw file_error(with_name(format, name.data())); }

void token_file::classify_line() {
    size_t skip = 0;
    while (line[skip] == ' ' || line[skip] == '\t') ++skip;
    if (skip > 0) std::memmove(line.data(), line.data() + skip, std::strlen(line.data() + skip) + 1);
    // Blank lines and lines starting with '#' or "//" ask for another line; a single '/' is
    // content.
    need_line = (line[0] == '\0' || line[0] == '#' || (line[0] == '/' && line[1] == '/')) ? 1 : 0;
}

bool token_file::fetch_line() {
    // When part of a line is still unread, need_line is 0 and that remainder is used without
    // touching the file.
    while (need_line) {
        if (file.gets(line.data(), static_cast<int>(line.size())) == nullptr) {
            at_end = 1;
            return false;
        }
        line[line.size() - 1] = '\0';
        size_t length = std::strlen(line.data());
        // "ab\r\n" has length 4, so the '\r' at index 2 is overwritten and "ab" is left. A last
        // line without a line end stays whole.
        if (length >= 2 && line[length - 2] == '\r') {
            line[length - 2] = '\0';
            length -= 2;
        }
        if (length >= 1 && line[length - 1] == '\n') line[length - 1] = '\0';
        classify_line();
    }
    return true;
}

void token_file::take_rest(size_t from) {
    // The ranges overlap, hence memmove; the + 1 brings the NUL along. Classifying again drops a
    // trailing comment: after "5" is taken from "5 # x", the rest makes the next read fetch a new
    // line.
    std::memmove(line.data(), line.data() + from, std::strlen(line.data() + from) + 1);
    classify_line();
}

int32_t token_file::next_token(char* out, size_t out_size) {
    if (at_end) fail("Premature end of file: %s");
    if (!fetch_line()) fail("Premature end of file: %s");
    // The buffer starts with content, never a blank, so the token has at least one character.
    const size_t length = std::strcspn(line.data(), " \t");
    copy_cut(out, out_size, line.data(), length);
    if (line[length] != '\0')
        take_rest(length + 1);
    else
        need_line = 1;
    return 1;
}

int32_t token_file::read_quoted(char* out, size_t out_size) {
    if (!fetch_line()) fail("Premature end of file: %s");
    if (line[0] != '"') fail("Open quote expected: %s");
    const char* close_quote = std::strchr(line.data() + 1, '"');
    if (close_quote == nullptr) fail("Close quote expected: %s");
    // For "ab" 7 in the buffer the closing quote is at index 3, so length is 2 and the rest starts
    // at index 4. Both quotes must be on the same line, and there is no escape for a quote inside.
    const size_t length = static_cast<size_t>(close_quote - (line.data() + 1));
    copy_cut(out, out_size, line.data() + 1, length);
    take_rest(length + 2);
    return 1;
}

// Returns what is left of a line when tokens were already taken from it, otherwise the next line
// with content.
int32_t token_file::read_line(char* out, size_t out_size) {
    if (!fetch_line()) return 0;
    copy_cut(out, out_size, line.data(), std::strlen(line.data()));
    need_line = 1;
    return 1;
}

void token_file::read_number_token(char (&token)[number_token_size]) { next_token(token, number_token_size); }

int32_t token_file::read_int(int32_t& out) {
    // at_end is set only by a failed fetch. The read that first runs into the end therefore
    // throws, and later calls return 0.
    if (at_end) return 0;
    char token[number_token_size]{};
    read_number_token(token);
    if (!scan_int(token, out)) fail("Expected integer in %s");
    return 1;
}

// Unlike read_int this throws at the end of the file on every call. An "0x" prefix is accepted.
int32_t token_file::read_hex(uint32_t& out) {
    char token[number_token_size]{};
    read_number_token(token);
    unsigned int value = 0;
    if (std::sscanf(token, "%x", &value) != 1) fail("Expected integer in %s");
    out = value;
    return 1;
}

int32_t token_file::read_float(float& out) {
    if (at_end) return 0;
    char token[number_token_size]{};
    read_number_token(token);
    if (!scan_float(token, out)) fail("Expected float in %s");
    return 1;
}

int32_t token_file::read_float_to(int32_t& out) {
    float value = 0.0f;
    const int32_t result = read_float(value);
    // Copies the bits rather than converting: 1.0 is stored as 0x3F800000. On a result of 0 out is
    // unchanged.
    if (result) std::memcpy(&out, &value, sizeof out);
    return result;
}

int32_t token_file::read_vec3(float* out) {
    // Values read before a failure stay in out.
    for (int i = 0; i < 3; ++i)
        if (!read_float(out[i])) return 0;
    return 1;
}

int32_t token_file::read_matrix(float* out) {
    // Nine floats, row after row: row 1 fills out[3] to out[5].
    for (int row = 0; row < 3; ++row)
        if (!read_vec3(out + 3 * row)) return 0;
    return 1;
}

int32_t token_file::read_bool(int32_t& out) {
    char token[number_token_size]{};
    read_number_token(token);
    if (same_without_case(token, "false")) {
        out = 0;
    } else if (same_without_case(token, "true")) {
        out = 1;
    } else {
        // Numbers are not accepted as booleans, so "1" throws too.
        throw file_error(with_name("Bool expected; instead got:%s in file:%s", token, name.data()));
    }
    return 1;
}

int32_t token_file::write_line(const char* text) {
    if (text == nullptr || text[0] == '\0') return 1;
    file.puts(text);
    // Adds a line end only when the text lacks one.
    if (text[std::strlen(text) - 1] != '\n') file.puts("\n");
    return 1;
}

int32_t token_file::write_token(const char* text) {
    if (text == nullptr || text[0] == '\0') return 1;
    file.puts(text);
    // The space separates this token from the next; a text ending in a line feed needs none.
    if (text[std::strlen(text) - 1] != '\n') file.puts(" ");
    return 1;
}

int32_t token_file::end_line() {
    file.puts("\n");
    return 1;
}

int32_t token_file::write_int(int32_t value) {
    // The longest value, -2147483648, takes 11 characters and the NUL.
    char text[16]{};
    std::snprintf(text, sizeof text, "%d", value);
    return write_token(text);
}

int32_t token_file::write_float(float value) {
    char text[64]{};
    // Six decimals are written, so smaller fractions are lost: 0.0000001 becomes "0.000000". The
    // largest float needs 47 characters with its sign, which fits.
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return write_token(text);
}

int32_t token_file::write_float_value(float value) { return write_float(value); }

int32_t token_file::write_vec3(const float* values) {
    for (int i = 0; i < 3; ++i) write_float(values[i]);
    return 1;
}

int32_t token_file::write_matrix(const float* values) {
    // Same row order as read_matrix, so a written matrix reads back in place.
    for (int row = 0; row < 3; ++row) write_vec3(values + 3 * row);
    return 1;
}

void strip_directory(const char* path, char* out, size_t out_size) {
    if (path == nullptr) path = "";
    // Only backslashes separate directories here. A path ending in one gives an empty text.
    const char* slash = std::strrchr(path, '\\');
    const char* rest = slash == nullptr ? path : slash + 1;
    copy_cut(out, out_size, rest, std::strlen(rest));
}
