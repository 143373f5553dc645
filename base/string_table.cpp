/*
 * Loads pairs of lines into fixed-size slots, indexes the keys in a binary tree, and replaces
 * known phrases inside a larger text. The load reads the file twice, once to count the pairs and
 * once to fill the arrays, then closes it and builds the tree. translate cuts its input at line
 * feeds and markups, looks each piece up through find, and joins the results in result_. With no
 * table loaded the root is -1, so lookups fail and the text passes through untranslated.
 */
#include "base/string_table.h"

#include <cstring>
#include <string>

#include "base/color_markup.h"

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares bytes as unsigned, folding A to Z only. The result is negative, zero or positive, and
// both load and find depend on this one ordering.
int compare_without_case(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int ca = static_cast<unsigned char>(lower(*a));
        const int cb = static_cast<unsigned char>(lower(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
}

// Keeps at most 127 characters, so the slot has room for its NUL.
void store(std::array<char, string_table::slot_size>& slot, const char* text) {
    size_t length = std::strlen(text);
    if (length >= slot.size()) length = slot.size() - 1;
    std::memcpy(slot.data(), text, length);
    slot[length] = '\0';
}

// The end of a markup that starts at text[0] == '<': one past its '>', or 0
// when it is not a markup.
size_t markup_length(const char* text) {
    markup m;
    const char* close = parse_color_markup(text, m, nullptr);
    if (close == nullptr) return 0;
    return static_cast<size_t>(close - text) + 1;
}

}  // namespace

string_table g_string_table;

string_table::~string_table() {
    if (loaded) unload();
}

void string_table::unload() {
    keys.clear();
    values.clear();
    nodes.clear();
    root = -1;
    count = 0;
    loaded = 0;
}

int32_t string_table::load(const char* file_name) {
    if (loaded) unload();
    // Any version is accepted; the header check keeps the first file's
    // version as the expected one, so each load starts again from "any".
    expected_version = -1;
    open(file_name);
    count = 0;
    char key[line_size]{};
    char value[line_size]{};
    while (read_line(key)) {
        read_line(value);
        ++count;
    }
    // The counting pass ran to the end, so go back to just after the header and restore the
    // reading state that open sets.
    file.seek(header_end);
    at_end = 0;
    need_line = 1;

    keys.assign(static_cast<size_t>(count), {});
    values.assign(static_cast<size_t>(count), {});
    int32_t filled = 0;
    while (filled < count && read_line(key)) {
        // read_line leaves the buffer alone at the end of the file; without this a last key with
        // no partner would get the previous pair's value.
        value[0] = '\0';
        read_line(value);
        store(keys[static_cast<size_t>(filled)], key);
        store(values[static_cast<size_t>(filled)], value);
        ++filled;
    }
    count = filled;
    close();

    // Node i belongs to key i, and the tree is not balanced. Keys "b", "a", "c" make "b" the root
    // with "a" before and "c" after it. An equal key goes after the earlier one, so find returns
    // the first of duplicates.
    nodes.assign(static_cast<size_t>(count), {});
    for (int32_t i = 0; i < count; ++i) {
        nodes[static_cast<size_t>(i)].key = i;
        if (i == 0) {
            root = 0;
            continue;
        }
        int32_t at = root;
        for (;;) {
            string_node& node = nodes[static_cast<size_t>(at)];
            int32_t& branch = compare_without_case(keys[static_cast<size_t>(node.key)].data(),
                                                   keys[static_cast<size_t>(i)].data()) <= 0
                                  ? node.after
                                  : node.before;
            if (branch < 0) {
                branch = i;
                break;
            }
            at = branch;
        }
    }
    loaded = 1;
    return 1;
}

int32_t string_table::find(const char* text) const {
    if (text == nullptr) return -1;
    int32_t at = root;
    while (at >= 0) {
        const string_node& node = nodes[static_cast<size_t>(at)];
        const int order = compare_without_case(keys[static_cast<size_t>(node.key)].data(), text);
        if (order == 0) return node.key;
        at = order > 0 ? node.before : node.after;
    }
    return -1;
}

const char* string_table::translate(const char* text) {
    if (text == nullptr || text[0] == '\0') return nullptr;
    std::string out;
    size_t pieces = 0;
    const char* at = text;
    while (*at != '\0') {
        if (pieces == max_pieces) {
            // More pieces than the work areas hold pass through as they are.
            out += at;
            break;
        }
        // A piece runs to the next line feed or markup.
        size_t length = 0;
        size_t end_length = 0;
        for (;; ++length) {
            const char c = at[length];
            if (c == '\0') break;
            if (c == '\n') {
                end_length = 1;
                break;
            }
            // A '<' that starts no markup, or one longer than max_markup, stays part of the piece.
            if (c == '<') {
                end_length = markup_length(at + length);
                if (end_length > 0 && end_length <= max_markup) break;
                end_length = 0;
            }
        }
        std::string piece(at, length);
        size_t lead = 0;
        while (lead < piece.size() && piece[lead] == ' ') ++lead;
        size_t trail = 0;
        while (trail < piece.size() - lead && piece[piece.size() - 1 - trail] == ' ') ++trail;
        // Outer spaces are left out of the lookup and put back around the translation: " Play " is
        // looked up as "Play". A piece of spaces only is kept as it is.
        if (lead < piece.size()) {
            const std::string core = piece.substr(lead, piece.size() - lead - trail);
            // A longer core could not be held whole in a key slot, so it is not looked up.
            const int32_t index = core.size() < slot_size ? find(core.c_str()) : -1;
            if (index >= 0)
                piece = std::string(lead, ' ') + values[static_cast<size_t>(index)].data() + std::string(trail, ' ');
        }
        out += piece;
        // The line feed or markup that ended the piece is copied unchanged.
        out.append(at + length, end_length);
        at += length + end_length;
        ++pieces;
    }
    const size_t kept = out.size() < result_.size() ? out.size() : result_.size() - 1;
    std::memcpy(result_.data(), out.data(), kept);
    result_[kept] = '\0';
    return result_.data();
}
