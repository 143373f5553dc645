// The RHX sound stream: the delta table and decoder, the looping buffer it
// writes behind the play cursor, and the sample movie's sound heard through
// the memory sound device exactly as it was coded.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/audio.h"
#include "host/clock.h"
#include "host/video.h"
#include "platform/rhx/rhx.h"
#include "platform/rhx/rhx_sound.h"
#include "platform/rhx/rhx_state.h"
#include "platform/sound_system.h"
#include "tests/support/sound_fixture.h"
#include "tools/writers/rhx_writer.h"

namespace {

using bytes = std::vector<uint8_t>;

TEST(rhx_delta_table, steps) {
    struct entry {
        int index;
        int16_t delta;
    };
    for (const entry& e : std::vector<entry>{{0, 0}, {1, 1}, {43, 43}, {44, 47}, {45, 51}, {119, 32589},
                                              {120, -29973}, {127, -1}, {128, 1}, {129, 1}, {212, -47}, {255, -1}})
        EXPECT_EQ(rhx_delta_table[static_cast<size_t>(e.index)], e.delta) << e.index;
    for (int i = 129; i < 256; ++i)
        EXPECT_EQ(rhx_delta_table[static_cast<size_t>(i)], static_cast<int16_t>(-rhx_delta_table[static_cast<size_t>(256 - i)]))
            << i;
}

std::vector<int16_t> decode(rhx_sound_decoder d, size_t length) {
    bytes out(length);
    d.decode(out.data(), length);
    std::vector<int16_t> samples(length / 2);
    std::memcpy(samples.data(), out.data(), 2 * samples.size());
    return samples;
}

TEST(rhx_sound_decoder, layouts_wrap_and_silence) {
    // Mono: the first sample whole, then a byte a sample; 32767 + 1 wraps.
    const bytes mono = {0xFE, 0x7F, 1, 1, 255, 0, 44};
    rhx_sound_decoder m{false, true, true, false, mono.data(), mono.size()};
    EXPECT_EQ(m.input_size(12), 7u);
    EXPECT_EQ(decode(m, 12), (std::vector<int16_t>{32766, 32767, -32768, 32767, 32767, -32722}));
    // Stereo: the first pair whole, then left and right bytes in turn.
    const bytes stereo = {10, 0, 20, 0, 1, 212, 128, 0};
    rhx_sound_decoder st{false, true, true, true, stereo.data(), stereo.size()};
    EXPECT_EQ(st.input_size(12), 8u);
    EXPECT_EQ(decode(st, 12), (std::vector<int16_t>{10, 20, 11, -27, 12, -27}));
    // Plain sound is copied; silence is 0x80 for 8-bit, 0 for 16-bit.
    bytes out(4, 0x11);
    rhx_sound_decoder{true, false, false, false, nullptr, 0}.decode(out.data(), 4);
    EXPECT_EQ(out, bytes(4, 0x80));
    rhx_sound_decoder{true, true, false, false, nullptr, 0}.decode(out.data(), 4);
    EXPECT_EQ(out, bytes(4, 0x00));
    rhx_sound_decoder{true, false, true, false, nullptr, 0}.decode(out.data(), 4);
    EXPECT_EQ(out, bytes(4, 0x00));
}

struct memory_file {
    bytes data;
    size_t at = 0;
};

int32_t read_memory(void* file, void* destination, uint32_t count) {
    auto* f = static_cast<memory_file*>(file);
    if (f->at + count > f->data.size()) return 0;
    std::memcpy(destination, f->data.data() + f->at, count);
    f->at += count;
    return 1;
}

// Frames of output the device plays for each frame shown.
uint32_t g_frames_per_show = 0;
host::memory_audio_device* g_device = nullptr;
int32_t g_shows = 0;

int32_t show(host::video_surface*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
    ++g_shows;
    if (g_device != nullptr && g_frames_per_show > 0) {
        g_device->advance_frames(g_frames_per_show);
        sound_stream_pass();
    }
    return 0;
}

class rhx_sound_test : public test_support::sound_test {
protected:
    void SetUp() override {
        sound_test::SetUp();
        start();
        host::use_memory_video();
        SetMemoryCallbacks([](uint32_t n) -> void* { return new uint8_t[n](); },
                           [](void* p) { delete[] static_cast<uint8_t*>(p); });
        SetReadCallback(read_memory);
        SetShowFrameCallback(show);
        SetPaletteCallback([](const uint8_t*, int32_t, int32_t) {});
        SetScreen(320, 240, 320, 0, nullptr, 0, 0, nullptr, 0);
        SetDirectDraw(&host::video());
        SetSoundDevice(sound_device());
        SetSoundVolume(0);
        SetSoundPan(0);
        g_device = &device();
        g_frames_per_show = 0;
        g_shows = 0;
    }
    void TearDown() override {
        EndMovie();
        SetSoundDevice(nullptr);
        g_device = nullptr;
        sound_test::TearDown();
    }
    int32_t prep(bytes data) {
        file_.data = std::move(data);
        file_.at = 0;
        return PrepMovie(&file_, -1, -1, 0);
    }
    memory_file file_;
};

bytes buffer_bytes(host::audio_buffer* buffer) {
    uint8_t* p1 = nullptr;
    uint8_t* p2 = nullptr;
    uint32_t s1 = 0, s2 = 0;
    EXPECT_EQ(buffer->lock(0, buffer->size(), p1, s1, p2, s2), host::audio_result::ok);
    bytes out(p1, p1 + s1);
    buffer->unlock();
    return out;
}

TEST_F(rhx_sound_test, buffer_size_format_and_volume) {
    writers::rhx_writer w;
    w.segment(3, 1, writers::rhx_sound_setup_data(0x1, 11025, 22050));
    w.segment(7, 1, writers::rhx_show_data(0, 0));
    SetSoundVolume(-1200);
    SetSoundPan(300);
    ASSERT_EQ(prep(w.finish()), RHX_OK);
    ASSERT_EQ(StepMovie(), RHX_OK);
    host::audio_buffer* b = rhx_sound_state().buffer;
    ASSERT_NE(b, nullptr);
    // One and a half times the minimum, down to a multiple of 4: 3 bytes short.
    EXPECT_EQ(b->size(), 33072u);
    EXPECT_EQ(b->format().channels, 2);
    EXPECT_EQ(b->format().bits_per_sample, 8);
    EXPECT_EQ(b->format().samples_per_sec, 11025u);
    EXPECT_EQ(b->volume(), -1200);
    EXPECT_EQ(b->pan(), 300);
    SetSoundVolume(-300);
    EXPECT_EQ(b->volume(), -300);
    // A set-up the device cannot make, or past any sensible size, stops the movie.
    writers::rhx_writer huge;
    huge.segment(3, 1, writers::rhx_sound_setup_data(0x2, 22050, 0xF0000000));
    ASSERT_EQ(prep(huge.finish()), RHX_OK);
    EXPECT_EQ(StepMovie(), RHX_ERR_SND);
    writers::rhx_writer no_rate;
    no_rate.segment(3, 1, writers::rhx_sound_setup_data(0x2, 0, 1000));
    ASSERT_EQ(prep(no_rate.finish()), RHX_OK);
    EXPECT_EQ(StepMovie(), RHX_ERR_SND);
}

TEST_F(rhx_sound_test, a_segment_that_wraps_decodes_across_the_end) {
    // A buffer of 12 bytes; two compressed segments of 8 bytes: the second
    // writes 4 bytes at the end and 4 at the start.
    writers::rhx_writer w;
    w.segment(3, 1, writers::rhx_sound_setup_data(0x6, 22050, 8));
    w.segment(8, 0, writers::rhx_sound_data(1, 8, {1, 0, 1, 1, 1}));
    w.segment(8, 0, writers::rhx_sound_data(1, 8, {100, 0, 44, 212, 1}));
    w.segment(7, 1, writers::rhx_show_data(0, 0));
    ASSERT_EQ(prep(w.finish()), RHX_OK);
    ASSERT_EQ(StepMovie(), RHX_OK);
    const rhx_sound_view v = rhx_sound_state();
    ASSERT_EQ(v.size, 12u);
    EXPECT_EQ(v.write, 4u);
    EXPECT_EQ(v.write_index, 2);
    const bytes b = buffer_bytes(v.buffer);
    std::vector<int16_t> samples(6);
    std::memcpy(samples.data(), b.data(), 12);
    EXPECT_EQ(samples, (std::vector<int16_t>{100, 101, 3, 4, 100, 147}));
}

TEST_F(rhx_sound_test, the_ring_holds_59_frames) {
    writers::rhx_writer w;
    w.segment(3, 1, writers::rhx_sound_setup_data(0x2, 22050, 4000));
    for (int i = 0; i < 65; ++i) w.segment(8, 0, writers::rhx_sound_data(1, 4, {1, 0, 2, 0}));
    w.segment(7, 1, writers::rhx_show_data(0, 0));
    ASSERT_EQ(prep(w.finish()), RHX_OK);
    ASSERT_EQ(StepMovie(), RHX_OK);
    EXPECT_EQ(rhx_sound_state().write, 59u * 4u);
    EXPECT_EQ(rhx_sound_state().write_index, 59);
}

TEST_F(rhx_sound_test, the_sample_movie_sounds_as_it_was_coded) {
    const writers::rhx_encoded_movie movie = writers::rhx_sample_movie();
    // The device plays one frame of sound for every frame shown.
    g_frames_per_show = 22050 * 66667 / 1000000;
    ASSERT_EQ(prep(movie.bytes), RHX_OK);
    const uint32_t started = host::time_ms();
    int32_t steps = 0;
    while (StepMovie() == RHX_OK) ++steps;
    EXPECT_EQ(steps, 45);
    EXPECT_EQ(g_shows, 45);
    // Sound and pictures kept in step: the pictures never waited for the sound.
    EXPECT_LE(host::time_ms() - started, 45u * 67u + 100u);
    // Sample for sample up to the last frame, whose sound is the last written:
    // the buffer counts as run dry there and stops.
    const std::vector<int16_t> heard = left();
    const size_t frames = 44u * g_frames_per_show;
    ASSERT_GE(heard.size(), frames);
    ASSERT_GE(movie.sound.size(), frames);
    for (size_t i = 0; i < frames; ++i) ASSERT_EQ(heard[i], movie.sound[i]) << "sample " << i;
    EXPECT_EQ(heard[frames + 10], 0);
}

TEST_F(rhx_sound_test, a_device_that_stops_moving_does_not_hold_the_movie) {
    writers::rhx_movie_plan plan;
    plan.frames = 12;
    ASSERT_EQ(prep(writers::rhx_sample_movie(plan).bytes), RHX_OK);
    int32_t steps = 0;
    while (StepMovie() == RHX_OK && steps < 100) ++steps;
    EXPECT_EQ(steps, 12);
}

}  // namespace
