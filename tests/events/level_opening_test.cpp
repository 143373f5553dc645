// The quest's first level played on the game page, headless, with the sound
// system on the memory device: its scripts' opening as a player meets it.
// The music and the fountain sound from the first step, the narrator's line
// at the step its script says, with its subtitle; the sound recorded from
// the device carries the narrator's voice from that step on. The camera
// flies in on the scripted camera and hands over to the fighting camera,
// and the level fades in over two seconds (a strip of frames compared by
// hash and written as a picture when it differs). At the opening's end the
// level saves itself, and the save brings the level back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "behaviour/camera/camera.h"
#include "game/game_page.h"
#include "game/save_file.h"
#include "host/audio.h"
#include "platform/music.h"
#include "platform/positional_sound.h"
#include "platform/sound_system.h"
#include "platform/speech.h"
#include "tests/game/play_fixture.h"
#include "tests/support/golden_frame.h"
#include "ui/message_queue.h"

namespace {

using namespace play_support;

int32_t music_on() { return 1; }

constexpr uint32_t frames_per_step = 22050 / 18;
// The narration's thread waits 0.8 s from the first step: its line is queued
// and said in the step whose time first reaches it (1/18 s a step).
constexpr int32_t narration_step = 15;

class level_opening_test : public game_page_test {
protected:
    // The sound system before the level: its scripts find their samples as
    // they are read.
    void before_level() override {
        audio_ = &host::use_memory_audio();
        g_sound_stream_thread = 0;
        g_sound_volume = 1.0f;
        game_config_object.physical_memory = 64u << 20;
        start_sound_system(0);
        audio_->device->capture = true;
        set_music_setting_source(&music_on);
        g_music = music_state{};
        open_music();
        g_message_queue.records.clear();
        g_message_queue.next_show_time = host::time_ms();
    }
    void TearDown() override {
        close_music();
        set_music_setting_source(nullptr);
        game_page_test::TearDown();
        positional_sound::clear_all();
        stop_all_sounds();
        stop_sound_system();
        g_sound_stream_thread = 1;
        host::use_sdl_audio();
        g_message_queue.records.clear();
    }
    // One frame of the page (one step of play), then that step's sound; the
    // clock moves on by a step's time (the frame adds 20 ms), so that the
    // subtitles stay up for as many steps as in paced play.
    void play_step() {
        host::advance_virtual_clock(1000 / 18 - 20);
        frame();
        audio_->device->advance_frames(frames_per_step);
        sound_stream_pass();
    }
    // The names of the samples the channels play now.
    static std::set<std::string> sounding() {
        std::set<std::string> names;
        for (const sound_channel& c : sound_channels())
            if (c.in_use.load() != 0 && c.sample.get() != nullptr) names.insert(c.sample.get()->name.data());
        return names;
    }
    const std::vector<int16_t>& recorded() const { return audio_->device->output; }

    host::memory_audio* audio_ = nullptr;
};

// The 16-bit samples of a wave file of the built data set.
std::vector<int16_t> wave_samples(const std::string& name) {
    std::ifstream in(std::string(TALVANE_BINARY_DIR) + "/data/sounds/" + name, std::ios::binary);
    const std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const auto size = static_cast<std::size_t>(static_cast<uint8_t>(b[at + 4]) | static_cast<uint8_t>(b[at + 5]) << 8 |
                                                   static_cast<uint8_t>(b[at + 6]) << 16 |
                                                   static_cast<uint8_t>(b[at + 7]) << 24);
        if (std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at) + 4) ==
            "data") {
            std::vector<int16_t> out(std::min(size, b.size() - at - 8) / 2);
            for (std::size_t i = 0; i < out.size(); ++i)
                out[i] = static_cast<int16_t>(static_cast<uint8_t>(b[at + 8 + 2 * i]) |
                                              static_cast<uint8_t>(b[at + 9 + 2 * i]) << 8);
            return out;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

TEST_F(level_opening_test, the_music_the_fountain_and_the_narrator_sound_when_the_scripts_say) {
    std::map<std::string, int32_t> first_step;
    std::map<std::string, int32_t> last_step;
    for (int32_t step = 1; step <= 300; ++step) {
        play_step();
        for (const std::string& name : sounding()) {
            first_step.emplace(name, step);
            last_step[name] = step;
        }
        if (step == 1) {
            EXPECT_EQ(g_music.current_song, 7) << "song 8 of the list, the quest's";
            EXPECT_EQ(g_music.handle.is_playing(), 1);
        }
    }
    EXPECT_EQ(first_step["e_water"], 1) << "the fountain's regional sound";
    EXPECT_EQ(first_step["n_yard1"], narration_step);
    // The bell's thread waits four seconds, then tolls.
    EXPECT_EQ(first_step["e_bell"], 72);
    // Each of the narrator's lines waits for the one before it to end.
    for (const auto& [before, after] : {std::pair{"n_yard1", "n_yard2"}, std::pair{"n_yard2", "n_yard3"},
                                        std::pair{"n_yard3", "n_yard4"}}) {
        ASSERT_EQ(first_step.count(after), 1u) << after;
        EXPECT_GT(first_step[after], last_step[before]) << after;
    }
    EXPECT_EQ(g_music.handle.is_playing(), 1) << "the music plays on while its thread lives";
}

// The same steps with the narrator muted: the only difference in what the
// device played is the narrator's voice, and it begins with the narration's
// step.
TEST_F(level_opening_test, the_recorded_sound_carries_the_narrator_s_voice_from_its_step) {
    for (int32_t step = 1; step <= narration_step + 5; ++step) play_step();
    const std::vector<int16_t> spoken = recorded();
    ASSERT_NE(g_message_queue.records.count() + (g_message_queue.active != 0 ? 1 : 0), 0) << "the subtitles are up";

    TearDown();
    SetUp();
    speech_speaker* narrator = speech_set::find("narrator");
    ASSERT_NE(narrator, nullptr);
    narrator->flags |= speaker_muted;
    for (int32_t step = 1; step <= narration_step + 5; ++step) play_step();
    const std::vector<int16_t> silent = recorded();

    ASSERT_EQ(spoken.size(), silent.size());
    // The sound started in a step is mixed from the device's frames after it.
    const std::size_t start = static_cast<std::size_t>(narration_step - 1) * frames_per_step;
    const std::vector<int16_t> voice = wave_samples("n_yard1.wav");
    ASSERT_GT(voice.size(), 4u * frames_per_step);
    std::size_t lead = 0;
    while (lead < voice.size() && voice[lead] == 0) ++lead;
    std::size_t first = 0;
    while (first < spoken.size() && spoken[first] == silent[first]) ++first;
    // Stereo: two samples a frame. The file's own silence comes first.
    ASSERT_LT(first, spoken.size()) << "the voice was heard";
    EXPECT_GE(first / 2, start + lead) << "frame " << first / 2;
    EXPECT_LT(first / 2, start + lead + 64) << "frame " << first / 2;
    // The difference is the voice itself: it follows the line's sound file.
    double dot = 0.0, heard = 0.0, file = 0.0;
    for (std::size_t i = 0; i < 4 * frames_per_step; ++i) {
        const double d = static_cast<double>(spoken[2 * (start + i)]) - static_cast<double>(silent[2 * (start + i)]);
        const double v = voice[i];
        dot += d * v;
        heard += d * d;
        file += v * v;
    }
    EXPECT_GT(dot / std::sqrt(heard * file), 0.9) << "correlation of the difference with the narrator's sound";
}

// Eight frames of the opening, a quarter of their size each, side by side:
// the fade from dark and the camera's flight over the courtyard to its place
// behind the hero, where the fighting camera takes over.
TEST_F(level_opening_test, the_camera_flies_in_and_the_level_fades_in) {
    const std::vector<int32_t> shots{12, 24, 36, 54, 72, 90, 108, 130};
    constexpr int32_t w = 160, h = 120;
    std::vector<uint32_t> strip(static_cast<std::size_t>(w * h) * shots.size());
    std::map<int32_t, float> level_at;
    std::map<int32_t, int32_t> intelligence_at;
    std::size_t shot = 0;
    for (int32_t step = 1; step <= shots.back(); ++step) {
        play_step();
        level_at[step] = game_object->state->fade_percent;
        intelligence_at[step] = camera_object.intelligence_index();
        if (shot < shots.size() && step == shots[shot]) {
            const host::shown_frame& f = host::last_shown_frame();
            ASSERT_EQ(f.width, 640);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    strip[static_cast<std::size_t>(y) * w * shots.size() + shot * w + static_cast<std::size_t>(x)] =
                        f.rgb[static_cast<std::size_t>(4 * y * 640 + 4 * x)];
            ++shot;
        }
    }
    // The fade: t / 2 s of the way at each step, whole at the 36th.
    EXPECT_NEAR(level_at[18], 50.0f, 0.01f);
    EXPECT_NEAR(level_at[12], 100.0f / 3.0f, 0.01f);
    EXPECT_EQ(level_at[36], 100.0f);
    // The flight: the scripted camera for 6.5 s, then the fighting camera.
    EXPECT_EQ(intelligence_at[2], camera::zanko_index);
    EXPECT_EQ(intelligence_at[100], camera::zanko_index);
    EXPECT_EQ(intelligence_at[130], camera::plom_index);

    std::vector<uint8_t> bytes;
    for (const uint32_t c : strip)
        for (int k = 0; k < 3; ++k) bytes.push_back(static_cast<uint8_t>(c >> (8 * k)));
    const uint64_t hash = test_support::frame_hash(bytes);
    constexpr uint64_t expected = 0xe5279b59f7f35d19ull;
    if (hash != expected) {
        const std::string path = test_support::write_bmp24(
            std::string(TALVANE_BINARY_DIR) + "/tests/level_opening_strip.bmp", strip, w * static_cast<int32_t>(shots.size()), h);
        ADD_FAILURE() << "the opening's strip differs (hash " << std::hex << hash << "): look at " << path;
    }
}

// The opening ends with the level's save; the game page writes it, and it
// is a save of this level that brings it back.
TEST_F(level_opening_test, the_opening_saves_the_level_and_the_save_brings_it_back) {
    const int32_t asked_before = game::saves_asked;
    int32_t saved_at = 0;
    for (int32_t step = 1; step <= 140 && saved_at == 0; ++step) {
        play_step();
        if (game::saves_asked > asked_before) saved_at = step;
    }
    ASSERT_GT(saved_at, 110) << "after the opening's six and a half seconds";
    const std::optional<std::string> path = save_file::save_path(melee_setup_object.player_name(0), "quest.dbs");
    ASSERT_TRUE(path.has_value());
    std::ifstream in(*path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    size_t used = 0;
    const save_file::head head = save_file::read_head(bytes, used);
    EXPECT_STREQ(head.description.data(), "The castle courtyard");

    game_object->request_stop(stop_request{2, 0}, path->c_str());
    page* went = nullptr;
    for (int32_t i = 0; i < 5 && went == nullptr; ++i) went = frame();
    EXPECT_EQ(went, &page_) << "the page opens itself again on the restored game";
    ASSERT_NE(game_object, nullptr);
    EXPECT_STREQ(game_object->state->scene_name.data(), "scenes\\level1.scn");
    EXPECT_NE(speech_set::find("narrator"), nullptr) << "the restore starts the scripts again";
}

}  // namespace
