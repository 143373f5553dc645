#include "shell/shell.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/data_file.h"
#include "shell/options.h"
#include "ui/page.h"
#include "shell/start_up.h"
#include "game/game.h"
#include "base/config/game_config.h"
#include "host/debug_output.h"
#include "host/message_box.h"
#include "host/process.h"
#include "render/render_library.h"
#include "host/text_prompt.h"
#include "host/clock.h"
#include "host/video.h"
#include "host/window.h"
#include "platform/display.h"
#include "platform/key_stream.h"
#include "platform/keyboard.h"
#include "platform/net_transport.h"
#include "platform/pixel_buffer.h"
#include "platform/screen.h"
#include "render/bitmap.h"
#include "render/font.h"
#include "render/palette_manager.h"
#include "ui/text_box.h"
#include "ui/window.h"

uint64_t g_physical_memory = 0;
std::array<char, 80> g_input_box_text{};

namespace {

// One frame of a 60 Hz display.
constexpr int32_t still_frame_wait_ms = 16;

// The longest wait for a page that said when it changes next.
constexpr int32_t longest_still_wait_ms = 1000;

// How long a still page may wait: until its next change, if it named one.
int32_t still_wait_ms() {
    if (g_page_next_change == 0) return still_frame_wait_ms;
    const auto until = static_cast<int32_t>(g_page_next_change - static_cast<uint32_t>(host::time_ms()));
    return std::clamp(until, 1, longest_still_wait_ms);
}

// A run that records or plays a key stream runs on frame time: its clock
// moves by one 60 Hz frame per pass of the loop, so every timer of the pages
// (the logos' seconds, a panel's slide, a fade, the idle attract) is a
// function of the frame count, as the stream's keys are of the poll count,
// and a stream played back on a loaded machine reaches the same pages at the
// same polls as when it was recorded. The loop never runs ahead of the real
// clock, so the run looks as it did; on a slow machine it runs slower.
class frame_clock {
public:
    void start() {
        const uint32_t now = host::time_ms();
        host::use_virtual_clock(now, host::system_uptime_ms() - now);
        real_start_ = std::chrono::steady_clock::now();
        virtual_start_ = now;
        frames_ = 0;
    }
    void end_frame() {
        // 16 or 17 ms, 60 frames to the second; a sleep inside the frame (a
        // mode's settle) has moved the clock on by its own time besides.
        const auto step = static_cast<uint32_t>((frames_ + 1) * 1000 / frame_rate - frames_ * 1000 / frame_rate);
        ++frames_;
        host::advance_virtual_clock(step);
        const auto real_due = real_start_ + std::chrono::milliseconds(host::time_ms() - virtual_start_);
        if (real_due > std::chrono::steady_clock::now()) std::this_thread::sleep_until(real_due);
    }

private:
    static constexpr uint64_t frame_rate = 60;
    std::chrono::steady_clock::time_point real_start_{};
    uint32_t virtual_start_ = 0;
    uint64_t frames_ = 0;
};

bool g_quit_posted = false;
int32_t g_quit_code = 0;

std::string folder_of(const std::string& path) {
    size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) return std::string();
    return cut == 0 ? std::string("/") : path.substr(0, cut);
}

void post_quit(int32_t code) {
    g_quit_posted = true;
    g_quit_code = code;
}

// A copy that hosts, joins or waits on a network page must read its sockets
// and answer its peers without the focus: the other copy of a game on one
// desktop holds it.
bool network_needs_frames() {
    return g_net_transport != nullptr || (game_object != nullptr && network_running() != 0);
}

}  // namespace

void debug_print(const char* text) { host::debug_output(text); }

int WinMain(int count, char** args) {
    // No COM to start here, so the -666 exit of a failed start cannot happen.
    debug_print("WinMain called.\n");
    g_quit_posted = false;
    g_quit_code = 0;

    std::string program = host::program_path();
    if (program.empty() && count > 0 && args != nullptr && args[0] != nullptr) program = args[0];
    host::set_current_directory(folder_of(program));

    // Entry 0 is the program file; the words follow, never an empty one.
    std::vector<std::string> words;
    words.push_back(program);
    for (int i = 1; args != nullptr && i < count; ++i)
        if (args[i] != nullptr && args[i][0] != '\0') words.emplace_back(args[i]);
    std::vector<char*> list;
    for (std::string& w : words) list.push_back(w.data());
    list.push_back(nullptr);

    int result = 0;
    try {
        parse_command_line(static_cast<int>(words.size()), list.data());
        if (register_window_class() == 0) {
            host::tell_player("Talvane is already running.");
            return 0;
        }
        if (create_main_window(1) == 0) {
            host::release_single_instance();
            // Without a display the program would run unseen to its end.
            if (host::window_found_no_display()) {
                host::tell_player("Talvane found no display for its window: start it in a desktop session, or with "
                                  "SDL_VIDEODRIVER=dummy to run it without one.");
                return 1;
            }
            return 0;
        }
        g_physical_memory = host::total_physical_memory();
        game_config_object.physical_memory = static_cast<uint32_t>(
            std::min<uint64_t>(g_physical_memory, std::numeric_limits<uint32_t>::max()));
        detect_3d_hardware();
        g_keyboard.acquire();
        start_up();
        list.clear();
        words.clear();
        start_direct_draw();
        result = run_message_loop();
        host::show_system_cursor(true);
        g_keyboard.release();
        // The player ended the program in the 3D renderer's dialog.
        if (render_choice_state.cancelled != 0) result = 1;
    } catch (const std::runtime_error& error) {
        g_screen.close();
        std::string text = error.what();
        // A missing data file: say where it was looked for.
        if (const auto* missing = dynamic_cast<const missing_data_file*>(&error)) text += "\n" + missing_file_description(*missing);
        debug_print((text + "\n").c_str());
        host::show_message_box("Exception", text.c_str());
        // The program did not do what it was started for.
        result = 1;
    }
    // The process ends here, taking its window and its lock with it.
    if (host::window_exists()) host::destroy_window();
    g_main_window = 0;
    host::release_single_instance();
    debug_print("WinMain exiting.\n");
    return result;
}

int32_t register_window_class() {
    // TODO: bring the running copy's window to the front; it cannot be
    // reached from here, so the second copy only ends.
    return host::acquire_single_instance() ? 1 : 0;
}

int32_t create_main_window(int32_t) {
    if (!host::create_window("Talvane", game_config_object.windowed != 0)) return 0;
    g_main_window = 1;
    return 1;
}

void destroy_main_window() {
    if (g_main_window == 0) return;
    host::destroy_window();
    g_main_window = 0;
    post_quit(0);
}

void handle_window_event(const host::window_event& event) {
    switch (event.kind) {
    case host::window_event_kind::activation:
        g_app_active = event.value;
        if (render_3d_on != 0) set_render_active(event.value);
        break;
    case host::window_event_kind::close:
        if (g_main_window == 0) break;
        shut_down();
        destroy_main_window();
        break;
    case host::window_event_kind::repaint:
        if (current_page != nullptr) current_page->redraw();
        // The last frame goes up again at once: a copy without the focus
        // runs no frame that would redraw it.
        host::refresh_window_output();
        break;
    }
}

int32_t run_message_loop() {
    frame_clock clock;
    const bool on_frame_time = g_key_stream != nullptr && !host::virtual_clock_on();
    if (on_frame_time) clock.start();
    // The page whose frame ran last, while it is still current: a page made
    // current by that frame has not been drawn yet.
    page* drawn_page = nullptr;
    for (;;) {
        host::window_event event{};
        while (host::poll_window_event(event)) handle_window_event(event);
        bool quit = g_quit_posted;
        if (quit) break;
        page* const shown_before = current_page;
        if (frame_due(drawn_page) != 0) {
            run_application_frame(g_main_window);
            drawn_page = current_page == shown_before ? current_page : nullptr;
            // Nothing changed: sleep until an event comes or one display
            // frame has passed, the soonest a page's picture or fade can need
            // a change. A key stream counts keyboard polls, so a run that
            // records or plays one keeps polling as fast as it can.
            if (g_page_frame_still != 0 && g_key_stream == nullptr && !g_quit_posted)
                host::wait_for_window_event(still_wait_ms());
        } else {
            // Inactive: only the window's events matter, and the input
            // waiting in the queue is not read, so no event wait would last.
            host::sleep_ms(still_frame_wait_ms);
        }
        if (on_frame_time) clock.end_frame();
    }
    if (on_frame_time) host::use_real_clock();
    return g_quit_code;
}

int32_t frame_due(const page* drawn_page) {
    if (g_app_active != 0 || network_needs_frames()) return 1;
    // Without the focus a page the program has just gone to (the statistics
    // after a network fight) is still opened and drawn once.
    return current_page != nullptr && current_page != drawn_page ? 1 : 0;
}

int32_t run_application_frame(uint32_t) {
    if (step_current_page() != 0) return 1;
    shut_down();
    destroy_main_window();
    return 0;
}

int32_t step_current_page() {
    // No current page at all: nothing can run, so the program ends.
    if (current_page == nullptr) return 0;
    page* next = nullptr;
    if (current_page->run_frame(next) == 0) return 1;
    if (next == nullptr) return 0;
    current_page = next;
    return 1;
}

int32_t is_windows_nt() { return 0; }

namespace {

// The one-line prompt is modal: it runs its own loop, drawn over the current
// frame in the game's window and read from the game's keyboard, until Enter.
// Its windows live on a page of their own, current while it runs.
page g_input_box_page("");

constexpr const char* input_box_caption = "Isn't this lame?";
constexpr int32_t input_box_enter = 13;

bool input_box_character(int32_t c) { return c < 0 || (c >= 32 && c != 127); }

std::string run_input_box() {
    ::pixel_buffer* buffer = g_screen.pixel_buffer.get();
    page* const saved_page = current_page;
    window* const saved_focus = focus_window;
    window* const saved_entry = active_text_entry;
    current_page = &g_input_box_page;

    const int32_t s = std::max(1, menu_scale());
    const int32_t lh = shared_menu_font != nullptr ? shared_menu_font->line_height() : 10 * s;
    const int32_t cx = buffer->width / 2;
    const int32_t cy = buffer->height / 2;
    rect panel{};
    panel.set(cx - 110 * s, cy - lh - 8 * s, cx + 110 * s, cy + lh + 8 * s);
    // What the page drew stays under the prompt; the prompt is drawn anew on it each pass.
    bitmap_imp under(buffer->width, buffer->height, -1, 1);
    if (uint8_t* top = buffer->lock(); top != nullptr && buffer->bytes_per_pixel == 1) {
        bitmap_imp view(top, buffer->width, buffer->height, buffer->pitch);
        under.blit(view, 0, 0, 0, 0, buffer->width, buffer->height);
    }
    buffer->unlock();

    std::string typed;
    {
        message_box caption(input_box_caption, &g_input_box_page, panel.x0 + 10 * s, panel.y0 + 4 * s, 0,
                            colour_yellow, nullptr);
        text_box box("", &g_input_box_page, panel.x0 + 10 * s, panel.y1 - lh - 6 * s, panel.x1 - 10 * s,
                     panel.y1 - 6 * s, input_box_character, 0, colour_yellow, nullptr, 0,
                     static_cast<int32_t>(g_input_box_text.size()) - 1);
        box.set_focus(1, 0);
        // Characters typed before the prompt opened are not its text.
        while (g_keyboard.has_char()) g_keyboard.next_char();
        bool done = false;
        bool close_asked = false;
        host::window_event close_event{};
        while (!done) {
            host::window_event event{};
            while (host::poll_window_event(event)) {
                if (event.kind == host::window_event_kind::close) {
                    close_asked = true;
                    close_event = event;
                    done = true;
                } else {
                    handle_window_event(event);
                }
            }
            g_keyboard.poll();
            for (int32_t code = g_keyboard.read_line_char(); !done && code != 0; code = g_keyboard.read_line_char()) {
                if (code == input_box_enter)
                    done = true;
                else
                    box.key(code);
            }
            g_keyboard.process();
            if (::pixel_buffer* now = g_screen.pixel_buffer.get(); now == buffer) {
                uint8_t* top = buffer->lock();
                if (top != nullptr && buffer->bytes_per_pixel == 1) {
                    bitmap_imp view(top, buffer->width, buffer->height, buffer->pitch);
                    view.draw(under, 0, 0, 0, 0);
                    view.remap_rect(panel, palette_manager_object.shade_table[8].data());
                    view.draw_frame(panel.x0, panel.y0, panel.x1, panel.y1, colour_white);
                    g_draw_target = &view;
                    caption.draw();
                    box.draw();
                    g_draw_target = nullptr;
                }
                buffer->unlock();
                g_screen.present();
            }
            if (!done) host::sleep_ms(10);
        }
        typed = box.title;
        // The page's own picture goes back; the page draws itself anew anyway.
        if (g_screen.pixel_buffer.get() == buffer) {
            if (uint8_t* top = buffer->lock(); top != nullptr && buffer->bytes_per_pixel == 1) {
                bitmap_imp view(top, buffer->width, buffer->height, buffer->pitch);
                view.draw(under, 0, 0, 0, 0);
            }
            buffer->unlock();
        }
        g_dirty_rects.count = 0;
        current_page = saved_page;
        focus_window = saved_focus;
        active_text_entry = saved_entry;
        if (close_asked) handle_window_event(close_event);
    }
    if (current_page != nullptr) current_page->redraw();
    return typed;
}

}  // namespace

int32_t show_input_box(char* buffer, int32_t size) {
    // Without a screen there is nothing to draw the prompt in: it is asked on
    // the terminal instead.
    const std::string typed =
        g_screen.pixel_buffer ? run_input_box() : host::prompt_text_line(input_box_caption);
    size_t n = std::min(typed.size(), g_input_box_text.size() - 1);
    std::memcpy(g_input_box_text.data(), typed.data(), n);
    g_input_box_text[n] = '\0';
    if (buffer == nullptr || size <= 0) return 0;
    size_t m = std::min(n, static_cast<size_t>(size) - 1);
    std::memcpy(buffer, g_input_box_text.data(), m);
    buffer[m] = '\0';
    return buffer[0] != '\0' ? 1 : 0;
}

bool ask_ok(const char* text, const char* caption) { return host::show_message_box(caption, text); }

uint64_t available_physical_memory() { return host::available_physical_memory(); }

void apply_window_mode() {
    if (game_config_object.windowed == 0) return;
    host::restyle_window_for_windowed();
}

std::string install_root_of(const std::string& data_path) {
    if (data_path.empty()) return std::string();
    std::string trimmed = data_path.substr(0, data_path.size() - 1);
    size_t cut = trimmed.find_last_of("\\/");
    if (cut == std::string::npos) return std::string();
    return trimmed.substr(0, cut + 1);
}

const char* get_install_root() {
    static bool computed = false;
    static std::string root;
    if (!computed) {
        root = install_root_of(g_data_path.data());
        computed = true;
    }
    return root.c_str();
}
