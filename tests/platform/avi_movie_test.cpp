// The AVI player on movies written through libavcodec under the second
// root: uncompressed frames exactly, Cinepak within a tolerance, the first
// draw that only sets the palette, the clock's pacing, the size limit, a
// movie without sound, and files that cannot be played.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/data_file.h"
#include "base/errors.h"
#include "host/clock.h"
#include "host/debug_output.h"
#include "host/movie.h"
#include "platform/avi_movie.h"
#include "platform/sound_system.h"
#include "tests/support/data_fixture.h"
#include "tests/support/movie_support.h"
#include "tests/support/sound_fixture.h"
#include "tools/writers/avi_writer.h"

namespace {

using writers::avi_plan;
using writers::avi_video_codec;

// Gives each test a data set on disk, a virtual clock that starts at 1000 ms, a record of the
// debug text and a palette that notes what the movie does to it. Tests write a movie, open it by
// its name under the second root, call start once and then draw_frame for k = 0, 1, 2 and so on.
class avi_movie_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        host::use_virtual_clock(1000);
        host::capture_debug_output(&debug_);
        host::reset_movie_failures();
    }
    // Undoes SetUp in reverse. The capture holds a pointer to debug_, so it has to be dropped
    // before the fixture is destroyed, and an injected failure must not reach the next test.
    void TearDown() override {
        host::reset_movie_failures();
        host::capture_debug_output(nullptr);
        host::use_real_clock();
        data_set_test::TearDown();
    }
    // Returns the frames as they were before encoding, which the tests use as the expected
    // pictures.
    std::vector<writers::movie_frame> write_movie(const std::string& name, const avi_plan& plan) {
        return writers::write_avi(second_ / "cuts" / name, plan);
    }
    // Starts the movie (its first draw) and returns the time it started.
    uint32_t start(avi_movie& movie, test_support::picture_buffer& picture) {
        // The first advance is due at once, without moving the clock. The time returned is the
        // base that draw_frame counts from.
        EXPECT_EQ(movie.advance(), 1);
        EXPECT_EQ(movie.draw(picture.picture), 1);
        return host::time_ms();
    }
    // Moves the clock to frame k of a movie at `fps` and draws it.
    bool draw_frame(avi_movie& movie, test_support::picture_buffer& picture, uint32_t started, int32_t k, int32_t fps) {
        // Rounds the frame's time up to a whole millisecond, so that the frame is due and not just
        // short of it. At 12 frames a second, frame 1 belongs at 83.3 ms: (1000 + 11) / 12 gives
        // 84.
        host::use_virtual_clock(started + static_cast<uint32_t>((k * 1000 + fps - 1) / fps));
        // False covers a frame that is not due as well as a movie that has ended; callers that
        // care ask finished().
        if (movie.advance() != 1) return false;
        return movie.draw(picture.picture) == 1;
    }

    test_support::recording_palette palette_;
    // Declared after palette_ so that it is destroyed first and the connection does not outlive
    // the palette it refers to.
    test_support::scoped_movie_palette connect_{palette_};
    std::string debug_;
};

// Checks the pacing from both sides: a millisecond early advance must give 0, and on time the
// frame must match what was written byte for byte.
TEST_F(avi_movie_test, uncompressed_frames_play_exactly_on_the_clock) {
    const auto frames = write_movie("raw8.avi", {avi_video_codec::raw8, 320, 240, 24, 12, true, 22050});
    avi_movie movie("cuts\\raw8.avi");
    EXPECT_EQ(movie.finished(), 0);
    EXPECT_EQ(movie.frame_count(), 24);
    EXPECT_EQ(movie.width(), 320);
    EXPECT_EQ(movie.height(), 240);
    EXPECT_EQ(movie.bits_per_pixel(), 8);
    test_support::picture_buffer picture(320, 240, 1, 0xEE);

    // The first draw sets the movie's palette and draws nothing.
    const uint32_t started = start(movie, picture);
    // The 0xEE fill makes a stray write visible: each byte must still hold it after the first
    // draw.
    EXPECT_EQ(picture.pixels, std::vector<uint8_t>(320 * 240, 0xEE));
    EXPECT_EQ(palette_.entries, frames[0].palette);
    // One call for each of the 256 colours, but a single upload of the whole range, from entry 0
    // for 256 entries.
    EXPECT_EQ(palette_.set_calls, 256);
    EXPECT_EQ(palette_.uploads, (std::vector<std::array<int32_t, 2>>{{0, 256}}));

    for (int32_t k = 0; k < 24; ++k) {
        // Not before its time.
        if (k > 0) {
            // One millisecond before the time draw_frame uses: 83 for frame 1, 166 for frame 2.
            // Frame 0 has no such check because it is due at the start time itself.
            host::use_virtual_clock(started + static_cast<uint32_t>((k * 1000 + 11) / 12) - 1);
            EXPECT_EQ(movie.advance(), 0) << k;
        }
        ASSERT_TRUE(draw_frame(movie, picture, started, k, 12)) << k;
        ASSERT_TRUE(test_support::frames_equal("avi_raw8_" + std::to_string(k), picture.pixels,
                                               frames[static_cast<size_t>(k)].pixels, 320, 240,
                                               frames[static_cast<size_t>(k)].palette));
        EXPECT_EQ(movie.finished(), 0);
    }
    // A redraw without a new frame shows the same picture.
    ASSERT_EQ(movie.draw(picture.picture), 1);
    EXPECT_EQ(picture.pixels, frames[23].pixels);
    // Frame 24 would be the 25th of 24, due 2000 ms after the start. Asking for it is what ends
    // the movie; after frame 23 finished() was still 0.
    EXPECT_FALSE(draw_frame(movie, picture, started, 24, 12));
    EXPECT_EQ(movie.finished(), 1);
    // The whole text is compared, so a message added while opening or playing breaks this test.
    EXPECT_EQ(debug_, "Codec Flags\nCOMPRESSFRAMES\n");
}

// Cinepak is lossy (and 16-bit pixels keep five bits a component): each
// frame's components must come back within 6 of 255 on average, and 99 in a
// hundred pixels within 32 in every component. The sample frames come back
// at about 3 and 99.7 in a hundred.
constexpr double k_cinepak_mean = 6.0;
// Applies to a pixel's worst component, so one component off by 33 makes the pixel count as far.
constexpr int32_t k_cinepak_near_limit = 32;
constexpr double k_cinepak_near = 0.99;

// The mean is per component on the 0 to 255 scale; near is a share of the pixels from 0 to 1.
struct colour_error {
    double mean = 0;
    double near = 0;
};

// Compares 0x00RRGGBB pixels. The expected list must be at least as long as got, and got must not
// be empty, since both results divide by its size. A pixel whose components differ by 40, 2 and 0
// adds 42 to the total and is not near, because 40 is over 32.
colour_error compare(const std::vector<uint32_t>& got, const std::vector<uint32_t>& expected) {
    double total = 0;
    size_t near = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        int32_t worst = 0;
        for (int shift : {0, 8, 16}) {
            const int32_t d = std::abs(static_cast<int32_t>((got[i] >> shift) & 0xFF) -
                                       static_cast<int32_t>((expected[i] >> shift) & 0xFF));
            total += d;
            worst = std::max(worst, d);
        }
        near += worst <= k_cinepak_near_limit ? 1 : 0;
    }
    // The total has three differences for each pixel, hence the 3.
    return {total / (3.0 * static_cast<double>(got.size())), static_cast<double>(near) / static_cast<double>(got.size())};
}

// Plays the same file twice, into a two-byte and a one-byte picture, and turns both back into RGB
// so that one tolerance serves for both.
TEST_F(avi_movie_test, cinepak_frames_come_back_within_the_tolerance) {
    const auto frames = write_movie("cinepak.avi", {avi_video_codec::cinepak, 320, 240, 6, 12, true, 22050});
    // True colour: 16-bit pixels, or the page palette in an 8-bit picture.
    for (int32_t bytes : {2, 1}) {
        // Opened anew for each picture depth, so that both runs begin at the first frame.
        avi_movie movie("cuts\\cinepak.avi");
        EXPECT_EQ(movie.bits_per_pixel(), 16);
        test_support::recording_palette page;
        // Filled before the movie starts, because the movie does not set these colours itself. The
        // six frames' title colours go into entries 50 to 55, so frame 0 fills bytes 150 to 152.
        page.entries = frames[0].palette;
        // The page offers the title's pulsing colours too, in entries it leaves free.
        for (size_t k = 0; k < frames.size(); ++k)
            std::copy_n(frames[k].palette.begin() + 3 * writers::movie_title_colour, 3,
                        page.entries.begin() + static_cast<ptrdiff_t>(3 * (50 + k)));
        test_support::scoped_movie_palette connect(page);
        test_support::picture_buffer picture(320, 240, bytes);
        const uint32_t started = start(movie, picture);
        // A 16-bit movie leaves the palette alone.
        EXPECT_EQ(page.set_calls, 0);
        for (int32_t k = 0; k < 6; ++k) {
            ASSERT_TRUE(draw_frame(movie, picture, started, k, 12)) << k;
            std::vector<uint32_t> got(320 * 240);
            for (size_t i = 0; i < got.size(); ++i) {
                if (bytes == 2) {
                    // The low byte comes first in the picture.
                    const uint32_t v = picture.pixels[2 * i] | (picture.pixels[2 * i + 1] << 8);
                    // Spreads the three five-bit fields over eight bits each, with the low three
                    // bits left at zero: 31 becomes 248, and 0x7FFF becomes 0xF8F8F8. This loss of
                    // up to 7 is part of what the tolerance allows.
                    got[i] = (((v >> 10) & 31) << 19) | (((v >> 5) & 31) << 11) | ((v & 31) << 3);
                } else {
                    const uint8_t* e = page.entries.data() + 3 * picture.pixels[i];
                    // The palette's components run to 63, so they are multiplied by 4 to reach the
                    // 0 to 255 scale: 63 becomes 252. A component above 63 would spill into its
                    // neighbour.
                    got[i] = (uint32_t{e[0]} * 4 << 16) | (uint32_t{e[1]} * 4 << 8) | (uint32_t{e[2]} * 4);
                }
            }
            const colour_error error = compare(got, writers::movie_frame_rgb(frames[static_cast<size_t>(k)]));
            EXPECT_LE(error.mean, k_cinepak_mean) << bytes << " bytes, frame " << k;
            EXPECT_GE(error.near, k_cinepak_near) << bytes << " bytes, frame " << k;
        }
    }
}

TEST_F(avi_movie_test, a_movie_without_sound_plays_silently) {
    const auto frames = write_movie("silent.avi", {avi_video_codec::raw8, 160, 120, 6, 12, false, 22050});
    avi_movie movie("cuts\\silent.avi");
    EXPECT_FALSE(movie.sound_track);
    test_support::picture_buffer picture(320, 240);
    const uint32_t started = start(movie, picture);
    for (int32_t k = 0; k < 6; ++k) ASSERT_TRUE(draw_frame(movie, picture, started, k, 12)) << k;
    // A smaller movie lands at the top-left.
    for (int32_t y = 0; y < 120; ++y)
        ASSERT_TRUE(std::equal(frames[5].pixels.begin() + y * 160, frames[5].pixels.begin() + (y + 1) * 160,
                               picture.pixels.begin() + y * 320))
            << y;
    // Column 200 of the top row lies right of the 160-pixel movie and must stay untouched.
    EXPECT_EQ(picture.pixels[200], 0);
}

TEST_F(avi_movie_test, sound_track_reads_the_samples_written) {
    write_movie("raw8.avi", {avi_video_codec::raw8, 64, 48, 6, 12, true, 22050});
    // The division comes first and drops the half sample: 22050 / 12 is 1837, so six frames carry
    // 11022 samples, or 22044 bytes.
    const std::vector<int16_t> tone = writers::sample_movie_tone(22050, 22050 / 12 * 6, 330);
    avi_movie movie("cuts\\raw8.avi");
    ASSERT_TRUE(movie.sound_track);
    // The track and its stream belong to the movie, so these references hold only while it lives.
    sound_variant& track = movie.sound_track.get()->variants[0];
    EXPECT_EQ(track.streamed, 1);
    auto& s = *static_cast<avi_sound_stream*>(track.source.get());
    EXPECT_EQ(s.format_tag(), 1);
    EXPECT_EQ(s.channels(), 1);
    EXPECT_EQ(s.sample_rate(), 22050u);
    EXPECT_EQ(s.bytes_per_second(), 44100u);
    EXPECT_EQ(s.block_align(), 2);
    EXPECT_EQ(s.bits_per_sample(), 16);
    EXPECT_EQ(s.data_size, static_cast<int32_t>(2 * tone.size()));
    // The file names no streaming size: half a second of sound.
    EXPECT_EQ(s.half_second_size, 22050);
    // Ten samples more than the tone, filled with 99, so the silence at the end has to be written
    // by the read and cannot be left over.
    std::vector<int16_t> got(tone.size() + 10, 99);
    // Reads 1500 samples at a time, with sizes in bytes. Of the 11032 samples the last read takes
    // 532: 522 of tone and then 10 past the end, so it crosses the end within one call.
    for (size_t at = 0; at < got.size(); at += 1500)
        s.read(got.data() + at, static_cast<int32_t>(2 * std::min<size_t>(1500, got.size() - at)));
    EXPECT_TRUE(std::equal(tone.begin(), tone.end(), got.begin()));
    // Past the end: silence.
    EXPECT_EQ(got.back(), 0);
    s.rewind();
    int16_t first[4] = {};
    // Eight bytes are four samples; after the rewind they must be the tone's first four again.
    s.read(first, 8);
    EXPECT_TRUE(std::equal(first, first + 4, tone.begin()));
    // A read failure silences the track for good.
    host::fail_movie_call(host::movie_call::read_audio, host::movie_result::file_read);
    s.read(first, 8);
    EXPECT_EQ(first[0], 0);
    // The stream is given up after the failed read, so there is nothing left to read from.
    EXPECT_EQ(s.stream, nullptr);
}

// The limit is 320 by 240, a size that plays in the tests above. One movie here is a column too
// wide, the other two rows too tall.
TEST_F(avi_movie_test, a_movie_wider_than_320_stops_the_program) {
    write_movie("wide.avi", {avi_video_codec::raw8, 321, 240, 2, 12, true, 22050});
    write_movie("tall.avi", {avi_video_codec::raw8, 320, 242, 2, 12, false, 22050});
    host::use_virtual_clock(0);  // the fatal stop's wait passes at once
    // EXPECT_EXIT runs the constructor in a child process and looks for the message on its
    // standard error, so debug text is no longer captured here.
    host::capture_debug_output(nullptr);
    EXPECT_EXIT(avi_movie("cuts\\wide.avi"), ::testing::ExitedWithCode(255), "AVI size too large");
    EXPECT_EXIT(avi_movie("cuts\\tall.avi"), ::testing::ExitedWithCode(255), "AVI size too large");
}

TEST_F(avi_movie_test, files_that_cannot_play) {
    // Not an AVI: over at once.
    write_second("cuts/text.avi", std::string(4000, 'x'));
    {
        // Contents that are not an AVI do not throw: the movie opens already finished and draws
        // nothing. Only the paths refused below throw.
        avi_movie movie("cuts\\text.avi");
        EXPECT_EQ(movie.finished(), 1);
        test_support::picture_buffer picture(320, 240);
        EXPECT_EQ(movie.draw(picture.picture), 0);
    }
    // Movies live under the second root only.
    write_movie("raw8.avi", {avi_video_codec::raw8, 64, 48, 4, 12, false, 22050});
    std::filesystem::create_directories(data_ / "cuts");
    // The copy is a movie that can be played, so its refusal can only come from where it lies.
    std::filesystem::copy_file(second_ / "cuts" / "raw8.avi", data_ / "cuts" / "first.avi");
    EXPECT_THROW(avi_movie("cuts\\first.avi"), file_error);
    EXPECT_THROW(avi_movie("cuts\\missing.avi"), file_error);
    EXPECT_THROW(avi_movie("..\\second\\cuts\\raw8.avi"), file_error);
}

// Each case must show some frames, then finish by itself and leave exactly one message.
TEST_F(avi_movie_test, damaged_movies_end_with_a_message) {
    write_movie("raw8.avi", {avi_video_codec::raw8, 64, 48, 12, 12, true, 22050});
    const std::string whole = test_support::read_file(second_ / "cuts" / "raw8.avi");
    // Cut in the middle: the frames there play, then the movie ends.
    write_second("cuts/cut.avi", whole.substr(0, whole.size() / 2));
    struct damage {
        const char* name;
        const char* file;
        // The value count_ stands for no injected failure: that case relies on the shortened file
        // alone.
        host::movie_call call;
        host::movie_result result;
        const char* message;
    };
    const std::vector<damage> cases = {
        {"cut in half", "cut.avi", host::movie_call::count_, host::movie_result::ok, "AVI:  File read.\n"},
        {"read fails", "raw8.avi", host::movie_call::read_video, host::movie_result::file_read, "AVI:  File read.\n"},
        {"frame too large", "raw8.avi", host::movie_call::read_video, host::movie_result::buffer_too_small,
         "AVI:  Buffer too small.\n"},
        {"decoder refuses", "raw8.avi", host::movie_call::decompress, host::movie_result::bad_data,
         "AVI:  Decompression failed.\n"},
    };
    for (const damage& d : cases) {
        debug_.clear();
        avi_movie movie((std::string("cuts\\") + d.file).c_str());
        // Opening the movie writes its codec lines; they are cleared so that the final comparison
        // sees only what playing adds.
        debug_.clear();
        test_support::picture_buffer picture(64, 48);
        const uint32_t started = start(movie, picture);
        int32_t shown = 0;
        for (int32_t k = 0; k < 12 && movie.finished() == 0; ++k) {
            // Armed just before the fourth frame, so frames 0 to 2 have been shown and the count
            // below is at least 3.
            if (k == 3 && d.call != host::movie_call::count_) host::fail_movie_call(d.call, d.result);
            shown += draw_frame(movie, picture, started, k, 12) ? 1 : 0;
        }
        EXPECT_EQ(movie.finished(), 1) << d.name;
        // An undamaged movie would show all 12 frames, so fewer proves that the damage cut it
        // short.
        EXPECT_LT(shown, 12) << d.name;
        EXPECT_GE(shown, 3) << d.name;
        EXPECT_EQ(debug_, d.message) << d.name;
    }
}

}  // namespace

namespace {

// Runs on the sound fixture, whose start() sets up sound; it is not the helper of the same name
// above that starts a movie.
class avi_sound_test : public test_support::sound_test {};

TEST_F(avi_sound_test, the_first_draw_starts_the_sound_track) {
    start();
    writers::write_avi(second_ / "cuts" / "raw8.avi", {avi_video_codec::raw8, 64, 48, 12, 12, true, 22050});
    writers::write_avi(second_ / "cuts" / "silent.avi", {avi_video_codec::raw8, 64, 48, 12, 12, false, 22050});
    // Twelve frames of 1837 samples make 22044, a little under a second.
    const std::vector<int16_t> tone = writers::sample_movie_tone(22050, 22050 / 12 * 12, 330);
    test_support::picture_buffer picture(64, 48);
    {
        avi_movie movie("cuts\\raw8.avi");
        // Opening the movie must not start its sound; the first draw does, so that sound and
        // picture begin together.
        EXPECT_EQ(movie.sound_handle.is_playing(), 0);
        movie.advance();
        ASSERT_EQ(movie.draw(picture.picture), 1);
        EXPECT_EQ(movie.sound_handle.is_playing(), 1);
        play_for(static_cast<uint32_t>(tone.size()));
        const std::vector<int16_t> heard = left();
        ASSERT_GE(heard.size(), tone.size());
        // Compared from the first sample heard, so a delay before the tone would fail as well.
        EXPECT_TRUE(std::equal(tone.begin(), tone.end(), heard.begin()));
    }
    // The movie's end stops its sound.
    play_for(2000);
    const std::vector<int16_t> after = left();
    // The movie was destroyed at the end of its block, so the output must have fallen silent by
    // now.
    EXPECT_EQ(after.back(), 0);
    {
        avi_movie movie("cuts\\silent.avi");
        movie.advance();
        ASSERT_EQ(movie.draw(picture.picture), 1);
        EXPECT_TRUE(movie.sound_handle.empty());
        // What was heard so far still contains the first movie's tone, so the check for silence
        // starts after it.
        const size_t before = left().size();
        play_for(4000);
        const std::vector<int16_t> heard = left();
        EXPECT_TRUE(std::all_of(heard.begin() + static_cast<ptrdiff_t>(before), heard.end(),
                                [](int16_t v) { return v == 0; }));
    }
}

}  // namespace
