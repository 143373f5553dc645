// The FLC player on the virtual clock: the sample animation decodes to the
// frames and palettes it was made from; the sub-chunk decoders on small
// cases; files whose chunks or data run past their ends, or whose pictures
// are larger than the page's, end or are clipped without leaving the picture.
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>

#include "base/data_file.h"
#include "host/clock.h"
#include "host/debug_output.h"
#include "platform/flc_movie.h"
#include "tests/support/data_fixture.h"
#include "tests/support/movie_support.h"
#include "tools/writers/flc_writer.h"

namespace {

using bytes = std::vector<uint8_t>;
using writers::flc_sub_chunk;

class flc_movie_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        host::use_virtual_clock(1000);
        host::capture_debug_output(&debug_);
    }
    void TearDown() override {
        host::capture_debug_output(nullptr);
        host::use_real_clock();
        data_set_test::TearDown();
    }
    void write_movie(const bytes& b) { write_data("cuts/test.flc", std::string(b.begin(), b.end())); }
    // Draws until the movie is over, one frame due each of at most `limit` times.
    int32_t play(flc_movie& movie, test_support::picture_buffer& picture, int32_t limit = 100) {
        int32_t drawn = 0;
        movie.advance();
        for (int32_t i = 0; i < limit && movie.finished() == 0; ++i) {
            host::advance_virtual_clock(static_cast<uint32_t>(movie.speed()) + 1);
            if (movie.advance() != 0) drawn += movie.draw(picture.picture);
        }
        return drawn;
    }

    test_support::recording_palette palette_;
    test_support::scoped_movie_palette connect_{palette_};
    std::string debug_;
};

// An animation of 8 x 4 pixels and the given frames.
bytes small_movie(const std::vector<std::vector<flc_sub_chunk>>& frames, uint32_t speed = 50, uint16_t w = 8,
                  uint16_t h = 4) {
    writers::flc_writer out(w, h, speed);
    for (const auto& f : frames) out.frame(f);
    return out.finish(static_cast<uint16_t>(frames.size()));
}

TEST_F(flc_movie_test, sample_animation_decodes_to_its_frames) {
    const writers::flc_encoded_movie movie = writers::flc_sample_movie();
    for (uint16_t type : {4, 7, 11, 12, 15, 16, 18}) EXPECT_GT(movie.sub_chunks[type], 0) << "sub-chunk " << type;
    write_movie(movie.bytes);
    flc_movie player("cuts\\test.flc");
    EXPECT_EQ(player.frame_count(), 30);
    EXPECT_EQ(player.width(), 320);
    EXPECT_EQ(player.height(), 240);
    test_support::picture_buffer picture(320, 240);
    // The first call starts the clock; the first frame is due a frame later.
    ASSERT_EQ(player.advance(), 1);
    EXPECT_EQ(player.draw(picture.picture), 0);
    host::advance_virtual_clock(65);
    EXPECT_EQ(player.advance(), 0);
    size_t frame = 0;
    for (int32_t step = 0; step < 100 && frame < movie.frames.size(); ++step) {
        host::advance_virtual_clock(step == 0 ? 2 : 66);
        if (player.advance() == 0) continue;
        ASSERT_EQ(player.draw(picture.picture), 1) << frame;
        const writers::movie_frame& expected = movie.frames[frame];
        ASSERT_TRUE(test_support::frames_equal("flc_sample_" + std::to_string(frame), picture.pixels, expected.pixels,
                                               320, 240, expected.palette));
        ASSERT_EQ(palette_.entries, expected.palette) << frame;
        ++frame;
        // Over once the last frame is due: the ring frame is never read.
        EXPECT_EQ(player.finished(), frame == movie.frames.size() ? 1 : 0) << frame;
    }
    EXPECT_EQ(frame, movie.frames.size());
    EXPECT_EQ(debug_, "");
}

TEST_F(flc_movie_test, a_frame_is_due_only_once_its_time_is_past) {
    write_movie(small_movie(std::vector<std::vector<flc_sub_chunk>>(3, {writers::flc_copy(bytes(32, 1))}), 100));
    flc_movie player("cuts\\test.flc");
    ASSERT_EQ(player.advance(), 1);
    // Exactly the speed later nothing is left to wait, but the frame is not late yet.
    host::advance_virtual_clock(100);
    EXPECT_EQ(player.advance(), 0);
    EXPECT_EQ(player.target_frame, -1);
    host::advance_virtual_clock(1);
    EXPECT_EQ(player.advance(), 1);
    EXPECT_EQ(player.target_frame, 0);
    // The next one keeps the millisecond the first was late by.
    host::advance_virtual_clock(99);
    EXPECT_EQ(player.advance(), 0);
    host::advance_virtual_clock(1);
    EXPECT_EQ(player.advance(), 1);
}

TEST_F(flc_movie_test, a_late_animation_catches_up_one_frame_a_call) {
    write_movie(small_movie(std::vector<std::vector<flc_sub_chunk>>(10, {writers::flc_copy(bytes(32, 1))}), 100));
    flc_movie player("cuts\\test.flc");
    test_support::picture_buffer picture(8, 4);
    ASSERT_EQ(player.advance(), 1);
    host::advance_virtual_clock(99);
    EXPECT_EQ(player.advance(), 0);
    host::advance_virtual_clock(2);
    EXPECT_EQ(player.advance(), 1);
    EXPECT_EQ(player.target_frame, 0);
    // Half a second late: five frames are owed, one a call.
    host::advance_virtual_clock(500);
    for (int32_t k = 1; k <= 5; ++k) EXPECT_EQ(player.advance(), 1) << k;
    EXPECT_EQ(player.advance(), 0);
    EXPECT_EQ(player.draw(picture.picture), 6);
    host::advance_virtual_clock(300);
    for (int32_t k = 0; k < 3; ++k) player.advance();
    EXPECT_EQ(player.target_frame, 8);
    EXPECT_EQ(player.finished(), 0);
    host::advance_virtual_clock(100);
    player.advance();
    EXPECT_EQ(player.finished(), 1);
    // Past the end a long wait costs nothing.
    host::advance_virtual_clock(2000000000);
    EXPECT_EQ(player.advance(), 1);  // the count itself, which is never drawn
    EXPECT_EQ(player.advance(), 0);
}

struct decoder_case {
    const char* name;
    std::vector<flc_sub_chunk> frame;
    bytes pixels;  // 8 x 4 after the frame, from a picture of 0xEE
};

TEST_F(flc_movie_test, sub_chunk_decoders) {
    const bytes same(32, 0xEE);
    auto with = [&](std::initializer_list<std::pair<int32_t, uint8_t>> changes) {
        bytes p = same;
        for (const auto& [at, v] : changes) p[static_cast<size_t>(at)] = v;
        return p;
    };
    const std::vector<decoder_case> cases = {
        // Counts -3 and 2: three literal bytes, then two of one byte, then the rest.
        {"byte run", {{15, {0, 0xFD, 1, 2, 3, 2, 9, 3, 5, 0, 8, 0, 0, 8, 0, 0, 8, 0}}},
         [] {
             bytes p(32, 0);
             for (int32_t x = 0; x < 8; ++x) p[static_cast<size_t>(x)] = std::array<uint8_t, 8>{1, 2, 3, 9, 9, 5, 5, 5}[static_cast<size_t>(x)];
             return p;
         }()},
        {"copy", {{16, bytes(32, 4)}}, bytes(32, 4)},
        // From line 1, two lines: skip 2 and two literals; then a run of 3.
        {"byte delta", {{12, {1, 0, 2, 0, 1, 2, 2, 7, 6, 1, 3, 0xFD, 5}}},
         with({{10, 7}, {11, 6}, {19, 5}, {20, 5}, {21, 5}})},
        // A count of 0 is a run of no bytes: its one byte is read and written
        // nowhere, and the next packet follows it.
        {"byte delta count 0", {{12, {0, 0, 1, 0, 2, 1, 0, 9, 2, 2, 7, 6}}}, with({{3, 7}, {4, 6}})},
        // 0xFFFE moves two rows down; 0x8005 keeps a last byte of 5; a word of
        // top bits 01 is passed over; one literal word, then the last byte.
        {"word delta", {{7, {1, 0, 0xFE, 0xFF, 0x00, 0x40, 0x05, 0x80, 1, 0, 2, 1, 7, 8}}},
         with({{18, 7}, {19, 8}, {20, 5}})},
        {"word run", {{7, {1, 0, 1, 0, 0, 0xFE, 3, 4}}}, with({{0, 3}, {1, 4}, {2, 3}, {3, 4}})},
        {"unknown sub-chunk", {{18, {1, 2, 3}}}, same},
    };
    for (const decoder_case& c : cases) {
        write_movie(small_movie({c.frame}));
        flc_movie player("cuts\\test.flc");
        test_support::picture_buffer picture(8, 4, 1, 0xEE);
        EXPECT_EQ(play(player, picture), 1) << c.name;
        EXPECT_EQ(picture.pixels, c.pixels) << c.name;
    }
    EXPECT_EQ(debug_, "");
}

TEST_F(flc_movie_test, colour_chunks) {
    // One packet, skip 0, count 0: all 256 entries; 255 in 256 levels is 63.
    bytes all = {1, 0, 0, 0};
    for (int32_t i = 0; i < 256; ++i) all.insert(all.end(), {255, static_cast<uint8_t>(i), 0});
    write_movie(small_movie({{{4, all}}, {{11, {1, 0, 3, 3, 1, 63, 0, 2, 2, 2, 9, 9, 9}}}}));
    flc_movie player("cuts\\test.flc");
    test_support::picture_buffer picture(8, 4);
    ASSERT_EQ(play(player, picture, 1), 1);
    EXPECT_EQ(palette_.set_calls, 256);
    EXPECT_EQ(palette_.entries[3 * 200], 63);
    EXPECT_EQ(palette_.entries[3 * 200 + 1], 50);
    ASSERT_EQ(palette_.recomputes.size(), 1u);
    EXPECT_EQ(palette_.recomputes[0], (std::array<int32_t, 2>{0, 256}));
    // 64 levels as they are, from index 3: the range 3 to 6 is recomputed.
    play(player, picture, 2);
    EXPECT_EQ(palette_.entries[3 * 3], 1);
    EXPECT_EQ(palette_.entries[3 * 3 + 1], 63);
    EXPECT_EQ(palette_.entries[3 * 5], 9);
    EXPECT_EQ(palette_.recomputes.back(), (std::array<int32_t, 2>{3, 6}));
    EXPECT_EQ(palette_.uploads.back(), (std::array<int32_t, 2>{3, 6}));
}

TEST_F(flc_movie_test, prefix_chunk_is_passed_over_and_unsupported_chunks_throw) {
    writers::flc_writer out(8, 4, 50);
    out.chunk(writers::flc_prefix_type, bytes(20, 0x55));
    out.frame({writers::flc_copy(bytes(32, 3))});
    write_movie(out.finish(1));
    {
        flc_movie player("cuts\\test.flc");
        test_support::picture_buffer picture(8, 4);
        EXPECT_EQ(play(player, picture), 1);
        EXPECT_EQ(picture.pixels, bytes(32, 3));
    }
    struct unsupported {
        uint16_t type;
        const char* text;
    };
    for (const unsupported& u : {unsupported{13, "FLC chunk FLI_BLACK not supported.  Kick Pelk."},
                                 unsupported{0xF1FA, "FLC chunk FLI_FRAME not supported.  Kick Pelk."}}) {
        write_movie(small_movie({{{u.type, {}}}}));
        flc_movie player("cuts\\test.flc");
        test_support::picture_buffer picture(8, 4);
        try {
            play(player, picture);
            ADD_FAILURE() << u.text;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), u.text);
        }
    }
}

TEST_F(flc_movie_test, bad_files_end_or_are_clipped) {
    struct bad {
        const char* name;
        bytes file;
        const char* message;  // "" when the file plays to its end
        int32_t frames;       // decoded
    };
    auto chunk_past_the_end = [] {
        bytes b = small_movie({{writers::flc_copy(bytes(32, 1))}, {writers::flc_copy(bytes(32, 2))}});
        b[182 + 2] = 0xFF;  // the second frame's size
        b[182 + 3] = 0x7F;
        return b;
    };
    auto tiny_chunk = [] {
        bytes b = small_movie({{writers::flc_copy(bytes(32, 1))}});
        b[128] = 3;
        b[129] = 0;
        return b;
    };
    auto frames_missing = [] {
        bytes b = small_movie({{writers::flc_copy(bytes(32, 1))}});
        b[6] = 5;  // five frames claimed, one there
        return b;
    };
    auto frame_header_cut = [] {
        writers::flc_writer out(8, 4, 50);
        out.chunk(writers::flc_frame_type, {1, 0, 0});
        return out.finish(1);
    };
    auto colours_past_the_end = [] {
        bytes body = {1, 0, 250, 10};
        body.resize(body.size() + 30, 7);
        return small_movie({{{11, body}}});
    };
    auto sub_chunk_too_long = [] {
        bytes b = small_movie({{writers::flc_copy(bytes(32, 1))}, {writers::flc_copy(bytes(32, 2))}});
        b[128 + 16] = 0xFF;  // the copy's size
        return b;
    };
    const std::vector<bad> cases = {
        {"chunk past the end", chunk_past_the_end(), "FLC:  Chunk runs past the end of the file.\n", 1},
        {"chunk shorter than its header", tiny_chunk(), "FLC:  Chunk runs past the end of the file.\n", 0},
        {"sub-chunk past its frame", sub_chunk_too_long(), "FLC:  Sub-chunk runs past its frame.\n", 2},
        {"frames missing", frames_missing(), "FLC:  No frame left in the file.\n", 1},
        {"literal run past the data", small_movie({{{15, {0, 0x80, 1, 2}}}}), "FLC:  Sub-chunk data ends early.\n", 1},
        {"copy shorter than the picture", small_movie({{{16, bytes(20, 1)}}}), "FLC:  Sub-chunk data ends early.\n", 1},
        {"frame header cut short", frame_header_cut(), "FLC:  Frame chunk too short.\n", 1},
        // Writes that reach past the picture are cut at its edges.
        {"delta past the right edge", small_movie({{{12, {0, 0, 1, 0, 1, 6, 0x80, 9}}}}), "", 1},
        {"delta below the last line", small_movie({{{12, {3, 0, 2, 0, 1, 0, 0x81, 9, 1, 0, 0x81, 9}}}}), "", 1},
        {"word delta rows past the end", small_movie({{{7, {2, 0, 0x00, 0x80, 0, 0, 0x00, 0xC0, 1, 0, 7, 1, 2, 0x00, 0x40}}}}), "", 1},
        {"colours past the last entry", colours_past_the_end(), "", 1},
        {"header without its frames", bytes(60, 0), "FLC:  File too short for its header.\n", 0},
    };
    for (const bad& c : cases) {
        debug_.clear();
        write_movie(c.file);
        flc_movie player("cuts\\test.flc");
        test_support::picture_buffer picture(8, 4, 1, 0xEE);
        EXPECT_EQ(play(player, picture), c.frames) << c.name;
        EXPECT_EQ(player.finished(), 1) << c.name;
        EXPECT_EQ(debug_, c.message) << c.name;
    }
}

TEST_F(flc_movie_test, animation_larger_than_the_picture_is_clipped) {
    const writers::flc_encoded_movie movie = writers::flc_sample_movie(3);
    write_movie(movie.bytes);
    flc_movie player("cuts\\test.flc");
    test_support::picture_buffer picture(100, 50);
    EXPECT_EQ(play(player, picture), 3);
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 100; ++x)
            ASSERT_EQ(picture.pixels[static_cast<size_t>(y * 100 + x)],
                      movie.frames[2].pixels[static_cast<size_t>(y * 320 + x)]);
}

TEST_F(flc_movie_test, speed_zero_does_not_stop_the_clock) {
    write_movie(small_movie({{writers::flc_copy(bytes(32, 1))}, {writers::flc_copy(bytes(32, 2))}}, 0));
    flc_movie player("cuts\\test.flc");
    test_support::picture_buffer picture(8, 4);
    EXPECT_EQ(play(player, picture), 2);
    EXPECT_EQ(player.finished(), 1);
}

}  // namespace
