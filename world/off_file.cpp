/*
 * Reads two text layouts of polygon models: the keyworded one into off_file and the plain one into
 * plain_off_model. off_file::read opens the file and read_layout takes its tokens strictly in
 * order: scale, surfaces, types, vertices, faces, volumes. Later sections are resolved against the
 * lists already filled, so that order cannot change. Unresolved names, negative counts and indices
 * out of range throw file_error, and off_file::read empties the object before passing an error on.
 * The accessors index the finished lists directly and expect indices that lie in them.
 */
#include "world/off_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/errors.h"

namespace {

// Keyword indices the readers switch on.
constexpr int32_t kw_volume = 10;
constexpr int32_t kw_close = 12;
constexpr int32_t kw_colr = 15;
constexpr int32_t kw_flag = 16;
constexpr int32_t kw_diff = 18;
constexpr int32_t kw_ctex = 28;
constexpr int32_t kw_timg = 34;
constexpr int32_t kw_tflg = 35;
constexpr int32_t kw_tsiz = 36;
constexpr int32_t kw_tctr = 37;
constexpr int32_t kw_tclr = 40;

// A list is never reserved beyond this before its entries are read: every
// entry costs tokens of the file, so a huge count runs into the file's end.
constexpr int32_t reserve_limit = 4096;

// Folds ASCII letters only, so comparisons do not depend on the locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_without_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    // The loop ends with the shorter word; equality here means both ended together, so "SURF" does
    // not match "SURFACE".
    return *a == *b;
}

bool starts_without_case(const char* text, const char* prefix) {
    for (; *prefix != '\0'; ++text, ++prefix)
        if (*text == '\0' || lower(*text) != lower(*prefix)) return false;
    return true;
}

// The first match wins. A word not in the table gives the table's size, one past the last valid
// index, which callers either test for or store as "unknown".
template <size_t N>
int32_t find_word(const std::array<const char*, N>& table, const char* word) {
    for (size_t i = 0; i < N; ++i)
        if (same_without_case(table[i], word)) return static_cast<int32_t>(i);
    return static_cast<int32_t>(N);
}

// Cuts at N - 1 characters and zero-fills the rest, so the result is terminated. Where a cut name
// would matter, the caller checks the length first.
template <size_t N>
void copy_text(std::array<char, N>& out, const char* text) {
    out.fill('\0');
    std::memcpy(out.data(), text, std::min(std::strlen(text), N - 1));
}

// Measures the text with a first snprintf, then writes it with room for the terminator and drops
// that again. A format with a single %s may be given null as second: printf functions ignore
// surplus arguments.
std::string formatted(const char* format, const char* first, const char* second) {
    const int length = std::snprintf(nullptr, 0, format, first, second);
    std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, first, second);
    text.resize(text.size() - 1);
    return text;
}

std::string formatted(const char* format, int32_t value, const char* name) {
    const int length = std::snprintf(nullptr, 0, format, value, name);
    std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value, name);
    text.resize(text.size() - 1);
    return text;
}

// Needs a count that is not negative, since a negative one would become a huge size_t. It only
// limits the reservation: a list of 10000 entries starts with room for 4096 and grows as they are
// read.
size_t reserve_size(int32_t count) { return static_cast<size_t>(count < reserve_limit ? count : reserve_limit); }

// An integer written in a word of the options string; 0 when there is none.
int32_t word_int(const char* text) {
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    // Where long has 64 bits, a larger number is clamped here instead of being changed by the
    // cast.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// A word that does not begin with a number gives 0 rather than an error.
float word_float(const char* text) {
    float value = 0.0f;
    if (std::sscanf(text, "%f", &value) != 1) return 0.0f;
    return value;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// The position in this table is the keyword's index. The kw_ constants and the bare case numbers
// in read_surface depend on it ("COLR" is entry 15, kw_colr), so inserting or moving a word means
// renumbering them.
const std::array<const char*, off_keyword_count> off_keywords{
    "false", "true", "bool", "enum", "int", "float", "float3", "string", "scale", "polygon", "volume", "{", "}", "=",
    "SURF", "COLR", "FLAG", "LUMI", "DIFF", "SPEC", "REFL", "TRAN", "GLOS", "RIMG", "RSAN", "RIND", "EDGE", "SMAN",
    "CTEX", "DTEX", "STEX", "RTEX", "TTEX", "BTEX", "TIMG", "TFLG", "TSIZ", "TCTR", "TFAL", "TVEL", "TCLR", "TVAL",
    "TAMP", "TFRQ", "TSP0", "TSP1", "TSP2"};

// Turns find_word's "not found" into -1, which keyword() refuses.
int32_t find_off_keyword(const char* word) {
    const int32_t index = find_word(off_keywords, word);
    return index < off_keyword_count ? index : -1;
}

// read_type stores this index as the kind and compares it with the off_ kind constants, so the
// order must agree with them. An unknown word gives 4, a kind read without a body.
int32_t off_kind_word(const char* word) {
    static constexpr std::array<const char*, 4> table{"standard", "scissor", "trigger", "volume"};
    return find_word(table, word);
}

int32_t off_shading_word(const char* word) {
    static constexpr std::array<const char*, 3> table{"compute", "yes", "no"};
    return find_word(table, word);
}

int32_t off_who_word(const char* word) {
    static constexpr std::array<const char*, 3> table{"anyone", "hero", "NPC"};
    return find_word(table, word);
}

int32_t off_edge_word(const char* word) {
    static constexpr std::array<const char*, 5> table{"rising_edge", "falling_edge", "low", "high", "pass_through"};
    return find_word(table, word);
}

// Gives 0 for positive and 1 for negative, an index and not a factor; other words give 2.
int32_t off_sign_word(const char* word) {
    static constexpr std::array<const char*, 2> table{"positive", "negative"};
    return find_word(table, word);
}

// Splits the text into words, then compares whole words, so "-lava" and "-lavabed" cannot be
// confused. Unknown words are passed over. False comes only from a -bcap name that does not fit,
// and out then holds the options found up to there.
bool parse_off_options(const char* text, float scale, off_options& out) {
    out = off_options{};
    std::vector<std::string> words;
    for (const char* p = text; *p != '\0';) {
        while (is_blank(*p)) ++p;
        const char* start = p;
        while (*p != '\0' && !is_blank(*p)) ++p;
        // After trailing blanks p still equals start, and no word is added.
        if (p > start) words.emplace_back(start, p);
    }
    // The three options with an argument take the next word; at the end of
    // the string their argument is empty.
    for (size_t i = 0; i < words.size(); ++i) {
        const char* word = words[i].c_str();
        const char* next = i + 1 < words.size() ? words[i + 1].c_str() : "";
        if (same_without_case(word, "-bcap")) {
            out.limb_cap = 1;
            if (std::strlen(next) >= out.limb_cap_name.size()) return false;
            copy_text(out.limb_cap_name, next);
            // Steps over the argument, so that a name that looks like an option is not taken for
            // one.
            ++i;
        } else if (same_without_case(word, "-crusher")) {
            out.crusher = 1;
            out.crusher_value = word_float(next);
            ++i;
        } else if (same_without_case(word, "translucent") || same_without_case(word, "-translucent")) {
            out.translucent = 1;
            out.translucency_level = 0;
        } else if (starts_without_case(word, "-xluc")) {
            out.translucent = 1;
            // The level is written onto the word itself, after its five characters: "-xluc3" gives
            // 3. When several translucency words occur, the last one decides.
            out.translucency_level = word_int(word + 5);
        } else if (same_without_case(word, "-lava")) {
            out.lava = 1;
        } else if (same_without_case(word, "-lavabed")) {
            out.lava_bed = 1;
            // The height is a length in file units and takes the scale: "-lavabed 8" at scale 0.5
            // gives 4. The crusher's value is kept as written.
            out.lava_bed_height = word_float(next) * scale;
            ++i;
        } else if (same_without_case(word, "-lavabed_rel")) {
            out.lava_bed = 1;
            out.lava_bed_height = word_float(next) * scale;
            out.lava_bed_relative = 1;
            ++i;
        } else if (same_without_case(word, "-nohero")) {
            out.nohero = 1;
        } else if (same_without_case(word, "-selflit")) {
            out.self_lit = 1;
        } else if (same_without_case(word, "-swinvisible")) {
            out.swinvisible = 1;
        } else if (same_without_case(word, "-nogore")) {
            out.nogore = 1;
        } else if (same_without_case(word, "-camclip")) {
            out.camclip = 1;
        } else if (same_without_case(word, "-nocamclip")) {
            out.nocamclip = 1;
        } else if (same_without_case(word, "-noropetrap")) {
            out.noropetrap = 1;
        } else if (same_without_case(word, "-danger")) {
            out.danger = 1;
        }
    }
    return true;
}

off_file::off_file() : token_file(-1) {}

off_file::~off_file() { close(); }

// Brings everything read from a file back to its starting state. With river_type at -1,
// standard_is_river answers 0 for each face until a file with that type is read.
void off_file::clear_lists() {
    surfaces.clear();
    types.clear();
    vertices.clear();
    faces.clear();
    volumes.clear();
    standard_list.clear();
    scissor_list.clear();
    trigger_list.clear();
    surfaces.shrink_to_fit();
    types.shrink_to_fit();
    vertices.shrink_to_fit();
    faces.shrink_to_fit();
    volumes.shrink_to_fit();
    standard_list.shrink_to_fit();
    scissor_list.shrink_to_fit();
    trigger_list.shrink_to_fit();
    notes.fill('\0');
    notes_2.fill('\0');
    scale = 1.0f;
    placement = so3{};
    placement_offset = vec3{};
    declaration_count = 0;
    origin = vec3{};
    river_type = -1;
    version = 0;
}

void off_file::close() {
    clear_lists();
    token_file::close();
    loaded = 0;
}

int32_t off_file::read(const char* file_name) {
    // The lists are appended to while reading, so an earlier file has to be cleared first or its
    // entries would stay in front of the new ones.
    if (loaded || open_flag) close();
    try {
        // Any version is taken; it only selects the layout's variant.
        expected_version = -1;
        open(file_name);
        // read_layout branches on the version, so it is taken over after open and before the first
        // token of the layout.
        version = expected_version;
        read_layout();
    } catch (...) {
        // Whatever fails, the half-filled lists are dropped and loaded stays 0; the caller still
        // gets the original error.
        close();
        throw;
    }
    loaded = 1;
    return 1;
}

// The format's first conversion must be %s here and %d in the overload below; the second is the
// file name in both.
void off_file::refuse(const char* format, const char* item) const {
    throw file_error(formatted(format, item, name.data()));
}

void off_file::refuse(const char* format, int32_t value) const {
    throw file_error(formatted(format, value, name.data()));
}

// Callers that ignore the index use this to step over a fixed word: it must be some keyword, but
// which one is not looked at.
int32_t off_file::keyword() {
    // A whole line: the refusal shows the token as written.
    char token[line_size]{};
    next_token(token);
    const int32_t index = find_off_keyword(token);
    if (index < 0) refuse("Token expected; Instead got:%s, in file:%s", token);
    return index;
}

int32_t off_file::integer() {
    int32_t value = 0;
    // The token reader answers 0 without a token only once its file has ended.
    if (!read_int(value)) throw file_error(formatted("Premature end of file: %s", name.data(), nullptr));
    return value;
}

// List sizes are read through here, because reserve_size and the counting loops rely on a value of
// 0 or more.
int32_t off_file::count() {
    const int32_t value = integer();
    if (value < 0) refuse("Bad count:%d, in file:%s", value);
    return value;
}

uint32_t off_file::hex() {
    uint32_t value = 0;
    read_hex(value);
    return value;
}

float off_file::real() {
    float value = 0.0f;
    if (!read_float(value)) throw file_error(formatted("Premature end of file: %s", name.data(), nullptr));
    return value;
}

// Each coordinate has its own statement, which fixes the order in which the tokens are taken. The
// file's scale is applied here, so it must have been read before any point.
vec3 off_file::file_point() {
    vec3 p{};
    p.x = real();
    p.y = real();
    p.z = real();
    p.flip_x_scale(scale);
    return p;
}

int32_t off_file::boolean() {
    int32_t value = 0;
    read_bool(value);
    return value;
}

// With a null out the string is read and dropped; it must still be consumed, or the following
// reads would be out of step. Otherwise size has to leave room for the terminator.
void off_file::quoted(char* out, size_t size) {
    char text[line_size]{};
    read_quoted(text);
    if (out == nullptr) return;
    // A name is never cut: a cut name would match another one.
    if (std::strlen(text) >= size) refuse("Name too long:%s, in file:%s", text);
    std::memcpy(out, text, std::strlen(text) + 1);
}

void off_file::word(char* out, size_t size) { next_token(out, size); }

// Case matters here, unlike for keywords, and the first type of that name wins.
int32_t off_file::find_type(const char* type_name) const {
    for (size_t i = 0; i < types.size(); ++i)
        if (std::strcmp(types[i].name.data(), type_name) == 0) return static_cast<int32_t>(i);
    return -1;
}

void off_file::read_layout() {
    keyword();
    // Comes before everything else because points, texture sizes, lava bed heights and node radii
    // are multiplied by it as they are read.
    scale = real();
    // From version 3 on, a placement matrix and an offset follow the scale. Both are only stored;
    // the vertices below are not transformed by them.
    if (version >= 3) {
        for (float& element : placement.m) element = real();
        placement.mirror_x();
        placement_offset = file_point();
    }

    int32_t n = count();
    surfaces.reserve(reserve_size(n));
    for (int32_t i = 0; i < n; ++i) {
        surfaces.emplace_back();
        // The entry is filled in place. The reference stays valid because read_surface adds
        // nothing to the list.
        read_surface(surfaces.back());
    }

    read_line(notes.data(), notes.size());
    // Only version 3 has this second line; reading it for another version would swallow the
    // declaration count.
    if (version == 3) read_line(notes_2.data(), notes_2.size());

    declaration_count = count();
    for (int32_t i = 0; i < declaration_count; ++i) skip_declaration();

    n = count();
    // One more than the file's count, for the "NULL" type put in front. The file's own types
    // therefore start at index 1.
    types.reserve(reserve_size(n) + 1);
    types.emplace_back();
    copy_text(types.back().name, "NULL");
    for (int32_t i = 0; i < n; ++i) {
        types.emplace_back();
        read_type(types.back());
    }
    // Looked up once, so that standard_is_river compares two integers; -1 when the file has no
    // such type.
    river_type = find_type("River");

    // Added to each vertex below, so it has to be read before them. The nodes of volumes do not
    // get it.
    origin = file_point();

    n = count();
    vertices.reserve(reserve_size(n));
    for (int32_t i = 0; i < n; ++i) {
        // From version 3 on, each vertex has a quoted name in front, which is not kept.
        if (version >= 3) quoted(nullptr, 0);
        vertices.push_back(file_point() + origin);
    }

    n = count();
    faces.reserve(reserve_size(n));
    for (int32_t i = 0; i < n; ++i) {
        faces.emplace_back();
        read_face(faces.back());
    }

    n = count();
    volumes.reserve(reserve_size(n));
    for (int32_t i = 0; i < n; ++i) {
        volumes.emplace_back();
        read_volume(volumes.back());
    }

    // Sorts face indices by the kind of their type: faces of kinds standard, scissor, standard
    // give standard_list {0, 2} and scissor_list {1}. Faces of other kinds are in none of the
    // three lists. The type index was checked by read_face.
    for (size_t f = 0; f < faces.size(); ++f) {
        const int32_t kind = types[static_cast<size_t>(faces[f].type)].kind;
        if (kind == off_standard)
            standard_list.push_back(static_cast<int32_t>(f));
        else if (kind == off_scissor)
            scissor_list.push_back(static_cast<int32_t>(f));
        else if (kind == off_trigger)
            trigger_list.push_back(static_cast<int32_t>(f));
    }
}

// After the name and an opening keyword come tagged entries in any order, up to "}". The values of
// an entry must be read even when they are not kept, since the next token is taken as a keyword. A
// repeated entry overwrites the earlier one.
void off_file::read_surface(off_surface& surface) {
    quoted(surface.name.data(), surface.name.size());
    keyword();
    for (int32_t kw = keyword(); kw != kw_close; kw = keyword()) {
        switch (kw) {
            case kw_colr:
                surface.red = hex();
                surface.green = hex();
                surface.blue = hex();
                break;
            case kw_flag: surface.flags = hex(); break;
            case kw_diff: surface.diffuse = hex(); break;
            case 17: case 19: case 20: case 21: case 22: case 41: case 43:  // LUMI SPEC REFL TRAN GLOS TVAL TFRQ
                hex();
                break;
            case 23: case 29: case 30: case 31: case 32: case 33:  // RIMG DTEX STEX RTEX TTEX BTEX
                quoted(nullptr, 0);
                break;
            case 24: case 25: case 26: case 27: case 42: case 44: case 45: case 46:  // RSAN RIND EDGE SMAN TAMP TSP0-2
                real();
                break;
            case kw_ctex: quoted(surface.colour_texture.data(), surface.colour_texture.size()); break;
            case kw_timg: quoted(surface.texture_image.data(), surface.texture_image.size()); break;
            case kw_tflg: surface.texture_flags = hex(); break;
            case kw_tsiz:
                // A size is only scaled, while the centre below is a position and goes through
                // file_point.
                surface.texture_size.x = real() * scale;
                surface.texture_size.y = real() * scale;
                surface.texture_size.z = real() * scale;
                break;
            case kw_tctr: surface.texture_centre = file_point(); break;
            case 38: case 39:  // TFAL TVEL
                real();
                real();
                real();
                break;
            case kw_tclr:
                surface.texture_red = hex();
                surface.texture_green = hex();
                surface.texture_blue = hex();
                break;
            default: break;  // the words without values
        }
    }
}

void off_file::skip_declaration() {
    char token[line_size]{};
    for (int i = 0; i < 3; ++i) word(token, sizeof token);
    // The three words already taken include the opening brace, so the depth starts at 1. For "enum
    // e { a { b } }" it goes 1, 2, 1, 0, and the closing brace is consumed too.
    for (int32_t depth = 1; depth > 0;) {
        word(token, sizeof token);
        if (std::strcmp(token, "{") == 0)
            ++depth;
        else if (std::strcmp(token, "}") == 0)
            --depth;
    }
}

void off_file::read_type(off_type& type) {
    char token[line_size]{};
    // The leading keyword selects the layout: a volume type has a sign and an owner and returns
    // early, any other goes on to a kind word and the body for that kind.
    if (keyword() == kw_volume) {
        type.is_volume_type = 1;
        type.kind = off_volume_kind;
        quoted(type.name.data(), type.name.size());
        keyword();
        keyword();
        word(token, sizeof token);
        type.sign = off_sign_word(token);
        quoted(type.owner.data(), type.owner.size());
        keyword();
        return;
    }
    quoted(type.name.data(), type.name.size());
    keyword();
    word(token, sizeof token);
    type.kind = off_kind_word(token);
    switch (type.kind) {
        case off_standard:
            keyword();
            type.flag_a = boolean();
            type.flag_b = boolean();
            type.flag_c = boolean();
            type.flag_d = boolean();
            word(token, sizeof token);
            type.shading = off_shading_word(token);
            type.value_1 = integer();
            type.value_2 = integer();
            type.vector.x = real();
            type.vector.y = real();
            type.vector.z = real();
            quoted(type.options_text.data(), type.options_text.size());
            keyword();
            // Parsing comes before the cut below, which removes the options from the text. "rock
            // -lava" sets lava and leaves "rock". A refusal shows the text still whole.
            if (!parse_off_options(type.options_text.data(), scale, type.options))
                refuse("Name too long:%s, in file:%s", type.options_text.data());
            {
                // Only the first word stays, leading blanks included.
                char* p = type.options_text.data();
                while (is_blank(*p)) ++p;
                while (*p != '\0' && !is_blank(*p)) ++p;
                *p = '\0';
            }
            break;
        case off_scissor:
            keyword();
            // The two rooms are kept by name; nothing here looks them up.
            quoted(type.room_1.data(), type.room_1.size());
            quoted(type.room_2.data(), type.room_2.size());
            keyword();
            break;
        case off_trigger:
            keyword();
            type.trigger_bool_1 = boolean();
            word(token, sizeof token);
            // Kept as an index: anyone 0, hero 1, NPC 2, and 3 for another word.
            type.who = off_who_word(token);
            word(token, sizeof token);
            type.edge = off_edge_word(token);
            type.trigger_bool_2 = boolean();
            keyword();
            type.trigger_float_1 = real();
            type.trigger_float_2 = real();
            keyword();
            keyword();
            break;
        default: break;  // "volume" or an unknown kind: no body
    }
}

// Type and surface are given by name and turned into indices here. A face with an unknown name is
// refused, so the accessors can use both indices directly.
void off_file::read_face(off_face& face) {
    char text[line_size]{};
    read_quoted(text);
    face.type = find_type(text);
    if (face.type < 0) refuse("Type not found:%s, in file:%s", text);
    read_quoted(text);
    face.surface = -1;
    for (size_t s = 0; s < surfaces.size(); ++s)
        if (std::strcmp(surfaces[s].name.data(), text) == 0) {
            face.surface = static_cast<int32_t>(s);
            break;
        }
    if (face.surface < 0) throw file_error(formatted("Surface not found:%s", text, nullptr));
    face.flags = hex();
    face.vertex_count = integer();
    // Must be checked before the loop, which writes into an array of fixed size.
    if (face.vertex_count < 3 || face.vertex_count > off_max_face_vertices)
        refuse("Bad face vertex count:%d, in file:%s", face.vertex_count);
    // Fills the array from its end, which reverses the winding: corners 5 6 7 in the file are
    // stored as 7 6 5. Code that computes normals from face_vertices depends on this order.
    for (int32_t i = face.vertex_count - 1; i >= 0; --i) {
        const int32_t index = integer();
        if (index < 0 || index >= static_cast<int32_t>(vertices.size())) refuse("Bad vertex index:%d, in file:%s", index);
        face.vertices[static_cast<size_t>(i)] = index;
    }
}

void off_file::read_volume(off_volume& volume) {
    char text[line_size]{};
    read_quoted(text);
    volume.type = find_type(text);
    if (volume.type < 0) refuse("Type not found:%s, in file:%s", text);
    // The stretch is taken as written; the scale goes only into the nodes' positions and radii.
    volume.stretch.x = real();
    volume.stretch.y = real();
    volume.stretch.z = real();
    // The turns about x and z change sign and y keeps its own: 10 20 30 in the file becomes -10,
    // 20, -30.
    volume.angles.x = -real();
    volume.angles.y = real();
    volume.angles.z = -real();
    volume.node_count = integer();
    // Zero nodes are allowed; the upper limit is the size of the fixed node array.
    if (volume.node_count < 0 || volume.node_count > off_max_volume_nodes)
        refuse("Bad volume node count:%d, in file:%s", volume.node_count);
    for (int32_t n = 0; n < volume.node_count; ++n) {
        off_node& node = volume.nodes[static_cast<size_t>(n)];
        node.position = file_point();
        node.radius = real() * scale;
    }
}

// Goes by the TIMG name alone; the CTEX name is not consulted.
int32_t off_file::surface_has_texture(int32_t s) const {
    return surfaces[static_cast<size_t>(s)].texture_image[0] != '\0' ? 1 : 0;
}

// Rewrites the stored name in place and returns a pointer into it, valid until the lists are
// cleared. "maps\wall.tga" becomes "maps\wall.txm" and "wall.txm" is returned; a second call gives
// the same. Ask surface_has_texture first, because afterwards the stored name is no longer empty.
const char* off_file::surface_texture_name(int32_t s) {
    off_name& image = surfaces[static_cast<size_t>(s)].texture_image;
    const size_t length = std::strlen(image.data());
    // A name shorter than its extension gets ".txm" after it.
    const size_t at = length >= 4 ? length - 4 : length;
    // Five bytes: the four characters and the terminator.
    std::memcpy(image.data() + at, ".txm", 5);
    // Only a backslash counts as a separator; a name with forward slashes comes back whole.
    const char* slash = std::strrchr(image.data(), '\\');
    return slash != nullptr ? slash + 1 : image.data();
}

vec3& off_file::surface_texture_size(vec3& out, int32_t s) const {
    out = surfaces[static_cast<size_t>(s)].texture_size;
    return out;
}

vec3& off_file::surface_texture_centre(vec3& out, int32_t s) const {
    out = surfaces[static_cast<size_t>(s)].texture_centre;
    return out;
}

// The lowest bit wins: flags 1 and 3 give axis 0, flags 2 gives 1, and with neither bit set the
// answer is 2.
int32_t off_file::surface_texture_axis(int32_t s) const {
    const uint32_t flags = surfaces[static_cast<size_t>(s)].texture_flags;
    if (flags & 1u) return 0;
    if (flags & 2u) return 1;
    return 2;
}

const off_type& off_file::face_type(int32_t f) const {
    return types[static_cast<size_t>(faces[static_cast<size_t>(f)].type)];
}

int32_t off_file::face_corner_count(int32_t f) const { return faces[static_cast<size_t>(f)].vertex_count; }

// Holds face_corner_count valid entries, in the reversed order read_face stores; they index the
// vertex list.
const int32_t* off_file::face_vertices(int32_t f) const { return faces[static_cast<size_t>(f)].vertices.data(); }

// read_face leaves no face without a surface, so for a loaded file this is the stored index.
int32_t off_file::face_surface_index(int32_t f) const {
    const int32_t s = faces[static_cast<size_t>(f)].surface;
    return s >= 0 ? s : 0;
}

// In the standard_ accessors k counts standard faces only. It is turned into a face index, then
// into that face's surface.
int32_t off_file::standard_has_texture(int32_t k) const { return surface_has_texture(face_surface_index(standard_face(k))); }

const char* off_file::standard_texture_name(int32_t k) { return surface_texture_name(face_surface_index(standard_face(k))); }

vec3& off_file::standard_texture_size(vec3& out, int32_t k) const {
    return surface_texture_size(out, face_surface_index(standard_face(k)));
}

vec3& off_file::standard_texture_centre(vec3& out, int32_t k) const {
    return surface_texture_centre(out, face_surface_index(standard_face(k)));
}

int32_t off_file::standard_texture_axis(int32_t k) const { return surface_texture_axis(face_surface_index(standard_face(k))); }

int32_t off_file::standard_is_river(int32_t k) const {
    return river_type >= 0 && faces[static_cast<size_t>(standard_face(k))].type == river_type ? 1 : 0;
}

const vec3& off_file::volume_node_position(int32_t v, int32_t n) const {
    return volumes[static_cast<size_t>(v)].nodes[static_cast<size_t>(n)].position;
}

float off_file::volume_node_radius(int32_t v, int32_t n) const {
    return volumes[static_cast<size_t>(v)].nodes[static_cast<size_t>(n)].radius;
}

// Sign and owner belong to the type, so volumes of one type share them.
int32_t off_file::volume_sign(int32_t v) const {
    return types[static_cast<size_t>(volumes[static_cast<size_t>(v)].type)].sign;
}

const char* off_file::volume_owner(int32_t v) const {
    return types[static_cast<size_t>(volumes[static_cast<size_t>(v)].type)].owner.data();
}

// The plain layout.

namespace {

// Marked noreturn: code after a failed check is not reached, so values can be used as indices
// right after it.
[[noreturn]] void plain_refuse(const token_file& reader, const char* format, int32_t value) {
    throw file_error(formatted(format, value, reader.name.data()));
}

int32_t plain_int(token_file& reader) {
    int32_t value = 0;
    if (!reader.read_int(value)) throw file_error(formatted("Premature end of file: %s", reader.name.data(), nullptr));
    return value;
}

int32_t plain_count(token_file& reader) {
    const int32_t value = plain_int(reader);
    if (value < 0) plain_refuse(reader, "Bad count:%d, in file:%s", value);
    return value;
}

float plain_float(token_file& reader) {
    float value = 0.0f;
    if (!reader.read_float(value)) throw file_error(formatted("Premature end of file: %s", reader.name.data(), nullptr));
    return value;
}

// Scales the three numbers and nothing else: unlike off_file::file_point it makes no flip_x_scale
// call.
vec3 plain_vector(token_file& reader, float scale) {
    vec3 v{};
    v.x = plain_float(reader) * scale;
    v.y = plain_float(reader) * scale;
    v.z = plain_float(reader) * scale;
    return v;
}

}  // namespace

// Takes its tokens from a reader the caller has opened, and neither opens nor closes it. Starting
// from a fresh model allows reuse; an error thrown midway leaves the model partly filled.
void plain_off_model::read(token_file& reader) {
    *this = plain_off_model{};
    char token[token_file::line_size]{};
    reader.next_token(token);
    // The header words are optional but must come in this order; each match moves on one token, so
    // token ends up holding the vertex count. "OFF scale 0.5 8 6 12" gives scale 0.5, 8 vertices,
    // 6 polygons and 12 in unused_count.
    if (same_without_case(token, "OFF")) reader.next_token(token);
    if (same_without_case(token, "TMOFF")) {
        texture_kind = 0;
        reader.next_token(token);
    }
    if (same_without_case(token, "GMOFF")) {
        texture_kind = 1;
        reader.next_token(token);
    }
    if (same_without_case(token, "FIXTURE")) {
        texture_kind = 2;
        reader.next_token(token);
    }
    if (same_without_case(token, "scale")) {
        scale = plain_float(reader);
        reader.next_token(token);
    }
    int vertex_count = 0;
    // The count is already in token, taken while looking for header words, so it is parsed from
    // there instead of being read again.
    if (std::sscanf(token, "%d", &vertex_count) != 1)
        throw file_error(formatted("Expected integer in %s", reader.name.data(), nullptr));
    if (vertex_count < 0) plain_refuse(reader, "Bad count:%d, in file:%s", vertex_count);
    const int32_t polygon_count = plain_count(reader);
    unused_count = plain_int(reader);
    // Only the textured kinds have this number in the file. Otherwise it is 0, and a polygon that
    // names a texture is refused.
    const int32_t texture_count = textured() ? plain_count(reader) : 0;

    textures.reserve(reserve_size(texture_count));
    for (int32_t t = 0; t < texture_count; ++t) {
        plain_off_texture texture;
        // This kind has one more word before the file name; the next read overwrites it.
        if (texture_kind == 2) reader.next_token(token);
        reader.next_token(token);
        if (std::strlen(token) >= texture.file_name.size())
            throw file_error(formatted("Name too long:%s, in file:%s", token, reader.name.data()));
        copy_text(texture.file_name, token);
        texture.size = plain_vector(reader, scale);
        texture.centre = plain_vector(reader, scale);
        texture.axis = plain_int(reader);
        if (texture.axis < 0 || texture.axis > 2) plain_refuse(reader, "Bad texture axis:%d, in file:%s", texture.axis);
        texture.detail = plain_int(reader);
        textures.push_back(texture);
    }

    vertices.reserve(reserve_size(vertex_count));
    for (int32_t v = 0; v < vertex_count; ++v) vertices.push_back(plain_vector(reader, scale));

    polygons.reserve(reserve_size(polygon_count));
    for (int32_t p = 0; p < polygon_count; ++p) {
        plain_off_polygon polygon;
        polygon.vertex_count = plain_int(reader);
        if (polygon.vertex_count < 3 || polygon.vertex_count > off_max_face_vertices)
            plain_refuse(reader, "Bad face vertex count:%d, in file:%s", polygon.vertex_count);
        // The corners keep the file's order here, unlike in off_file::read_face.
        for (int32_t i = 0; i < polygon.vertex_count; ++i) {
            const int32_t index = plain_int(reader);
            if (index < 0 || index >= vertex_count) plain_refuse(reader, "Bad vertex index:%d, in file:%s", index);
            polygon.vertices[static_cast<size_t>(i)] = index;
        }
        polygon.colour = plain_int(reader);
        // A value from 1024 up is not the colour itself: a texture index and then the colour
        // follow. "1024 2 7" gives texture 2 and colour 7, while "5" is colour 5 with no texture
        // index read.
        if (polygon.colour >= 1024) {
            polygon.texture = plain_int(reader);
            if (polygon.texture < 0 || polygon.texture >= texture_count)
                plain_refuse(reader, "Bad texture index:%d, in file:%s", polygon.texture);
            polygon.colour = plain_int(reader);
        }
        polygons.push_back(polygon);
    }
}
