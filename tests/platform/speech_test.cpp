/*
 * Drives speech lines from a generated list file to the sound channels and a subtitle queue kept
 * by the test. speech_file() turns line_spec records into text, speaker() writes and loads it, a
 * say call puts a line on a countdown, and frames() runs the updates in which the line is spoken
 * or dropped. Results are read from the playing channels, the lines' own countdowns and handles,
 * and g_waiting. The tests share global state (speakers, queue, hero speaker, random stream),
 * which the fixture or the test itself sets up before use.
 */
#include "platform/speech.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "actors/fighter.h"
#include "base/errors.h"
#include "base/global.h"
#include "host/clock.h"
#include "tests/support/sound_fixture.h"

namespace {

using test_support::ramp;

// A message queue of our own: ids count up, a message waits until expired.
std::map<int32_t, std::string> g_waiting;
// Starts at 0 in each test, so a line with two subtitles gets ids 0 and 1.
int32_t g_next_id = 0;
int32_t add_subtitle(const char* text, int32_t) {
    g_waiting[g_next_id] = text;
    return g_next_id++;
}
// Answers 1 for as long as the message is in the map. Nothing here times out, so a subtitle stays
// until the speech code removes it or the test clears the map.
int32_t find_subtitle(int32_t id) { return g_waiting.count(id) != 0 ? 1 : 0; }
void remove_subtitle(int32_t id) { g_waiting.erase(id); }

struct line_spec {
    std::string name;
    std::vector<std::pair<std::string, float>> parts;
    // As the first test works it out: 0 speaks the first time only, 1 never, 2 when chance exceeds
    // a random draw, 3 the first time and after that by chance.
    int mode = 0;
    float chance = 0.0f;
    std::vector<std::pair<std::string, float>> sounds;
};

// Writes each count from the vector's size and checks no limits, so the same function also makes
// the files that must be refused. A line "hello" with no parts and one sound becomes its quoted
// name, 0, the mode, the chance, 1 and then the sound with its weight.
std::string speech_file(const std::vector<line_spec>& lines) {
    std::string text = "lst 1\n";
    for (const line_spec& l : lines) {
        text += "\"" + l.name + "\"\n" + std::to_string(l.parts.size()) + "\n";
        for (const auto& [t, s] : l.parts) text += "\"" + t + "\"\n" + std::to_string(s) + "\n";
        text += std::to_string(l.mode) + "\n" + std::to_string(l.chance) + "\n" + std::to_string(l.sounds.size()) + "\n";
        for (const auto& [n, w] : l.sounds) text += n + " " + std::to_string(w) + "\n";
    }
    return text + "\"EOF\"\n";
}

class speech_test : public test_support::sound_test {
protected:
    void SetUp() override {
        sound_test::SetUp();
        for (const char* name : {"v_a", "v_b", "v_c", "v_long"})
            write_wav(std::string("sounds/") + name + ".wav", ramp(name == std::string("v_long") ? 40000 : 2000));
        g_waiting.clear();
        g_next_id = 0;
        set_subtitle_queue(subtitle_queue{&add_subtitle, &find_subtitle, &remove_subtitle});
        start();
    }
    // The speakers go first, while the queue and the sound system they use are still in place. The
    // loop ends only because destroy() takes the speaker out of speakers().
    void TearDown() override {
        while (!speech_set::speakers().empty()) speech_set::speakers().back()->destroy();
        set_subtitle_queue(subtitle_queue{});
        g_hero_speaker = nullptr;
        sound_test::TearDown();
    }
    // Each call overwrites the same list file. The reference is good until the speaker is
    // destroyed, at the latest in TearDown().
    speech_speaker& speaker(const std::vector<line_spec>& lines, actor* a = nullptr, const char* name = "guard") {
        write_data("misc/guard.lst", speech_file(lines));
        return *load_speech(name, "misc\\guard.lst", a, 0);
    }
    // Frames of the game: speech updates, time goes by a game step each.
    static void frames(int n) {
        // One update is one frame for the countdowns. The clock moves separately, and the rule
        // against restarting a sample within 333 ms depends on it.
        for (int i = 0; i < n; ++i) {
            speech_set::update();
            host::advance_virtual_clock(56);
        }
    }
    // The names of the samples now playing.
    static std::vector<std::string> playing() {
        std::vector<std::string> names;
        for (const sound_channel& c : sound_channels())
            if (c.in_use.load() != 0 && c.sample) names.emplace_back(c.sample.get()->name.data());
        return names;
    }
};

TEST_F(speech_test, modes_and_weights_follow_the_seeded_stream) {
    speech_speaker& s = speaker({
        {"once", {}, 0, 0.0f, {{"v_a", 1.0f}}},
        {"chance", {}, 2, 0.5f, {{"v_a", 0.5f}, {"v_b", 0.3f}, {"v_c", 0.1f}}},
        {"first_then_chance", {}, 3, 0.5f, {{"v_c", 1.0f}}},
        {"never", {}, 1, 1.0f, {{"v_a", 1.0f}}},
    });
    EXPECT_FLOAT_EQ(s.lines[1].alternatives[2].running_weight, 0.9f);
    for (int32_t seed = 1; seed <= 40; ++seed) {
        for (int32_t line = 0; line < 4; ++line) {
            stop_all_sounds();
            // Takes the clock well past the 333 ms in which the same sample could be refused, so
            // silence can only come from the line's own rules.
            host::advance_virtual_clock(1000);
            seed_safe_random(seed, 0);
            const float r1 = static_cast<float>(safe_random(0)) / 16834.0f;
            const float r2 = static_cast<float>(safe_random(0)) / 16834.0f;
            // Seeding again replays the two draws just taken: the line must use the first for its
            // mode and the second for its choice of sound.
            seed_safe_random(seed, 0);
            const int32_t said_before = s.lines[static_cast<std::size_t>(line)].said;
            s.say_command_line(nullptr, line, 0.0f, 0, 0);
            frames(1);
            const speech_line& l = s.lines[static_cast<std::size_t>(line)];
            bool says = false;
            if (l.mode == 0) says = said_before == 0;
            if (l.mode == 2) says = l.chance > r1;
            if (l.mode == 3) says = said_before == 0 || l.chance > r1;
            std::string expected;
            // The first sound whose running weight exceeds the second draw wins. With sums of 0.5,
            // 0.8 and 0.9, a draw of 0.6 gives v_b, and one of 0.95 gives silence although the
            // mode allowed speech.
            if (says) {
                for (int32_t j = 0; j < l.alternative_count && expected.empty(); ++j)
                    if (l.alternatives[static_cast<std::size_t>(j)].running_weight > r2)
                        expected = l.alternatives[static_cast<std::size_t>(j)].sound.data();
            }
            const std::vector<std::string> now = playing();
            EXPECT_EQ(now.empty() ? std::string() : now[0], expected) << "seed " << seed << " line " << line;
        }
    }
}

TEST_F(speech_test, a_line_said_once_waits_its_delay_the_second_time_and_says_nothing) {
    speech_speaker& s = speaker({{"hello", {}, 0, 0.0f, {{"v_a", 1.0f}}}});
    // One second is 23.4 frames: a countdown of 24.
    s.say_command_line(nullptr, 0, 1.0f, 0, 0);
    // The whole part of 23.4 plus one; a delay of 0 gives 1 in the same way. It counts updates,
    // not milliseconds: after 23 of them the clock has moved 1288 ms and the line is still silent.
    EXPECT_EQ(s.lines[0].countdown, 24);
    frames(23);
    EXPECT_TRUE(playing().empty());
    frames(1);
    EXPECT_EQ(playing(), std::vector<std::string>{"v_a"});
    stop_all_sounds();
    s.say_command_line(nullptr, 0, 1.0f, 0, 0);
    // A line that is only waiting already counts as speaking, and names match without regard to
    // case.
    EXPECT_EQ(speech_set::is_speaking("GUARD", "Hello"), 1);
    frames(30);
    EXPECT_TRUE(playing().empty());
    EXPECT_EQ(speech_set::is_speaking("guard", "hello"), 0);
}

TEST_F(speech_test, a_speaking_actor_drops_unimportant_lines_and_makes_important_ones_wait) {
    fighter kara;
    kara.id = 4;
    speech_speaker& s = speaker({{"low", {}, 2, 1.0f, {{"v_a", 1.0f}}}, {"high", {}, 2, 1.0f, {{"v_b", 1.0f}}}}, &kara);
    // Loops, so the actor stays busy until the test stops the voice.
    kara.voice = find_or_load_sample("v_long", 0, 0).play(32767, 1, 0x8000, 0, 1.0f, 1);
    s.say_command_line(nullptr, 0, 0.0f, 0, 0);
    EXPECT_EQ(s.lines[0].countdown, 0);
    s.say_command_line(nullptr, 1, 0.0f, 1, 0);
    EXPECT_EQ(s.lines[1].countdown, 1);
    frames(5);
    EXPECT_EQ(s.lines[1].countdown, 1) << "tried again every frame";
    EXPECT_EQ(speech_set::is_speaker_busy("guard"), 1);
    kara.voice.stop();
    frames(1);
    EXPECT_EQ(playing(), std::vector<std::string>{"v_b"});
    // Once spoken, the line's sound becomes the actor's voice, so later lines find the actor busy
    // with it.
    EXPECT_EQ(kara.voice.channel, s.lines[1].handle.channel);
    EXPECT_EQ(kara.voice.is_playing(), 1);
}

TEST_F(speech_test, the_hero_cries_line_17_after_death_and_nothing_else) {
    std::vector<line_spec> lines;
    for (int i = 0; i < 18; ++i) lines.push_back({"l" + std::to_string(i), {}, 0, 0.0f, {{"v_c", 1.0f}}});
    fighter hero;
    hero.hero = 1;
    std::strcpy(hero.directory.data(), "The_Hero\\");
    speech_speaker& s = speaker(lines, nullptr, "hero");
    g_hero_speaker = &s;
    fighter stranger;
    std::strcpy(stranger.directory.data(), "kara\\");
    s.say_command_line(&stranger, 3, 0.0f, 0, 0);
    EXPECT_EQ(s.lines[3].countdown, 0) << "the hero speaker speaks for the hero only";
    s.say_command_line(&hero, 3, 0.0f, 0, 0);
    s.say_command_line(&hero, 17, 0.0f, 0, 0);
    hero.attributes->alive = 0;
    frames(1);
    EXPECT_EQ(playing(), std::vector<std::string>{"v_c"});
    EXPECT_EQ(s.lines[17].handle.is_playing(), 1);
    EXPECT_EQ(s.lines[3].handle.is_playing(), 0);
}

TEST_F(speech_test, subtitles_outlive_the_sound_and_keep_the_line_active) {
    speech_speaker& s = speaker({{"greet", {{"Halt!", 2.0f}, {"Who goes there?", 3.5f}}, 0, 0.0f, {{"v_a", 1.0f}}}});
    speech_set::say("guard", "greet", nullptr, 0.0f, 2, 0);
    frames(1);
    ASSERT_EQ(g_waiting.size(), 2u);
    EXPECT_EQ(g_waiting[1], "Who goes there?");
    stop_all_sounds();
    // The sound is gone, but its two subtitles still wait in the queue, and they alone keep the
    // line active until stop() removes them.
    EXPECT_EQ(speech_set::is_speaking("guard", "greet"), 1);
    EXPECT_EQ(speech_set::is_speaker_busy("guard"), 2);
    speech_set::stop("guard", "greet");
    EXPECT_TRUE(g_waiting.empty());
    EXPECT_EQ(speech_set::is_speaking("guard", "greet"), 0);
    EXPECT_EQ(speech_set::is_speaker_busy("guard"), -1);
    // An unknown line name is simply not speaking here, whereas say() ends the program for one.
    EXPECT_EQ(speech_set::is_speaking("guard", "no such line"), 0);
    // Subtitles only: the text without the sound.
    speech_set::say("guard", "greet", nullptr, 0.0f, 0, 1);
    // The line has mode 0 and was spoken above, so it would stay silent. Clearing this after say()
    // is early enough, because it is tested in the update.
    s.lines[0].said = 0;
    frames(1);
    EXPECT_TRUE(playing().empty());
    EXPECT_EQ(g_waiting.size(), 2u);
}

struct bad_file_case {
    const char* label;
    line_spec line;
};

// Each case goes past one bound only, so a missing exception points to the check that failed.
class speech_file_test : public speech_test, public testing::WithParamInterface<bad_file_case> {};

TEST_P(speech_file_test, a_file_beyond_its_bounds_is_a_file_error) {
    write_data("misc/bad.lst", speech_file({GetParam().line}));
    EXPECT_THROW(load_speech("bad", "misc\\bad.lst", nullptr, 0), file_error);
}

INSTANTIATE_TEST_SUITE_P(
    files, speech_file_test,
    testing::Values(bad_file_case{"nine_parts", {"x", std::vector<std::pair<std::string, float>>(9, {"t", 1.0f}), 0, 0.0f, {}}},
                    bad_file_case{"seventeen_sounds", {"x", {}, 0, 0.0f, std::vector<std::pair<std::string, float>>(17, {"v_a", 1.0f})}},
                    bad_file_case{"long_line_name", {std::string(80, 'n'), {}, 0, 0.0f, {}}},
                    bad_file_case{"long_sound_name", {"x", {}, 0, 0.0f, {{std::string(20, 's'), 1.0f}}}}),
    [](const testing::TestParamInfo<bad_file_case>& info) { return info.param.label; });

TEST_F(speech_test, more_than_256_lines_is_a_file_error) {
    std::vector<line_spec> lines(257, line_spec{"x", {}, 0, 0.0f, {}});
    write_data("misc/bad.lst", speech_file(lines));
    EXPECT_THROW(load_speech("bad", "misc\\bad.lst", nullptr, 0), file_error);
}

using speech_death_test = speech_test;

TEST_F(speech_death_test, unknown_names_stop_the_program) {
    // The speaker must exist for the second call to get as far as looking up the line name.
    speaker({{"greet", {}, 0, 0.0f, {}}});
    EXPECT_EXIT(speech_set::say("nobody", "greet", nullptr, 0.0f, 0, 0), testing::ExitedWithCode(255),
                "Bad speaker name: nobody");
    EXPECT_EXIT(speech_set::say("guard", "farewell", nullptr, 0.0f, 0, 0), testing::ExitedWithCode(255),
                "Bad line name: farewell");
}

}  // namespace

namespace {

// The log is a data file: it lands in the data folder, not the working one.
TEST_F(speech_test, logspeech_keeps_speech_log_while_speakers_exist) {
    // Set before the speaker is loaded and cleared before the comparison, so that a mismatch
    // cannot leave logging on for later tests.
    g_log_speech = 1;
    speech_speaker& s = speaker({{"greet", {}, 2, 1.0f, {{"v_a", 1.0f}}}});
    speech_set::say("guard", "greet", nullptr, 0.0f, 0, 0);
    frames(1);
    // Ends the last speaker, and with it the log, before the file is read. The reference must not
    // be used after this.
    s.destroy();
    g_log_speech = 0;
    EXPECT_EQ(test_support::read_file(data_ / "speech.log"),
              "guard: \"greet\".\ncommand_to_say:\"v_a\".\nattempt_to_say:\"v_a\".\n");
}

}  // namespace
