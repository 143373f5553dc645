#pragma once
// The arena page opened offline over the generated sample set, for the
// tests of what it shows and does.
#include <gtest/gtest.h>

#include <memory>

#include "base/config/game_mode.h"
#include "base/data_file.h"
#include "frontend/arena_page.h"
#include "frontend/melee_setup.h"
#include "host/clock.h"
#include "platform/screen.h"
#include "tests/frontend/menu_page_setup.h"
#include "tests/support/data_fixture.h"
#include "tests/support/page_session.h"

namespace test_support {

class offline_arena_page_test : public data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        start_menu_display(20000);
        arena_ = std::make_unique<sample_arena>();
        game_mode::type = 0;
        melee_setup_object = melee_setup("Ann Lee");
        open_page_by_hand(g_arena_page);
    }
    void TearDown() override {
        close_page_by_hand(g_arena_page);
        arena_.reset();
        g_screen.close();
        host::use_real_clock();
        data_set_test::TearDown();
    }

    std::unique_ptr<sample_arena> arena_;
};

}  // namespace test_support
