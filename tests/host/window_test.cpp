/*
 * Opens and closes windows through the same host functions on two back ends. On the real one the
 * SDL window must be there after create and gone after destroy; on the memory one it stays null,
 * and the test itself queues the events and orders the failure. The back end is a global choice,
 * so the second test switches it back at its end.
 */
#include "host/window.h"

#include <gtest/gtest.h>

#include "host/sdl_window.h"

namespace {

// The real back end on SDL's dummy video driver (set by the test entry).
TEST(window, opens_windowed_and_full_screen_headless_and_closes) {
    for (bool windowed : {true, false}) {
        ASSERT_TRUE(host::create_window("Talvane", windowed)) << host::window_error();
        EXPECT_TRUE(host::window_exists());
        EXPECT_NE(host::sdl_window(), nullptr);
        host::window_event e{};
        // The bound keeps a queue that never runs dry from hanging the test: the count then stops
        // at 100 and fails the check.
        int events = 0;
        while (host::poll_window_event(e) && events < 100) ++events;
        EXPECT_LT(events, 100);
        host::show_system_cursor(true);
        if (windowed) host::restyle_window_for_windowed();
        host::destroy_window();
        EXPECT_FALSE(host::window_exists());
        EXPECT_EQ(host::sdl_window(), nullptr);
        EXPECT_FALSE(host::poll_window_event(e));
    }
}

TEST(window, memory_back_end_delivers_pushed_events_in_order_and_can_fail) {
    host::use_memory_window(true);
    // This state is shared, so it is reset before the test relies on it.
    host::memory_window_state() = host::memory_window{};
    EXPECT_TRUE(host::create_window("Talvane", false));
    EXPECT_EQ(host::sdl_window(), nullptr);
    host::push_window_event({host::window_event_kind::activation, 0});
    host::push_window_event({host::window_event_kind::close, 0});
    host::window_event e{};
    ASSERT_TRUE(host::poll_window_event(e));
    EXPECT_EQ(e.kind, host::window_event_kind::activation);
    EXPECT_EQ(e.value, 0);
    ASSERT_TRUE(host::poll_window_event(e));
    EXPECT_EQ(e.kind, host::window_event_kind::close);
    EXPECT_FALSE(host::poll_window_event(e));
    host::destroy_window();
    host::memory_window_state().fail_create = true;
    EXPECT_FALSE(host::create_window("Talvane", true));
    EXPECT_FALSE(host::window_exists());
    host::use_memory_window(false);
}

}  // namespace
