#include "frontend/melee_loading_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "frontend/arena_page.h"
#include "frontend/melee_setup.h"
#include "host/clock.h"
#include "host/net_memory.h"
#include "platform/net_transport.h"
#include "platform/screen.h"
#include "tests/frontend/menu_page_setup.h"
#include "tests/support/data_fixture.h"
#include "tests/support/net_peers.h"
#include "ui/window.h"
#include "ui/message_queue.h"

namespace {

// A host whose one joiner never says a word, at the start of a match.
class session_start_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        test_support::write_menu_page_files(data_, {"mainmenu/loadingm.bmp"});
        test_support::write_test_font(data_, "stencils/velbonl", true);
        test_support::start_menu_display(20000);
        g_message_queue.records.clear();
        melee_setup_object = melee_setup("Ann Lee");
        peers_ = test_support::make_net_session(hub_, 1);
        g_net_transport = peers_[0]->transport.release();
        current_page = &g_melee_loading_page;
        g_melee_loading_page.open();
        g_melee_loading_page.flags |= page::opened;
        g_melee_loading_page.target = nullptr;
        for (int32_t i = 0; i < 3; ++i) g_melee_loading_page.update();  // seeds, game, first record sent
        ASSERT_EQ(g_melee_loading_page.state, 3);
    }
    void TearDown() override {
        delete_page_windows(&g_melee_loading_page);
        g_melee_loading_page.close();
        g_melee_loading_page.flags = 0;
        g_melee_loading_page.target = nullptr;
        current_page = nullptr;
        end_network();
        g_message_queue.records.clear();
        peers_.clear();
        g_screen.close();
        host::use_real_clock();
        data_set_test::TearDown();
    }

    static bool fell_back_with(const char* text) {
        if (g_melee_loading_page.target != &g_arena_page || g_net_transport != nullptr) return false;
        for (int32_t i = 0; i < g_message_queue.records.count(); ++i)
            if (std::strcmp(g_message_queue.records[i].text.data(), text) == 0) return true;
        return false;
    }

    host::memory_net_hub hub_;
    std::vector<std::unique_ptr<test_support::net_peer>> peers_;
};

TEST_F(session_start_test, a_peer_that_goes_silent_sends_the_player_back_to_the_arena_page_with_a_message) {
    host::advance_virtual_clock(exchange_silence_limit_ms - 1000);
    g_melee_loading_page.update();
    EXPECT_EQ(g_melee_loading_page.target, nullptr) << "still within the wait";
    host::advance_virtual_clock(2000);
    g_melee_loading_page.update();
    EXPECT_TRUE(fell_back_with(exchange_silent_text));
    EXPECT_STREQ(melee_setup_object.player_name(0), "Ann Lee");
}

TEST_F(session_start_test, escape_gives_up_the_start_at_once) {
    EXPECT_EQ(g_melee_loading_page.typed_char(27), 1);
    EXPECT_TRUE(fell_back_with(exchange_left_text));
}

}  // namespace
