#include "shell/start_up.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "base/errors.h"
#include "base/global.h"
#include "base/config/game_config.h"
#include "shell/options.h"
#include "ui/page.h"
#include "frontend/tavmenus.h"
#include "game/game.h"
#include "host/clock.h"
#include "host/audio.h"
#include "host/haptic.h"
#include "host/input.h"
#include "platform/direct_input.h"
#include "platform/force_feedback.h"
#include "platform/music.h"
#include "platform/sound_system.h"
#include "platform/key_stream.h"
#include "platform/screen.h"
#include "tests/support/data_fixture.h"
#include "tests/support/start_up_data.h"
#include "world/entity_names.h"

namespace {

// Counts its closes, so a test can tell one close by shut_down from none or two.
class closing_page : public page {
public:
    closing_page() : page("p") {}
    void close() override { ++closes; }
    int closes = 0;
};

// The count is static because the object is gone by the time a test looks at it. Nothing resets
// it, so it carries over between tests in one process.
struct counted_game : game {
    ~counted_game() override { ++deleted; }
    static inline int deleted = 0;
};

// Copies a list into a vector, so that one EXPECT_EQ compares length, order and text together and
// prints both sides on failure.
std::vector<std::string> items(const static_array<std::string>& list) {
    return std::vector<std::string>(list.begin(), list.end());
}

class start_up_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        // This value is the random seed whenever neither norand nor a played-back stream supplies
        // one; the seed tests below expect exactly 123456.
        host::use_virtual_clock(123456);
        input_ = &host::use_memory_input();
        const std::string root = data_.string() + "/";
        // Strictly less, so that at least one zero byte remains after the path. std::string::copy
        // writes no terminator; the fill before it provides one.
        ASSERT_LT(root.size(), g_data_path.size());
        g_data_path.fill('\0');
        root.copy(g_data_path.data(), root.size());
        test_support::write_start_up_lists(data_);
        // Plain files; the lists' packed reads have cases of their own.
        g_packs_on = 0;
        reset_key_stream_state();
        audio_ = &host::use_memory_audio();
        force_ = &host::use_recording_force_library();
    }
    // Also runs after tests that never called start_up, that saw it throw, or that already shut
    // everything down, so each step here has to cope with having nothing to undo.
    void TearDown() override {
        for (sample_ref& sound : shared_sounds) sound.release();
        close_music();
        stop_sound_system();
        host::use_sdl_audio();
        host::use_sdl_force_library();
        free_start_up_lists();
        host::use_sdl_input();
        host::use_real_clock();
        g_norand = 0;
        // A test that puts a temporary file in g_key_stream leaves the closing to this line. The
        // null check is needed because fclose does not accept a null pointer.
        if (g_key_stream != nullptr) std::fclose(g_key_stream);
        g_key_stream = nullptr;
        g_key_stream_playback = 0;
        reset_key_stream_state();
        g_data_path.fill('\0');
        current_page = nullptr;
        data_set_test::TearDown();
    }

    // These point at objects the host hands out by reference; the fixture does not own or delete
    // them.
    host::memory_input* input_ = nullptr;
    host::memory_audio* audio_ = nullptr;
    host::recording_force_library* force_ = nullptr;
};

TEST_F(start_up_test, makes_the_first_page_current_reads_the_lists_and_creates_the_mouse) {
    // A third name beside the two fixed ones, so the count of 2 below shows that start_up discards
    // names from before.
    intern_entity_name("left over", 1);
    // Any value other than 0 would do: it makes the later check prove that start_up writes the
    // field.
    game_config_object.language_index = 5;
    start_up();
    EXPECT_EQ(current_page, g_first_page);
    EXPECT_EQ(entity_names().count, 2) << "only the two fixed entity names are left";
    EXPECT_EQ(game_config_object.language_index, 0);
    EXPECT_EQ(items(terrain_folders), (std::vector<std::string>{"yard"}));
    EXPECT_EQ(items(terrain_titles), (std::vector<std::string>{"Castle Yard"}));
    // The character lists open with a "None" entry that is not in the file. The folder is the part
    // of the entry before the backslash, so "kara\\kara.act" gives "kara".
    EXPECT_EQ(items(actor_entries), (std::vector<std::string>{"None", "kara\\kara.act"}));
    EXPECT_EQ(items(actor_folders), (std::vector<std::string>{"None", "kara"}));
    EXPECT_EQ(items(actor_titles), (std::vector<std::string>{"None", "Kara"}));
    EXPECT_TRUE(input_->state(host::input_kind::mouse).created);

    // Lists already read are kept: a second start-up reads nothing again.
    test_support::write_file(data_ / "misc" / "terrains.lst", "other Other Place\n");
    start_up();
    EXPECT_EQ(items(terrain_folders), (std::vector<std::string>{"yard"}));
    EXPECT_EQ(actor_entries.count(), 2);
}

TEST_F(start_up_test, norand_repeats_the_runtime_sequence_whatever_the_clock) {
    g_norand = 1;
    start_up();
    // Braced initialisers are evaluated from left to right, so the three calls are stored in the
    // order drawn.
    const std::vector<int32_t> first{runtime_rand(), runtime_rand(), runtime_rand()};
    // Moves the clock so that a seed taken from it would differ; the equal sequence can then only
    // come from norand.
    host::advance_virtual_clock(999);
    start_up();
    EXPECT_EQ((std::vector<int32_t>{runtime_rand(), runtime_rand(), runtime_rand()}), first);

    g_norand = 0;
    start_up();
    EXPECT_NE((std::vector<int32_t>{runtime_rand(), runtime_rand(), runtime_rand()}), first);
}

// The seed heads a recorded key stream and is taken back from it on play-back,
// unless norand fixes it.
TEST_F(start_up_test, a_recorded_seed_is_written_and_played_back) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    g_key_stream = stream;
    start_up();
    const int32_t recorded = runtime_rand();
    // Four bytes exactly: start_up records the seed and nothing after it.
    ASSERT_EQ(std::ftell(stream), 4);
    std::rewind(stream);
    unsigned char bytes[4] = {};
    ASSERT_EQ(std::fread(bytes, 1, 4, stream), 4u);
    // The seed is stored lowest byte first: 123456 is 0x0001E240, so the file holds 40 E2 01 00.
    EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24, 123456);

    std::rewind(stream);
    g_key_stream_playback = 1;
    // With the clock moved on, getting the recorded number again shows that the seed came from the
    // stream.
    host::advance_virtual_clock(5000);
    start_up();
    EXPECT_EQ(runtime_rand(), recorded);
    EXPECT_FALSE(g_key_stream_state.ended);

    g_norand = 1;
    start_up();
    const int32_t fixed = runtime_rand();
    // The start-up before this found the stream read to its end; the next finds the seed there
    // again. The same number both times shows that norand wins in either state.
    std::rewind(stream);
    start_up();
    EXPECT_EQ(runtime_rand(), fixed);
    EXPECT_NE(fixed, recorded);
}

TEST_F(start_up_test, a_stream_too_short_for_the_seed_ends_play_back_and_keeps_the_clock_seed) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    // Two bytes where the seed needs four, so the read comes up short.
    std::fputs("ab", stream);
    std::rewind(stream);
    g_key_stream = stream;
    g_key_stream_playback = 1;
    start_up();
    const int32_t played = runtime_rand();
    EXPECT_TRUE(g_key_stream_state.ended);

    // Seeding by hand with the clock's value must give the same number, which shows that the two
    // bytes read did not leak into the seed.
    seed_runtime_rand(123456);
    EXPECT_EQ(runtime_rand(), played);
}

TEST_F(start_up_test, a_missing_list_is_a_file_error) {
    std::filesystem::remove(data_ / "misc" / "ACTORS.LST");
    // Caught by hand instead of with EXPECT_THROW, because the message is checked as well as the
    // type.
    try {
        start_up();
        FAIL() << "no error";
    } catch (const file_error& error) {
        EXPECT_STREQ(error.what(), "Couldn't open misc\\ACTORS.LST");
    }
}

TEST_F(start_up_test, starts_sound_music_and_force_feedback_and_shut_down_stops_them) {
    start_up();
    EXPECT_TRUE(sound_is_on());
    EXPECT_EQ(g_music.song_count, 1);
    EXPECT_EQ(force_->inits, 1);
    EXPECT_EQ(force_block_field(force_field::size), 252);
    EXPECT_EQ(force_block_field(force_field::on), 1);
    // Slot 8 is the one shared sound expected to stay empty after start-up; the streamed index
    // names the slot that fails.
    for (int i = 0; i < shared_sound_count; ++i) EXPECT_EQ(static_cast<bool>(shared_sounds[static_cast<std::size_t>(i)]), i != 8) << i;
    EXPECT_STREQ(shared_sounds[6].get()->name.data(), "s_snikt");
    shut_down();
    EXPECT_FALSE(sound_is_on());
    EXPECT_EQ(force_->exits, 1);
    EXPECT_EQ(g_music.song_count, 0);
    EXPECT_EQ(sample_list().count(), 0);
    for (const sample_ref& sound : shared_sounds) EXPECT_FALSE(sound);
}

TEST_F(start_up_test, shut_down_releases_in_order_and_skips_what_is_not_there) {
    start_up();
    closing_page p;
    current_page = &p;
    // Handed over to shut_down, which deletes the game and clears the pointer.
    game_object = new counted_game;
    // Set only after start_up, so no seed is written to it; shut_down must leave the pointer null.
    g_key_stream = std::tmpfile();
    shut_down();
    EXPECT_EQ(p.closes, 1);
    EXPECT_EQ(counted_game::deleted, 1);
    EXPECT_EQ(game_object, nullptr);
    EXPECT_EQ(g_key_stream, nullptr);
    EXPECT_FALSE(g_direct_input);
    EXPECT_EQ(terrain_folders.count(), 0);
    EXPECT_EQ(terrain_titles.count(), 0);
    EXPECT_EQ(actor_entries.count(), 0);
    EXPECT_EQ(actor_folders.count(), 0);
    EXPECT_EQ(actor_titles.count(), 0);
    EXPECT_EQ(g_screen.display, nullptr);
    current_page = nullptr;
    shut_down();  // no page and never a game: nothing to do twice
    EXPECT_EQ(counted_game::deleted, 1);

    // The next start-up reads the lists again.
    start_up();
    // A start_up alone keeps lists it finds filled, so these counts depend on shut_down having
    // emptied them.
    EXPECT_EQ(terrain_folders.count(), 1);
    EXPECT_EQ(actor_entries.count(), 2);
}

// One pair of list files and what the readers must make of them. The three character lists include
// the leading "None", even when the file is empty.
struct list_case {
    // Becomes part of the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char* name;
    const char* terrains;
    const char* actors;
    bool packed;
    std::vector<std::string> folders;
    std::vector<std::string> titles;
    std::vector<std::string> entries;
    std::vector<std::string> actor_folder_list;
    std::vector<std::string> actor_title_list;
};

class start_up_list_test : public start_up_test, public testing::WithParamInterface<list_case> {};

TEST_P(start_up_list_test, reads_the_records_as_the_formats_say) {
    const list_case& c = GetParam();
    if (c.packed) {
        // The plain lists from SetUp are still on disk. Each packed case expects a result that
        // differs from them in at least one list, so reading the wrong source would show.
        g_packs_on = 1;
        writers::atd_writer pack;
        pack.add_text("terrains.lst", c.terrains);
        pack.add_text("ACTORS.LST", c.actors);
        // An entry behind the lists: a read must stop at the list's own end.
        pack.add_text("zz.txt", "behind The Lists\n");
        write_pack("misc.atd", pack);
    } else {
        test_support::write_file(data_ / "misc" / "terrains.lst", c.terrains);
        test_support::write_file(data_ / "misc" / "ACTORS.LST", c.actors);
    }
    read_terrain_list();
    read_actor_list();
    EXPECT_EQ(items(terrain_folders), c.folders);
    EXPECT_EQ(items(terrain_titles), c.titles);
    EXPECT_EQ(items(actor_entries), c.entries);
    EXPECT_EQ(items(actor_folders), c.actor_folder_list);
    EXPECT_EQ(items(actor_titles), c.actor_title_list);
}

using strings = std::vector<std::string>;

// Two cases traced: a terrain folder holds 19 characters, so "abcdefghijklmnopqrstuvwxyz Title"
// gives the folder "abcdefghijklmnopqrs" and the title "tuvwxyz Title". A character record is
// dropped when the file ends within its first word, as with a bare "brom", but kept when it ends
// within the title, as with "brom Brom".
INSTANTIATE_TEST_SUITE_P(
    lists, start_up_list_test,
    testing::Values(
        list_case{"ending_in_line_ends", "yard Castle Yard\nmarsh Fen\n", "kara\\kara.act Kara\nbrom Brom\n", false,
                  strings{"yard", "marsh"}, strings{"Castle Yard", "Fen"}, strings{"None", "kara\\kara.act", "brom"},
                  strings{"None", "kara", "brom"}, strings{"None", "Kara", "Brom"}},
        // The last terrain runs into the end of the file and is dropped; the
        // last character is kept, since only its first word is tested.
        list_case{"without_a_last_line_end", "yard Castle Yard\nmarsh Fen", "kara\\kara.act Kara\nbrom Brom", false,
                  strings{"yard"}, strings{"Castle Yard"}, strings{"None", "kara\\kara.act", "brom"},
                  strings{"None", "kara", "brom"}, strings{"None", "Kara", "Brom"}},
        list_case{"packed_without_a_last_line_end", "yard Castle Yard\nmarsh Fen", "kara Kara\nbrom", true,
                  strings{"yard"}, strings{"Castle Yard"}, strings{"None", "kara"}, strings{"None", "kara"},
                  strings{"None", "Kara"}},
        // Inside a pack the scan must give back the character it pushed back,
        // or the line end after the last record is lost with that record.
        list_case{"packed_ending_in_line_ends", "yard Castle Yard\nmarsh Fen\n", "kara\\kara.act Kara\nbrom Brom\n",
                  true, strings{"yard", "marsh"}, strings{"Castle Yard", "Fen"},
                  strings{"None", "kara\\kara.act", "brom"}, strings{"None", "kara", "brom"},
                  strings{"None", "Kara", "Brom"}},
        // A title ends at a digit; the rest is the next folder word, and the
        // next line then becomes its title.
        list_case{"a_title_with_a_digit", "arena Big Arena 2\nyard Castle Yard\n", "", false,
                  strings{"arena", "2"}, strings{"Big Arena ", "yard Castle Yard"}, strings{"None"},
                  strings{"None"}, strings{"None"}},
        list_case{"packed_title_with_a_digit", "arena Big Arena 2\nyard Castle Yard\n", "", true,
                  strings{"arena", "2"}, strings{"Big Arena ", "yard Castle Yard"}, strings{"None"},
                  strings{"None"}, strings{"None"}},
        list_case{"words_longer_than_their_fields", "abcdefghijklmnopqrstuvwxyz Title\n",
                  "abcdefghijklmnopqrstuvwxyz T\n", false, strings{"abcdefghijklmnopqrs"},
                  strings{"tuvwxyz Title"}, strings{"None", "abcdefghijklmnopqrstuvwxyz"},
                  strings{"None", "abcdefghijklmnopqrstuvwxyz"}, strings{"None", "T"}},
        // The sample hero's entry is longer than twenty characters; only a
        // word past 63 is cut, and its tail read as the title.
        list_case{"the_sample_characters", "", "orc_chief\\orc_chief.act Chieftain\nthe_hero\\the_hero.act Hero\n"
                  "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaabcdefgh T\n", false, strings{}, strings{},
                  strings{"None", "orc_chief\\orc_chief.act", "the_hero\\the_hero.act", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaabcd", "T"},
                  strings{"None", "orc_chief", "the_hero", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaabcd", "T"},
                  strings{"None", "Chieftain", "Hero", "efgh", ""}}),
    [](const testing::TestParamInfo<list_case>& info) { return std::string(info.param.name); });

TEST_F(start_up_test, lists_stop_at_their_capacity) {
    std::string terrains;
    std::string actors;
    // Twice the capacity, so both files still have records left when the lists are full.
    for (int i = 0; i < 2 * start_up_list_capacity; ++i) {
        // The number belongs in the folder word only; a digit in the title would end it there and
        // split the record.
        terrains += "t" + std::to_string(i) + " Title\n";
        actors += "a" + std::to_string(i) + " Name\n";
    }
    test_support::write_file(data_ / "misc" / "terrains.lst", terrains);
    test_support::write_file(data_ / "misc" / "ACTORS.LST", actors);
    read_terrain_list();
    read_actor_list();
    EXPECT_EQ(terrain_folders.count(), start_up_list_capacity);
    EXPECT_EQ(terrain_titles.count(), start_up_list_capacity);
    EXPECT_EQ(actor_entries.count(), start_up_list_capacity);
    EXPECT_EQ(actor_titles.count(), start_up_list_capacity);
    // The last slot holds record 127, so the first records are kept in order and the surplus is
    // ignored. In the character list "None" takes one of the places.
    EXPECT_EQ(terrain_folders[start_up_list_capacity - 1], "t127");
}

}  // namespace
