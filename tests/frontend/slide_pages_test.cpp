#include "frontend/slide_pages.h"

#include <gtest/gtest.h>

#include "host/clock.h"
#include "host/video.h"
#include "platform/screen.h"

namespace {

TEST(fade_level, fades_last_500_ms_at_each_end) {
    struct fade_case { int32_t mode, seconds, t, level; };
    for (const fade_case& c : {fade_case{1, 4, 0, 0}, fade_case{1, 4, 250, 50}, fade_case{1, 4, 500, 100},
                               fade_case{1, 4, 3500, 100}, fade_case{1, 4, 3750, 50}, fade_case{1, 4, 4000, 0},
                               fade_case{2, 4, 3900, 100}, fade_case{3, 4, 0, 100}, fade_case{3, 4, 3750, 50}}) {
        EXPECT_EQ(fade_level(c.mode, c.seconds, c.t), c.level) << c.mode << " " << c.t;
    }
}

class slide_test : public ::testing::Test {
protected:
    void SetUp() override {
        host::use_virtual_clock(10000);
        host::use_memory_video();
    }
    void TearDown() override {
        g_screen.close();
        host::use_real_clock();
    }
    // Runs frames 10 ms apart until the page leaves; returns the ms it took.
    int32_t run_until_left(page& p, page*& next, int32_t limit_ms) {
        const uint32_t start = host::time_ms();
        while (p.run_frame(next) == 0) {
            host::advance_virtual_clock(10);
            if (static_cast<int32_t>(host::time_ms() - start) > limit_ms) return -1;
        }
        return static_cast<int32_t>(host::time_ms() - start);
    }
};

TEST_F(slide_test, logo_chain_timing_and_fade) {
    page* next = nullptr;
    // open sets the mode (a second's settle on the clock); time starts at the first update.
    const int32_t took = run_until_left(publisher_logo_slide, next, 5000);
    EXPECT_GE(took, 2000);
    EXPECT_LE(took, 3100);
    EXPECT_EQ(next, &developer_logo_slide);
    EXPECT_EQ(run_until_left(big_logo_slide, next, 9000) >= 4000, true);
    EXPECT_EQ(next, nullptr);  // the main menu is not there yet: the program ends
}

TEST_F(slide_test, keys_and_clicks) {
    fading_slide slide("", 20, &developer_logo_slide, &scheme_logo_slide, 0, 0);
    EXPECT_EQ(slide.typed_char(' '), 1);
    EXPECT_EQ(slide.target, &developer_logo_slide);
    slide.typed_char(27);
    EXPECT_EQ(slide.target, &scheme_logo_slide);
    EXPECT_EQ(slide.mouse_pressed(1, 1), 1);
    EXPECT_EQ(slide.target, &developer_logo_slide);
    slide_page plain("", &big_logo_slide);
    EXPECT_EQ(plain.typed_char(27), 0);  // a plain slide reports the key as not used
    EXPECT_EQ(plain.target, &big_logo_slide);
    // It never leaves by itself.
    page* next = nullptr;
    plain.target = nullptr;
    plain.run_frame(next);
    host::advance_virtual_clock(60000);
    EXPECT_EQ(plain.run_frame(next), 0);
}

TEST_F(slide_test, twenty_second_slide_without_fade_leaves_after_twenty) {
    fading_slide slide("", 20, &developer_logo_slide, nullptr, 0, 0);
    page* next = nullptr;
    slide.run_frame(next);
    host::advance_virtual_clock(19990);
    EXPECT_EQ(slide.run_frame(next), 0);
    host::advance_virtual_clock(10);
    EXPECT_EQ(slide.run_frame(next), 1);
}

}  // namespace
