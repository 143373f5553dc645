/*
 * Drives pages one frame at a time and checks which of their methods run_frame calls, in what
 * order, and what it leaves in the globals. A recording_page appends its calls to g_log, and a
 * test compares that log with the expected sequence. pass() plays the part of the main loop: it
 * makes a page current, runs a frame and follows the switch when the result is non-zero. The
 * message ring, the dirty rectangle list and current_page are shared state, so they are reset
 * before a test uses them. The merge cases feed add_dirty_rect directly and inspect the resulting
 * list.
 */
#include "core/page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui/window.h"

namespace {

// Shared by the pages and the windows of a test, so the order of entries is the order of calls
// across both.
std::vector<std::string> g_log;

// A page that records what the framework asks of it and switches to the page
// named by a message, the way menus switch.
class recording_page : public page {
public:
    explicit recording_page(const char* page_name) : page(page_name) {}
    // The base open runs first, so the entry is logged once the page is really open.
    void open() override {
        page::open();
        g_log.push_back(name + ".open");
    }
    // The base close is not called. The first test still finds the opened flag clear after a
    // switch, so clearing it cannot depend on page::close.
    void close() override { g_log.push_back(name + ".close"); }
    void update() override {
        g_log.push_back(name + ".update");
        // Logged before leaving, so the frame that leaves still shows its update. A null leave_to
        // asks to leave with no next page.
        if (leave_in_update) go_to(leave_to);
    }
    void draw() override { g_log.push_back(name + ".draw"); }
    // equals returns non-zero on a match and ignores case: the message "OPTIONS" switches to the
    // page named "options".
    void handle_message(const name_string& message) override {
        g_log.push_back(name + ".message " + message.c_str());
        for (page* p : targets)
            if (message.equals(p->name.c_str()) != 0) go_to(p);
    }

    // Kept apart from leave_to because a null leave_to is a request of its own, not the absence of
    // one.
    bool leave_in_update = false;
    page* leave_to = nullptr;
    // Not owned: these point at other pages that are locals of the same test.
    std::vector<page*> targets;
};

class page_test : public testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        g_page_messages = page_message_ring{};
        g_dirty_rects = dirty_rect_list{};
        current_page = nullptr;
    }
    // The pages are locals of the test body and already destroyed here, so a pointer left in
    // current_page would dangle into the next test.
    void TearDown() override { current_page = nullptr; }

    // One pass of the loop: the frame, then the switch it asks for.
    static int32_t pass(page*& now) {
        // Set on each pass because run_frame leaves current_page null after a switch.
        current_page = now;
        page* next = nullptr;
        int32_t left = now->run_frame(next);
        // On 0 the page stays and next is ignored. After leaving without a next page, now is null
        // and must not be passed in again.
        if (left != 0) now = next;
        return left;
    }

    static int count(const std::string& entry) {
        int n = 0;
        for (const std::string& e : g_log) n += e == entry ? 1 : 0;
        return n;
    }
};

TEST_F(page_test, messages_switch_pages_by_name_one_per_frame_and_are_dropped_by_open) {
    recording_page menu("menu");
    recording_page options("options");
    recording_page credits("credits");
    menu.targets = {&options, &credits};

    // Posted before the page has opened, so opening has to discard it rather than deliver it.
    post_page_message(name_string("stale", 0));
    page* now = &menu;
    EXPECT_EQ(pass(now), 0);  // opens: the stale message is gone
    EXPECT_EQ(count("menu.message stale"), 0);
    EXPECT_EQ(g_page_messages.count, 0);

    post_page_message(name_string("nothing", 0));
    post_page_message(name_string("OPTIONS", 0));
    // One message is taken per frame: this pass handles "nothing" and leaves "OPTIONS" in the ring
    // for the pass after it.
    EXPECT_EQ(pass(now), 0);
    EXPECT_EQ(count("menu.message nothing"), 1);
    EXPECT_EQ(count("menu.message OPTIONS"), 0);  // waits for the next frame
    EXPECT_EQ(pass(now), 1);
    EXPECT_EQ(now, &options);
    EXPECT_EQ(count("menu.close"), 1);
    EXPECT_EQ(current_page, nullptr);
    EXPECT_STREQ(g_last_page_name.data(), "menu");
    EXPECT_EQ(menu.flags & page::opened, 0u);  // the next visit opens it again
}

// Leaving from update skips the draw but still closes the page, and a later visit opens it afresh.
TEST_F(page_test, go_to_in_update_closes_without_drawing_and_reopens_on_return) {
    recording_page a("a");
    recording_page b("b");
    a.leave_in_update = true;
    a.leave_to = &b;
    page* now = &a;
    ASSERT_EQ(pass(now), 1);
    EXPECT_EQ(now, &b);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.open", "a.update", "a.close"}));

    g_log.clear();
    b.leave_in_update = true;
    b.leave_to = nullptr;
    // Starts as a real page so that the null seen afterwards must have been written by run_frame.
    // pass() would start it at null and prove nothing, hence the direct call.
    page* next = &a;
    current_page = &b;
    ASSERT_EQ(b.run_frame(next), 1);
    EXPECT_EQ(next, nullptr);  // no page left: the program ends

    g_log.clear();
    a.leave_in_update = false;
    now = &a;
    EXPECT_EQ(pass(now), 0);
    // Reopening brings a draw although no rectangle was added by hand.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.open", "a.update", "a.draw"}));
    g_log.clear();
    EXPECT_EQ(pass(now), 0);  // nothing dirty: nothing drawn
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.update"}));
}

TEST_F(page_test, each_dirty_rectangle_is_drawn_once_and_the_list_emptied) {
    recording_page a("a");
    page* now = &a;
    // The first pass opens and draws the page. Clearing the log afterwards leaves the draws of the
    // two rectangles alone to be counted.
    pass(now);
    g_log.clear();
    rect r{};
    // The two rectangles lie apart; overlapping ones would be merged into one and give a single
    // draw.
    a.add_dirty_rect(r.set(0, 0, 10, 10));
    a.add_dirty_rect(r.set(20, 20, 30, 30));
    pass(now);
    EXPECT_EQ(count("a.draw"), 2);
    EXPECT_EQ(g_dirty_rects.count, 0);
}

TEST_F(page_test, post_ignores_empty_zero_messages_and_never_grows_past_the_ring) {
    post_page_message(name_string("", 0));
    EXPECT_EQ(g_page_messages.count, 0);
    // An empty name with a non-zero number is kept, so a message is dropped only when both are
    // empty.
    post_page_message(name_string("", 5));
    EXPECT_EQ(g_page_messages.count, 1);
    // With the one already queued this offers 41 messages; the count stops at the capacity.
    for (int i = 0; i < 40; ++i) post_page_message(name_string("m", i));
    EXPECT_EQ(g_page_messages.count, page_message_capacity);

    // The ring keeps its order across the wrap.
    recording_page a("a");
    // No run_frame opens this page, so the flag is set by hand before messages are dispatched
    // directly.
    a.flags |= page::opened;
    // Ten out and five in leave capacity - 10 + 5 = capacity - 5 messages, with the new ones
    // behind the old.
    for (int i = 0; i < 10; ++i) a.dispatch_message();
    for (int i = 0; i < 5; ++i) post_page_message(name_string("late", i));
    EXPECT_EQ(g_page_messages.count, page_message_capacity - 5);
    g_log.clear();
    while (g_page_messages.count > 0) a.dispatch_message();
    // One log entry per message, and the last to come out is one of the last posted.
    ASSERT_EQ(g_log.size(), static_cast<size_t>(page_message_capacity - 5));
    EXPECT_EQ(g_log.back(), "a.message late");
    EXPECT_EQ(g_page_messages.count, 0);
}

TEST_F(page_test, a_window_that_takes_a_message_hides_it_from_later_windows_but_not_the_page) {
    struct taker : window {
        void handle_message(const name_string& m) override {
            g_log.push_back(std::string("window ") + m.c_str());
            // A handler reports through message_taken: 1 keeps the message from later windows, 0
            // lets it go on.
            message_taken = take ? 1 : 0;
        }
        bool take = false;
    };
    recording_page a("a");
    current_page = &a;
    taker first;
    taker second;
    first.page = &a;
    second.page = &a;
    first.take = true;
    post_page_message(name_string("go", 0));
    a.dispatch_message();
    // Both windows log the same text, so a single "window go" shows that one was passed over. The
    // page's entry comes after it.
    EXPECT_EQ(g_log, (std::vector<std::string>{"window go", "a.message go"}));
}

// The order in expected matters, because the test compares the lists index by index.
struct merge_case {
    const char* label;
    std::vector<rect> added;
    std::vector<rect> expected;
};

rect r4(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    rect r{};
    return r.set(x0, y0, x1, y1);
}

// Does not derive from page_test, so the test resets the dirty list itself, before and after.
class dirty_merge_test : public testing::TestWithParam<merge_case> {};

TEST_P(dirty_merge_test, keeps_the_list_disjoint) {
    g_dirty_rects = dirty_rect_list{};
    recording_page a("a");
    for (const rect& r : GetParam().added) a.add_dirty_rect(r);
    // The storage is larger than what is in use; only the first count entries are live.
    std::vector<rect> got(g_dirty_rects.rects.begin(), g_dirty_rects.rects.begin() + g_dirty_rects.count);
    // Must stop the test on a mismatch, as the loop below indexes expected with positions from
    // got.
    ASSERT_EQ(got.size(), GetParam().expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].x0, GetParam().expected[i].x0) << i;
        EXPECT_EQ(got[i].y0, GetParam().expected[i].y0) << i;
        EXPECT_EQ(got[i].x1, GetParam().expected[i].x1) << i;
        EXPECT_EQ(got[i].y1, GetParam().expected[i].y1) << i;
    }
    g_dirty_rects = dirty_rect_list{};
}

// x1 and y1 are exclusive, so rectangles sharing the edge x = 10 stay separate and one ending at x
// = 0 lies outside. In "later ones move down" the fourth rectangle joins the second into (100,
// 100, 120, 110); the second slot closes up, (200, 0, 210, 5) moves to index 1 and the union goes
// last. An inverted rectangle such as x from 30 to 20 counts as empty.
INSTANTIATE_TEST_SUITE_P(
    cases, dirty_merge_test,
    testing::Values(
        merge_case{"overlap", {r4(0, 0, 10, 10), r4(5, 5, 15, 15)}, {r4(0, 0, 15, 15)}},
        merge_case{"touching", {r4(0, 0, 10, 10), r4(10, 0, 20, 10)}, {r4(0, 0, 10, 10), r4(10, 0, 20, 10)}},
        // The union of the first two now overlaps the third, which merges again.
        merge_case{"chain",
                   {r4(0, 0, 10, 10), r4(30, 0, 40, 10), r4(8, 0, 32, 4)},
                   {r4(0, 0, 40, 10)}},
        merge_case{"later ones move down",
                   {r4(0, 0, 5, 5), r4(100, 100, 110, 110), r4(200, 0, 210, 5), r4(102, 102, 120, 104)},
                   {r4(0, 0, 5, 5), r4(200, 0, 210, 5), r4(100, 100, 120, 110)}},
        merge_case{"outside", {r4(700, 10, 800, 20), r4(-20, -20, 0, 5)}, {}},
        merge_case{"clipped", {r4(-5, -5, 10, 10)}, {r4(0, 0, 10, 10)}},
        merge_case{"empty", {r4(10, 10, 10, 20), r4(30, 30, 20, 40)}, {}}),
    [](const testing::TestParamInfo<merge_case>& info) {
        std::string n = info.param.label;
        // GoogleTest accepts only letters, digits and underscores in these names, so the spaces in
        // labels are replaced.
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

TEST_F(page_test, a_full_dirty_list_turns_into_a_whole_page_redraw) {
    recording_page a("a");
    for (int32_t i = 0; i < dirty_rect_capacity + 1; ++i) {
        // A grid of 32 columns, 20 apart with squares 10 wide, so the gaps prevent merging. For i
        // = 33 the square starts at (20, 20).
        int32_t x = (i % 32) * 20;
        int32_t y = (i / 32) * 20;
        a.add_dirty_rect(r4(x, y, x + 10, y + 10));
    }
    // The one rectangle too many is not stored; the redraw_all flag covers it instead.
    EXPECT_EQ(g_dirty_rects.count, dirty_rect_capacity);
    EXPECT_NE(a.flags & page::redraw_all, 0u);
}

}  // namespace
