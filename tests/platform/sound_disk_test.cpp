// The whole road of a sound: wave file, sound system, our mixer in the SDL
// audio callback, and SDL's "disk" driver, which writes the output stream to
// a file that the test then reads. The test waits for the file to grow, not
// for the clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "base/config/game_config.h"
#include "base/data_file.h"
#include "host/audio.h"
#include "platform/sound_system.h"
#include "tests/support/data_fixture.h"
#include "tools/writers/wav_writer.h"

namespace {

constexpr double tone_hz = 440.0;
// Well under the 16-bit limit of 32767, so the tone can be played at full volume without clipping.
constexpr double tone_amplitude = 16000.0;
// Used both to make the tone and to turn output frames into seconds, so the measured pitch is
// right only if the output runs at this rate.
constexpr uint32_t rate = 22050;
constexpr std::size_t frame_bytes = 4;  // 16-bit stereo

// A half-open range of stereo frames: first is inside, end is one past the last loud frame.
struct segment {
    std::size_t first = 0;
    std::size_t end = 0;
};

class sound_disk_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        output_ = folder_.path() / "out.raw";
        // SDL takes the driver and its file name from the environment when audio is initialised,
        // so both are set before anything opens the device.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
        host::use_sdl_audio();
        const std::vector<uint8_t> tone = writers::wav16(writers::sine_tone(tone_hz, 1.0, rate, tone_amplitude), 1, rate);
        write_data("sounds/tone.wav", std::string(tone.begin(), tone.end()));
        const std::filesystem::path clang = std::filesystem::path(TALVANE_BINARY_DIR) / "data" / "sounds" / "i_swsw.wav";
        write_data("sounds/clang.wav", test_support::read_file(clang));
        game_config_object.layout = 0;
        game_config_object.physical_memory = 64u << 20;
        g_sound_volume = 1.0f;
        start_sound_system(0);
    }
    void TearDown() override {
        stop_sound_system();
        game_config_object.physical_memory = 0;
        // The environment outlives the test, so later tests in this process are turned back to a
        // driver that writes no file.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        data_set_test::TearDown();
    }

    // Before the driver has created the file this gives 0 instead of throwing, so waiting can
    // begin at once.
    std::size_t written() const {
        std::error_code ec;
        const auto size = std::filesystem::file_size(output_, ec);
        return ec ? 0 : static_cast<std::size_t>(size);
    }
    // Waits until the driver has written this many more frames.
    void wait_frames(std::size_t frames) const {
        // Counted from the present size: 11025 frames mean 44100 more bytes.
        const std::size_t target = written() + frames * frame_bytes;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (written() < target) {
            // A fatal assertion leaves only this function; the calling test carries on after it.
            ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the disk driver stopped writing";
            // Polls the file; the driver writes in pieces of 512 frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::filesystem::path output_;
};

// Runs of sound separated by at least `gap` frames of silence.
std::vector<segment> segments(const std::vector<int16_t>& samples, std::size_t gap) {
    std::vector<segment> found;
    // Starts as if a full gap had passed, so the first loud frame opens a segment and back() below
    // is never called on an empty list.
    std::size_t quiet = gap;
    for (std::size_t f = 0; f < samples.size() / 2; ++f) {
        const bool loud = std::abs(samples[2 * f]) > 100 || std::abs(samples[2 * f + 1]) > 100;
        if (loud) {
            // Shorter silences stay inside a segment, such as the zero crossings of a tone. With a
            // gap of 2205, loud frames at 5000 and 5010 share one segment, while the next at 8000
            // opens another.
            if (quiet >= gap) found.push_back(segment{f, f});
            found.back().end = f + 1;
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return found;
}

// side is 0 for left and 1 for right in the interleaved samples. The segment must not be empty, as
// the sum is divided by its length.
double rms(const std::vector<int16_t>& samples, const segment& s, int side) {
    double sum = 0.0;
    for (std::size_t f = s.first; f < s.end; ++f) {
        const double v = samples[2 * f + side];
        sum += v * v;
    }
    return std::sqrt(sum / static_cast<double>(s.end - s.first));
}

// A wave changes sign twice a cycle: 440 changes in half a second are 220 cycles, so 440 Hz.
double frequency(const std::vector<int16_t>& samples, const segment& s, int side) {
    int crossings = 0;
    for (std::size_t f = s.first + 1; f < s.end; ++f)
        if ((samples[2 * (f - 1) + side] < 0) != (samples[2 * f + side] < 0)) ++crossings;
    return crossings / 2.0 / (static_cast<double>(s.end - s.first) / rate);
}

TEST_F(sound_disk_test, a_tone_and_a_clang_reach_the_output_with_their_pitch_level_and_pan) {
    ASSERT_TRUE(sound_is_on());
    const sample_ref tone = find_or_load_sample("tone", 0, 0);
    const sample_ref clang = find_or_load_sample("clang", 0, 0);
    ASSERT_TRUE(tone);
    ASSERT_TRUE(clang);
    wait_frames(rate / 5);
    // Centre, full left, full right; each for half a second, then silence.
    for (const int32_t pan : {0x8000, 1, 0xFFFF}) {
        const sound_handle h = tone.play(32767.0f, 1, pan, 0, 1.0f, 1);
        ASSERT_EQ(h.is_playing(), 1);
        wait_frames(rate / 2);
        h.stop();
        // A third of a second is 7350 frames, well over the 2205 that separate two segments below.
        wait_frames(rate / 3);
    }
    clang.play(32767.0f, 0, 0x8000, 0, 1.0f, 1);
    wait_frames(rate * 3 / 2);
    // Stopped before reading, so that the file is complete and no longer grows.
    stop_sound_system();

    std::ifstream in(output_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    // Each byte goes through uint8_t first; a negative char would otherwise spread its sign over
    // the high byte.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);

    const std::vector<segment> parts = segments(samples, rate / 10);
    ASSERT_EQ(parts.size(), 4u);
    // The RMS of a sine is its peak over the root of two, about 11314 here.
    const double full = tone_amplitude / std::sqrt(2.0);
    for (int i = 0; i < 3; ++i) {
        const segment& s = parts[static_cast<std::size_t>(i)];
        EXPECT_GT(s.end - s.first, rate / 3) << i;
        const double left = rms(samples, s, 0);
        const double right = rms(samples, s, 1);
        const int loud_side = i == 2 ? 1 : 0;
        EXPECT_NEAR(frequency(samples, s, loud_side), tone_hz, 4.0) << i;
        EXPECT_NEAR(i == 2 ? right : left, full, full * 0.03) << i;
        if (i == 0) {
            EXPECT_NEAR(right, full, full * 0.03);
        } else {
            EXPECT_LT(i == 1 ? right : left, 20.0) << "the quiet side of a full pan";
        }
    }
    // The clang rings and dies away; after it, silence to the end.
    const segment& ring = parts[3];
    // Compares the first and last twentieth of a second, 1102 frames each; a tenfold fall is 20
    // dB.
    const segment first_part{ring.first, ring.first + rate / 20};
    const segment last_part{ring.end - rate / 20, ring.end};
    EXPECT_GT(rms(samples, first_part, 0), 10.0 * rms(samples, last_part, 0));
    // Nothing stopped the clang before the wait ended, so this silence shows that it ran out by
    // itself.
    EXPECT_GT(samples.size() / 2 - ring.end, static_cast<std::size_t>(rate / 10));
}

}  // namespace
