// The message bar: hidden above the screen with its torn edge, sliding down
// in whole steps of a fortieth of the screen's width while it has a text and
// back up when the text is cleared.
#include "frontend/message_bar.h"

#include <gtest/gtest.h>

#include "frontend/arena_page.h"
#include "frontend/melee_widget.h"
#include "tests/frontend/arena_page_fixture.h"
#include "ui/controls.h"
#include "ui/text_box.h"

namespace {

class message_bar_test : public test_support::offline_arena_page_test {};

TEST_F(message_bar_test, a_message_brings_the_hidden_bar_to_rest_in_whole_steps) {
    struct bar_case {
        int32_t bottom;
        int32_t steps;  // slides until the bar rests
        int32_t rest;   // the frame's top then
    };
    // The game page's bar at 640 (24 x 2) and the multiplayer page's (72).
    for (const bar_case c : {bar_case{48, 4, 16}, bar_case{72, 5, 8}}) {
        SCOPED_TRACE(c.bottom);
        message_bar bar(&g_arena_page, 7, 0, 633, c.bottom, 0, nullptr);
        EXPECT_EQ(bar.frame->y0, -c.bottom);
        EXPECT_LE(bar.edge->y1, 0) << "the torn edge is hidden too";
        EXPECT_GT(bar.edge->y1, bar.edge->y0);
        EXPECT_FALSE(bar.slide()) << "a hidden bar without a text stays";
        EXPECT_EQ(bar.frame->y0, -c.bottom);

        bar.text->set_title("A knight approaches");
        int32_t steps = 0;
        while (bar.slide()) ++steps;
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(bar.frame->y0, c.rest);
        EXPECT_EQ(bar.edge->y1, c.rest + c.bottom) << "the edge moves with the frame";
    }
}

TEST_F(message_bar_test, clearing_the_text_while_it_slides_down_sends_it_back_up) {
    message_bar bar(&g_arena_page, 7, 0, 633, 48, 0, nullptr);
    bar.text->set_title("Ready");
    ASSERT_TRUE(bar.slide());
    ASSERT_TRUE(bar.slide());
    EXPECT_EQ(bar.frame->y0, -16);
    bar.text->set_title("");
    ASSERT_TRUE(bar.slide());
    EXPECT_EQ(bar.frame->y0, -32) << "reversed at once";
    while (bar.slide()) {
    }
    EXPECT_EQ(bar.frame->y0, -48);
    EXPECT_EQ(bar.edge->y1, 0);
}

}  // namespace
