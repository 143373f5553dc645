/*
 * Runs parse_command_line on made-up argument lists and checks the globals the options write.
 * Those globals outlast a test, so the fixtures reset them before and after each test, and the
 * option table also resets them before each row. The parse helper puts a fixed program path in
 * front of a test's arguments, and the expected data path follows from it. Tests that load a
 * language add a data set of their own and check the translations through g_string_table. Fatal
 * errors are checked in death tests, because they end the process.
 */
#include "shell/options.h"

#include "actors/weapon.h"

#include "base/data_file.h"
#include "base/errors.h"
#include "base/mono_screen.h"
#include "base/profiler.h"
#include "base/registry_key.h"
#include "shell/start_up.h"
#include "base/string_table.h"
#include "base/config/game_config.h"
#include "base/config/game_mode.h"
#include "host/clock.h"
#include "host/mono.h"
#include "host/registry_store.h"
#include "platform/direct_input.h"
#include "platform/display.h"
#include "platform/key_stream.h"
#include "platform/screen.h"
#include "render/palette_manager.h"
#include "tests/support/config_home.h"
#include "tests/support/data_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Puts back the state the option tests start from. The packs flag and the data path are not reset
// here: the tests count on the parser to set them anew, so the table's last row expects packs on
// although an earlier row turned them off.
void reset_option_state() {
    game_config_object = game_config();
    game_mode::set(0);
    std::snprintf(g_hero_folder.data(), g_hero_folder.size(), "the_hero");
    g_automonk = 0;
    g_scene_hidden = 0;
    g_sound_memory_report = 0;
    // Switches that an option turns off start at 1, so that the option's change can be seen: this
    // one for -livedsync, threaded_flip for -singlethread, double_low_res for -modex and
    // g_mono_off for -mono.
    g_quit_on_desync = 1;
    g_diag_files = 0;
    threaded_flip = 1;
    double_low_res = 1;
    g_capture_ring_size = 0;
    colour_mode_16 = 0;
    // The stream must be closed before the pointer is cleared, or the open file would be lost. A
    // test that closes it itself has to set the pointer to null, or this would close it twice.
    if (g_key_stream != nullptr) std::fclose(g_key_stream);
    g_key_stream = nullptr;
    g_key_stream_playback = 0;
    g_share_mouse = 0;
    g_kill_audio = 0;
    g_no_sound_cache = 0;
    g_log_speech = 0;
    g_squared_damage = 0;
    g_cprofile = 0;
    g_norand = 0;
    g_mono_off = 1;
    // The flag and the shown state are separate, and the -MONO row checks both, so both go back.
    host::show_mono(false);
    // A table left from an earlier parse would still count as loaded, and the checks that English
    // loads nothing would fail.
    g_string_table.unload();
}

// Runs the parser on "/opt/tav/talvane" followed by the given arguments.
void parse(std::vector<std::string> arguments) {
    // Argument 0 has to be in place before pointers are taken, since inserting can move the
    // strings. With no options the data path becomes "/opt/tav/data\".
    arguments.insert(arguments.begin(), "/opt/tav/talvane");
    std::vector<char*> pointers;
    for (std::string& a : arguments) pointers.push_back(a.data());
    // The closing null is left out of the count, as for main: two arguments give a count of 3 and
    // four pointers. The strings end with this call, so a value checked afterwards must not point
    // into them.
    pointers.push_back(nullptr);
    parse_command_line(static_cast<int>(arguments.size()), pointers.data());
}

// Makes EXPECT_EQ compare characters where two char pointers would be compared by address. The
// field must end in a zero.
std::string text(const char* field) { return field; }

class options_test : public ::testing::Test {
protected:
    void SetUp() override { reset_option_state(); }
    void TearDown() override { reset_option_state(); }

    // As a member it is made before SetUp and destroyed after TearDown, so it covers both resets.
    // The key stream test also keeps its file in this folder.
    test_support::temp_config_home config_home_;
};

// Language files come through the data layer, here a data set of the test's own.
class options_language_test : public test_support::data_set_test {
protected:
    // The data set is made first and taken down last, so the string table is unloaded while the
    // data set still exists.
    void SetUp() override {
        data_set_test::SetUp();
        reset_option_state();
        // After the first line come pairs, a text and then its translation: "Back" becomes "Bak".
        // The file's name is the language name with ".txt".
        write_data("Testish.txt", "txt 1\nBack\nBak\n");
    }
    void TearDown() override {
        reset_option_state();
        data_set_test::TearDown();
    }

    test_support::temp_config_home config_home_;
};

// One row of the option table: the arguments after the program path, and the expectations to run
// once they are parsed.
struct option_case {
    std::vector<std::string> arguments;
    std::function<void()> check;
};

}  // namespace

TEST_F(options_test, defaults_without_options) {
    parse({});
    EXPECT_EQ(g_program_path, "/opt/tav/talvane");
    // The program's folder keeps its own slashes, while the part added to it ends in a backslash.
    EXPECT_EQ(text(g_data_path.data()), "/opt/tav/data\\");
    // An empty "SrcPath" is no second root, not the file system's "/data/".
    EXPECT_EQ(text(g_source_data_root.data()), "");
    EXPECT_EQ(text(game_config_object.language.data()), "English");
    EXPECT_EQ(g_packs_on, 1);
    EXPECT_EQ(g_mono_off, 1);
    EXPECT_EQ(g_3d_allowed, 1);
    EXPECT_EQ(game_config_object.translated_texts, 0);
    EXPECT_EQ(game_config_object.gore_level, 1);
    EXPECT_EQ(game_config_object.gore_effects_level, 1);
    EXPECT_EQ(game_config_object.gore_textures_off, 0);
    EXPECT_EQ(game_mode::type, 0);
}

TEST_F(options_test, each_option_sets_what_it_names) {
    // The reference stays good through the loop because the reset assigns a new value to the same
    // object. The rows' checks read through it after each parse.
    game_config& c = game_config_object;
    // Where options conflict, the later one wins: "-f -wad" leaves packs on and "-wad -f" leaves
    // them off. -diagfiles flips its flag, so giving it twice ends at 0. -frname: keeps three
    // characters, so "abcdef" becomes "abc".
    const option_case cases[] = {
        // Word options ignore case; letter options take the first character as written.
        {{"-MONO"}, [] { EXPECT_EQ(g_mono_off, 0); EXPECT_TRUE(host::mono_shown()); }},
        {{"-mono"}, [] { EXPECT_EQ(g_mono_off, 0); }},
        {{"-A"}, [&] { EXPECT_EQ(c.antialias_mips, 0); }},
        {{"-a"}, [&] { EXPECT_EQ(c.antialias_mips, 1); }},
        {{"-apple"}, [&] { EXPECT_EQ(c.antialias_mips, 1); }},
        {{"-Automonk"}, [&] { EXPECT_EQ(g_automonk, 1); EXPECT_EQ(c.antialias_mips, 0); }},
        // Word options come first: mono, master and modex before m.
        {{"-monkey"}, [] { EXPECT_EQ(g_sound_memory_report, 1); EXPECT_EQ(g_mono_off, 1); }},
        {{"-master"}, [] { EXPECT_EQ(game_mode::type, 5); EXPECT_EQ(game_mode::features, 1); EXPECT_EQ(g_sound_memory_report, 0); }},
        {{"-modex"}, [] { EXPECT_EQ(double_low_res, 0); EXPECT_EQ(g_sound_memory_report, 0); }},
        {{"-M"}, [] { EXPECT_EQ(g_sound_memory_report, 0); }},
        // flat and fullgore before f.
        {{"-flat"}, [&] { EXPECT_EQ(c.flat_fixtures, 1); EXPECT_EQ(g_packs_on, 1); }},
        {{"-fullgore"}, [&] { EXPECT_EQ(c.gore_level, 0); EXPECT_EQ(c.gore_effects_level, 0); EXPECT_EQ(c.gore_textures_off, 0); EXPECT_EQ(g_packs_on, 1); }},
        {{"-fish"}, [] { EXPECT_EQ(g_packs_on, 0); }},
        {{"-f", "-wad"}, [] { EXPECT_EQ(g_packs_on, 1); }},
        {{"-wad", "-f"}, [] { EXPECT_EQ(g_packs_on, 0); }},
        // 16M before 16; 16 by its first two characters.
        {{"-16M"}, [&] { EXPECT_EQ(c.low_memory, 1); EXPECT_EQ(colour_mode_16, 0); }},
        {{"-16m"}, [&] { EXPECT_EQ(c.low_memory, 1); EXPECT_EQ(colour_mode_16, 0); }},
        {{"-16"}, [&] { EXPECT_EQ(colour_mode_16, 1); EXPECT_EQ(c.colour16, 1); EXPECT_EQ(c.low_memory, 0); }},
        {{"-16bit"}, [&] { EXPECT_EQ(colour_mode_16, 1); EXPECT_EQ(c.low_memory, 0); }},
        {{"-1"}, [] { EXPECT_EQ(colour_mode_16, 0); }},
        {{"-2x"}, [] { EXPECT_EQ(g_squared_damage, 1); }},
        // cap reads a number; capture matches the cap test and leaves it, and
        // so does the test in capitals: the number's read wants "cap".
        {{"-cap5"}, [] { EXPECT_EQ(g_capture_ring_size, 5); }},
        {{"-CAP3"}, [] { EXPECT_EQ(g_capture_ring_size, 0); }},
        {{"-cap5", "-Cap3"}, [] { EXPECT_EQ(g_capture_ring_size, 5); }},
        {{"-cap5", "-capture"}, [] { EXPECT_EQ(g_capture_ring_size, 5); }},
        // Each frame of the ring is a whole screen buffer: a huge count is cut.
        {{"-cap2000000000"}, [] { EXPECT_EQ(g_capture_ring_size, capture_ring_size_max); }},
        {{"-cprofile"}, [] { EXPECT_EQ(g_cprofile, 1); }},
        {{"-zefid"}, [] { EXPECT_EQ(g_scene_hidden, 1); }},
        {{"-ZEFxyz"}, [] { EXPECT_EQ(g_scene_hidden, 1); }},
        {{"-skarn"}, [&] { EXPECT_EQ(c.fast_attract, 1); }},
        {{"-krobe"}, [&] { EXPECT_EQ(c.detailed_object_shadows, 1); }},
        {{"-duh"}, [&] { EXPECT_EQ(c.ai_frozen, 1); }},
        {{"-diagfiles"}, [] { EXPECT_EQ(g_diag_files, 1); }},
        {{"-diagfiles", "-DIAGFILES"}, [] { EXPECT_EQ(g_diag_files, 0); }},
        {{"-frname:abcdef"}, [&] { EXPECT_EQ(text(c.capture_prefix.data()), "abc"); }},
        {{"-frname:x"}, [&] { EXPECT_EQ(text(c.capture_prefix.data()), "x"); }},
        {{"-frname"}, [&] { EXPECT_EQ(text(c.capture_prefix.data()), "FR"); }},
        {{"-nogore"}, [&] { EXPECT_EQ(c.gore_level, 2); EXPECT_EQ(c.gore_effects_level, 2); EXPECT_EQ(c.gore_textures_off, 1); }},
        {{"-nogore", "-lowgore"}, [&] { EXPECT_EQ(c.gore_level, 1); EXPECT_EQ(c.gore_textures_off, 0); }},
        {{"-inventory"}, [&] { EXPECT_EQ(c.inventory, 1); }},
        {{"-nosoundcache"}, [] { EXPECT_EQ(g_no_sound_cache, 1); }},
        {{"-killaudio"}, [] { EXPECT_EQ(g_kill_audio, 1); }},
        {{"-sharemouse"}, [] { EXPECT_EQ(g_share_mouse, 1); }},
        {{"-slave"}, [] { EXPECT_EQ(game_mode::type, 4); }},
        {{"-webdemo"}, [] { EXPECT_EQ(game_mode::type, 7); EXPECT_EQ(game_mode::features, 12); }},
        {{"-salesdemo"}, [] { EXPECT_EQ(game_mode::type, 8); EXPECT_EQ(game_mode::features, 60); }},
        {{"-singlethread"}, [] { EXPECT_EQ(threaded_flip, 0); }},
        {{"-g"}, [&] { EXPECT_EQ(c.build_palette_tables, 1); }},
        {{"-gx"}, [&] { EXPECT_EQ(c.build_palette_tables, 0); EXPECT_EQ(c.god_mode, 0); }},
        {{"-GOD"}, [&] { EXPECT_EQ(c.god_mode, 1); }},
        {{"-hsir_knight"}, [] { EXPECT_EQ(text(g_hero_folder.data()), "sir_knight\\"); }},
        {{"-norand"}, [] { EXPECT_EQ(g_norand, 1); }},
        {{"-network"}, [] { EXPECT_EQ(text(g_data_path.data()), "f:\\tav\\data\\"); }},
        {{"-o/srv/tav"}, [] { EXPECT_EQ(text(g_data_path.data()), "/srv/tav\\"); }},
        {{"-sedit"}, [&] { EXPECT_EQ(c.layout, 1); EXPECT_EQ(view_bottom, 239); }},
        {{"-logspeech"}, [] { EXPECT_EQ(g_log_speech, 1); }},
        {{"-t"}, [&] { EXPECT_EQ(c.real_time, 0); }},
        {{"-T"}, [&] { EXPECT_EQ(c.real_time, 1); }},
        {{"-quick"}, [&] { EXPECT_EQ(c.pixel_double, 1); }},
        {{"-livedsync"}, [] { EXPECT_EQ(g_quit_on_desync, 0); }},
        {{"-window"}, [&] { EXPECT_EQ(c.windowed, 1); }},
        {{"-3DFX"}, [&] { EXPECT_EQ(c.hardware_3d, 1); EXPECT_EQ(g_3d_allowed, 1); }},
        {{"-3dfx", "-n3dfx"}, [&] { EXPECT_EQ(c.hardware_3d, 0); EXPECT_EQ(g_3d_allowed, 0); }},
        // Arguments without a dash, a bare dash and unknown options do nothing.
        {{"mono", "-", "-zz", "-xyzzy"}, [&] { EXPECT_EQ(g_mono_off, 1); EXPECT_EQ(g_packs_on, 1); }},
    };
    for (const option_case& oc : cases) {
        // Without a reset for each row, the 5 from "-cap5" would still be there when "-CAP3"
        // expects 0.
        reset_option_state();
        std::string joined;
        for (const std::string& a : oc.arguments) joined += a + " ";
        // The rows share one loop, so a failure inside a check is told apart by the arguments
        // printed with it.
        SCOPED_TRACE(joined);
        parse(oc.arguments);
        oc.check();
    }
}

TEST_F(options_language_test, local_takes_the_next_argument_as_the_language) {
    parse({"-local", "Testish"});
    EXPECT_EQ(text(game_config_object.language.data()), "Testish");
    EXPECT_EQ(game_config_object.translated_texts, 1);
    EXPECT_EQ(g_string_table.loaded, 1);
    EXPECT_STREQ(g_string_table.translate("Back"), "Bak");

    reset_option_state();
    // English is matched without regard to case and needs no language file, so none is written for
    // it. The name is still kept as typed.
    parse({"-local", "english"});
    EXPECT_EQ(text(game_config_object.language.data()), "english");
    EXPECT_EQ(game_config_object.translated_texts, 0);

    // The language is read, not consumed: "-mono" after -local is still an option.
    reset_option_state();
    // The parser loads the language named "-mono", so its file must exist or the parse would
    // throw. The first line alone is enough for a file without translations.
    write_data("-mono.txt", "txt 1\n");
    parse({"-local", "-mono"});
    EXPECT_EQ(g_mono_off, 0);
    EXPECT_EQ(text(game_config_object.language.data()), "-mono");
}

// The registry's "Language" is the default; a missing one is stored as
// "English", a missing "SrcPath" as the empty text.
TEST_F(options_language_test, the_machine_key_gives_the_language_and_the_second_root) {
    // This parse stores the defaults that are read back below, so it has to come before the reads.
    parse({});
    registry_key machine(1);
    // The "?" shows that the reads wrote to the buffers: an untouched source would still hold "?"
    // and not the empty text.
    char language[32] = "?";
    char source[64] = "?";
    machine.get_string("Language", language);
    machine.get_string("SrcPath", source);
    EXPECT_STREQ(language, "English");
    EXPECT_STREQ(source, "");
    EXPECT_EQ(g_string_table.loaded, 0);

    machine.set_string("Language", "Testish");
    machine.set_string("SrcPath", "/srv/tav");
    parse({});
    EXPECT_EQ(text(game_config_object.language.data()), "Testish");
    EXPECT_EQ(game_config_object.translated_texts, 1);
    EXPECT_STREQ(g_string_table.translate("Back"), "Bak");
    // The second root is the stored text with "\data\" added, unlike the empty one, which stays
    // empty.
    EXPECT_EQ(text(g_source_data_root.data()), "/srv/tav\\data\\");

    // -local English overrides the registry and loads nothing.
    reset_option_state();
    // The registry still says "Testish" here. The reset above has unloaded the table of the parse
    // before, so a loaded table could only come from this parse.
    parse({"-local", "ENGLISH"});
    EXPECT_EQ(g_string_table.loaded, 0);
    EXPECT_EQ(game_config_object.translated_texts, 0);
}

// The error leaves the parser as an exception for the caller, whereas a key stream that cannot be
// created ends the process.
TEST_F(options_language_test, a_missing_language_file_is_a_file_error) {
    EXPECT_THROW(parse({"-local", "Klingon"}), file_error);
}

TEST_F(options_test, xluc_sets_the_translucency_parameters) {
    // The reset does not cover these two tables, so the test saves entry 1 and puts it back at the
    // end. The checks between are EXPECT, not ASSERT, so that a failed one still reaches the
    // restore.
    const float factor = translucency_factor[1];
    const float opacity = translucency_opacity[1];
    // The digit picks the entry, and the next two arguments are its factor and opacity. 0.5 and
    // 0.25 are exact in binary, so they can be compared without a tolerance.
    parse({"-xluc1", "0.5", "0.25"});
    EXPECT_EQ(translucency_factor[1], 0.5f);
    EXPECT_EQ(translucency_opacity[1], 0.25f);
    // The word matches in capitals, the number's read only after "xluc".
    parse({"-XLUC1", "0.75", "0.5"});
    EXPECT_EQ(translucency_factor[1], 0.5f);
    EXPECT_EQ(translucency_opacity[1], 0.25f);
    translucency_factor[1] = factor;
    translucency_opacity[1] = opacity;
}

// The option is the last argument, or has too few after it, so reading on would meet the closing
// null. The -xluc calls have no checks of their own: they pass when parse returns.
TEST_F(options_test, options_that_read_further_arguments_stop_at_the_end_of_the_list) {
    parse({"-local"});
    EXPECT_EQ(text(game_config_object.language.data()), "English");
    EXPECT_EQ(game_config_object.translated_texts, 0);
    parse({"-xluc1"});
    parse({"-xluc1", "0.5"});
    parse({"-xluc2", "0.5", "0.25"});
    parse({"-xluc", "a", "b"});
}

TEST_F(options_test, over_long_values_are_refused_and_never_overrun) {
    const std::string long_text(400, 'p');
    // The path, the folder and the language are refused whole and keep their earlier or default
    // values, while the prefix is cut to three characters. The reset's "the_hero" has no
    // backslash, which shows that -h wrote nothing.
    parse({"-o" + long_text, "-h" + long_text, "-local", long_text, "-frname:" + long_text});
    EXPECT_EQ(text(g_data_path.data()), "/opt/tav/data\\");
    EXPECT_EQ(text(g_hero_folder.data()), "the_hero");
    EXPECT_EQ(text(game_config_object.language.data()), "English");
    EXPECT_EQ(text(game_config_object.capture_prefix.data()), "ppp");

    // 254 characters and the backslash still fit the 256-byte field.
    const std::string fits(254, 'q');
    parse({"-o" + fits});
    EXPECT_EQ(text(g_data_path.data()), fits + "\\");
    // 255 characters, the backslash and the closing zero need 257 bytes, one too many. The result
    // is the default path and not the one accepted just before, because each parse works it out
    // again.
    parse({"-o" + fits + "q"});
    EXPECT_EQ(text(g_data_path.data()), "/opt/tav/data\\");
}

// The folder is what stands up to the last slash or backslash, and a bare program name leaves just
// "data\".
TEST_F(options_test, data_path_is_the_program_folder_plus_data) {
    const struct {
        const char* program;
        const char* data_path;
    } cases[] = {{"/usr/games/talvane", "/usr/games/data\\"},
                 {"./talvane", "./data\\"},
                 {"talvane", "data\\"},
                 {"c:\\games\\tav\\TALVANE.EXE", "c:\\games\\tav\\data\\"}};
    for (const auto& c : cases) {
        // The parser takes writable char pointers, so the literal is copied. It is called directly
        // because the parse helper would put its own program path first.
        std::string program = c.program;
        char* args[] = {program.data(), nullptr};
        parse_command_line(1, args);
        EXPECT_EQ(text(g_data_path.data()), c.data_path) << c.program;
    }
}

TEST_F(options_test, key_streams_open_for_recording_and_playback) {
    const std::string path = (config_home_.path() / "keys.bin").string();
    parse({"-k" + path});
    ASSERT_NE(g_key_stream, nullptr);
    EXPECT_EQ(g_key_stream_playback, 0);
    // Closing the file writes the text out, so that playback can read it. Getting 's' back shows
    // that playback opens the same file at its start and does not empty it.
    std::fputs("seed", g_key_stream);
    std::fclose(g_key_stream);
    g_key_stream = nullptr;

    parse({"-!" + path});
    ASSERT_NE(g_key_stream, nullptr);
    EXPECT_EQ(g_key_stream_playback, 1);
    EXPECT_EQ(std::fgetc(g_key_stream), 's');
    std::fclose(g_key_stream);
    g_key_stream = nullptr;
    std::remove(path.c_str());

    // A missing play-back file is not reported.
    parse({"-!" + path + ".missing"});
    // Playback mode stays on although no stream is open, so the flag alone does not mean that
    // there is a file to read.
    EXPECT_EQ(g_key_stream, nullptr);
    EXPECT_EQ(g_key_stream_playback, 1);
}

// The statement runs in a child process, so the clock and the registry store set there do not
// reach other tests. The store has to be set before parse, which reads the registry.
TEST(options_death_test, a_key_stream_that_cannot_be_created_is_fatal) {
    EXPECT_EXIT(
        {
            host::use_virtual_clock(0);
            host::set_registry_store(std::make_unique<host::memory_registry_store>());
            parse({"-k/nonexistent-folder/keys.bin"});
        },
        ::testing::ExitedWithCode(255), "Unable to open key stream");
}

// The pattern is anchored at both ends, so the child may write nothing but this line to stderr.
// Type 1 and the name "sqrt" give "Math error type: 1.  sqrt", with two spaces.
TEST(options_death_test, math_errors_stop_the_program) {
    EXPECT_EXIT(
        {
            host::use_virtual_clock(0);
            math_error e;
            e.type = 1;
            e.name = "sqrt";
            math_error_handler(e);
        },
        ::testing::ExitedWithCode(255), "^Math error type: 1\\.  sqrt\n$");
}
