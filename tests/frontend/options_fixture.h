#pragma once
// What the option screens' tests share: the menu files with the plain font
// of the option pages and small stand-ins for their pictures, a registry of
// their own, and the options page opened by hand on a virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "frontend/options_menu.h"
#include "frontend/options_pages.h"
#include "game/settings_table.h"
#include "host/clock.h"
#include "host/registry_store.h"
#include "platform/screen.h"
#include "tests/frontend/menu_page_setup.h"
#include "tests/support/data_fixture.h"
#include "tests/support/menu_data.h"
#include "tests/support/page_session.h"
#include "tests/support/user_values.h"
#include "tools/writers/ban_writer.h"
#include "ui/menu_sound.h"
#include "ui/page.h"
#include "ui/window.h"

namespace test_support {

class options_test : public data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
        write_menu_page_files(data_, {"mainmenu/questbak.bmp", "mainmenu/meleebak.bmp", "mainmenu/keys.bmp",
                                      "mainmenu/check.bmp", "mainmenu/credits.bmp", "mainmenu/thinscro.bmp",
                                      "mainmenu/swordbg0.bmp", "mainmenu/ring05.bmp", "options/axeleft.bmp", "options/axeright.bmp",
                                      "options/dagger.bmp", "options/tripoint.bmp"});
        write_test_font(data_, "stencils/velbonl", true);
        writers::ban_description sword;
        sword.frames = {"swordbg0"};
        sword.repeat = false;
        write_data("mainmenu/swordbg.ban", writers::ban_text(sword));
        start_menu_display(40000);
        g_screen.set_mode(640, 480, 1, 0);
        menu_sound_requests().clear();
    }
    void TearDown() override {
        if (opened_ != nullptr) close_page_by_hand(*opened_);
        g_screen.close();
        host::use_real_clock();
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
        data_set_test::TearDown();
    }

    void open(page& p) {
        open_page_by_hand(p);
        opened_ = &p;
    }
    // Runs frames of the open page until done (at most limit), the clock
    // moving 17 ms a frame; a frame that leaves the page ends them.
    template <class condition>
    bool frames_until(condition done, int32_t limit = 400) {
        for (int32_t i = 0; i < limit && !done() && left_for_ == nullptr; ++i) {
            page* next = nullptr;
            if (opened_->run_frame(next) != 0) {
                left_for_ = next;
                opened_ = nullptr;
            }
            host::advance_virtual_clock(17);
        }
        return done();
    }
    // Posts the message and runs the frames that deliver it.
    void post(const char* text, int32_t value = 0) {
        post_page_message(name_string(text, value));
        frames_until([] { return g_page_messages.count == 0; });
    }
    static bool requested(const char* sound) {
        for (const std::string& s : menu_sound_requests())
            if (s == sound) return true;
        return false;
    }
    page* opened_ = nullptr;
    page* left_for_ = nullptr;
};

}  // namespace test_support
