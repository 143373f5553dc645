// The streaming thread and the audio callback at work together with the main
// thread: a streamed loop is refilled while short sounds start, end on their
// own (the thread frees their channels) and are looked up again. Built with
// the thread sanitizer, this shows the three threads sharing the channels
// safely. The waits are for conditions, with a generous time limit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/config/game_config.h"
#include "base/data_file.h"
#include "host/audio.h"
#include "platform/sound_system.h"
#include "tests/support/data_fixture.h"
#include "tools/writers/wav_writer.h"

namespace {

class sound_thread_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        host::use_sdl_audio();
        const std::vector<uint8_t> blip = writers::wav16(writers::sine_tone(600.0, 0.03, 22050, 8000.0), 1, 22050);
        write_data("sounds/blip.wav", std::string(blip.begin(), blip.end()));
        // Longer than two passes of the thread.
        const std::vector<uint8_t> bell = writers::wav16(writers::sine_tone(900.0, 0.3, 22050, 8000.0), 1, 22050);
        write_data("sounds/bell.wav", std::string(bell.begin(), bell.end()));
        const std::vector<uint8_t> hum = writers::wav16(writers::sine_tone(110.0, 2.0, 22050, 8000.0), 2, 22050);
        write_data("sounds/hum.wav", std::string(hum.begin(), hum.end()));
        game_config_object.layout = 0;
        game_config_object.physical_memory = 64u << 20;
        g_sound_stream_thread = 1;
        start_sound_system(0);
    }
    void TearDown() override {
        stop_sound_system();
        game_config_object.physical_memory = 0;
        data_set_test::TearDown();
    }

    static bool listed(const char* name) {
        for (int32_t i = 0; i < sample_list().count(); ++i)
            if (std::string(sample_list()[i]->name.data()) == name) return true;
        return false;
    }
    // True once the handle no longer plays; false after the time limit.
    static bool wait_until_ended(const sound_handle& h) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (h.is_playing() != 0) {
            if (std::chrono::steady_clock::now() > give_up) return false;
            std::this_thread::yield();
        }
        return true;
    }
};

TEST_F(sound_thread_test, channels_freed_by_the_thread_are_reused_while_a_stream_plays_on) {
    ASSERT_TRUE(sound_is_on());
    const sample_ref hum = find_or_load_sample("hum", 1, 0);
    ASSERT_TRUE(hum);
    sound_handle stream;
    for (int i = 0; i < 6; ++i) {
        sound_handle short_one;
        sound_handle long_one;
        {
            const sample_ref blip = find_or_load_sample("blip", 0, 0);
            const sample_ref bell = find_or_load_sample("bell", 0, 0);
            short_one = blip.play(20000.0f, 0, 0x4000, 0, 1.0f, 1);
            long_one = bell.play(20000.0f, 0, 0xC000, 0, 1.0f, 1);
            ASSERT_FALSE(short_one.empty() || long_one.empty()) << i;
        }
        // After the short sounds, so that their channels come first in the
        // thread's pass.
        if (i == 0) stream = hum.play(20000.0f, 1, 0x8000, 0, 1.0f, 1);
        stream.adjust(12000 + 1000 * i, 0x8000);
        ASSERT_EQ(stream.is_playing(), 1);
        // The channels hold the last references: the thread ends the sounds
        // (as a rule in passes of their own), and the main thread lets go of
        // a sample at its next call, usually while the other still plays.
        ASSERT_TRUE(wait_until_ended(short_one)) << i;
        EXPECT_EQ(find_or_load_sample("hum", 1, 0).get(), hum.get());
        EXPECT_FALSE(listed("blip")) << i;
        ASSERT_TRUE(wait_until_ended(long_one)) << i;
        EXPECT_EQ(find_or_load_sample("hum", 1, 0).get(), hum.get());
        EXPECT_EQ(sample_list().count(), 1) << i;
        EXPECT_EQ(stream.is_playing(), 1) << i;
    }
    stream.stop();
    EXPECT_EQ(stream.is_playing(), 0);
}

}  // namespace
