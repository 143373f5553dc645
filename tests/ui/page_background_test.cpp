// The page background animates: a page whose name is a .ban redraws when the
// clock brings its next frame, and only then.
#include "ui/page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/data_file.h"
#include "host/clock.h"
#include "host/video.h"
#include "platform/screen.h"
#include "render/palette.h"
#include "render/palette_manager.h"
#include "tests/support/data_fixture.h"
#include "tests/support/menu_data.h"
#include "tools/writers/ban_writer.h"
#include "tools/writers/bmp_writer.h"

namespace {

class counting_page : public page {
public:
    using page::page;
    void draw() override {
        ++draws;
        page::draw();
    }
    void update() override {
        if (leave) go_to(nullptr);
    }
    int32_t draws = 0;
    bool leave = false;
};

class page_background_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        init_color_matching();
        palette_manager_object.base.clear();
        host::use_virtual_clock(1000);
        host::use_memory_video();
        g_page_messages = page_message_ring{};
        g_dirty_rects = dirty_rect_list{};
        current_page = nullptr;
        g_last_page_name.fill('\0');
        g_screen.set_mode(640, 480, 1, 0);
        // The first page open loads the menu font and the arrow.
        test_support::write_menu_files(data_);
    }
    void TearDown() override {
        current_page = nullptr;
        delete page_background;
        page_background = nullptr;
        g_palette_pending = 0;
        g_screen.close();
        host::use_real_clock();
        data_set_test::TearDown();
    }

    // pics/torch.ban: two 32 x 16 frames of colours 20 and 21 at 10 a second.
    void write_torch() {
        writers::ban_description ban;
        ban.rate = 10;
        for (int32_t f = 0; f < 2; ++f) {
            writers::bmp_picture p;
            p.width = 32;
            p.height = 16;
            p.pixels.assign(32 * 16, static_cast<uint8_t>(20 + f));
            p.palette[3 * 20] = 40;
            const std::vector<uint8_t> b = writers::bmp_bytes(p);
            write_data("pics/torch" + std::to_string(f) + ".bmp", std::string(b.begin(), b.end()));
            ban.frames.push_back("torch" + std::to_string(f));
        }
        write_data("pics/torch.ban", writers::ban_text(ban));
    }

    static void pass(page& p) {
        current_page = &p;
        page* next = nullptr;
        p.run_frame(next);
    }

    static uint8_t shown_pixel() { return host::last_shown_frame().pixels[5 * 640 + 7]; }
};

TEST_F(page_background_test, a_ban_background_redraws_the_page_when_its_frame_changes) {
    write_torch();
    counting_page p("pics\\torch.ban");
    p.flags |= page::keep_tables;
    pass(p);
    ASSERT_NE(page_background, nullptr);
    EXPECT_EQ(page_background->frame_count, 2);
    EXPECT_EQ(page::background_width(), 32);
    EXPECT_EQ(p.draws, 1);
    EXPECT_EQ(shown_pixel(), 20);
    // The palette of the frames is the page's.
    EXPECT_EQ(palette_manager_object.base.red(20), 40);

    std::vector<int32_t> draws, pixels;
    for (int32_t i = 0; i < 4; ++i) {
        host::advance_virtual_clock(100);
        pass(p);
        draws.push_back(p.draws);
        pixels.push_back(shown_pixel());
    }
    // A new frame every 100 ms once the first period has run out.
    EXPECT_EQ(draws, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(pixels, (std::vector<int32_t>{20, 21, 20, 21}));
    pass(p);  // no time passed: nothing to draw
    EXPECT_EQ(p.draws, 4);

    // A page of the same name keeps the animation where it is.
    const animbmp* kept = page_background;
    p.leave = true;
    pass(p);
    counting_page same("pics\\torch.ban");
    same.flags |= page::keep_tables;
    pass(same);
    EXPECT_EQ(page_background, kept);
    EXPECT_EQ(page_background->current_frame, 1);
}

}  // namespace
