/*
 * Checks animated pictures: how a .ban text and its frames are read, how the clock moves them on,
 * how they are copied and how bad input is refused. The fixture writes small files into a data
 * folder and replaces the clock with one that moves only when a test says so. Frame i is filled
 * with the value 10 + i, so one pixel tells which frame is showing. The first advance() after
 * loading or a restart starts the timing, so tests call it once before they move the clock.
 * Catching up on lost time depends on the global real_time setting, which TearDown puts back to 1.
 */
#include "render/animbmp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/config/game_config.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "host/clock.h"
#include "tests/support/data_fixture.h"
#include "tools/writers/ban_writer.h"
#include "tools/writers/bmp_writer.h"
#include "tools/writers/txm_writer.h"

namespace {

using bytes = std::vector<uint8_t>;

class animbmp_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        // On the virtual clock the elapsed time is exactly what a test adds, so frames and time
        // left can be compared exactly.
        host::use_virtual_clock(5000);
        game_config_object.real_time = 1;
    }
    void TearDown() override {
        game_config_object.real_time = 1;
        host::use_real_clock();
        data_set_test::TearDown();
    }

    // A w x h frame whose every pixel is `value`.
    void write_frame(const std::string& relative, uint8_t value, int32_t w = 4, int32_t h = 2) {
        writers::bmp_picture p;
        p.width = w;
        p.height = h;
        p.pixels.assign(static_cast<size_t>(w * h), value);
        // Marks the first component of entry `value`; 33 reads back as 132, four times as much.
        // Each frame marks a different entry, so a test can tell whose header an animation kept.
        p.palette[3 * value] = 33;
        const bytes b = writers::bmp_bytes(p);
        write_data(relative, std::string(b.begin(), b.end()));
    }

    // anim/a.ban with frames anim/f0 .. f(n-1) of values 10, 11, ...
    void write_ban(int32_t n, int32_t rate, bool repeat) {
        writers::ban_description d;
        d.rate = rate;
        d.repeat = repeat;
        d.transparent = 0;
        for (int32_t i = 0; i < n; ++i) {
            d.frames.push_back("f" + std::to_string(i));
            write_frame("anim/f" + std::to_string(i) + ".bmp", static_cast<uint8_t>(10 + i));
        }
        write_data("anim/a.ban", writers::ban_text(d));
    }

    // Undoes the 10 + i of write_ban(), so it means something only for animations written there.
    static int32_t shown(const animbmp& a) { return a.pixels[0] - 10; }

    // The frame shown after each 100 ms step, `steps` times.
    static std::vector<int32_t> run(animbmp& a, int32_t steps, uint32_t ms = 100) {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < steps; ++i) {
            host::advance_virtual_clock(ms);
            a.advance();
            out.push_back(shown(a));
        }
        return out;
    }
};

TEST_F(animbmp_test, a_ban_steps_one_frame_every_period_wrapping_or_resting_on_the_last) {
    write_ban(4, 10, true);
    animbmp a("anim\\a.ban", -1, 0);
    EXPECT_EQ(a.frame_count, 4);
    EXPECT_EQ(a.transparent, 0);
    EXPECT_EQ(a.width(), 4);
    EXPECT_EQ(a.get_palette_entry(13) & 0xFF, 132u);  // the header of the last frame read
    EXPECT_EQ(a.advance(), 1);                         // the first call after a restart
    // Ten frames a second give a period of 1000 / 10 = 100 ms. A frame changes only when the time
    // left falls below zero, so the first 100 ms bring it to 0 and change nothing.
    EXPECT_EQ(a.time_left, 100);
    // The time left starts at a whole period: the first change comes a period
    // after the first 100 ms.
    EXPECT_EQ(run(a, 7), (std::vector<int32_t>{0, 1, 2, 3, 0, 1, 2}));

    write_ban(4, 10, false);
    animbmp once("anim\\a.ban", -1, 0);
    once.advance();
    EXPECT_EQ(run(once, 6), (std::vector<int32_t>{0, 1, 2, 3, 3, 3}));
    EXPECT_TRUE(once.is_finished());
    // Resting on the last frame without repeat, advance() reports that nothing changed.
    EXPECT_EQ(once.advance(), 0);

    // Backwards from the last frame.
    write_ban(5, 10, true);
    animbmp back("anim\\a.ban", -1, 0);
    // A negative direction starts from the last frame. As going forward, the first period leaves
    // that frame in place, so 4 is shown twice.
    back.restart(-1);
    EXPECT_EQ(shown(back), 4);
    back.advance();
    EXPECT_EQ(run(back, 6), (std::vector<int32_t>{4, 3, 2, 1, 0, 4}));
    back.restart(-1);
    back.current_frame = 0;
    // Going backwards the end is frame 0, and is_finished() says so even though this animation
    // repeats.
    EXPECT_TRUE(back.is_finished());
}

TEST_F(animbmp_test, after_350_ms_catch_up_moves_three_frames_at_once_and_without_it_one_a_call) {
    write_ban(8, 10, true);
    animbmp a("anim\\a.ban", -1, 0);
    a.advance();
    host::advance_virtual_clock(350);
    EXPECT_EQ(a.advance(), 1);
    EXPECT_EQ(shown(a), 3);
    // 100 - 350 leaves -250; three periods of 100 bring it to 50, and each one is a step, so frame
    // 3 shows.
    EXPECT_EQ(a.time_left, 50);

    // With real_time at 0 a call takes at most one step and keeps the debt for the next one.
    game_config_object.real_time = 0;
    a.restart(1);
    a.advance();
    host::advance_virtual_clock(350);
    std::vector<int32_t> frames, left;
    for (int32_t i = 0; i < 4; ++i) {
        // -1 stands for a call that changed nothing. The time left goes -150, -50, 50, and the
        // fourth call finds nothing owed.
        frames.push_back(a.advance() != 0 ? shown(a) : -1);
        left.push_back(a.time_left);
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 3, -1}));
    EXPECT_EQ(left, (std::vector<int32_t>{-150, -50, 50, 50}));
}

TEST_F(animbmp_test, a_long_pause_catches_up_at_once_to_the_frame_the_clock_says) {
    // One frame a millisecond: stepping a billion times would hang the page.
    for (bool repeat : {true, false}) {
        SCOPED_TRACE(repeat);
        write_ban(3, 1000, repeat);
        animbmp a("anim\\a.ban", -1, 0);
        a.advance();
        // The period is 1 ms, and the 1 ms left at the start is used up first, so 1000000007 ms
        // owe 1000000006 steps.
        host::advance_virtual_clock(1000000007u);
        EXPECT_EQ(a.advance(), 1);
        // 1000000006 steps: 1 mod 3 when wrapping; the last frame otherwise.
        EXPECT_EQ(shown(a), repeat ? 1 : 2);
        EXPECT_GE(a.time_left, 0);
        EXPECT_LE(a.time_left, 1);
    }
}

TEST_F(animbmp_test, comments_blanks_and_mip_levels_of_bmp_and_txm_frames) {
    // Mixes what the reader must accept: comments after a slash, two keys on one line, uneven
    // spaces around the equals sign, hexadecimal 0x10 for 16, octal 012 for 10 and a capital in
    // True.
    write_data("anim/m.ban", "/ a comment line before the first value\nnframes=2 / two\ntrcol =0x10 rate= 012\nrepeat = True\n"
                             "f0\nsub/t0\n");
    write_frame("anim/f0.bmp", 10, 64, 32);
    // Level 2 halves 64 x 32 twice, to 16 x 8. The value 12 instead of 10 shows which file was
    // read.
    write_frame("anim/f0.bm3", 12, 16, 8);
    writers::txm_texture t;
    t.width = 64;
    t.height = 32;
    bytes texels;
    // Appends four levels, each half as wide and high as the one before, filled with 20, 21, 22
    // and 23.
    for (int32_t k = 0; k < 4; ++k) texels.insert(texels.end(), static_cast<size_t>((64 >> k) * (32 >> k)), static_cast<uint8_t>(20 + k));
    t.frames = {texels};
    const bytes txm = writers::txm_bytes(t);
    write_data("anim/sub/t0.txm", std::string(txm.begin(), txm.end()));
    write_frame("anim/sub/t0.bmp", 99, 64, 32);  // a .txm frame comes first

    animbmp full("anim\\m.ban", -1, 0);
    EXPECT_EQ(full.transparent, 16);  // %i reads hexadecimal
    EXPECT_EQ(full.rate, 10);         // and octal
    EXPECT_EQ(full.repeat, 1);
    ASSERT_EQ(full.frame_count, 2);
    EXPECT_EQ(full.frames[0][0], 10);
    EXPECT_EQ(full.frames[1][0], 20);
    // The last pixel of the full size is still 20; one further on, level 1 begins with 21.
    EXPECT_EQ(full.frames[1][64 * 32 - 1], 20);

    // Mip level 2: f0.bm3 and the .txm's level 2, both 16 x 8.
    animbmp quarter("anim\\m.ban", -1, 2);
    EXPECT_EQ(quarter.width(), 16);
    EXPECT_EQ(quarter.height(), 8);
    EXPECT_EQ(quarter.stride, 16);
    EXPECT_EQ(quarter.frames[0][0], 12);
    EXPECT_EQ(quarter.frames[1][0], 22);
}

TEST_F(animbmp_test, a_single_picture_is_one_still_frame) {
    write_frame("still.bmp", 40);
    animbmp a("still.bmp", 5, 3);  // the mip level is not used for a picture
    EXPECT_EQ(a.frame_count, 1);
    EXPECT_EQ(a.animating, 0);
    EXPECT_EQ(a.transparent, 5);
    EXPECT_EQ(a.pixels[0], 40);
    host::advance_virtual_clock(10000);
    EXPECT_EQ(a.advance(), 0);
    EXPECT_EQ(a.step_frame(), 0);

    animbmp blank(8, 4, -1, 1);
    EXPECT_EQ(blank.frame_count, 1);
    ASSERT_NE(blank.pixels, nullptr);
    // The last of the 8 x 4 = 32 pixels: a blank picture starts out zeroed to its end.
    EXPECT_EQ(blank.pixels[31], 0);
}

TEST_F(animbmp_test, copies_own_their_frames_and_assignment_replaces_them) {
    write_ban(3, 10, true);
    animbmp a("anim\\a.ban", -1, 0);
    a.advance();
    // 200 ms against a period of 100 leave -100, which is one step, so frame 1 is showing when the
    // copy is made.
    host::advance_virtual_clock(200);
    a.advance();
    const animbmp copy(a);
    ASSERT_EQ(copy.frame_count, 3);
    EXPECT_EQ(shown(copy), 1);
    // The copy's pixel pointer must lead into its own frames. Taken over unchanged, it would point
    // at the source's and dangle once that was gone.
    EXPECT_EQ(copy.pixels, copy.frames[1].get());
    EXPECT_NE(copy.frames[0].get(), a.frames[0].get());
    a.frames[1][0] = 77;
    EXPECT_EQ(copy.pixels[0], 11);

    write_frame("still.bmp", 40);
    animbmp b("still.bmp", -1, 0);
    b = copy;
    EXPECT_EQ(b.frame_count, 3);
    EXPECT_EQ(b.pixels, b.frames[1].get());
    EXPECT_EQ(b.pixels[0], 11);
    const animbmp& same = b;
    // Self-assignment must keep the frames; freeing them before copying would leave nothing to
    // copy.
    b = same;
    EXPECT_EQ(b.pixels[0], 11);
}

TEST_F(animbmp_test, bad_descriptions_are_refused_with_the_text_that_names_the_file) {
    write_frame("anim/f0.bmp", 10);
    write_frame("anim/big.bmp", 10, 8, 8);
    const std::string syntax = "animbmp::open(): syntax error in anim\\bad.ban";
    const std::string early = "animbmp::open(): unexpected EOF in anim\\bad.ban";
    // Four valid key lines, so the cases built on it can fail only in the frame names that follow.
    const std::string head = "nframes = 1\ntrcol = 0\nrate = 10\nrepeat = true\n";
    struct bad {
        const char* what;
        std::string text;
        std::string error;
    };
    const std::vector<bad> cases = {
        {"rate 0", "nframes = 1\ntrcol = 0\nrate = 0\nrepeat = true\nf0\n", syntax},
        {"a negative rate", "nframes = 1\ntrcol = 0\nrate = -4\nrepeat = true\nf0\n", syntax},
        {"a rate above 1000 a second", "nframes = 1\ntrcol = 0\nrate = 2000\nrepeat = true\nf0\n", syntax},
        {"no frames", "nframes = 0\ntrcol = 0\nrate = 10\nrepeat = true\n\n", syntax},
        {"fewer than no frames", "nframes = -3\ntrcol = 0\nrate = 10\nrepeat = true\n\n", syntax},
        {"keys out of order", "trcol = 0\nnframes = 1\nrate = 10\nrepeat = true\nf0\n", syntax},
        {"a word for a number", "nframes = two\ntrcol = 0\nrate = 10\nrepeat = true\nf0\n", syntax},
        {"a frame name too long", head + std::string(300, 'x') + "\n", syntax},
        {"frames of two sizes", "nframes = 2\ntrcol = 0\nrate = 10\nrepeat = true\nf0\nbig\n",
         "animbmp::open(): frames of different sizes in anim\\bad.ban"},
        {"a file that ends inside the keys", "nframes = 1\ntrcol = 0\nrate", early},
        {"a comment to the end of the file", "nframes = 1\ntrcol = 0\n// and nothing more", early},
        {"the last name without a line end", head + "f0", early},
        {"fewer names than frames", "nframes = 2\ntrcol = 0\nrate = 10\nrepeat = true\nf0\n", early},
        {"an empty file", "", early},
        {"a missing frame", head + "nothere\n", "Bummer:  couldn't open anim\\nothere.bmp"},
    };
    for (const bad& c : cases) {
        SCOPED_TRACE(c.what);
        write_data("anim/bad.ban", c.text);
        try {
            animbmp a("anim\\bad.ban", -1, 0);
            ADD_FAILURE() << "accepted";
        } catch (const file_error& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
    write_data("anim/x.gif", "GIF89a");
    try {
        animbmp a("anim\\x.gif", -1, 0);
        ADD_FAILURE();
    } catch (const file_error& e) {
        EXPECT_STREQ(e.what(), "animbmp::open(): unsupported file type '.gif'");
    }
    // A failed reopen leaves an empty animation, not a half-built one.
    write_ban(2, 10, true);
    animbmp a("anim\\a.ban", -1, 0);
    // Uses the bad.ban left by the last case above, whose keys are valid but whose frame is
    // missing. The failure therefore comes after reading has begun, so keep that case last.
    EXPECT_THROW(a.reopen("anim\\bad.ban", 0), file_error);
    EXPECT_EQ(a.frame_count, 0);
    EXPECT_EQ(a.pixels, nullptr);
    EXPECT_EQ(a.advance(), 0);
    EXPECT_EQ(a.step_frame(), 0);
}

}  // namespace
