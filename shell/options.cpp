/*
 * Turns the command line into global settings and game configuration fields. parse_command_line
 * lays down defaults, reads the registry's language, then matches each argument that begins with a
 * dash against one table whose entries apply themselves at once. Gore and debug output are only
 * noted in the parse state and applied after the last argument, as the final language load is. The
 * math error handler stands apart: it formats the error and stops the program.
 */
#include "shell/options.h"

#include "actors/weapon.h"
#include "base/data_file.h"
#include "base/global.h"
#include "base/mono_screen.h"
#include "base/profiler.h"
#include "base/registry_key.h"
#include "shell/start_up.h"
#include "base/string_table.h"
#include "base/config/game_config.h"
#include "base/config/game_mode.h"
#include "host/debug_output.h"
#include "host/mono.h"
#include "platform/direct_input.h"
#include "platform/display.h"
#include "platform/key_stream.h"
#include "platform/screen.h"
#include "render/palette_manager.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

std::string g_program_path;
// Cleared by -n3dfx and set back to 1 at the start of each parse.
int32_t g_3d_allowed = 1;
int32_t g_norand = 0;


namespace {

// Folds only A to Z, whatever the locale; other bytes must match exactly.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_no_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Joins the parts when the whole fits the field; an over-long value is refused
// and leaves the field as it was.
template <std::size_t N>
bool set_text(std::array<char, N>& field, std::string_view first, std::string_view second = {}) {
    // Equality is refused too, because the terminating zero needs a place: a field of 8 takes 7
    // characters.
    if (first.size() + second.size() >= N) return false;
    if (!first.empty()) std::memcpy(field.data(), first.data(), first.size());
    // An omitted second part is a view with a null pointer, which must not reach memcpy.
    if (!second.empty()) std::memcpy(field.data() + first.size(), second.data(), second.size());
    field[first.size() + second.size()] = '\0';
    return true;
}

// Called before either stream option opens its file, so a second such option replaces the first
// stream without leaking it. With no stream open it does nothing.
void close_key_stream() {
    if (g_key_stream != nullptr) std::fclose(g_key_stream);
    g_key_stream = nullptr;
}

// Uses the configured language as a file name, so "French" loads "French.txt"; English returns
// before any load. It runs when -local is met and again at the end of parsing, which covers a
// language that came from the registry.
void load_language() {
    const char* language = game_config_object.language.data();
    if (equal_no_case(language, "English")) return;
    // The field's size already counts its terminating zero, so four more bytes hold ".txt" after
    // the longest name.
    std::array<char, sizeof(game_config::language) + 4> file_name{};
    std::snprintf(file_name.data(), file_name.size(), "%s.txt", language);
    g_string_table.load(file_name.data());
    game_config_object.translated_texts = 1;
}

// Carries the position of the argument being handled, for options that need its text or its
// neighbours, and the two choices that wait until every argument has been seen.
struct parse_state {
    int count = 0;
    char** args = nullptr;
    int index = 0;
    // The text after the dash.
    const char* text = nullptr;
    // 0 is full, 1 low and 2 none. Each gore option overwrites it, so the last one given wins.
    int32_t gore = 1;
    // The debugger output shown on stderr.
    bool debug = false;

    // An argument that an option reads without consuming it; null past the end.
    const char* following(int offset) const {
        // following(1) is the argument after the option. The index does not move, so the main loop
        // still visits that argument, and passes over it when it has no leading dash.
        const int i = index + offset;
        return i < count ? args[i] : nullptr;
    }
};

// word compares the whole text and prefix its first characters, both ignoring case. letter and
// first_two are case-sensitive and ignore whatever follows, which is how -h and -o can carry a
// value in the same argument.
enum class match_kind { word, prefix, letter, first_two };

struct option_entry {
    const char* name;
    match_kind kind;
    std::size_t length;  // prefix length
    void (*apply)(parse_state&);
};

bool matches(const option_entry& option, const char* text) {
    const std::string_view given(text);
    switch (option.kind) {
        case match_kind::word: return equal_no_case(given, option.name);
        case match_kind::prefix:
            // The length test comes first so that a text shorter than the prefix is refused: "ca"
            // does not match "cap".
            return given.size() >= option.length &&
                   equal_no_case(given.substr(0, option.length), std::string_view(option.name).substr(0, option.length));
        case match_kind::letter: return !given.empty() && given[0] == option.name[0];
        case match_kind::first_two: return given.size() >= 2 && given[0] == option.name[0] && given[1] == option.name[1];
    }
    return false;
}

game_config& config() { return game_config_object; }

// The first match wins, so the order matters. A letter entry takes every text with that first
// letter that got past the entries above it, and longer names sharing the letter must stand before
// it: -flat reaches its own entry, while -fast falls through to "f" and turns the packs off. A new
// word placed after its letter entry would not be reached when typed in lower case.
const option_entry option_table[] = {
    {"3dfx", match_kind::word, 0, [](parse_state&) { config().hardware_3d = 1; }},
    {"n3dfx", match_kind::word, 0,
     [](parse_state&) {
         g_3d_allowed = 0;
         config().hardware_3d = 0;
     }},
    {"16M", match_kind::word, 0, [](parse_state&) { config().low_memory = 1; }},
    {"automonk", match_kind::word, 0, [](parse_state&) { g_automonk = 1; }},
    {"zefid", match_kind::prefix, 3, [](parse_state&) { g_scene_hidden = 1; }},
    {"cap", match_kind::prefix, 3,
     [](parse_state& s) {
         int n = 0;
         // The prefix test ignores case, the number's read does not: "-CAP3"
         // leaves the setting as it was. Every frame of the ring is a whole
         // screen buffer: a huge count is cut.
         if (std::sscanf(s.text, "cap%d", &n) == 1) g_capture_ring_size = std::min(n, capture_ring_size_max);
     }},
    {"cprofile", match_kind::word, 0, [](parse_state&) { g_cprofile = 1; }},
    {"skarn", match_kind::word, 0, [](parse_state&) { config().fast_attract = 1; }},
    {"debug", match_kind::word, 0, [](parse_state& s) { s.debug = true; }},
    {"diagfiles", match_kind::word, 0, [](parse_state&) { g_diag_files = !g_diag_files; }},
    {"duh", match_kind::word, 0, [](parse_state&) { config().ai_frozen = 1; }},
    {"frname:", match_kind::prefix, 7,
     [](parse_state& s) {
         auto& prefix = config().capture_prefix;
         // Copies at most three characters, so "frname:abcdef" gives "abc". strncpy writes no
         // terminating zero when it fills all three, hence the next line.
         std::strncpy(prefix.data(), s.text + 7, 3);
         prefix[3] = '\0';
     }},
    {"fullgore", match_kind::word, 0, [](parse_state& s) { s.gore = 0; }},
    {"lowgore", match_kind::word, 0, [](parse_state& s) { s.gore = 1; }},
    {"inventory", match_kind::word, 0, [](parse_state&) { config().inventory = 1; }},
    {"mono", match_kind::word, 0,
     [](parse_state& s) {
         // The debug output waits for the end of parsing, but the mono display is shown at once.
         s.debug = true;
         g_mono_off = 0;
         host::show_mono(true);
     }},
    {"nogore", match_kind::word, 0, [](parse_state& s) { s.gore = 2; }},
    {"nosoundcache", match_kind::word, 0, [](parse_state&) { g_no_sound_cache = 1; }},
    {"sharemouse", match_kind::word, 0, [](parse_state&) { g_share_mouse = 1; }},
    {"master", match_kind::word, 0, [](parse_state&) { game_mode::set(5); }},
    {"slave", match_kind::word, 0, [](parse_state&) { game_mode::set(4); }},
    {"krobe", match_kind::word, 0, [](parse_state&) { config().detailed_object_shadows = 1; }},
    {"killaudio", match_kind::word, 0, [](parse_state&) { g_kill_audio = 1; }},
    {"modex", match_kind::word, 0, [](parse_state&) { double_low_res = 0; }},
    {"singlethread", match_kind::word, 0, [](parse_state&) { threaded_flip = 0; }},
    {"a", match_kind::letter, 0, [](parse_state&) { config().antialias_mips = 1; }},
    {"flat", match_kind::word, 0, [](parse_state&) { config().flat_fixtures = 1; }},
    {"f", match_kind::letter, 0, [](parse_state&) { g_packs_on = 0; }},
    {"g", match_kind::word, 0, [](parse_state&) { config().build_palette_tables = 1; }},
    {"god", match_kind::word, 0, [](parse_state&) { config().god_mode = 1; }},
    {"h", match_kind::letter, 0, [](parse_state& s) { set_text(g_hero_folder, s.text + 1, "\\"); }},
    {"k", match_kind::letter, 0,
     [](parse_state& s) {
         close_key_stream();
         g_key_stream = std::fopen(s.text + 1, "wb");
         // A recording that cannot be written ends the program: the player is told the file and
         // the reason first, then fatal_error is called.
         if (g_key_stream == nullptr) {
             const std::string why = std::string("Talvane cannot write the key stream file \"") + (s.text + 1) +
                                     "\": " + std::strerror(errno) + ".";
             host::tell_player(why.c_str());
             fatal_error("Unable to open key stream");
         }
         // 0 means keys are written to the stream; the "!" option opens its file for reading and
         // sets 1.
         g_key_stream_playback = 0;
     }},
    {"local", match_kind::word, 0,
     [](parse_state& s) {
         const char* language = s.following(1);
         if (language == nullptr) return;
         // A name too long for the field leaves the earlier language in force, and nothing is
         // loaded.
         if (!set_text(config().language, language)) return;
         load_language();
     }},
    {"network", match_kind::word, 0, [](parse_state&) { set_text(g_data_path, "f:\\tav\\data\\"); }},
    {"m", match_kind::letter, 0, [](parse_state&) { g_sound_memory_report = 1; }},
    {"norand", match_kind::word, 0, [](parse_state&) { g_norand = 1; }},
    {"o", match_kind::letter, 0, [](parse_state& s) { set_text(g_data_path, s.text + 1, "\\"); }},
    {"salesdemo", match_kind::word, 0, [](parse_state&) { game_mode::set(8); }},
    {"sedit", match_kind::word, 0, [](parse_state&) { config().set_layout(1); }},
    {"logspeech", match_kind::word, 0, [](parse_state&) { g_log_speech = 1; }},
    {"t", match_kind::letter, 0, [](parse_state&) { config().real_time = 0; }},
    {"q", match_kind::letter, 0, [](parse_state&) { config().pixel_double = 1; }},
    {"livedsync", match_kind::word, 0, [](parse_state&) { g_quit_on_desync = 0; }},
    {"wad", match_kind::word, 0, [](parse_state&) { g_packs_on = 1; }},
    {"webdemo", match_kind::word, 0, [](parse_state&) { game_mode::set(7); }},
    {"window", match_kind::word, 0, [](parse_state&) { config().set_windowed(1); }},
    {"xluc", match_kind::prefix, 4,
     [](parse_state& s) {
         int n = 0;
         float a = 0.0f;
         float b = 0.0f;
         const char* first = s.following(1);
         const char* second = s.following(2);
         // Takes the form "-xluc2 0.5 0.25", with the index attached and two further arguments.
         // Everything is parsed before the call, so a missing or unreadable number changes
         // nothing. The prefix test ignores case but this read does not, so "-XLUC2" has no
         // effect.
         if (std::sscanf(s.text, "xluc%d", &n) != 1 || first == nullptr || second == nullptr) return;
         if (std::sscanf(first, "%f", &a) != 1 || std::sscanf(second, "%f", &b) != 1) return;
         set_translucency_params(n, a, b);
     }},
    {"2", match_kind::letter, 0, [](parse_state&) { g_squared_damage = 1; }},
    {"16", match_kind::first_two, 0,
     [](parse_state&) {
         // "-16m" in either case was already taken by the word entry near the top; other texts
         // starting with 16 arrive here.
         colour_mode_16 = 1;
         config().colour16 = 1;
     }},
    {"!", match_kind::letter, 0,
     [](parse_state& s) {
         close_key_stream();
         // A missing file is not reported: play goes on without a stream.
         g_key_stream = std::fopen(s.text + 1, "rb");
         g_key_stream_playback = 1;
     }},
};

// The program's folder: argument 0 up to its last separator.
std::string_view program_folder(std::string_view program) {
    // Both separators count, and the last one is kept so that "data\" can be appended directly:
    // "C:\game\run.exe" gives "C:\game\". A bare program name gives an empty folder and so a
    // relative data path.
    const std::size_t cut = program.find_last_of("/\\");
    return cut == std::string_view::npos ? std::string_view{} : program.substr(0, cut + 1);
}

}  // namespace

// Later sources overwrite earlier ones, so the order must stay: defaults first, then the registry,
// then the options from left to right. An option handled before the defaults would lose its
// setting.
void parse_command_line(int count, char** args) {
    g_3d_allowed = 1;
    // Copes with an empty or null argument list; the program path is then empty.
    g_program_path = (count > 0 && args != nullptr && args[0] != nullptr) ? args[0] : "";
    set_text(g_data_path, program_folder(g_program_path), "data\\");
    g_mono_off = 1;

    load_source_data_path();
    // Written first so that the field holds a language before the registry and -local have their
    // turn.
    set_text(game_config_object.language, "English");
    registry_key machine(1);
    machine.get_string("Language", game_config_object.language.data(), game_config_object.language.size());

    // Set before the options run, because -f clears it and -wad sets it; the later of the two
    // decides.
    g_packs_on = 1;
    parse_state state;
    state.count = count;
    state.args = args;
    state.gore = 1;

    for (int i = 1; i < count && args != nullptr; ++i) {
        const char* arg = args[i];
        // Arguments without a dash are passed over, among them the separate values of -local and
        // -xluc.
        if (arg == nullptr || arg[0] != '-') continue;
        state.index = i;
        // A lone dash leaves an empty text, which matches no entry; unknown options are likewise
        // ignored without a message.
        state.text = arg + 1;
        for (const option_entry& option : option_table) {
            if (matches(option, state.text)) {
                option.apply(state);
                break;
            }
        }
    }

    // Applied once after the loop, so the place of -debug or -mono among the arguments does not
    // matter.
    host::show_debug_output(state.debug);
    load_language();

    game_config& c = game_config_object;
    // The one noted choice sets three fields together. Only "none" switches the gore textures off;
    // full and low differ in the two levels alone.
    switch (state.gore) {
        case 0:
            c.gore_level = 0;
            c.gore_effects_level = 0;
            c.gore_textures_off = 0;
            break;
        case 2:
            c.gore_level = 2;
            c.gore_effects_level = 2;
            c.gore_textures_off = 1;
            break;
        // Low gore, which is also the result when no gore option was given.
        default:
            c.gore_level = 1;
            c.gore_effects_level = 1;
            c.gore_textures_off = 0;
            break;
    }
}

void math_error_handler(const math_error& error) {
    char text[256]{};
    // A null name prints as nothing, and snprintf cuts a long one to fit the buffer with its
    // terminating zero.
    std::snprintf(text, sizeof text, "Math error type: %d.  %s\n", error.type,
                  error.name != nullptr ? error.name : "");
    fatal_stop(text);
}
