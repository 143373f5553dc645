/*
 * Runs the program through WinMain with the window, process, message box and text prompt kept in
 * memory, then reads their state and the captured debug text. A test steers the run by pointing
 * g_first_page at a page that throws, leaves after a set number of frames, or stays until the
 * window is closed. The fixture must select and reset the memory back ends before a run, and put
 * the globals back afterwards. Two tests skip WinMain and call step_current_page or show_input_box
 * directly, and install_root_of is checked without the fixture.
 */
#include "core/shell.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/page.h"
#include "core/start_up.h"
#include "frontend/tavmenus.h"
#include "game/game.h"
#include "game/game_config.h"
#include "host/debug_output.h"
#include "host/message_box.h"
#include "host/process.h"
#include "host/text_prompt.h"
#include "host/window.h"

namespace {

class throwing_page : public page {
public:
    throwing_page() : page("thrower") {}
    void update() override {
        // Two frames pass normally first, so the error comes from inside the running loop and not
        // from start-up.
        if (++frames == 3) throw std::runtime_error("Couldn't open misc\\nothing.txt");
    }
    int frames = 0;
};

class counting_page : public page {
public:
    counting_page() : page("counter") {}
    void update() override {
        // Leaves with no next page, which ends the loop. The large default of leave_after keeps
        // the page in place for tests that end the run another way.
        if (++frames == leave_after) go_to(nullptr);
    }
    void close() override { ++closes; }
    int frames = 0;
    int leave_after = 1000000;
    int closes = 0;
};

// The shell on the memory back ends: no window, no lock file, no folder change.
class shell_test : public testing::Test {
protected:
    void SetUp() override {
        host::use_memory_window(true);
        host::use_memory_process(true);
        host::use_memory_message_boxes(true);
        host::use_memory_text_prompt(true);
        // The memory states are globals that outlive a test. A test sets its own conditions after
        // this reset, since run() does not touch them.
        host::memory_window_state() = host::memory_window{};
        host::memory_process_state() = host::memory_process{};
        host::memory_message_box_state() = host::memory_message_boxes{};
        host::memory_text_prompt_state() = host::memory_text_prompt{};
        host::capture_debug_output(&debug);
        saved_first_page = g_first_page;
        g_app_active = 1;
        // Starts as full screen, so a windowed result can be traced to the "-window" argument.
        game_config_object.windowed = 0;
    }
    void TearDown() override {
        // g_first_page may point at a page local to the finished test body, so the saved one is
        // restored.
        g_first_page = saved_first_page;
        current_page = nullptr;
        // Detached here because the captured text goes into a member that dies with the fixture.
        host::capture_debug_output(nullptr);
        host::use_memory_window(false);
        host::use_memory_process(false);
        host::use_memory_message_boxes(false);
        host::use_memory_text_prompt(false);
    }

    int run(std::initializer_list<const char*> words) {
        // WinMain takes writable char pointers, so the words are copied into strings that live
        // until it returns. The vector is complete before pointers are taken, as growing it could
        // move the characters.
        std::vector<std::string> owned(words.begin(), words.end());
        std::vector<char*> args;
        for (std::string& w : owned) args.push_back(w.data());
        // The list ends in a null pointer that is not counted: for "talvane" and "-window" WinMain
        // gets a count of 2 and three pointers.
        args.push_back(nullptr);
        return WinMain(static_cast<int>(owned.size()), args.data());
    }

    std::string debug;
    page* saved_first_page = nullptr;
};

TEST_F(shell_test, a_runtime_error_in_a_frame_ends_in_the_exception_box_with_result_0) {
    throwing_page thrower;
    g_first_page = &thrower;
    EXPECT_EQ(run({"talvane"}), 0);
    EXPECT_EQ(thrower.frames, 3);
    const auto& boxes = host::memory_message_box_state().boxes;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Exception");
    EXPECT_EQ(boxes[0].text, "Couldn't open misc\\nothing.txt");
    // The error text is written without a line break, so the exit line follows directly on it.
    // That line also shows that the normal way out was still reached.
    EXPECT_EQ(debug, "WinMain called.\nCouldn't open misc\\nothing.txt" "WinMain exiting.\n");
    // The exception path also has to remove the window and release the single-instance hold.
    EXPECT_FALSE(host::memory_window_state().exists);
    EXPECT_FALSE(host::memory_process_state().instance_held);
}

TEST_F(shell_test, a_page_leaving_without_a_next_page_shuts_down_and_ends_the_loop) {
    counting_page counter;
    counter.leave_after = 4;
    g_first_page = &counter;
    EXPECT_EQ(run({"talvane", "-window"}), 0);
    EXPECT_EQ(counter.frames, 4);
    EXPECT_EQ(counter.closes, 1);  // left once; shut-down finds no current page
    const auto& w = host::memory_window_state();
    EXPECT_EQ(w.created_count, 1);
    EXPECT_EQ(w.destroyed_count, 1);
    EXPECT_TRUE(w.windowed);
    EXPECT_EQ(w.title, "Talvane");
    EXPECT_EQ(debug, "WinMain called.\nWinMain exiting.\n");
    EXPECT_EQ(host::memory_process_state().current_directory, "/talvane");
    EXPECT_TRUE(host::memory_message_box_state().boxes.empty());
}

TEST_F(shell_test, the_default_first_page_ends_the_program_at_once) {
    EXPECT_EQ(run({"talvane"}), 0);
    EXPECT_EQ(debug, "WinMain called.\nWinMain exiting.\n");
    EXPECT_FALSE(host::memory_window_state().windowed);
}

TEST_F(shell_test, closing_the_window_shuts_down_through_the_current_page) {
    counting_page counter;
    g_first_page = &counter;
    // Queued before the loop: the first pass drains it before any frame.
    host::push_window_event({host::window_event_kind::repaint, 0});
    host::push_window_event({host::window_event_kind::close, 0});
    EXPECT_EQ(run({"talvane"}), 0);
    EXPECT_EQ(counter.frames, 0);
    // shut_down closes the current page even though it has not run a frame.
    EXPECT_EQ(counter.closes, 1);
    EXPECT_EQ(host::memory_window_state().destroyed_count, 1);
    EXPECT_EQ(debug, "WinMain called.\nWinMain exiting.\n");
}

TEST_F(shell_test, a_second_copy_ends_with_0_before_making_a_window) {
    host::memory_process_state().other_instance_running = true;
    EXPECT_EQ(run({"talvane"}), 0);
    EXPECT_EQ(host::memory_window_state().created_count, 0);
    // This early return leaves before the exit line is written.
    EXPECT_EQ(debug, "WinMain called.\n");
}

TEST_F(shell_test, a_window_that_cannot_be_made_ends_with_0) {
    host::memory_window_state().fail_create = true;
    EXPECT_EQ(run({"talvane"}), 0);
    // The instance was taken before the window failed, so it has to be given back on this path.
    EXPECT_FALSE(host::memory_process_state().instance_held);
}

TEST_F(shell_test, step_current_page_switches_to_the_next_page_and_quits_without_one) {
    counting_page first;
    counting_page second;
    first.leave_after = 1;
    current_page = &first;
    // Marked as open by hand so the step goes on with a page already in use.
    first.flags |= page::opened;
    // go_to(nullptr) leaves with no next page: quit.
    EXPECT_EQ(step_current_page(), 0);

    struct forwarding_page : page {
        forwarding_page() : page("fwd") {}
        void update() override { go_to(to); }
        page* to = nullptr;
    } fwd;
    fwd.to = &second;
    current_page = &fwd;
    // A switch counts as going on: the step returns 1 and makes the next page current, but second
    // runs its first frame only in the following step.
    EXPECT_EQ(step_current_page(), 1);
    EXPECT_EQ(current_page, &second);
    EXPECT_EQ(step_current_page(), 1);
    EXPECT_EQ(second.frames, 1);
    current_page = nullptr;
    // With no current page the step asks to quit instead of using the null pointer.
    EXPECT_EQ(step_current_page(), 0);
}

TEST_F(shell_test, the_input_box_copies_a_bounded_text) {
    std::string long_text(200, 'x');
    host::memory_text_prompt_state().answers = {"", "Gandalf", long_text};
    // Filled with '?' so the empty string checked below must have been written, even though the
    // call returns 0.
    char buffer[8] = {'?', '?', '?', '?', '?', '?', '?', '?'};
    EXPECT_EQ(show_input_box(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(show_input_box(buffer, sizeof buffer), 1);
    // Seven characters and the terminator fill the buffer of 8 exactly.
    EXPECT_STREQ(buffer, "Gandalf");
    char big[256] = {};
    EXPECT_EQ(show_input_box(big, sizeof big), 1);
    EXPECT_EQ(std::string(big), std::string(79, 'x'));  // the dialog's own buffer holds 79
    EXPECT_EQ(host::memory_text_prompt_state().captions.front(), "Isn't this lame?");
}

// The last folder is removed and the separator before it kept, for both kinds of slash. A path
// with nothing above its last folder, or an empty one, gives an empty root.
TEST(install_root, is_the_folder_above_the_data_path) {
    EXPECT_EQ(install_root_of("F:\\tav\\data\\"), "F:\\tav\\");
    EXPECT_EQ(install_root_of("/opt/talvane/data/"), "/opt/talvane/");
    EXPECT_EQ(install_root_of("data\\"), "");
    EXPECT_EQ(install_root_of(""), "");
}

}  // namespace
