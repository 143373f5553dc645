#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "host/clock.h"
#include "host/video.h"
#include "platform/display.h"
#include "platform/flip_event.h"
#include "platform/screen.h"

namespace {

TEST(flip_event, auto_reset_lets_one_waiter_through_per_set) {
    flip_event e(flip_event::reset_mode::automatic, false);
    EXPECT_FALSE(e.wait(0));
    e.set();
    EXPECT_TRUE(e.wait(0));
    EXPECT_FALSE(e.wait(0));
    flip_event m(flip_event::reset_mode::manual, true);
    EXPECT_TRUE(m.wait(0));
    EXPECT_TRUE(m.wait(0));
    m.reset();
    EXPECT_FALSE(m.wait(10));
}

TEST(flip_event, set_from_another_thread_wakes_the_waiter) {
    flip_event e(flip_event::reset_mode::automatic, false);
    std::thread t([&] { e.set(); });
    EXPECT_TRUE(e.wait(5000));
    t.join();
}

class flip_thread_test : public ::testing::Test {
protected:
    void SetUp() override {
        host::use_virtual_clock(1000);
        host::use_memory_video();
        host::set_memory_video_modes({{320, 200, 8}, {640, 480, 8}});
        double_low_res = 0;  // "modex"
        threaded_flip = 1;
        g_capture_ring_size = 0;
    }
    void TearDown() override {
        host::hold_memory_flips(false);
        g_screen.close();
        threaded_flip = 1;
        double_low_res = 1;
        host::use_real_clock();
    }
};

TEST_F(flip_thread_test, true_low_mode_flips_on_its_thread_and_stops_cleanly) {
    g_screen.set_mode(320, 200, 1, screen::direct);
    ASSERT_TRUE(flip_thread_running());
    g_screen.wait_retrace();
    const int32_t before = host::video_call_count(host::video_call::flip);
    for (int i = 0; i < 5; ++i) {
        uint8_t* p = g_screen.pixel_buffer->lock();
        p[0] = static_cast<uint8_t>(10 + i);
        g_screen.pixel_buffer->unlock();
        g_screen.present();
    }
    g_screen.wait_retrace();  // waits for the last hand-over
    EXPECT_EQ(host::video_call_count(host::video_call::flip) - before, 5);
    EXPECT_EQ(host::last_shown_frame().pixels[0], 14);
    g_screen.close();
    EXPECT_FALSE(flip_thread_running());
    EXPECT_EQ(flip_thread_exit_code(), 0);
}

TEST_F(flip_thread_test, stop_while_idle_ends_with_zero_and_no_flip) {
    g_screen.set_mode(320, 200, 1, screen::direct);
    g_screen.wait_retrace();
    const int32_t flips = host::video_call_count(host::video_call::flip);
    g_screen.display->release_surface(std::move(g_screen.pixel_buffer));
    g_screen.display.reset();
    EXPECT_EQ(flip_thread_exit_code(), 0);
    EXPECT_EQ(host::video_call_count(host::video_call::flip), flips);
}

// Polls until the condition holds; false only if it never comes (a minute
// is far beyond any load: the answer does not depend on the limit).
template <typename Condition>
bool wait_until(Condition condition) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::yield();
    }
    return true;
}

// The back buffer gets the shown frame back for the next frame's dirty
// rectangles: that copy waits for the flip it follows, or the flip would show
// the frame before. The drawing runs on a thread of its own so that the test
// can hold the flip until the copy has either happened or waits for it.
TEST_F(flip_thread_test, the_frame_copied_back_is_the_one_the_flip_showed) {
    g_screen.set_mode(320, 200, 1, screen::direct);
    ASSERT_TRUE(flip_thread_running());
    g_screen.wait_retrace();
    host::hold_memory_flips(true);
    std::atomic<bool> presented{false};
    std::thread drawer([&] {
        uint8_t* p = g_screen.pixel_buffer->lock();
        p[0] = 42;
        g_screen.pixel_buffer->unlock();
        g_screen.present();
        presented.store(true);
    });
    const bool held_with_the_copy_decided =
        wait_until([&] { return host::memory_flip_waiting() && (presented.load() || waiting_for_flip()); });
    host::hold_memory_flips(false);
    drawer.join();
    ASSERT_TRUE(held_with_the_copy_decided);
    g_screen.wait_retrace();
    EXPECT_EQ(host::last_shown_frame().pixels[0], 42);
    EXPECT_EQ(g_screen.pixel_buffer->lock()[0], 42);
    g_screen.pixel_buffer->unlock();
}

// A flip thread that does not stop within its second is left behind. It
// keeps its own stop flag and its own primary: once its flip ends it stops,
// and the next mode's thread and primary are none of its business.
TEST_F(flip_thread_test, a_thread_left_behind_stops_on_its_own_flag_and_keeps_its_primary) {
    const int32_t whole = screen::direct | screen::whole_frames;
    g_screen.set_mode(320, 200, 1, whole);
    g_screen.wait_retrace();
    host::hold_memory_flips(true);
    g_screen.present();
    ASSERT_TRUE(wait_until([] { return host::memory_flip_waiting(); }));
    // Both of the stop's waits run out while the flip is held.
    g_screen.display->release_surface(std::move(g_screen.pixel_buffer));
    g_screen.display.reset();
    EXPECT_FALSE(flip_thread_running());
    EXPECT_EQ(flip_threads_alive(), 1);

    g_screen.set_mode(320, 200, 1, whole);
    ASSERT_TRUE(flip_thread_running());
    host::hold_memory_flips(false);
    ASSERT_TRUE(wait_until([] { return flip_threads_alive() == 1; })) << "the thread left behind never stopped";
    uint8_t* p = g_screen.pixel_buffer->lock();
    p[0] = 7;
    g_screen.pixel_buffer->unlock();
    g_screen.present();
    g_screen.wait_retrace();
    EXPECT_EQ(host::last_shown_frame().pixels[0], 7);
    g_screen.close();
    EXPECT_EQ(flip_threads_alive(), 0);
    EXPECT_EQ(flip_thread_exit_code(), 0);
}

TEST_F(flip_thread_test, singlethread_flips_on_the_caller) {
    threaded_flip = 0;
    g_screen.set_mode(320, 200, 1, screen::direct);
    EXPECT_FALSE(flip_thread_running());
    const int32_t before = host::last_shown_frame().count;
    g_screen.present();
    EXPECT_EQ(host::last_shown_frame().count, before + 1);
}

}  // namespace
