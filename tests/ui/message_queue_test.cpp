/*
 * Drives a queue of timed messages on a virtual clock and checks what reaches its text line and
 * picture. Adding only queues a message until ten wait; after that, show_next, called once a
 * frame, moves the next one to the line when the current one's time is up. The fixture owns the
 * line and the picture, and the queue writes to them through pointers set in SetUp.
 */
#include "ui/message_queue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/config/run_flags.h"
#include "host/clock.h"
#include "platform/screen.h"
#include "tests/support/ui_fixture.h"
#include "tools/writers/menu_art.h"
#include "ui/controls.h"

namespace {

class message_queue_test : public test_support::ui_test {
protected:
    void SetUp() override {
        ui_test::SetUp();
        line.init(&page_, 0, 0, 100, 10, 0, nullptr, nullptr);
        // A new queue for each test starts its ids at 0 again, which the tests rely on.
        queue.emplace();
        queue->message_line = &line;
        queue->message_picture = &pic;
        // The picture starts with no width, so a width seen later comes from a loaded image.
        pic.init(&page_, 0, 20, 0, 20, 0, nullptr, nullptr);
    }
    void TearDown() override {
        // The level folder is global, and a name left here would reach the next test.
        g_level_folder.fill('\0');
        queue.reset();
        ui_test::TearDown();
    }
    // The line's title at each time (ms after the start), one frame each.
    std::vector<std::string> line_at(const std::vector<uint32_t>& times) {
        std::vector<std::string> seen;
        uint32_t now = 0;
        for (uint32_t t : times) {
            // Times count from the clock at the call and must not fall, since the unsigned
            // difference would wrap.
            host::advance_virtual_clock(t - now);
            now = t;
            queue->show_next();
            seen.push_back(line.title);
        }
        return seen;
    }

    window line;
    picture pic;
    std::optional<message_queue> queue;
};

TEST_F(message_queue_test, three_two_second_messages_show_at_0_2_and_4_and_the_line_clears_at_6) {
    int32_t id = -1;
    for (const char* text : {"one", "two", "three"}) EXPECT_EQ(queue->add(id, text, 2, ""), id);
    // A message shown at 1 is still up at 2001, exactly 2000 ms later, and gives way at 2002. The
    // next one's time runs from that frame, hence 4002 and 4003.
    EXPECT_EQ(id, 2);
    // The first frame shows the first message; each then stays its 2 s.
    EXPECT_EQ(line_at({1, 2001, 2002, 4002, 4003, 6003, 6004}),
              (std::vector<std::string>{"one", "one", "two", "two", "three", "three", ""}));
    EXPECT_EQ(queue->active, 0);
    queue->add(id, "again", 1, "");
    EXPECT_EQ(id, 3);  // ids are never reused
    EXPECT_EQ(queue->active, 1);
}

TEST_F(message_queue_test, an_eleventh_message_puts_the_oldest_on_the_line_at_once) {
    int32_t id = 0;
    for (int i = 0; i < 10; ++i) queue->add(id, ("m" + std::to_string(i)).c_str(), 5, "");
    EXPECT_EQ(line.title, "");
    // No frame runs here: add itself moves m0 to the line, leaving m1 to m10 waiting.
    queue->add(id, "m10", 5, "");
    EXPECT_EQ(line.title, "m0");
    EXPECT_EQ(queue->records.count(), 10);
    EXPECT_EQ(queue->contains(0), 0);  // on the line, no longer waiting
    EXPECT_EQ(queue->contains(1), 1);
}

TEST_F(message_queue_test, an_expired_message_gives_way_after_one_frame) {
    int32_t first = 0, second = 0, third = 0;
    queue->add(first, "first", 5, "");
    queue->add(second, "second", 5, "");
    queue->add(third, "third", 5, "");
    EXPECT_EQ(line_at({1}), std::vector<std::string>{"first"});
    // The next line_at counts from the frame that showed "first", so its 5001 is already past the
    // 5 s.
    queue->expire(second);
    // The current one still runs its time; then the expired one has one frame.
    EXPECT_EQ(line_at({1, 5001, 5002, 5003}), (std::vector<std::string>{"first", "second", "third", "third"}));
    EXPECT_EQ(queue->identity(7), 7);
}

TEST_F(message_queue_test, a_picture_shows_beside_the_text_when_the_level_has_it_and_the_screen_is_wide) {
    std::strcpy(g_level_folder.data(), "yard\\");
    ASSERT_TRUE(writers::write_bmp_file(data_ / "yard" / "face.bmp", writers::arrow_picture()));
    int32_t id = 0;
    queue->add(id, "with", 1, "face.bmp");
    queue->add(id, "missing", 1, "nobody.bmp");
    // A picture that isn't found loses its name in add, but its message still queues.
    EXPECT_STREQ(queue->records[1].picture_name.data(), "");
    line_at({1});
    EXPECT_EQ(pic.x1 - pic.x0, 12);
    line_at({1, 1002, 2003});
    EXPECT_EQ(line.title, "");
    EXPECT_EQ(pic.x1 - pic.x0, 0);  // cleared with the line

    g_screen.set_mode(320, 200, 1, screen::windowed);
    const std::string long_text(200, 't');
    // The picture exists, as the first message showed, so only the screen width keeps it away.
    queue->add(id, long_text.c_str(), 1, "face.bmp");
    host::advance_virtual_clock(1);
    queue->show_next();
    EXPECT_EQ(line.title, std::string(127, 't'));
    ASSERT_EQ(g_screen.pixel_buffer->width, 320);
    EXPECT_EQ(pic.x1 - pic.x0, 0);  // no picture in the 320-wide modes
}

}  // namespace
