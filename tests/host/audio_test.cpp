/*
 * Plays small hand-made buffers through the in-memory audio device and checks the mixed samples
 * one by one. The fixture makes a stereo device at 22050 frames a second with capture on; its
 * buffer helper fills 16-bit buffers, and advance_frames runs the mixer and appends the result to
 * the device's output, which left and right read by frame. Nothing sounds until play is called and
 * frames are advanced. Frame numbers count from the last time the output was cleared, not from the
 * last advance.
 */
#include "host/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

class mixer_test : public testing::Test {
protected:
    void SetUp() override {
        host::memory_audio audio;
        std::unique_ptr<host::audio_device> made;
        ASSERT_EQ(audio.create_device(made), host::audio_result::ok);
        // The cast is unchecked and holds because memory_audio made the device. release gives up
        // ownership before reset takes it, so one pointer owns the device throughout.
        device_.reset(static_cast<host::memory_audio_device*>(made.release()));
        // The audio object is local and dies when SetUp returns, while the device lives on in the
        // fixture; the link is cut so that it cannot dangle.
        device_->owner = nullptr;
        host::wave_format primary{};
        primary.channels = 2;
        primary.samples_per_sec = 22050;
        device_->set_primary_format(primary);
        device_->capture = true;
    }

    std::unique_ptr<host::audio_buffer> buffer(const std::vector<int16_t>& samples, uint32_t rate, uint16_t channels = 1) {
        host::buffer_desc desc{};
        desc.flags = host::buffer_ctrl_frequency | host::buffer_ctrl_pan | host::buffer_ctrl_volume;
        desc.bytes = static_cast<uint32_t>(samples.size() * 2);
        desc.format.channels = channels;
        desc.format.samples_per_sec = rate;
        // A frame holds one 2-byte sample per channel: four samples are four frames in mono, but
        // two frames of 4 bytes in stereo.
        desc.format.block_align = static_cast<uint16_t>(2 * channels);
        std::unique_ptr<host::audio_buffer> out;
        EXPECT_EQ(device_->create_buffer(desc, out), host::audio_result::ok);
        uint8_t* p1 = nullptr;
        uint8_t* p2 = nullptr;
        uint32_t n1 = 0;
        uint32_t n2 = 0;
        // Locking the whole buffer from offset 0 leaves nothing to wrap round, so the loop below
        // fills the first span alone.
        out->lock(0, desc.bytes, p1, n1, p2, n2);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            p1[2 * i] = static_cast<uint8_t>(samples[i]);
            // Samples are stored low byte first. Going through uint16_t takes the high byte from
            // the bit pattern, also for negative values: -1000 is 0xFC18 and is stored as 0x18,
            // 0xFC.
            p1[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) >> 8);
        }
        out->unlock();
        return out;
    }

    // The output interleaves the two sides: frame 3 has its left sample at index 6 and its right
    // one at index 7.
    int16_t left(std::size_t frame) const { return device_->output[2 * frame]; }
    int16_t right(std::size_t frame) const { return device_->output[2 * frame + 1]; }

    std::unique_ptr<host::memory_audio_device> device_;
};

TEST_F(mixer_test, a_slower_buffer_is_interpolated_between_its_frames) {
    auto b = buffer({0, 1000, 2000, 3000}, 11025);
    b->play(false);
    device_->advance_frames(8);
    // At half the device's rate the source moves half a frame per output frame, so frame 1 lies at
    // 0.5 and gives 500. Frame 7 lies at 3.5, past the last source frame, and holds 3000.
    const int16_t want[] = {0, 500, 1000, 1500, 2000, 2500, 3000, 3000};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(left(i), want[i]) << i;
    // The end of a one-shot buffer stops it and leaves its voice.
    uint32_t status = 1;
    // The variable starts at 1, so a zero afterwards must have been written by the call.
    b->status(status);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(device_->mixer().playing_voices(), 0);
}

TEST_F(mixer_test, a_looping_buffer_wraps_and_reports_its_cursor) {
    auto b = buffer({10, 20, 30}, 22050);
    b->play(true);
    device_->advance_frames(7);
    const int16_t want[] = {10, 20, 30, 10, 20, 30, 10};
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(left(i), want[i]);
    uint32_t play = 0;
    uint32_t write = 0;
    b->current_position(play, write);
    // Seven frames through a buffer of three stop at frame 1, and the cursor counts bytes: 1 * 2 =
    // 2.
    EXPECT_EQ(play, 2u);
    uint32_t status = 0;
    b->status(status);
    EXPECT_EQ(status, host::status_playing | host::status_looping);
}

TEST_F(mixer_test, volume_and_pan_are_hundredths_of_a_decibel) {
    struct gain_case {
        int32_t volume;
        int32_t pan;
        int16_t left;
        int16_t right;
    };
    // The gain is 10^(value / 2000): -600 gives 0.501, so 20000 becomes 10024. A negative pan
    // lowers the right side, a positive one the left, and -10000 rounds to silence.
    const gain_case cases[] = {
        {0, 0, 20000, 20000},
        {-600, 0, 10024, 10024},   // -6 dB
        {0, -10000, 20000, 0},     // full left
        {0, 2000, 2000, 20000},    // -20 dB on the left
        {-10000, 0, 0, 0},
    };
    for (const gain_case& c : cases) {
        // Frames are appended, so without this the later cases would read frame 3 of the first.
        // The looping buffer of the previous case was destroyed at the end of its pass, which must
        // also take its voice out of the mix.
        device_->output.clear();
        auto b = buffer(std::vector<int16_t>(16, 20000), 22050);
        ASSERT_EQ(b->set_volume(c.volume), host::audio_result::ok);
        ASSERT_EQ(b->set_pan(c.pan), host::audio_result::ok);
        b->play(true);
        device_->advance_frames(4);
        EXPECT_NEAR(left(3), c.left, 2) << c.volume << " " << c.pan;
        EXPECT_NEAR(right(3), c.right, 2) << c.volume << " " << c.pan;
    }
}

TEST_F(mixer_test, voices_add_and_stereo_sources_keep_their_sides) {
    auto a = buffer(std::vector<int16_t>(8, 3000), 22050);
    auto b = buffer(std::vector<int16_t>(8, 4000), 22050);
    auto s = buffer({-1000, 1000, -1000, 1000}, 22050, 2);
    a->play(true);
    b->play(true);
    device_->advance_frames(2);
    EXPECT_EQ(left(1), 7000);
    a->stop();
    b->stop();
    s->play(true);
    device_->advance_frames(2);
    // Frames 0 and 1 came from the mono pair, so frame 3 is the second frame of the stereo buffer.
    EXPECT_EQ(left(3), -1000);
    EXPECT_EQ(right(3), 1000);
}

// Loud voices together never clip: the sum is held at the limit, under full
// scale, by a gain that falls at once and comes back; once they stop, a
// quiet voice soon plays at its own level again.
TEST_F(mixer_test, loud_voices_together_keep_under_full_scale_and_the_gain_comes_back) {
    std::vector<std::unique_ptr<host::audio_buffer>> loud;
    // The six voices nearly cancel: 3 * 30000 - 3 * 29000 = 3000. The seventh brings the sum to
    // 33000, just past the 16-bit maximum of 32767, so the limiter has to act.
    for (int i = 0; i < 6; ++i) {
        loud.push_back(buffer(std::vector<int16_t>(64, i % 2 == 0 ? 30000 : -29000), 22050));
        loud.back()->play(true);
    }
    auto more = buffer(std::vector<int16_t>(64, 30000), 22050);
    more->play(true);
    device_->advance_frames(2000);
    int32_t highest = 0;
    for (std::size_t i = 0; i < 2000; ++i) highest = std::max({highest, std::abs(int32_t{left(i)}), std::abs(int32_t{right(i)})});
    EXPECT_LE(highest, host::mixer_limit) << "a sample passed the limit";
    EXPECT_GT(left(1999), host::mixer_limit - 40) << "held at the limit, not silenced";
    for (auto& b : loud) b->stop();
    more->stop();
    device_->output.clear();
    auto quiet = buffer(std::vector<int16_t>(64, 1200), 22050);
    quiet->play(true);
    device_->advance_frames(22050);
    EXPECT_LT(left(0), 1200) << "the gain comes back, it does not jump";
    EXPECT_EQ(left(22049), 1200) << "a second later";
}

TEST_F(mixer_test, duplicates_share_the_bytes_but_play_on_their_own) {
    auto original = buffer({5, 6, 7, 8}, 22050);
    std::unique_ptr<host::audio_buffer> copy;
    ASSERT_EQ(device_->duplicate_buffer(*original, copy), host::audio_result::ok);
    // At half rate the copy passes 5, 5.5 and 6, so frame 2 is 6. If the original played too, its
    // samples would be added to that.
    copy->set_frequency(11025);
    copy->play(false);
    device_->advance_frames(3);
    EXPECT_EQ(left(2), 6);
    uint32_t status = 0;
    original->status(status);
    EXPECT_EQ(status, 0u);
    // Bad formats and sizes are refused.
    host::buffer_desc desc{};
    desc.format.channels = 3;
    desc.bytes = 8;
    std::unique_ptr<host::audio_buffer> bad;
    EXPECT_EQ(device_->create_buffer(desc, bad), host::audio_result::bad_format);
    // The default format replaces the three channels, which leaves the zero size as the reason for
    // the refusal.
    desc.format = host::wave_format{};
    desc.bytes = 0;
    EXPECT_EQ(device_->create_buffer(desc, bad), host::audio_result::invalid_param);
}

}  // namespace

namespace {

// Every rate ratio and buffer length, looping or not: the mixer reads
// inside the buffer (the sanitizers see any step past its end) and a
// one-shot voice ends when its last frame is passed.
TEST_F(mixer_test, any_rate_and_length_stays_inside_the_buffer) {
    for (const uint32_t rate : {100u, 8000u, 22050u, 44100u, 100000u}) {
        for (const std::size_t length : {1u, 2u, 3u, 7u, 64u}) {
            for (const bool looping : {false, true}) {
                auto b = buffer(std::vector<int16_t>(length, 1000), rate);
                b->play(looping);
                device_->advance_frames(700);
                uint32_t status = 0;
                b->status(status);
                // A one-shot buffer lasts length * 22050 / rate output frames. At rate 100, three
                // frames last 661 and end within the 700, while seven last 1543 and are still
                // playing.
                const bool ends = !looping && uint64_t{length} * 22050 / rate < 700;
                EXPECT_EQ(status != 0, !ends) << rate << " " << length << " " << looping;
            }
        }
    }
}

}  // namespace
