// AVI files through FFmpeg: the streams' headers, sound read back as the
// samples that were written, from any position, and nothing past the end.
#include <gtest/gtest.h>

#include <vector>

#include "host/movie.h"
#include "tests/support/data_fixture.h"
#include "tools/writers/avi_writer.h"

namespace {

TEST(host_movie, streams_and_sound_samples) {
    test_support::temp_folder folder;
    const auto path = folder.path() / "tone.avi";
    writers::write_avi(path, {writers::avi_video_codec::raw8, 64, 48, 6, 12, true, 22050});
    const std::vector<int16_t> tone = writers::sample_movie_tone(22050, 22050 / 12 * 6, 330);

    auto file = host::movie_file::open(path.string());
    ASSERT_NE(file, nullptr);
    auto video = file->video_stream();
    auto audio = file->audio_stream();
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(video->info().length, 6);
    EXPECT_EQ(video->video_format().width, 64);
    EXPECT_EQ(video->video_format().bit_count, 8);
    EXPECT_EQ(video->time_to_sample(1000), 12);
    EXPECT_EQ(audio->channels(), 1);
    EXPECT_EQ(audio->sample_rate(), 22050);
    EXPECT_EQ(audio->info().sample_size, 2u);
    EXPECT_EQ(audio->info().rate / audio->info().scale, 22050u);

    // In pieces from the start, then again from a later position.
    std::vector<int16_t> got(tone.size() + 100);
    int32_t at = 0;
    for (;;) {
        int32_t bytes = 0, samples = 0;
        ASSERT_EQ(audio->read(at, 1000, got.data() + at, 2000, bytes, samples), host::movie_result::ok);
        EXPECT_EQ(bytes, 2 * samples);
        if (samples == 0) break;
        at += samples;
    }
    ASSERT_EQ(at, static_cast<int32_t>(tone.size()));
    got.resize(tone.size());
    EXPECT_EQ(got, tone);
    std::vector<int16_t> part(50);
    int32_t bytes = 0, samples = 0;
    ASSERT_EQ(audio->read(700, 50, part.data(), 100, bytes, samples), host::movie_result::ok);
    ASSERT_EQ(samples, 50);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), tone.begin() + 700));
    // A video frame that does not fit the buffer says so.
    std::vector<uint8_t> small(100);
    EXPECT_EQ(video->read(0, 1, small.data(), 100, bytes, samples), host::movie_result::buffer_too_small);
    std::vector<uint8_t> frame(64 * 48 + 2048);
    EXPECT_EQ(video->read(5, 1, frame.data(), static_cast<int32_t>(frame.size()), bytes, samples), host::movie_result::ok);
    EXPECT_EQ(video->read(6, 1, frame.data(), static_cast<int32_t>(frame.size()), bytes, samples),
              host::movie_result::file_read);
    EXPECT_EQ(host::movie_file::open((folder.path() / "missing.avi").string()), nullptr);
}

}  // namespace
