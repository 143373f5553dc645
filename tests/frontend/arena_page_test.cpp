#include "frontend/arena_page.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "base/config/game_mode.h"
#include "base/data_file.h"
#include "frontend/melee_setup.h"
#include "host/clock.h"
#include "platform/screen.h"
#include "tests/frontend/arena_page_fixture.h"
#include "tests/frontend/menu_page_setup.h"
#include "tests/support/page_session.h"
#include "tests/support/data_fixture.h"
#include "frontend/character_ring.h"
#include "ui/controls.h"
#include "ui/text_box.h"
#include "ui/page.h"
#include "ui/window.h"

namespace {

// The arena page opened offline over the generated sample set.
class arena_page_test : public test_support::offline_arena_page_test {
protected:
    static bool enter_selectable() {
        const text_button* enter = g_arena_page.menu_item("Enter Arena");
        return enter != nullptr && (enter->flags & window::selectable) != 0;
    }
};

TEST_F(arena_page_test, offline_enter_arena_needs_two_fighters) {
    struct fighters_case {
        const char* label;
        std::array<int32_t, 4> character;
        bool selectable;
    };
    const fighters_case cases[] = {
        {"the hero alone", {3, 0, 0, 0}, false},
        {"an orc alone on the right", {0, 1, 0, 0}, false},
        {"nobody", {0, 0, 0, 0}, false},
        {"the hero and an orc", {3, 1, 0, 0}, true},
        {"two opponents, no player", {0, 1, 2, 0}, true},
        {"four", {3, 1, 2, 1}, true},
    };
    for (const fighters_case& c : cases) {
        SCOPED_TRACE(c.label);
        melee_setup_object.character = c.character;
        g_arena_page.refresh();
        EXPECT_EQ(enter_selectable(), c.selectable);
    }
}

// Offline, nothing of the network set-up shows over the rows.
TEST_F(arena_page_test, the_session_name_box_and_its_label_are_built_hidden) {
    ASSERT_NE(g_arena_page.session_name_box, nullptr);
    ASSERT_NE(g_arena_page.session_name_label, nullptr);
    EXPECT_NE(g_arena_page.session_name_box->flags & window::hidden, 0u);
    EXPECT_NE(g_arena_page.session_name_label->flags & window::hidden, 0u);
}

// Choosing "None" on the ring for the only opponent leaves one fighter.
TEST_F(arena_page_test, none_for_the_only_opponent_makes_enter_arena_unselectable) {
    g_arena_page.refresh();
    ASSERT_TRUE(enter_selectable()) << "a new set-up's hero and orc";
    g_arena_page.handle_message(name_string("guy", 1));
    g_arena_page.handle_message(name_string("newguy", 0));
    EXPECT_EQ(melee_setup_object.character[1], 0);
    EXPECT_FALSE(enter_selectable());
    g_arena_page.handle_message(name_string("guy", 1));
    g_arena_page.handle_message(name_string("newguy", 2));
    EXPECT_EQ(melee_setup_object.character[1], 2);
    EXPECT_TRUE(enter_selectable());
}

// The ring by the keyboard alone: Tab goes on to the opponent's head, Enter
// opens the ring with its first character lit, Down lights the next, Enter
// picks it.
TEST_F(arena_page_test, a_character_is_picked_on_the_ring_by_key) {
    constexpr int32_t tab = 9, down = 0x150, enter = 13;
    auto frames_until = [](auto done) {
        for (int32_t i = 0; i < 400 && !done(); ++i) {
            page* next = nullptr;
            g_arena_page.run_frame(next);
            host::advance_virtual_clock(17);
        }
        return done();
    };
    ASSERT_TRUE(frames_until([] { return g_arena_page.heads[1] != nullptr && !g_arena_page.heads[1]->is_inactive(); }));
    for (int32_t i = 0; i < 40 && !g_arena_page.heads[1]->has_focus(); ++i) key_to_focused_window(tab);
    ASSERT_TRUE(g_arena_page.heads[1]->has_focus());
    ASSERT_TRUE(key_to_focused_window(enter));
    slot_chooser* ring = g_arena_page.ring;
    ASSERT_NE(ring, nullptr);
    ASSERT_TRUE(frames_until([&] { return ring->buttons[1] != nullptr && ring->buttons[1]->has_focus(); }))
        << "the ring opens with its first character lit";
    ASSERT_TRUE(key_to_focused_window(down));
    ASSERT_NE(ring->buttons[2], nullptr);
    EXPECT_TRUE(ring->buttons[2]->has_focus());
    ASSERT_TRUE(key_to_focused_window(enter));
    ASSERT_TRUE(frames_until([] { return melee_setup_object.character[1] == 2; }));
    EXPECT_TRUE((ring->flags & window::hidden) != 0) << "the ring closes";
}

}  // namespace
