#include "shell/shell.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "ui/page.h"
#include "shell/start_up.h"
#include "frontend/tavmenus.h"
#include "game/game.h"
#include "base/config/game_config.h"
#include "host/clock.h"
#include "host/audio.h"
#include "host/debug_output.h"
#include "host/haptic.h"
#include "platform/sound_system.h"
#include "host/input.h"
#include "host/message_box.h"
#include "host/process.h"
#include "host/text_prompt.h"
#include "host/video.h"
#include "host/window.h"
#include "platform/keyboard.h"
#include "platform/net_transport.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "render/font.h"
#include "render/palette_manager.h"
#include "tests/support/config_home.h"
#include "tests/support/data_fixture.h"
#include "tests/support/net_peers.h"
#include "tests/support/start_up_data.h"

namespace {

class throwing_page : public page {
public:
    throwing_page() : page("") {}
    void update() override {
        if (++frames == 3) throw std::runtime_error("Couldn't open misc\\nothing.txt");
    }
    int frames = 0;
};

class counting_page : public page {
public:
    counting_page() : page("") {}
    void update() override {
        if (++frames == leave_after) go_to(nullptr);
    }
    void close() override { ++closes; }
    int frames = 0;
    int leave_after = 1000000;
    int closes = 0;
};

// The shell on the memory back ends: no window, no lock file, no folder change;
// the program lives in a temporary folder with the lists start-up reads.
class shell_test : public testing::Test {
protected:
    void SetUp() override {
        host::use_memory_window(true);
        host::use_memory_process(true);
        host::use_memory_message_boxes(true);
        host::use_memory_text_prompt(true);
        input_ = &host::use_memory_input();
        host::memory_window_state() = host::memory_window{};
        host::memory_process_state() = host::memory_process{};
        host::memory_process_state().program_path = (folder_.path() / "talvane").string();
        test_support::write_start_up_lists(folder_.path() / "data");
        pack_map().clear();
        host::memory_message_box_state() = host::memory_message_boxes{};
        host::memory_text_prompt_state() = host::memory_text_prompt{};
        host::capture_debug_output(&debug);
        host::capture_player_output(&player);
        host::use_memory_audio();
        host::use_no_force_library();
        saved_first_page = g_first_page;
        g_app_active = 1;
        game_config_object.windowed = 0;
    }
    void TearDown() override {
        g_first_page = saved_first_page;
        current_page = nullptr;
        host::capture_debug_output(nullptr);
        host::capture_player_output(nullptr);
        host::use_memory_window(false);
        host::use_memory_process(false);
        host::use_memory_message_boxes(false);
        host::use_memory_text_prompt(false);
        host::use_sdl_input();
        // The mouse a run made belongs to this test's input back end.
        g_mouse.present() = 0;
        free_start_up_lists();
        // A start-up that threw leaves the sound system running.
        stop_sound_system();
        host::use_sdl_audio();
        host::use_sdl_force_library();
        pack_map().clear();
        set_data_root_only("");
        take_pack_roots();
    }

    int run(std::initializer_list<const char*> words) { return run(std::vector<std::string>(words.begin(), words.end())); }
    int run(std::vector<std::string> owned) {
        std::vector<char*> args;
        for (std::string& w : owned) args.push_back(w.data());
        args.push_back(nullptr);
        return WinMain(static_cast<int>(owned.size()), args.data());
    }

    // What start-up writes to the debugger output on the memory back ends.
    const std::string started =
        "WinMain called.\nDuh\nNo force-feedback joystick or wheel was found: force feedback is off.\n";
    std::string debug;
    std::string player;  // what the player is told on stderr
    page* saved_first_page = nullptr;
    host::memory_input* input_ = nullptr;
    test_support::temp_folder folder_;
    test_support::temp_config_home config_home_;
};

TEST_F(shell_test, a_runtime_error_in_a_frame_ends_in_the_exception_box_with_result_1) {
    throwing_page thrower;
    g_first_page = &thrower;
    EXPECT_EQ(run({"talvane"}), 1);
    EXPECT_EQ(thrower.frames, 3);
    const auto& boxes = host::memory_message_box_state().boxes;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Exception");
    EXPECT_EQ(boxes[0].text, "Couldn't open misc\\nothing.txt");
    // The text goes out with a line end; the keyboard was taken at the first poll.
    EXPECT_EQ(debug, started + "Keyboard acquired.\nCouldn't open misc\\nothing.txt\nWinMain exiting.\n");
    EXPECT_FALSE(host::memory_window_state().exists);
    EXPECT_FALSE(host::memory_process_state().instance_held);
}

// The keyboard is taken before start-up and given back after the loop; an
// error in a frame closes the screen the page had set up.
TEST_F(shell_test, frames_run_with_the_keyboard_and_an_error_closes_the_screen) {
    struct mode_page : page {
        explicit mode_page(host::memory_input& input) : page(""), input_(input) {}
        void update() override {
            keyboard_created = input_.state(host::input_kind::keyboard).created;
            mouse_created = input_.state(host::input_kind::mouse).created;
            g_screen.set_mode(640, 480, 1, 0);
            had_display = g_screen.display != nullptr && exclusive_mode_held();
            throw std::runtime_error("broken");
        }
        host::memory_input& input_;
        bool keyboard_created = false;
        bool mouse_created = false;
        bool had_display = false;
    } p(*input_);
    host::use_virtual_clock(0);
    host::use_memory_video();
    g_first_page = &p;
    EXPECT_EQ(run({"talvane"}), 1);
    host::use_real_clock();
    EXPECT_TRUE(p.keyboard_created);
    EXPECT_TRUE(p.mouse_created);
    EXPECT_TRUE(p.had_display);
    EXPECT_EQ(g_screen.display, nullptr);
    EXPECT_FALSE(exclusive_mode_held());
    ASSERT_EQ(host::memory_message_box_state().boxes.size(), 1u);
    EXPECT_EQ(host::memory_message_box_state().boxes[0].text, "broken");
}

TEST_F(shell_test, a_missing_start_up_list_ends_in_the_exception_box) {
    g_first_page = nullptr;
    std::filesystem::remove(folder_.path() / "data" / "misc.atd");
    // With packs on, the loose files beside the missing pack are not read:
    // the box names the pack and the option that reads them.
    EXPECT_EQ(run({"talvane"}), 1);
    ASSERT_EQ(host::memory_message_box_state().boxes.size(), 1u);
    const std::string pack_text = host::memory_message_box_state().boxes[0].text;
    EXPECT_EQ(pack_text.rfind("Couldn't open misc\\", 0), 0u) << pack_text;
    EXPECT_NE(pack_text.find("\nThe pack misc.atd was not found. Looked in " + (folder_.path() / "data").string()),
              std::string::npos)
        << pack_text;
    EXPECT_NE(pack_text.find("loose files are read only with packs off: start the game with the option -f."),
              std::string::npos)
        << pack_text;
    host::memory_message_box_state() = host::memory_message_boxes{};
    // The start-up that threw left its sound system running.
    stop_sound_system();
    debug.clear();
    EXPECT_EQ(run({"talvane", "-f"}), 0);
    EXPECT_EQ(debug, started + "WinMain exiting.\n");
    std::filesystem::remove(folder_.path() / "data" / "misc" / "terrains.lst");
    debug.clear();
    EXPECT_EQ(run({"talvane", "-f"}), 1);
    const auto& boxes = host::memory_message_box_state().boxes;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Exception");
    // A missing file says where it was looked for, as paths of this system.
    const std::string text =
        "Couldn't open misc\\terrains.lst\nLooked in " + (folder_.path() / "data").string() + "/ (no second root is set).";
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_EQ(debug, started + text + "\nWinMain exiting.\n");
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
    EXPECT_TRUE(w.restyled);  // the option switched the configuration's windowed flag
    EXPECT_EQ(w.title, "Talvane");
    EXPECT_EQ(debug, started + "Keyboard acquired.\nWinMain exiting.\n");
    EXPECT_EQ(host::memory_process_state().current_directory, folder_.path().string());
    EXPECT_TRUE(host::memory_message_box_state().boxes.empty());
}

TEST_F(shell_test, without_a_first_page_the_program_ends_at_once) {
    g_first_page = nullptr;
    EXPECT_EQ(run({"talvane"}), 0);
    EXPECT_EQ(debug, started + "WinMain exiting.\n");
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
    EXPECT_EQ(counter.closes, 1);
    EXPECT_EQ(host::memory_window_state().destroyed_count, 1);
    EXPECT_EQ(debug, started + "WinMain exiting.\n");
}

TEST_F(shell_test, a_second_copy_ends_with_0_before_making_a_window) {
    host::memory_process_state().other_instance_running = true;
    EXPECT_EQ(run({"talvane"}), 0);
    EXPECT_EQ(host::memory_window_state().created_count, 0);
    EXPECT_EQ(debug, "WinMain called.\n");
    EXPECT_EQ(player, "Talvane is already running.\n");
}

TEST_F(shell_test, a_window_that_cannot_be_made_ends_with_0) {
    host::memory_window_state().fail_create = true;
    EXPECT_EQ(run({"talvane"}), 0);
    EXPECT_FALSE(host::memory_process_state().instance_held);
}

TEST_F(shell_test, step_current_page_switches_to_the_next_page_and_quits_without_one) {
    counting_page first;
    counting_page second;
    first.leave_after = 1;
    current_page = &first;
    first.flags |= page::opened;
    // go_to(nullptr) leaves with no next page: quit.
    EXPECT_EQ(step_current_page(), 0);

    // The first page opened loads the menu font and the arrow from the data set.
    set_data_root_only((folder_.path() / "data").string().append("/").c_str());
    take_pack_roots();
    struct forwarding_page : page {
        forwarding_page() : page("") {}
        void update() override { go_to(to); }
        page* to = nullptr;
    } fwd;
    fwd.to = &second;
    current_page = &fwd;
    EXPECT_EQ(step_current_page(), 1);
    EXPECT_EQ(current_page, &second);
    EXPECT_EQ(step_current_page(), 1);
    EXPECT_EQ(second.frames, 1);
    current_page = nullptr;
    EXPECT_EQ(step_current_page(), 0);
}

// Without a screen there is no window to draw in: the terminal asks.
TEST_F(shell_test, the_input_box_copies_a_bounded_text) {
    std::string long_text(200, 'x');
    host::memory_text_prompt_state().answers = {"", "Gandalf", long_text};
    char buffer[8] = {'?', '?', '?', '?', '?', '?', '?', '?'};
    EXPECT_EQ(show_input_box(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(show_input_box(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "Gandalf");
    char big[256] = {};
    EXPECT_EQ(show_input_box(big, sizeof big), 1);
    EXPECT_EQ(std::string(big), std::string(79, 'x'));  // the dialog's own buffer holds 79
    EXPECT_EQ(host::memory_text_prompt_state().captions.front(), "Isn't this lame?");
}

// In the game's window: drawn over the frame with a text box, read from the
// game's keyboard until Enter, and the page's picture put back.
TEST_F(shell_test, the_input_box_reads_the_games_keyboard_in_the_games_window) {
    host::use_virtual_clock(0);
    host::use_memory_video();
    g_screen.set_mode(640, 480, 1, 0);
    set_data_root_only((folder_.path() / "data").string().append("/").c_str());
    take_pack_roots();
    set_shared_menu_font(new color_font("mainmenu\\alphabe", 6, 2));
    g_keyboard.acquire();
    struct typing_case {
        std::vector<uint8_t> scans;
        int32_t size;
        const char* text;
        int32_t result;
    };
    // Backspace (14) edits; Enter (28) ends it.
    const typing_case cases[] = {
        {{34, 24, 38, 30, 14, 28}, 80, "gol", 1},
        {{28}, 80, "", 0},
        {std::vector<uint8_t>(100, 30), 8, "aaaaaaa", 1},
    };
    for (const typing_case& c : cases) {
        std::vector<uint8_t> scans = c.scans;
        if (scans.back() != 28) scans.push_back(28);
        for (uint8_t scan : scans) {
            input_->push_key(scan, true);
            input_->push_key(scan, false);
        }
        char buffer[80] = {};
        const int32_t shown_before = host::last_shown_frame().count;
        EXPECT_EQ(show_input_box(buffer, c.size), c.result);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_GT(host::last_shown_frame().count, shown_before);
    }
    EXPECT_EQ(std::string(g_input_box_text.data()), std::string(79, 'a'));  // the dialog keeps 79
    // The prompt's frame was on the screen; the back buffer has the page's picture again.
    const host::shown_frame& f = host::last_shown_frame();
    EXPECT_EQ(f.pixels[static_cast<size_t>((240 - 10 - 16) * 640 + 100)], colour_white);
    EXPECT_EQ(g_screen.pixel_buffer->lock()[(240 - 10 - 16) * 640 + 100], 0);
    g_screen.pixel_buffer->unlock();
    EXPECT_TRUE(host::memory_text_prompt_state().captions.empty());  // not asked on the terminal
    g_keyboard.release();
    set_shared_menu_font(nullptr);
    g_screen.close();
    host::use_real_clock();
}

TEST(install_root, is_the_folder_above_the_data_path) {
    EXPECT_EQ(install_root_of("F:\\tav\\data\\"), "F:\\tav\\");
    EXPECT_EQ(install_root_of("/opt/talvane/data/"), "/opt/talvane/");
    EXPECT_EQ(install_root_of("data\\"), "");
    EXPECT_EQ(install_root_of(""), "");
}

}  // namespace

// A frame that changed nothing lets the loop wait for the next event; a run
// that records or plays a key stream counts polls, so it never waits.
TEST_F(shell_test, still_frames_wait_for_events_unless_a_key_stream_runs) {
    const std::string stream = (folder_.path() / "keys.key").string();
    std::ofstream(stream, std::ios::binary) << std::string(4, '\0');
    struct wait_case {
        const char* label;
        std::vector<std::string> words;
        bool waits;
    };
    const wait_case cases[] = {
        {"plain", {"talvane"}, true},
        {"playing_a_stream", {"talvane", "-!" + stream}, false},
        {"recording_a_stream", {"talvane", "-k" + stream}, false},
    };
    for (const wait_case& c : cases) {
        counting_page counter;
        counter.leave_after = 6;
        g_first_page = &counter;
        host::memory_window_state() = host::memory_window{};
        EXPECT_EQ(run(c.words), 0) << c.label;
        EXPECT_EQ(counter.frames, 6) << c.label;
        EXPECT_EQ(host::memory_window_state().waits > 0, c.waits) << c.label;
    }
}

// The other copy of a network game on one desktop holds the focus: a copy
// that lost it keeps stepping its pages while it hosts, joins or waits on a
// network page, so that its sockets are read and its peers answered.
TEST_F(shell_test, an_inactive_copy_runs_its_frames_while_a_network_transport_is_open) {
    class losing_focus_page : public counting_page {
    public:
        void update() override {
            if (frames == 1) host::push_window_event({host::window_event_kind::activation, 0});
            counting_page::update();
        }
    };
    host::memory_net_hub hub;
    std::unique_ptr<test_support::net_peer> peer = test_support::make_net_peer(hub);
    // The shut-down ends the network, deleting the transport.
    g_net_transport = peer->transport.release();
    losing_focus_page counter;
    counter.leave_after = 6;
    g_first_page = &counter;
    EXPECT_EQ(run({"talvane"}), 0);
    EXPECT_EQ(g_app_active, 0);
    EXPECT_EQ(counter.frames, 6);
    EXPECT_EQ(g_net_transport, nullptr);
}

// Without the focus the loop runs no frames, but for a network game and for
// a page the program has just gone to, which is opened and drawn once.
TEST_F(shell_test, a_frame_is_due_while_active_for_the_network_and_once_for_a_new_page) {
    counting_page shown;
    counting_page next;
    host::memory_net_hub hub;
    std::unique_ptr<test_support::net_peer> peer = test_support::make_net_peer(hub);
    struct due_case {
        const char* label;
        int32_t active;
        bool network;
        page* current;
        page* drawn;
        int32_t due;
    };
    const due_case cases[] = {
        {"active", 1, false, &shown, &shown, 1},
        {"inactive_on_a_drawn_page", 0, false, &shown, &shown, 0},
        {"inactive_with_a_network_transport", 0, true, &shown, &shown, 1},
        {"inactive_on_a_page_not_drawn_yet", 0, false, &next, &shown, 1},
        {"inactive_without_a_page", 0, false, nullptr, &shown, 0},
    };
    for (const due_case& c : cases) {
        g_app_active = c.active;
        g_net_transport = c.network ? peer->transport.get() : nullptr;
        current_page = c.current;
        EXPECT_EQ(frame_due(c.drawn), c.due) << c.label;
    }
    g_net_transport = nullptr;
    current_page = nullptr;
    g_app_active = 1;
}

// A window uncovered while the program runs no frames shows its last frame
// again at once, and the page is redrawn whole by its next frame.
TEST_F(shell_test, a_repaint_puts_the_last_frame_up_again_and_redraws_the_page) {
    counting_page shown;
    shown.flags = 0;
    current_page = &shown;
    const int32_t before = host::window_refresh_count();
    handle_window_event({host::window_event_kind::repaint, 0});
    EXPECT_EQ(host::window_refresh_count(), before + 1);
    EXPECT_NE(shown.flags & page::redraw_all, 0u);
    current_page = nullptr;
}
