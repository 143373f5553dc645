// Music and speech events on the memory sound device: the song a statement
// starts and what killing its thread does; speakers, lines that wait for
// their turn by priority and cut lower ones off, their subtitles, and the
// faults of the statements. Each step runs the threads, the speech set's
// update and a step's worth of sound, as play does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/config/game_mode.h"
#include "host/clock.h"
#include "platform/music.h"
#include "platform/speech.h"
#include "tests/events/script_fixture.h"
#include "tests/support/sound_fixture.h"
#include "ui/message_queue.h"

namespace {

using test_support::ramp;
using sound_script_test = test_support::script_test_on<test_support::sound_test>;

int32_t music_on() { return 1; }

class speech_events_test : public sound_script_test {
protected:
    void SetUp() override {
        sound_script_test::SetUp();
        write_wav("music/one.wav", ramp(40000));
        write_wav("music/two.wav", ramp(40000));
        write_data("misc/songs.lst", "one.wav\ntwo.wav\n");
        write_wav("sounds/g_long.wav", ramp(22050));
        write_wav("sounds/g_short.wav", ramp(2205));
        // Lines of sound alone, and one with a subtitle; all said once. The
        // draw that picks a sound goes up to 32767 / 16834: a weight of 2
        // is always chosen.
        write_data("misc/guard.lst", "lst 1\n"
                                     "\"long\" 0 0 0.0 1 g_long 2.0\n"
                                     "\"short\" 0 0 0.0 1 g_short 2.0\n"
                                     "\"again\" 0 0 0.0 1 g_short 2.0\n"
                                     "\"halt\" 1 \"Halt! Who goes there?\" 2.0 0 0.0 1 g_short 2.0\n"
                                     "\"EOF\"\n");
        set_music_setting_source(&music_on);
        g_music = music_state{};
        start();
        open_music();
        g_message_queue.records.clear();
    }
    void TearDown() override {
        close_music();
        set_music_setting_source(nullptr);
        game_mode::set(0);
        g_message_queue.records.clear();
        sound_script_test::TearDown();
    }
    void play_steps(int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            run_event_threads();
            speech_set::update();
            play_for(22050 / 18);
        }
    }
    static speech_line& line(const char* name) {
        speech_speaker* s = speech_set::find("guard");
        return s->lines[static_cast<std::size_t>(s->find_line(name))];
    }
};

TEST_F(speech_events_test, a_song_plays_while_its_thread_lives_and_a_later_one_outlives_it) {
    struct song_case {
        const char* statement;
        int32_t features;
        int32_t playing;
        int32_t loops;
    };
    const song_case cases[] = {
        {"music(1)", 56, 1, 1},
        {"music(2, 0)", 56, 1, 0},
        {"music(1, \"once\")", 56, 1, 1},
        // Without the music feature nothing plays, and the thread still waits.
        {"music(1)", 1, 0, 0},
    };
    for (const song_case& c : cases) {
        delete_all_events();
        stop_music();
        game_mode::features = c.features;
        log.clear();
        load(std::string("s { ") + c.statement + "; set_flag(1, 1); }");
        launch("s");
        play_steps(2);
        EXPECT_EQ(g_music.handle.is_playing(), c.playing) << c.statement;
        if (c.playing != 0) {
            EXPECT_EQ(g_music.handle.loops(), c.loops) << c.statement;
        }
        EXPECT_EQ(event_threads.count, 1) << c.statement << ": the music holds its thread";
        EXPECT_EQ(flags().test_bit(1), 0) << c.statement;
        EXPECT_EQ(log.rfind("music: ", 0), 0u) << log;
        kill_event_thread(intern_event_name("s"));
        play_steps(1);
        EXPECT_EQ(g_music.handle.is_playing(), 0) << c.statement;
    }
    game_mode::set(0);
    delete_all_events();
    load("first { music(1); }\nsecond { music(2); }");
    launch("first");
    play_steps(1);
    launch("second");
    play_steps(1);
    kill_event_thread(intern_event_name("first"));
    play_steps(1);
    EXPECT_EQ(g_music.current_song, 1);
    EXPECT_EQ(g_music.handle.is_playing(), 1) << "the later song plays on";
}

TEST_F(speech_events_test, lines_wait_for_their_turn_and_a_higher_priority_cuts_in) {
    load("speaker { add_speaker(\"guard\", \"misc\\guard.lst\", $camera); }\n"
         "a { speaker_say(\"guard\", \"long\", 1); set_flag(1, 1); }\n"
         "b { speaker_say(\"GUARD\", \"short\", 2); set_flag(2, 1); }\n"
         "c { speaker_say(\"guard\", \"again\", 1); set_flag(3, 1); }\n"
         "never { speaker_say(\"guard\", \"short\", -1); set_flag(4, 1); }\n");
    launch("speaker");
    play_steps(1);
    ASSERT_NE(speech_set::find("guard"), nullptr);

    // Priority 1 starts on a silent speaker.
    launch("a");
    play_steps(1);
    EXPECT_EQ(line("long").handle.is_playing(), 1);
    // Priority 2 stops it and starts in the same step.
    launch("b");
    play_steps(1);
    EXPECT_EQ(line("long").handle.is_playing(), 0);
    EXPECT_EQ(line("short").handle.is_playing(), 1);
    // An equal priority waits until the line has ended; a negative one never
    // starts. The cut line's thread goes on.
    launch("c");
    launch("never");
    play_steps(1);
    EXPECT_EQ(flags().test_bit(1), 1);
    EXPECT_EQ(flags().test_bit(2), 0);
    EXPECT_EQ(line("again").said, 0);
    int32_t waited = 1;
    while (flags().test_bit(2) == 0 && waited < 36) {
        play_steps(1);
        ++waited;
    }
    EXPECT_EQ(flags().test_bit(2), 1);
    EXPECT_GE(waited, 2) << "the short line lasts a tenth of a second";
    play_steps(1);
    EXPECT_EQ(line("again").said, 1);
    play_steps(36);
    EXPECT_EQ(flags().test_bit(3), 1);
    EXPECT_EQ(flags().test_bit(4), 0);
    EXPECT_EQ(event_threads.count, 1) << "only the negative line still waits";
}

TEST_F(speech_events_test, a_line_shows_its_subtitle_and_cancels_stop_it) {
    load("speaker { add_speaker(\"guard\", \"misc\\guard.lst\", $camera); }\n"
         "say { speaker_say(\"guard\", \"halt\", 1); set_flag(1, 1); }\n"
         "cancel { speaker_cancel(\"guard\", \"halt\"); }\n"
         "quiet { speaker_cancel_all(\"guard\"); }\n");
    launch("speaker");
    launch("say");
    play_steps(2);
    ASSERT_EQ(g_message_queue.records.count(), 1);
    EXPECT_STREQ(g_message_queue.records[0].text.data(), "Halt! Who goes there?");
    EXPECT_EQ(g_message_queue.records[0].seconds, 2);
    // The line stays active while its subtitle waits, after the sound.
    play_steps(10);
    EXPECT_EQ(flags().test_bit(1), 0);
    // Cancelled, the subtitle is shown for no time when its turn comes, and
    // once it has left the queue the line is over.
    launch("cancel");
    play_steps(1);
    ASSERT_EQ(g_message_queue.records.count(), 1);
    EXPECT_EQ(g_message_queue.records[0].seconds, 0);
    EXPECT_EQ(flags().test_bit(1), 0);
    g_message_queue.next_show_time = host::time_ms() - 1;
    g_message_queue.show_next();
    play_steps(1);
    EXPECT_EQ(flags().test_bit(1), 1);

    // Entered again, the event lets its first speaker go.
    launch("speaker");
    play_steps(1);
    int32_t guards = 0;
    for (speech_speaker* s : speech_set::speakers()) guards += std::strcmp(s->name.data(), "guard") == 0 ? 1 : 0;
    EXPECT_EQ(guards, 1);
    launch("quiet");
    play_steps(1);
    EXPECT_EQ(event_threads.count, 0);
    // The level's end takes its speakers with it.
    delete_all_events();
    EXPECT_EQ(speech_set::find("guard"), nullptr);
}

TEST_F(speech_events_test, unknown_speakers_and_lines_and_long_names_are_faults_of_the_script) {
    load("speaker { add_speaker(\"guard\", \"misc\\guard.lst\", $camera); }");
    launch("speaker");
    play_steps(1);
    const std::pair<const char*, const char*> at_run[] = {
        {"speaker_say(\"nobody\", \"long\", 1)", "Bad speaker name: nobody"},
        {"speaker_say(\"guard\", \"nothing\", 1)", "Bad line name: nothing"},
        {"speaker_cancel(\"nobody\", \"long\")", "Bad speaker name: nobody"},
        {"speaker_cancel_all(\"nobody\")", "Bad speaker name: nobody"},
    };
    int32_t n = 0;
    for (const auto& [statement, error] : at_run) {
        const std::string block = "s" + std::to_string(n++);
        load(block + "\n{\n" + statement + ";\n}", "run.evt");
        launch(block.c_str());
        EXPECT_EQ(error_of([&] { play_steps(1); }), std::string("run.evt (line 3):  ") + error) << statement;
        kill_all_event_threads();
    }
    const std::string long_name(80, 'n');
    const std::pair<std::string, std::string> at_load[] = {
        {"add_speaker(\"" + long_name + "\", \"x.lst\", $camera)",
         "add_speaker: the speaker name is longer than 79 characters."},
        {"speaker_say(\"guard\", \"" + long_name + "\", 1)", "speaker_say: the line name is longer than 79 characters."},
        {"music()", "Expected float in parameter -1"},
    };
    for (const auto& [statement, error] : at_load) {
        const std::string text = load_error(statement);
        EXPECT_NE(text.find("test.evt (line 2):  "), std::string::npos) << text;
        EXPECT_NE(text.find(error), std::string::npos) << text;
    }
}

}  // namespace
