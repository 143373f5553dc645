// The RHX movie player on the data layer: the sample movie plays every frame
// exactly, ends with one "RHX_ERR_EOF" and paces itself on the clock;
// placement in pictures of other sizes; files that are not movies or end
// early; the sound volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/data_file.h"
#include "host/clock.h"
#include "host/debug_output.h"
#include "host/video.h"
#include "platform/rhx/rhx.h"
#include "platform/rhx_movie.h"
#include "tests/support/data_fixture.h"
#include "tests/support/movie_support.h"
#include "tools/writers/rhx_writer.h"

namespace {

using bytes = std::vector<uint8_t>;

class rhx_movie_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        host::use_virtual_clock(1000);
        host::use_memory_video();
        host::capture_debug_output(&debug_);
    }
    void TearDown() override {
        host::capture_debug_output(nullptr);
        host::use_real_clock();
        data_set_test::TearDown();
    }
    void write_movie(const std::string& name, const bytes& b) {
        write_data("cuts/" + name, std::string(b.begin(), b.end()));
    }

    std::string debug_;
};

// A movie of one frame: w x h raw blocks, each filled with its column
// number, in bands of ten block rows (a chunk each).
bytes columns_movie(uint16_t w, uint16_t h) {
    writers::rhx_writer out;
    out.segment(5, 2, writers::rhx_video_buffers_data(w, h, 1, 0));
    for (uint16_t y0 = 0; y0 < h; y0 += 10) {
        const uint16_t rows = std::min<uint16_t>(10, static_cast<uint16_t>(h - y0));
        bytes data(2 * static_cast<size_t>(w) * rows, 0);
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < w; ++x) data.insert(data.end(), 64, static_cast<uint8_t>(x));
        out.segment(6, 0, writers::rhx_video_data(0, y0, w, rows, 0, data));
        if (y0 + rows < h) out.end_chunk();
    }
    out.segment(7, 1, writers::rhx_show_data(0, 0));
    return out.finish();
}

TEST_F(rhx_movie_test, sample_movie_plays_every_frame_exactly) {
    const writers::rhx_encoded_movie movie = writers::rhx_sample_movie();
    // The sample exercises every segment and every block coding.
    for (size_t op = 0; op < movie.opcodes.size(); ++op) EXPECT_GT(movie.opcodes[op], 0) << "opcode " << op;
    for (size_t k = 0; k < movie.usage.size(); ++k) EXPECT_GT(movie.usage[k], 0) << "block coding " << k;
    write_movie("intro4x.rhx", movie.bytes);

    test_support::recording_palette palette;
    test_support::scoped_movie_palette connect(palette);
    test_support::picture_buffer picture(320, 240);
    const uint32_t start = host::time_ms();
    {
        rhx_movie player("cuts\\intro4x.rhx");
        EXPECT_EQ(player.advance(), 1);
        EXPECT_EQ(player.finished(), 0);
        size_t shows = 0;
        int32_t uploads = 0;
        while (player.finished() == 0 && shows <= movie.frames.size()) {
            ASSERT_EQ(player.draw(picture.picture), 1);
            if (player.finished() != 0) break;
            const writers::movie_frame& expected = movie.frames[shows];
            ASSERT_TRUE(test_support::frames_equal("rhx_sample_" + std::to_string(shows), picture.pixels,
                                                   expected.pixels, 320, 240, expected.palette));
            ASSERT_EQ(palette.entries, expected.palette) << "frame " << shows;
            // The range goes black first, except in a chunk with a change mask.
            if (shows == 0 || movie.frames[shows].palette != movie.frames[shows - 1].palette)
                uploads += movie.masked[shows] ? 1 : 2;
            ++shows;
        }
        EXPECT_EQ(shows, movie.frames.size());
        // Shows without palette changes leave the palette manager alone.
        EXPECT_EQ(static_cast<int32_t>(palette.uploads.size()), uploads);
    }
    EXPECT_EQ(debug_, "RHX_ERR_EOF");
    // Paced by its frame timer: 45 frames at 15 a second.
    const uint32_t took = host::time_ms() - start;
    EXPECT_GE(took, 45u * 66u);
    EXPECT_LE(took, 45u * 67u + 200u);
}

// Each frame comes in bands of ten block rows: every band lands where it
// lies in the frame, and the frame is centred.
TEST_F(rhx_movie_test, frames_are_centred_in_the_picture_and_clipped) {
    struct placement {
        uint16_t w, h;           // blocks
        int32_t picture_w, picture_h;
        int32_t left, top;       // where source column 0, row 0 lands (negative: cut off)
    };
    const std::vector<placement> cases = {
        {40, 30, 320, 240, 0, 0},
        {20, 15, 320, 240, 80, 60},
        {41, 30, 320, 240, -4, 0},   // 328 wide keeps its middle 320
        {40, 30, 100, 50, -110, -95},
    };
    for (const placement& c : cases) {
        debug_.clear();
        write_movie("place.rhx", columns_movie(c.w, c.h));
        test_support::picture_buffer picture(c.picture_w, c.picture_h, 1, 0xFF);
        rhx_movie player("cuts\\place.rhx");
        ASSERT_EQ(player.draw(picture.picture), 1);
        ASSERT_EQ(debug_, "");
        for (int32_t y = 0; y < c.picture_h; ++y)
            for (int32_t x = 0; x < c.picture_w; ++x) {
                const int32_t sx = x - c.left;
                const int32_t sy = y - c.top;
                const bool inside = sx >= 0 && sy >= 0 && sx < 8 * c.w && sy < 8 * c.h;
                ASSERT_EQ(picture.pixels[static_cast<size_t>(y * c.picture_w + x)], inside ? sx / 8 : 0xFF)
                    << c.w << "x" << c.h << " in " << c.picture_w << "x" << c.picture_h << " at " << x << "," << y;
            }
        ASSERT_EQ(player.draw(picture.picture), 1);
        EXPECT_EQ(player.finished(), 1);
    }
}

TEST_F(rhx_movie_test, files_that_cannot_play_end_with_their_code) {
    struct bad {
        const char* name;
        bytes data;
        const char* output;
        int32_t frames;
    };
    writers::rhx_movie_plan short_plan;
    short_plan.frames = 3;
    short_plan.sound = false;
    bytes truncated = writers::rhx_sample_movie(short_plan).bytes;
    truncated.resize(truncated.size() - 6);  // into the last chunk
    const std::vector<bad> cases = {
        {"not a movie", bytes(100, 'x'), "RHX_ERR_PREP", 0},
        {"ends early", truncated, "RHX_ERR_IO", 2},
        {"too wide", columns_movie(42, 30), "RHX_ERR_GFX_FIT", 0},
    };
    for (const bad& c : cases) {
        debug_.clear();
        write_movie("bad.rhx", c.data);
        test_support::picture_buffer picture(320, 240);
        rhx_movie player("cuts\\bad.rhx");
        int32_t frames = 0;
        while (player.finished() == 0 && frames < 10) {
            player.draw(picture.picture);
            frames += player.finished() == 0 ? 1 : 0;
        }
        EXPECT_EQ(frames, c.frames) << c.name;
        EXPECT_EQ(debug_, c.output) << c.name;
    }
    // Missing: the data layer's own error.
    EXPECT_THROW(rhx_movie("cuts\\missing.rhx"), std::runtime_error);
    // The player without a file is over before it starts.
    EXPECT_EQ(rhx_movie().finished(), 1);
}

TEST_F(rhx_movie_test, a_second_movie_plays_after_the_first) {
    writers::rhx_movie_plan plan;
    plan.frames = 3;
    write_movie("a.rhx", writers::rhx_sample_movie(plan).bytes);
    test_support::picture_buffer picture(320, 240);
    for (int round = 0; round < 2; ++round) {
        debug_.clear();
        rhx_movie player("cuts\\a.rhx");
        int32_t draws = 0;
        while (player.finished() == 0 && draws < 10) {
            player.draw(picture.picture);
            ++draws;
        }
        EXPECT_EQ(draws, 4) << round;
        EXPECT_EQ(debug_, "RHX_ERR_EOF") << round;
    }
}

TEST(rhx_volume, master_gain_in_hundredths_of_a_decibel) {
    EXPECT_EQ(rhx_volume_for_gain(0.0f), -10000);
    EXPECT_EQ(rhx_volume_for_gain(0.5f), -1000);
    EXPECT_EQ(rhx_volume_for_gain(1.0f), 0);
    EXPECT_EQ(rhx_volume_for_gain(0.25f), -2000);
    EXPECT_EQ(rhx_volume_for_gain(1e-6f), -10000);  // held at the silent end
    EXPECT_EQ(rhx_volume_for_gain(2.0f), 1000);      // nothing holds the top
    EXPECT_EQ(rhx_volume_for_gain(0.7f), -514);      // toward zero
}

}  // namespace
