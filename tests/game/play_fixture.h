#pragma once
// The first quest scene of the sample set played on the game page, headless:
// the fixture the game page's tests share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/config/game_config.h"
#include "base/data_file.h"
#include "frontend/melee_setup.h"
#include "frontend/tavmenus.h"
#include "game/game.h"
#include "game/game_page.h"
#include "game/game_render.h"
#include "game/game_step.h"
#include "game/net_messages.h"
#include "host/clock.h"
#include "host/video.h"
#include "platform/screen.h"
#include "render/bitmap.h"
#include "render/frame_buffer.h"
#include "render/palette.h"
#include "tests/support/data_fixture.h"
#include "tests/support/memory_devices.h"
#include "tests/support/play_state.h"
#include "ui/page.h"
#include "ui/text_box.h"
#include "ui/window.h"
#include "tests/support/endless_match.h"
#include "tests/support/golden_frame.h"

namespace play_support {

namespace fs = std::filesystem;

// A 640x480 colour frame written as a 24-bit BMP, to be looked at.
using rgb_frame = std::vector<uint32_t>;  // 0x00RRGGBB, top row first

inline void write_bmp24(const std::string& name, const rgb_frame& frame) {
    test_support::write_bmp24(name, frame, 640, 480);
}

// The first quest scene of the sample set (the hero and an orc in the
// courtyard) loaded into a new game, the game page current, the screen in
// memory, the clock virtual and play unpaced.
class game_page_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        test_support::use_built_sample_data();
        host::use_virtual_clock(10000);
        host::use_memory_video();
        // The start-up's colour matching, which the palette's gamma needs.
        init_color_matching();
        devices_.emplace();
        saved_config_ = game_config_object;
        test_support::set_up_endless_match();
        game_config_object.set_video_mode(1);
        before_level();
        game_object = new game;
        game_object->load_level("scenes\\level1.scn", 0, nullptr);
        page_.next = &g_main_menu_page;
        current_page = &page_;
    }
    void TearDown() override {
        if ((page_.flags & page::opened) != 0) {
            delete_page_windows(&page_);
            page_.close();
            page_.flags &= ~page::opened;
        }
        current_page = nullptr;
        focus_window = nullptr;
        active_text_entry = nullptr;
        delete game_object;
        game_object = nullptr;
        g_page_messages = page_message_ring{};
        g_save_requested = 0;
        g_capture_on = 0;
        g_capture_frames_left = 0;
        g_capture_interval = 1;
        g_render_counter = 0;
        g_frame_counter = 0;
        g_frames_sent = 0;
        g_paused = 0;
        g_game_keyboard = 0;
        g_keys_to_page_off = 0;
        reset_network_game_state();
        melee_list.clear();
        game_config_object = saved_config_;
        set_shared_menu_font(nullptr);
        devices_.reset();
        g_screen.close();
        host::use_real_clock();
        data_set_test::TearDown();
    }

    // What a test needs in place before the level loads (its services).
    virtual void before_level() {}
    // One frame of the current page; the page it went to, or null.
    page* frame() {
        host::advance_virtual_clock(20);
        page* next = nullptr;
        if (current_page->run_frame(next) == 0) return nullptr;
        return next;
    }
    // Frames until the page leaves or the test holds; the page left to.
    template <typename Until>
    page* frames_until(Until until, int32_t limit = 400) {
        for (int32_t i = 0; i < limit; ++i) {
            if (page* left = frame()) return left;
            if (until()) return nullptr;
        }
        ADD_FAILURE() << "not within " << limit << " frames";
        return nullptr;
    }
    void tap(uint8_t scan) {
        devices_->input().push_key(scan, true);
        frame();
        devices_->input().push_key(scan, false);
        frame();
    }
    // The frame as the screen holds it, written where the test runs.
    static void screenshot(const char* name) {
        uint8_t* top = g_screen.pixel_buffer->lock();
        frame_buffer_object.pixels = top;
        EXPECT_TRUE(frame_buffer_object.save_frame(name)) << name;
        g_screen.pixel_buffer->unlock();
        frame_buffer_object.pixels = nullptr;
    }

    game_page& page_ = g_game_pages[0];
    std::optional<test_support::memory_devices> devices_;
    game_config saved_config_;
};

// The render straight into the screen's pixels, as the page's draw sees them.
class direct_render {
public:
    direct_render() {
        pixels_ = g_screen.pixel_buffer->lock();
        view_ = std::make_unique<bitmap_imp>(pixels_, g_screen.pixel_buffer->width, g_screen.pixel_buffer->height,
                                             g_screen.pixel_buffer->pitch);
        g_draw_target = view_.get();
    }
    ~direct_render() {
        g_draw_target = nullptr;
        g_screen.pixel_buffer->unlock();
    }
    int32_t count(uint8_t colour) const {
        const auto* b = g_screen.pixel_buffer.get();
        int32_t n = 0;
        for (int32_t y = 0; y < b->height; ++y)
            n += static_cast<int32_t>(std::count(pixels_ + static_cast<ptrdiff_t>(b->pitch) * y,
                                                 pixels_ + static_cast<ptrdiff_t>(b->pitch) * y + b->width, colour));
        return n;
    }
    void fill(uint8_t colour) {
        const auto* b = g_screen.pixel_buffer.get();
        for (int32_t y = 0; y < b->height; ++y)
            std::memset(pixels_ + static_cast<ptrdiff_t>(b->pitch) * y, colour, static_cast<size_t>(b->width));
    }

private:
    uint8_t* pixels_ = nullptr;
    std::unique_ptr<bitmap_imp> view_;
};

}  // namespace play_support
