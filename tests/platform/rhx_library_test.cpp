// The RHX library through its entry points, on movies built in memory: the
// header and fit checks, palettes, showing and skipping frames, the result
// codes of broken files, the frame reader and the direct screen copy.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "host/clock.h"
#include "host/video.h"
#include "platform/rhx/rhx.h"
#include "tools/writers/rhx_writer.h"

namespace {

using bytes = std::vector<uint8_t>;

// The file handle the library hands back to read_memory. Setting `at` back to 0 replays the same
// movie, and two of these can read equal bytes at separate positions.
struct memory_file {
    bytes data;
    size_t at = 0;
};

// Reads all of `count` or nothing: a request that runs past the end returns 0 and leaves `at`
// where it was. With 32 bytes and `at` at 26, a request for 6 succeeds and one for 7 fails.
int32_t read_memory(void* file, void* destination, uint32_t count) {
    auto* f = static_cast<memory_file*>(file);
    if (f->at + count > f->data.size()) return 0;
    std::memcpy(destination, f->data.data() + f->at, count);
    f->at += count;
    return 1;
}

// The empty parentheses zero the memory. release must delete it as an array of the same type.
void* allocate(uint32_t size) { return new uint8_t[size](); }
void release(void* p) { delete[] static_cast<uint8_t*>(p); }

// One call of record_show: the source rectangle, its place on the screen and a copy of the pixels,
// which later drawing into the same buffer cannot change.
struct shown {
    int32_t x, y, width, height, destination_x, destination_y;
    bytes pixels;  // the whole buffer
};

// `black` holds only for a range that has entries and whose entries are all zero; a call with a
// count of 0 is recorded as not black.
struct palette_call {
    int32_t first, count;
    bool black;
};

// The callbacks are plain functions without a context argument, so what they record goes into
// globals. SetUp clears them, and a test that plays several movies has to clear them itself
// between movies.
std::vector<shown> g_shows;
std::vector<palette_call> g_palette_calls;
// The last colour other than black seen for each entry. An entry reads 0, 0, 0 if it was never
// given one.
std::array<uint8_t, 768> g_palette{};
// Runs at the end of each recorded show, after the surface is unlocked; the late-frame tests use
// it to make a show take time.
std::function<void()> g_on_show;

int32_t record_show(host::video_surface* surface, int32_t pitch, int32_t buffer_height, int32_t x, int32_t y,
                    int32_t width, int32_t height, int32_t dx, int32_t dy, int32_t) {
    uint8_t* p = nullptr;
    EXPECT_EQ(surface->lock(&p), host::video_result::ok);
    // `pitch` is the distance between rows, so the pixel at column x of row y is found at y *
    // pitch + x in the copy.
    g_shows.push_back({x, y, width, height, dx, dy, bytes(p, p + static_cast<size_t>(pitch) * buffer_height)});
    surface->unlock();
    if (g_on_show) g_on_show();
    return 0;
}

void record_palette(const uint8_t* table, int32_t first, int32_t count) {
    // Starting from the count keeps an empty range from passing as a blackout, since the loop
    // would then run no checks.
    bool black = count > 0;
    for (int32_t i = first; i < first + count; ++i) {
        black = black && table[3 * i] == 0 && table[3 * i + 1] == 0 && table[3 * i + 2] == 0;
        // Black entries are not copied, so blacking out a range does not wipe the colours recorded
        // for it earlier.
        if (table[3 * i] != 0 || table[3 * i + 1] != 0 || table[3 * i + 2] != 0)
            std::memcpy(g_palette.data() + 3 * i, table + 3 * i, 3);
    }
    g_palette_calls.push_back({first, count, black});
}

// A movie of one chunk: buffers, then `video`, then a show; `more` adds
// segments before the show.
bytes one_frame_movie(uint16_t blocks_w, uint16_t blocks_h, const std::function<void(writers::rhx_writer&)>& more = {},
                      uint16_t first = 0, uint16_t count = 0) {
    writers::rhx_writer w;
    // The order of segments matters: video data is refused if the buffers or the block map have
    // not come before it.
    w.segment(5, 2, writers::rhx_video_buffers_data(blocks_w, blocks_h, 1, 0));
    // Every block one colour, its column number.
    bytes map(static_cast<size_t>(blocks_w / 2 * blocks_h), 0xEE);
    bytes data;
    for (int32_t y = 0; y < blocks_h; ++y)
        for (int32_t x = 0; x < blocks_w; ++x) data.push_back(static_cast<uint8_t>(x));
    // The map holds four bits a block, two blocks to a byte, so `blocks_w` has to be even: 20 x 16
    // blocks take 160 bytes. Code 0xE takes one data byte for the block, its colour.
    w.segment(15, 0, map);
    w.segment(17, 3, writers::rhx_video_data(0, 0, blocks_w, blocks_h, 1, data));
    if (more) more(w);
    w.segment(7, 1, writers::rhx_show_data(first, count));
    return w.finish();
}

// The library keeps its callbacks, screen and drawing object between calls, and some tests replace
// them, so SetUp sets them all again before each test.
class rhx_library_test : public ::testing::Test {
protected:
    void SetUp() override {
        host::use_virtual_clock(1000);
        host::use_memory_video();
        SetMemoryCallbacks(allocate, release);
        SetReadCallback(read_memory);
        SetShowFrameCallback(record_show);
        SetPaletteCallback(record_palette);
        SetPollCallback(nullptr);
        SetScreenFlags(0);
        // A 320 x 240 screen without a memory address: frames then go to record_show. The direct
        // copy tests pass an address instead, and the show callback is not called.
        SetScreen(320, 240, 320, 0, nullptr, 0, 0, nullptr, 0);
        SetDirectDraw(&host::video());
        g_shows.clear();
        g_palette_calls.clear();
        g_palette.fill(0);
        g_on_show = nullptr;
    }
    void TearDown() override {
        // Ends the movie while file_ still exists, because the library was given a pointer to it.
        EndMovie();
        host::use_real_clock();
    }

    // Replaces the file and rewinds it, then prepares it. The bytes stay in file_ because later
    // steps go on reading them. Leaving x and y at -1 centres the movie.
    int32_t prep(bytes data, int32_t x = -1, int32_t y = -1) {
        file_.data = std::move(data);
        file_.at = 0;
        return PrepMovie(&file_, x, y, 0);
    }
    // Steps until the movie stops; the codes of every step.
    std::vector<int32_t> play() {
        std::vector<int32_t> codes;
        // The limit keeps a movie that does not stop from hanging the test. The stopping code is
        // included, so a movie of one frame gives RHX_OK and RHX_ERR_EOF.
        for (int i = 0; i < 1000; ++i) {
            codes.push_back(StepMovie());
            if (codes.back() != RHX_OK) break;
        }
        return codes;
    }

    memory_file file_;
};

TEST_F(rhx_library_test, header_is_checked) {
    struct header_case {
        const char* name;
        bytes header;
        int32_t result;
    };
    // Both copies spoil a single byte, so a refusal can come from nothing else in the header.
    bytes wrong_magic = writers::rhx_header();
    wrong_magic[3] = 'X';
    bytes no_end_byte = writers::rhx_header();
    no_end_byte[18] = 0x1B;
    // The version case lowers the check by one as the version rises by one: 0x0100 + 0x1133 and
    // 0x0101 + 0x1132 both make 0x1233. The sum still agrees, and the version itself has to be
    // refused.
    const std::vector<header_case> cases = {
        {"valid", writers::rhx_header(), RHX_OK},
        {"check 0x1134", writers::rhx_header(26, 0x0100, 0x1134), RHX_ERR_BADFMT},
        {"header size 27", writers::rhx_header(27, 0x0100, 0x1133), RHX_ERR_BADFMT},
        {"version 0x0101", writers::rhx_header(26, 0x0101, 0x1132), RHX_ERR_BADFMT},
        {"magic", wrong_magic, RHX_ERR_BADFMT},
        {"magic's end byte", no_end_byte, RHX_ERR_BADFMT},
    };
    for (const header_case& c : cases) {
        writers::rhx_writer w(c.header);
        w.segment(7, 1, writers::rhx_show_data(0, 0));
        EXPECT_EQ(prep(w.finish()), c.result) << c.name;
        // A failed preparation leaves nothing to step.
        if (c.result != RHX_OK) {
            EXPECT_EQ(StepMovie(), RHX_ERR_PREP) << c.name;
        }
        // Also called after a failed preparation, when there is no movie to end.
        EndMovie();
    }
    // A file too short for its 26-byte header counts as a wrong format, not as a read error.
    const bytes header = writers::rhx_header();
    EXPECT_EQ(prep(bytes(header.begin(), header.begin() + 20)), RHX_ERR_BADFMT);
    // A header without its first chunk cannot be read on.
    bytes cut = writers::rhx_writer().finish();
    cut.resize(32);
    // The header takes 26 of the 32 bytes, and the 6 left are too few for what preparation reads
    // next. The read error therefore comes from PrepMovie and not from the first step.
    EXPECT_EQ(prep(cut), RHX_ERR_IO);
}

TEST_F(rhx_library_test, buffers_must_fit_the_screen) {
    // Sizes are in blocks of 8 pixels, positions in pixels. 42 blocks make 336 pixels, too wide
    // for 320, and 31 make 248, too high for 240. A 160 x 120 movie at 160, 120 ends exactly at
    // the screen's corner; at 161 it is one pixel over.
    struct fit_case {
        uint16_t w, h;
        int32_t x, y;
        int32_t result;
    };
    // 41 blocks are 328 pixels, counted as 320.
    const std::vector<fit_case> cases = {{40, 30, -1, -1, RHX_OK},        {41, 30, -1, -1, RHX_OK},
                                         {42, 30, -1, -1, RHX_ERR_GFX_FIT}, {40, 31, -1, -1, RHX_ERR_GFX_FIT},
                                         {20, 15, 160, 120, RHX_OK},       {20, 15, 161, 0, RHX_ERR_GFX_FIT},
                                         {0, 30, -1, -1, RHX_ERR_NF}};
    for (const fit_case& c : cases) {
        writers::rhx_writer w;
        w.segment(5, 2, writers::rhx_video_buffers_data(c.w, c.h, 1, 0));
        w.segment(7, 1, writers::rhx_show_data(0, 0));
        // Preparation succeeds for sizes that do not fit as well; the fit is judged when the first
        // step reaches the buffers segment.
        ASSERT_EQ(prep(w.finish(), c.x, c.y), RHX_OK);
        EXPECT_EQ(StepMovie(), c.result) << c.w << "x" << c.h << " at " << c.x;
        EndMovie();
    }
    // Hi-colour buffers need a 16-bit primary surface, which is never offered.
    writers::rhx_writer w;
    w.segment(5, 2, writers::rhx_video_buffers_data(40, 30, 1, 1));
    ASSERT_EQ(prep(w.finish()), RHX_OK);
    EXPECT_EQ(StepMovie(), RHX_ERR_NF);
}

TEST_F(rhx_library_test, frames_are_placed_and_shown_once_each) {
    ASSERT_EQ(prep(one_frame_movie(20, 16)), RHX_OK);
    EXPECT_EQ(play(), (std::vector<int32_t>{RHX_OK, RHX_ERR_EOF}));
    ASSERT_EQ(g_shows.size(), 1u);
    const shown& s = g_shows[0];
    EXPECT_EQ(s.width, 160);
    EXPECT_EQ(s.height, 128);
    // Centred: (320 - (12 + 148 rounded down to 16)) / 2, to a multiple of 4.
    EXPECT_EQ(s.destination_x, 80);
    // (240 - 128) / 2 = 56.
    EXPECT_EQ(s.destination_y, 56);
    // Row 5, column 59 of a buffer 160 wide: 59 / 8 is block column 7, and the blocks are filled
    // with their column number.
    EXPECT_EQ(s.pixels[static_cast<size_t>(5 * 160 + 8 * 7 + 3)], 7);
    // After the end the movie stays at its end.
    EXPECT_EQ(StepMovie(), RHX_ERR_EOF);
    int32_t shown_count = 0, skipped = 0;
    // The counts can still be read once the movie is at its end.
    GetFrameCounts(&shown_count, &skipped);
    EXPECT_EQ(shown_count, 1);
    EXPECT_EQ(skipped, 0);
}

TEST_F(rhx_library_test, palette_gradients_entries_and_updates) {
    auto movie = one_frame_movie(
        40, 30,
        [](writers::rhx_writer& w) {
            // Each half is a first entry, a number of rows and a number of columns, and entry
            // first + columns * i + j gets row i, column j. The halves fill entries 0 to 5 and 10
            // to 15.
            w.segment(11, 0, {0, 2, 3, 10, 3, 2});  // red by blue at 0, green by blue at 10
            w.segment(11, 0, {50, 0, 5, 60, 1, 1});  // counts of 0, and a single entry
            const uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
            w.segment(12, 0, writers::rhx_palette_entries_data(255, 2, rgb));  // the second is past the end
            // The update is a mask of 32 bytes, one bit an entry, with the colours of a mask byte
            // directly after that byte. The two colours thus go in at offset 2, behind byte 1,
            // which covers entries 8 to 15.
            bytes update(32, 0);
            update[1] = 0x81;  // entries 8 and 15
            update.insert(update.begin() + 2, {7, 7, 7, 9, 9, 9});
            w.segment(13, 0, update);
        },
        0, 256);
    ASSERT_EQ(prep(movie), RHX_OK);
    ASSERT_EQ(StepMovie(), RHX_OK);
    auto entry = [](int32_t i) {
        return std::array<int32_t, 3>{g_palette[3 * i], g_palette[3 * i + 1], g_palette[3 * i + 2]};
    };
    // red = 63 i / (rows - 1); blue = (63 j / (columns - 1)) x 5 / 8.
    EXPECT_EQ(entry(0), (std::array<int32_t, 3>{0, 0, 0}));
    // Row 0, column 1 of three columns: 63 * 1 / 2 = 31, then 31 * 5 / 8 = 19, both rounded down.
    EXPECT_EQ(entry(1), (std::array<int32_t, 3>{0, 0, 19}));
    EXPECT_EQ(entry(2), (std::array<int32_t, 3>{0, 0, 39}));
    // Entry 4 is row 1, column 1: 63 * 1 / 1 = 63 for red, and the blue of column 1 again.
    EXPECT_EQ(entry(4), (std::array<int32_t, 3>{63, 0, 19}));
    EXPECT_EQ(entry(11), (std::array<int32_t, 3>{0, 0, 39}));
    // Entry 12 is 10 + 2 * 1 + 0, row 1 of three: green is 63 * 1 / 2 = 31.
    EXPECT_EQ(entry(12), (std::array<int32_t, 3>{0, 31, 0}));
    // The second gradient also covers this entry, as row 2, column 1. The update comes later in
    // the chunk and replaces its colour.
    EXPECT_EQ(entry(15), (std::array<int32_t, 3>{9, 9, 9}));
    EXPECT_EQ(entry(14), (std::array<int32_t, 3>{0, 63, 0}));
    EXPECT_EQ(entry(8), (std::array<int32_t, 3>{7, 7, 7}));
    // A count of 0 leaves its block; one row or column divides by 1.
    EXPECT_EQ(entry(50), (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(entry(60), (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(entry(255), (std::array<int32_t, 3>{1, 2, 3}));
    // The range goes black first, then gets its colours after the show.
    ASSERT_EQ(g_palette_calls.size(), 2u);
    EXPECT_TRUE(g_palette_calls[0].black);
    EXPECT_EQ(g_palette_calls[1].count, 256);
    EXPECT_FALSE(g_palette_calls[1].black);
}

TEST_F(rhx_library_test, show_with_no_palette_count) {
    ASSERT_EQ(prep(one_frame_movie(40, 30, {}, 20, 0)), RHX_OK);
    ASSERT_EQ(StepMovie(), RHX_OK);
    ASSERT_EQ(g_palette_calls.size(), 1u);
    // With no entries to change there is no blackout either: one call with a count of 0 instead of
    // the pair.
    EXPECT_EQ(g_palette_calls[0].count, 0);
    EXPECT_EQ(g_shows.size(), 1u);
    // A range past the last entry is cut at 256.
    ASSERT_EQ(prep(one_frame_movie(40, 30, {}, 250, 40)), RHX_OK);
    // Drops the first movie's call, so that the two calls below belong to the second movie.
    g_palette_calls.clear();
    ASSERT_EQ(StepMovie(), RHX_OK);
    ASSERT_EQ(g_palette_calls.size(), 2u);
    EXPECT_EQ(g_palette_calls[1].first, 250);
    // 250 + 40 would end at 290; entries 250 to 255 are left, which are 6.
    EXPECT_EQ(g_palette_calls[1].count, 6);
}

TEST_F(rhx_library_test, broken_movies_stop_with_their_codes) {
    // `movie` builds the file when its case is reached, which lets a case patch bytes after
    // writing them. The header and the start of the first chunk stay good, so preparation succeeds
    // and the step meets the fault.
    struct broken {
        const char* name;
        std::function<bytes()> movie;
        int32_t result;
    };
    const std::vector<broken> cases = {
        {"segment past its chunk",
         [] {
             writers::rhx_writer w;
             w.segment(12, 0, writers::rhx_palette_entries_data(0, 1, std::array<uint8_t, 3>{1, 2, 3}.data()));
             bytes b = w.finish();
             // The 26-byte header and 4 bytes of chunk header come before it. The segment holds 7
             // bytes, 4 for the range and 3 for one colour, and now claims 64.
             b[30] = 0x40;  // the first segment's length
             return b;
         },
         RHX_ERR_BADFMT},
        {"chunk without an end",
         [] {
             writers::rhx_writer w;
             // Gradients with counts of 0 change nothing, so the chunk's missing end is what stops
             // the step.
             w.segment(11, 0, {0, 0, 0, 0, 0, 0});
             w.close_chunk_raw();
             return w.finish();
         },
         RHX_ERR_BADFMT},
        {"next chunk missing",
         [] {
             writers::rhx_writer w;
             // Neither chunk shows a frame, so the first step runs on to where the next header
             // should be. The failed read gives RHX_ERR_IO; RHX_ERR_EOF is kept for a movie that
             // ends properly.
             w.end_chunk();
             w.end_chunk();
             return w.take();  // without the header that follows the last chunk
         },
         RHX_ERR_IO},
        {"palette entries past the segment",
         [] {
             writers::rhx_writer w;
             // Asks for 9 entries from 0, which is 27 bytes of colours, with 3 in the segment.
             w.segment(12, 0, {0, 0, 9, 0, 1, 2, 3});
             return w.finish();
         },
         RHX_ERR_BADFMT},
        {"palette update past the segment",
         [] {
             writers::rhx_writer w;
             // 0xFF marks eight entries, 24 bytes of colours, and 3 follow.
             w.segment(13, 0, {0xFF, 1, 2, 3});
             return w.finish();
         },
         RHX_ERR_BADFMT},
        {"a frame period of hours",
         [] {
             writers::rhx_writer w;
             // The first value is in microseconds: the 66667 written further down is a frame of
             // about 67 ms. 0xFFFFFFFF is 4295 seconds, more than an hour, before the second value
             // is counted.
             w.segment(2, 0, writers::rhx_timer_data(0xFFFFFFFF, 0xFFFF));
             return w.finish();
         },
         RHX_ERR_BADFMT},
        {"coded blocks in layout version 2",
         [] {
             writers::rhx_writer w;
             w.segment(5, 2, writers::rhx_video_buffers_data(2, 1, 1, 0));
             w.segment(15, 0, {0x11});
             // The layout version is 2 here, where the movies that play write 3.
             w.segment(17, 2, writers::rhx_video_data(0, 0, 2, 1, 0, {}));
             return w.finish();
         },
         RHX_ERR_BADFMT},
        {"video before any buffers",
         [] {
             writers::rhx_writer w;
             w.segment(15, 0, {0x11});
             w.segment(17, 3, writers::rhx_video_data(0, 0, 2, 1, 0, {}));
             return w.finish();
         },
         RHX_ERR_BADFMT},
        {"coded blocks without a map",
         [] {
             writers::rhx_writer w;
             w.segment(5, 2, writers::rhx_video_buffers_data(2, 1, 1, 0));
             w.segment(17, 3, writers::rhx_video_data(0, 0, 2, 1, 0, {}));
             return w.finish();
         },
         RHX_ERR_BADFMT},
        {"masked copy without a mask",
         [] {
             writers::rhx_writer w;
             w.segment(5, 2, writers::rhx_video_buffers_data(2, 1, 1, 0));
             w.segment(15, 0, {0, 0xC0});
             w.segment(16, 0, writers::rhx_video_data(0, 0, 1, 1, 0, {}));
             return w.finish();
         },
         RHX_ERR_BADFMT},
        {"vector out of the buffers",
         [] {
             writers::rhx_writer w;
             w.segment(5, 2, writers::rhx_video_buffers_data(2, 1, 1, 0));
             w.segment(15, 0, {0x05});
             // A displacement of 127 leads out of a buffer of 16 x 8 pixels in either direction.
             w.segment(17, 3, writers::rhx_video_data(0, 0, 2, 1, 0, {0, 0x7F}));
             return w.finish();
         },
         RHX_ERR_BADFMT},
        {"sound data shorter than its sound",
         [] {
             writers::rhx_writer w;
             // Declares 100 bytes of sound and brings 3. The mask 1 names track 0, the one being
             // played.
             w.segment(8, 0, writers::rhx_sound_data(1, 100, {1, 2, 3}));
             return w.finish();
         },
         RHX_ERR_BADFMT},
    };
    for (const broken& c : cases) {
        ASSERT_EQ(prep(c.movie()), RHX_OK) << c.name;
        EXPECT_EQ(StepMovie(), c.result) << c.name;
        // Every failure but the end stops the movie.
        EXPECT_EQ(StepMovie(), RHX_ERR_PREP) << c.name;
        EndMovie();
    }
    // The loop has already ended the last movie, so this also covers ending twice.
    EndMovie();
    EXPECT_EQ(StepMovie(), RHX_ERR_PREP);
    SetDirectDraw(nullptr);
    EXPECT_EQ(prep(one_frame_movie(2, 1)), RHX_ERR_DD);
}

TEST_F(rhx_library_test, other_tracks_and_foreign_opcodes_are_passed_over) {
    auto movie = one_frame_movie(40, 30, [](writers::rhx_writer& w) {
        // As short as the sound refused in the test above. That it passes here shows that another
        // track's segment is dropped before its length is checked.
        w.segment(8, 0, writers::rhx_sound_data(2, 100, {1, 2, 3}));  // track 1's sound
        w.segment(9, 0, writers::rhx_sound_data(4, 100, {}));
        w.segment(40, 7, {1, 2, 3, 4, 5});
        w.segment(10, 0, {0, 0, 0, 0, 0x13, 0});  // the screen is declared: ignored
    });
    ASSERT_EQ(prep(movie), RHX_OK);
    EXPECT_EQ(play(), (std::vector<int32_t>{RHX_OK, RHX_ERR_EOF}));
    // Without a declared screen the mode must be the current one.
    EnableModeSetting();
    // The same movie again: its segment 10 is no longer ignored, and the mode it asks for is not
    // the current one.
    ASSERT_EQ(prep(movie), RHX_OK);
    EXPECT_EQ(StepMovie(), RHX_ERR_GFX_FAIL);
}

TEST_F(rhx_library_test, lost_buffers_stop_the_movie) {
    ASSERT_EQ(prep(one_frame_movie(40, 30)), RHX_OK);
    // Set after the preparation, so that the lock that fails is one made by the step.
    host::fail_video_call(host::video_call::lock, host::video_result::surface_lost, 1);
    EXPECT_EQ(StepMovie(), RHX_ERR_LOST);
}

TEST_F(rhx_library_test, late_frames_without_palette_change_are_skipped) {
    writers::rhx_movie_plan plan;
    plan.frames = 12;
    plan.sound = false;
    const writers::rhx_encoded_movie movie = writers::rhx_sample_movie(plan);
    // Each show takes two frame periods.
    g_on_show = [] { host::advance_virtual_clock(134); };
    ASSERT_EQ(prep(movie.bytes), RHX_OK);
    const uint32_t start = host::time_ms();
    const std::vector<int32_t> codes = play();
    EXPECT_EQ(codes.back(), RHX_ERR_EOF);
    int32_t shown_count = 0, skipped = 0;
    GetFrameCounts(&shown_count, &skipped);
    // The shown count takes in the skipped frames too; the frames that reached the screen are the
    // difference.
    EXPECT_EQ(shown_count, plan.frames);
    EXPECT_GT(skipped, 0);
    // Never two skipped in a row: every frame after a skip is shown.
    EXPECT_EQ(static_cast<int32_t>(g_shows.size()), shown_count - skipped);
    // At least 6 of the 12 frames have to reach the screen.
    EXPECT_GE(2 * static_cast<int32_t>(g_shows.size()), shown_count);
    EXPECT_GE(host::time_ms() - start, static_cast<uint32_t>(plan.frames * 66));
}

// Frames that run late are skipped only when they change no palette entry:
// a skipped palette would leave the picture in the wrong colours.
TEST_F(rhx_library_test, late_frames_that_change_the_palette_are_shown) {
    struct late_case {
        uint16_t palette_count;
        bool skips;
    };
    for (const late_case& c : {late_case{0, true}, late_case{4, false}}) {
        SCOPED_TRACE(c.palette_count);
        constexpr int32_t frames = 12;
        writers::rhx_writer w;
        for (int32_t k = 0; k < frames; ++k) {
            // The first chunk alone brings the timer, the buffers and the picture. The later ones
            // show the same picture again, so the palette count of the show is what decides about
            // skipping.
            if (k == 0) {
                w.segment(2, 0, writers::rhx_timer_data(66667, 1));
                w.segment(5, 2, writers::rhx_video_buffers_data(40, 30, 1, 0));
                w.segment(15, 0, bytes(20 * 30, 0xEE));
                w.segment(17, 3, writers::rhx_video_data(0, 0, 40, 30, 1, bytes(40 * 30, 7)));
            }
            w.segment(4, 0, {});
            w.segment(7, 1, writers::rhx_show_data(16, c.palette_count));
            // finish closes the last chunk, so there is one chunk for each frame.
            if (k + 1 < frames) w.end_chunk();
        }
        g_shows.clear();
        // Each show takes two frame periods.
        g_on_show = [] { host::advance_virtual_clock(134); };
        ASSERT_EQ(prep(w.finish()), RHX_OK);
        EXPECT_EQ(play().back(), RHX_ERR_EOF);
        int32_t shown_count = 0, skipped = 0;
        GetFrameCounts(&shown_count, &skipped);
        EXPECT_EQ(shown_count, frames);
        // With a count of 4 no frame may be skipped, although the shows run just as late as with
        // 0.
        EXPECT_EQ(skipped > 0, c.skips) << skipped;
        EXPECT_EQ(static_cast<int32_t>(g_shows.size()), frames - skipped);
        EndMovie();
    }
}

TEST_F(rhx_library_test, playing_and_polling) {
    writers::rhx_movie_plan plan;
    plan.frames = 5;
    plan.sound = false;
    const bytes movie = writers::rhx_sample_movie(plan).bytes;
    memory_file f{movie, 0};
    // PlayMovie turns the normal end into RHX_OK, where stepping would return RHX_ERR_EOF.
    EXPECT_EQ(PlayMovie(&f, -1, -1, 0), RHX_OK);
    EXPECT_EQ(g_shows.size(), 5u);

    // Static, because the callback is a lambda without captures and could not reach a local
    // variable.
    static int32_t polls;
    polls = 0;
    // -1 pauses, 0 goes on, and another value stops the movie and becomes PlayMovie's result. The
    // polls give 0, -1, 0 and 7: four polls for three shows, as the paused one brings no new
    // frame.
    SetPollCallback([] { return ++polls == 2 ? -1 : (polls == 4 ? 7 : 0); });
    g_shows.clear();
    f.at = 0;
    const uint32_t before = host::time_ms();
    EXPECT_EQ(PlayMovie(&f, -1, -1, 0), 7);
    EXPECT_EQ(g_shows.size(), 3u);
    // The pause waited a frame.
    EXPECT_GE(host::time_ms() - before, 3u * 66u);
    // PlayMovie has ended the movie on its way out.
    EXPECT_EQ(StepMovie(), RHX_ERR_PREP);
}

TEST_F(rhx_library_test, frame_reader_keeps_its_own_state) {
    writers::rhx_movie_plan plan;
    plan.frames = 4;
    const writers::rhx_encoded_movie movie = writers::rhx_sample_movie(plan);
    ASSERT_EQ(prep(movie.bytes), RHX_OK);
    // One frame is played before the reader opens, so state shared between the two would show up
    // in the reader's frames or in the rest of the movie.
    ASSERT_EQ(StepMovie(), RHX_OK);

    static std::vector<int32_t> others;
    others.clear();
    memory_file second{movie.bytes, 0};
    // The callback gets the segments the reader does not decode itself: the timer (2) and the
    // sound (8) arrive here, the video data (17) does not.
    rhx_frame_reader* reader = OpenFrameReader(&second, [](int32_t opcode, int32_t, const uint8_t*, int32_t) {
        others.push_back(opcode);
        return 0;
    });
    ASSERT_NE(reader, nullptr);
    for (int32_t k = 0; k < plan.frames; ++k) {
        host::video_surface* surface = nullptr;
        int32_t w = 0, h = 0;
        ASSERT_EQ(ReadFrame(reader, &surface, &w, &h), RHX_OK) << k;
        ASSERT_EQ(w, 320);
        ASSERT_EQ(h, 240);
        uint8_t* p = nullptr;
        ASSERT_EQ(surface->lock(&p), host::video_result::ok);
        EXPECT_TRUE(std::equal(p, p + 320 * 240, movie.frames[static_cast<size_t>(k)].pixels.begin())) << k;
        surface->unlock();
    }
    // At the end no frame is handed out, so the three outputs may be null.
    EXPECT_EQ(ReadFrame(reader, nullptr, nullptr, nullptr), RHX_ERR_EOF);
    CloseFrameReader(reader);
    EXPECT_NE(std::find(others.begin(), others.end(), 2), others.end());
    EXPECT_NE(std::find(others.begin(), others.end(), 8), others.end());
    EXPECT_EQ(std::find(others.begin(), others.end(), 17), others.end());
    EXPECT_EQ(OpenFrameReader(&second, nullptr), nullptr);  // read to its end: no header there

    // The playing movie goes on where it was.
    const std::vector<int32_t> codes = play();
    // One of the 4 frames was stepped before the reader opened. The 3 left and the closing
    // RHX_ERR_EOF make 4 codes again, while g_shows holds all 4 frames.
    EXPECT_EQ(codes.size(), static_cast<size_t>(plan.frames));
    ASSERT_EQ(g_shows.size(), static_cast<size_t>(plan.frames));
    for (int32_t k = 0; k < plan.frames; ++k)
        EXPECT_TRUE(std::equal(movie.frames[static_cast<size_t>(k)].pixels.begin(),
                               movie.frames[static_cast<size_t>(k)].pixels.end(), g_shows[static_cast<size_t>(k)].pixels.begin()))
            << k;
}

TEST_F(rhx_library_test, direct_copy_into_a_declared_screen) {
    // Every other line of the screen; show flag bit 0 takes the odd ones.
    std::vector<uint8_t> screen(320 * 240, 0);
    SetScreen(320, 240, 320, 0, screen.data(), 0, 0, nullptr, 0);
    writers::rhx_writer w;
    w.segment(5, 2, writers::rhx_video_buffers_data(4, 2, 1, 0));
    w.segment(15, 0, {0xEE, 0xEE, 0xEE, 0xEE});
    w.segment(17, 3, writers::rhx_video_data(0, 0, 4, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8}));
    w.segment(7, 1, writers::rhx_show_data(0, 0, 1));
    ASSERT_EQ(prep(w.finish(), 0, 0), RHX_OK);
    ASSERT_EQ(StepMovie(), RHX_OK);
    EXPECT_TRUE(g_shows.empty());
    EXPECT_EQ(screen[0], 0);
    EXPECT_EQ(screen[320], 1);
    // Column 9 lies in the second block, whose colour is 2.
    EXPECT_EQ(screen[320 + 9], 2);
    EXPECT_EQ(screen[3 * 320], 1);
    EXPECT_EQ(screen[2 * 320], 0);
    EXPECT_EQ(screen[(2 * 8 + 1) * 320 + 31], 8);
}

// A screen seen through a window of 256 bytes that a bank switch moves.
std::vector<uint8_t> g_backing;
std::array<uint8_t, 256> g_window{};
// The bank now in the window, or -1 before the first switch, when there is nothing to write back.
int32_t g_bank = -1;
std::vector<int32_t> g_switches;

// Saves the window into the old bank, then loads the new one. What is drawn after the last switch
// stays in g_window until another switch follows. `bank` has to lie within g_backing, here 0 or 1.
void switch_bank(int32_t bank, int32_t argument) {
    EXPECT_EQ(argument, 77);
    if (g_bank >= 0) std::copy(g_window.begin(), g_window.end(), g_backing.begin() + 256 * g_bank);
    g_bank = bank;
    std::copy_n(g_backing.begin() + 256 * bank, 256, g_window.begin());
    g_switches.push_back(bank);
}

TEST_F(rhx_library_test, direct_copy_through_a_bank_window) {
    // 512 bytes, which is two banks of four lines each.
    g_backing.assign(64 * 8, 0);
    g_bank = -1;
    g_switches.clear();
    SetScreen(64, 8, 64, 77, g_window.data(), 256, 256, switch_bank, 0);
    writers::rhx_writer w;
    w.segment(5, 2, writers::rhx_video_buffers_data(4, 1, 1, 0));
    w.segment(15, 0, {0xBB, 0xBB});
    // Blocks with code 0xB bring 64 bytes each. The value 16 * b + i / 8 tells block and row
    // apart: block 2, row 3 is 35.
    bytes raw;
    for (int32_t b = 0; b < 4; ++b)
        for (int32_t i = 0; i < 64; ++i) raw.push_back(static_cast<uint8_t>(16 * b + i / 8));
    w.segment(17, 3, writers::rhx_video_data(0, 0, 4, 1, 1, raw));
    w.segment(7, 1, writers::rhx_show_data(0, 0, 2));
    ASSERT_EQ(prep(w.finish(), 0, 0), RHX_OK);
    ASSERT_EQ(StepMovie(), RHX_OK);
    switch_bank(0, 77);  // puts the last window back
    // Rows on every other line: four fit the eight lines of the screen.
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t x = 0; x < 32; ++x)
            ASSERT_EQ(g_backing[static_cast<size_t>(2 * row * 64 + x)], 16 * (x / 8) + row) << row << "," << x;
    EXPECT_EQ(g_backing[64], 0);
    EXPECT_EQ(g_switches, (std::vector<int32_t>{0, 1, 0}));
}

}  // namespace
