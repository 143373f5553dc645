// Where the arena page puts what a player reads: the names under the
// portraits, the hidden chat line, the game types' list.
#include <gtest/gtest.h>

#include <memory>

#include "base/config/game_mode.h"
#include "base/data_file.h"
#include "frontend/arena_page.h"
#include "frontend/melee_setup.h"
#include "platform/screen.h"
#include "tests/frontend/arena_page_fixture.h"
#include "tests/frontend/menu_page_setup.h"
#include "tests/support/data_fixture.h"
#include "ui/controls.h"
#include "ui/menu_panel.h"
#include "ui/page.h"
#include "ui/text_box.h"
#include "ui/window.h"

namespace {

class arena_page_layout_test : public test_support::offline_arena_page_test {
protected:
    // The page's messages posted so far, taken off the ring.
    static std::vector<name_string> posted() {
        // Emptying the ring moves head and lowers count for each message, so what is left is a
        // valid empty ring the page can post to again. The modulo takes head from the last slot
        // back to 0.
        std::vector<name_string> out;
        while (g_page_messages.count > 0) {
            out.push_back(g_page_messages.slots[static_cast<size_t>(g_page_messages.head)]);
            g_page_messages.head = (g_page_messages.head + 1) % page_message_capacity;
            --g_page_messages.count;
        }
        return out;
    }
};

TEST_F(arena_page_layout_test, the_chat_line_stays_hidden_and_escape_asks_to_quit) {
    ASSERT_NE(g_arena_page.chat_line, nullptr);
    EXPECT_NE(g_arena_page.chat_line->flags & window::hidden, 0u) << "the chat line waits for the chat key";
    // Messages left from opening the page are dropped here, so the single message counted below is
    // Escape's own.
    posted();
    // Escape asks to quit only while the menus are in place; a menu that has slid out makes it
    // post a cancel instead. A shown height equal to the panel's full height, with a step of 0,
    // puts the left menu at rest.
    g_arena_page.left_menu->shown = g_arena_page.left_menu->y1 - g_arena_page.left_menu->y0;
    g_arena_page.left_menu->step = 0;
    EXPECT_EQ(g_arena_page.typed_char(27), 1);
    const std::vector<name_string> messages = posted();
    // The size is asserted, not just expected, because the next line reads messages[0].
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].equals("Confirm Back"), 0) << messages[0].c_str();
}

TEST_F(arena_page_layout_test, each_name_stands_below_its_portrait_and_above_the_next_row) {
    for (size_t r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        const picture* head = g_arena_page.heads[r];
        const message_box* label = g_arena_page.name_labels[r];
        ASSERT_NE(head, nullptr);
        ASSERT_NE(label, nullptr);
        EXPECT_GE(label->y0, head->y1) << "the name is clear of the portrait's frame";
        EXPECT_LE(label->y1, 480);
        // Rows 1 and 2 are measured against glows[2] and glows[3]; row 3 has no row under it to
        // run into.
        if (r >= 1 && r < 3) {
            const picture* glow_below = g_arena_page.glows[r + 1];
            EXPECT_LE(label->y1, glow_below->y0) << "the name is clear of the row below";
        }
    }
}

TEST_F(arena_page_layout_test, the_game_types_are_listed_from_the_left_of_their_panel) {
    g_arena_page.handle_message(name_string("game_type", 3));
    const scroll_list* list = g_arena_page.open_list;
    ASSERT_NE(list, nullptr);
    // An empty list would let the loop below pass without checking a single row.
    ASSERT_FALSE(list->children.empty());
    for (const window* row : list->children) {
        EXPECT_LT(row->x0, list->x0 + 40) << row->title;
        EXPECT_GT(row->x1 - row->x0, 400) << "a row has room for a long description";
    }
}

}  // namespace
