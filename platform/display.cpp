/*
 * Sets full-screen modes, moves finished pages to the screen and handles the 8-bit palette.
 * set_mode creates a primary surface with an attached back buffer and returns the page to draw on;
 * present copies that page to the back buffer if it is not the back buffer itself, then flips. In
 * modes 320 wide the flip can run on its own thread, driven by the events in a shared flip_chain.
 * Code that touches the surfaces or the palette therefore first waits for a pending flip.
 * release_surface stops the thread before the surfaces go.
 */
#include "platform/display.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "base/global.h"
#include "host/debug_output.h"
#include "base/profiler.h"
#include "base/config/run_flags.h"
#include "host/message_box.h"
#include "platform/flip_event.h"

// Read when a mode is set, so a change takes effect with the next mode.
int32_t threaded_flip = 1;

namespace {

// "  Pageflip: blt" and "  Pageflip: flip", timed for the frame.
constexpr int pageflip_blt_section = 11;
constexpr int pageflip_flip_section = 12;

// Clears the section's timer first, so that end_section adds just this span to the frame's sum; a
// section may run several times in a frame.
void start_section(int section) {
    profile_timer_sums[static_cast<size_t>(section)] = 0;
    profiler::start(section);
}

void end_section(int section) {
    profiler::stop(section);
    profile_frame_sums[static_cast<size_t>(section)] += profile_timer_sums[static_cast<size_t>(section)];
}

// Borrowed from the host and null until start_direct_draw.
host::video_device* g_direct_draw = nullptr;
bool g_exclusive = false;
// Shared with the flip thread of its mode, which may outlive the mode.
std::shared_ptr<host::video_surface> g_primary;

// The running flip thread and the chain it serves.
std::thread g_flip;
// The thread holds a second reference, so resetting this one does not pull the events from under
// it.
std::shared_ptr<flip_chain> g_chain;
// Set and cleared by the code that starts and stops the thread, not by the thread. It stays true
// after the thread has ended on an error, until stop_flip_thread joins it.
std::atomic<bool> g_flip_running{false};
std::atomic<int32_t> g_flip_exit{0};
// Includes threads left behind by earlier modes that have not ended yet.
std::atomic<int32_t> g_flip_threads{0};
std::atomic<int32_t> g_waiting_for_flip{0};

constexpr int32_t k_wait_ms = 1000;

void wait_done_flipping() {
    // A flip that takes longer than a second is taken as finished.
    if (!g_flip_running.load() || !g_chain) return;
    // A count rather than a flag, so overlapping waits do not clear each other's mark.
    ++g_waiting_for_flip;
    g_chain->done_flipping.wait(k_wait_ms);
    --g_waiting_for_flip;
}

int32_t bits_of(int32_t bytes_per_pixel) { return bytes_per_pixel * 8; }

// Any answer but ok ends up in the fatal report, with name telling which call it was.
void check(host::video_result r, const char* name) {
    if (r != host::video_result::ok) report_direct_draw_failure(name, r);
}

// Retries at once while the device is still drawing.
template <typename Call>
host::video_result until_drawn(Call call) {
    // Spins without a time limit; every other answer goes back to the caller to judge.
    host::video_result r = call();
    while (r == host::video_result::was_still_drawing) r = call();
    return r;
}

// Lets the current flip finish, asks the thread to end and gives it a second to do so. Does
// nothing when no thread was started, so it can be called for any mode.
void stop_flip_thread() {
    if (!g_flip_running.load()) return;
    wait_done_flipping();
    // The thread's own flag: a thread left behind reads it, not the next one's.
    g_chain->stop.store(true);
    // Comes after the stop flag: the thread tests the flag as soon as it wakes, and in the other
    // order it might flip once more.
    g_chain->flip_now.set();
    // Either way g_flip ends up without a thread, which the next mode needs: assigning to a
    // std::thread that is still joinable terminates the program.
    if (g_chain->ended.wait(k_wait_ms))
        g_flip.join();
    else
        g_flip.detach();
    g_flip_running.store(false);
    g_chain.reset();
}

}  // namespace

display::~display() = default;

// The plain case just frees the page. Full-screen displays override it because their flip thread
// and surfaces must go in a fixed order.
void display::release_surface(std::unique_ptr<pixel_buffer> surface) { surface.reset(); }

const char* direct_draw_failure_text(host::video_result code) {
    using host::video_result;
    switch (code) {
        case video_result::ok: return "Called Failure for OK!";
        case video_result::generic: return "Generic";
        case video_result::unsupported: return "Unsupported";
        case video_result::invalid_params: return "Invalid params";
        case video_result::out_of_memory: return "Out of memory";
        case video_result::incompatible_primary: return "Incompatible primary";
        case video_result::invalid_caps: return "Invalid caps";
        case video_result::invalid_mode: return "Invalid mode";
        case video_result::invalid_object: return "Invalid object";
        case video_result::invalid_pixel_format: return "Invalid pixel format";
        case video_result::invalid_rect: return "Invalid Rect";
        case video_result::no_alpha_hw: return "No alpha hw";
        case video_result::no_cooperative_level_set: return "No cooperative level set";
        case video_result::no_exclusive_mode: return "No exclusive mode";
        case video_result::no_flip_hw: return "No flip hw";
        case video_result::no_stretch_hw: return "No stretch hw";
        case video_result::not_8bit_color: return "Not 8 bit color";
        case video_result::no_zbuffer_hw: return "No zbuffer hw";
        case video_result::out_of_caps: return "Out of caps";
        case video_result::out_of_video_memory: return "Out of video memory";
        case video_result::surface_busy: return "Surface busy";
        case video_result::surface_lost: return "Surface lost";
        case video_result::was_still_drawing: return "Was still drawing";
        case video_result::no_direct_draw_hw: return "No direct draw hw";
        case video_result::primary_surface_already_exists: return "Primary surface already exists";
        case video_result::no_emulation: return "No emulation";
        case video_result::no_palette_attached: return "No palette attached";
        case video_result::no_palette_hw: return "No palette hw";
        case video_result::not_locked: return "Not locked";
        default: return "Unknown!";
    }
}

// Reports whatever it is given, even ok, so the caller must have decided that the call failed.
void report_direct_draw_failure(const char* name, host::video_result code) {
    std::array<char, 512> text{};
    std::snprintf(text.data(), text.size(), "%s:%s", name, direct_draw_failure_text(code));
    fatal_error(text.data());
}

void start_direct_draw() { g_direct_draw = &host::video(); }

// Reports what the device can do and marks the mode as held; the display mode itself changes in
// set_mode. Missing hardware brings a message but does not stop the program, and a second call
// returns at once.
void enter_exclusive_mode() {
    if (g_exclusive) return;
    if (g_direct_draw == nullptr) start_direct_draw();
    const host::video_caps caps = g_direct_draw->caps();
    if (!caps.hardware)
        host::show_message_box("DirectDraw not found",
                               "Talvane will perform better if you install video drivers that exploit DirectDraw.");
    if (caps.colour_key) {
        if (caps.source_key) host::debug_output("Can do Src colorkey in hardware\n");
        if (caps.dest_key) host::debug_output("Can do Dest colorkey in hardware\n");
    } else {
        host::debug_output("Can't do color key in hardware!\n");
    }
    g_exclusive = true;
}

// Puts the display mode back once; calls without a held mode do nothing.
void leave_exclusive_mode() {
    if (!g_exclusive) return;
    g_exclusive = false;
    host::video().leave_display_mode();
}

bool exclusive_mode_held() { return g_exclusive; }

void enumerate_display_modes(display_mode_list& list) {
    for (const host::video_mode& m : host::video().modes()) {
        // 640 x 480 still passes and 800 x 600 does not; a full list ignores the remaining modes.
        if (m.width > 640 || m.height > 480 || list.count >= list.capacity) continue;
        list.modes.push_back(m);
        ++list.count;
    }
}

host::video_surface* primary_surface() { return g_primary.get(); }
bool flip_thread_running() { return g_flip_running.load(); }
int32_t flip_thread_exit_code() { return g_flip_exit.load(); }
int32_t flip_threads_alive() { return g_flip_threads.load(); }
bool waiting_for_flip() { return g_waiting_for_flip.load() > 0; }

void wait_for_pending_flip() { wait_done_flipping(); }

// Performs one flip for each flip_now signal. It returns 0 when asked to stop, -4 when the wait
// fails and -5 when there is no primary or the flip fails. After a failure done_flipping is not
// set, so a waiter is released by its one-second limit.
int32_t flip_thread(flip_chain& chain) {
    for (;;) {
        if (!chain.flip_now.wait()) return -4;
        if (chain.stop.load()) return 0;
        if (!chain.primary) return -5;
        host::video_result r = until_drawn([&] { return host::video().flip(*chain.primary); });
        if (r != host::video_result::ok) return -5;
        chain.done_flipping.set();
    }
}

fullscreen_display::fullscreen_display(int32_t w, int32_t h, int32_t f, int32_t bpp)
    : display(w, h, bpp), flags(f) {}

fullscreen_display::~fullscreen_display() = default;

// The steps build on each other: the display mode, the primary in that mode, its back buffer, the
// starting palette, and last the flip thread, which needs the finished primary.
std::unique_ptr<pixel_buffer> fullscreen_display::set_mode() {
    host::video_device& dd = host::video();
    check(dd.set_display_mode(width, height, bits_of(bytes_per_pixel)), "SetDisplayMode");
    std::unique_ptr<host::video_surface> primary;
    host::video_result r = dd.create_primary(width, height, bytes_per_pixel, primary);
    g_primary = std::move(primary);
    if (r != host::video_result::ok) {
        std::array<char, 64> name{};
        std::snprintf(name.data(), name.size(), "CreateSurface FAILED! %08lx", static_cast<unsigned long>(r));
        report_direct_draw_failure(name.data(), r);
    }
    // Belongs to the primary, so this pointer must not be used once the primary is gone.
    back_surface = g_primary->attached_back();
    if (back_surface == nullptr) {
        std::array<char, 64> name{};
        std::snprintf(name.data(), name.size(), "GetAttachedSurface FAILED! %08lx",
                      static_cast<unsigned long>(host::video_result::generic));
        report_direct_draw_failure(name.data(), host::video_result::generic);
    }
    // Starts with a grey ramp, where index 5 is the colour 5, 5, 5. Setting palette then opens the
    // palette calls, which return without effect before that.
    if (bytes_per_pixel == 1) {
        std::array<uint8_t, 768> grey{};
        for (size_t i = 0; i < 256; ++i) grey[3 * i] = grey[3 * i + 1] = grey[3 * i + 2] = static_cast<uint8_t>(i);
        check(dd.set_palette(0, 256, grey.data()), "Set Palette failed");
        palette = 1;
    }
    // The page is the back buffer itself, so drawing needs no copy before the flip.
    auto result = std::make_unique<dd_surface>(back_surface);
    if (width == 320 && threaded_flip != 0) {
        auto chain = std::make_shared<flip_chain>();
        chain->primary = g_primary;
        g_chain = chain;
        // Stored before the thread starts; afterwards it could overwrite the exit code of a thread
        // that ended at once. The count goes up early for the same reason.
        g_flip_exit.store(flip_thread_running_code);
        ++g_flip_threads;
        // The thread holds the chain: one that does not stop in time is left
        // behind, and must still find its events, its flag and its primary.
        g_flip = std::thread([chain] {
            // ended is signalled last, so whoever it wakes finds the exit code and the count
            // already up to date.
            g_flip_exit.store(flip_thread(*chain));
            --g_flip_threads;
            chain->ended.set();
        });
        // Set once g_flip and g_chain are both in place, as the waiting and stopping code uses
        // them whenever this is true.
        g_flip_running.store(true);
    }
    return result;
}

// The thread goes first since it flips the primary, then the page that wraps the back buffer, then
// the primary. If the thread had to be left behind, its chain keeps the primary alive until it
// ends.
void fullscreen_display::release_surface(std::unique_ptr<pixel_buffer> surface) {
    stop_flip_thread();
    surface.reset();
    back_surface = nullptr;
    g_primary.reset();
}

void fullscreen_display::present(pixel_buffer* source) {
    // While the program is inactive the frame is dropped, with neither a copy nor a flip.
    if (g_app_active == 0) return;
    if (source == nullptr || g_primary == nullptr) return;
    host::video_device& dd = host::video();
    start_section(pageflip_blt_section);
    // The back buffer must not be written while a flip of it is still pending, or the new page
    // could show up in the old frame.
    wait_done_flipping();
    // Copies to a lost surface fail, and check would make that fatal, so both surfaces are
    // restored first.
    if (g_primary->is_lost()) {
        check(g_primary->restore(), "Restore");
        check(back_surface->restore(), "Restore");
    }
    auto* surface = dynamic_cast<dd_surface*>(source);
    // Drawing straight to the back buffer needs no copy here, but needs one after the flip.
    const bool is_back = surface != nullptr && surface->surface == back_surface;
    if (!is_back && surface != nullptr) {
        host::video_surface& from = *surface->surface;
        if (source->width == width) {
            check(until_drawn([&] { return dd.blt_fast(*back_surface, 0, 0, from); }), "BltFast");
        } else {
            // A page of another width is stretched to the full width and twice its height,
            // centred. A page 200 high in a 480-line mode gets top 40 and fills rows 40 to 440.
            const int32_t top = (height - 2 * source->height) / 2;
            const host::video_rect to{0, top, width, top + 2 * source->height};
            check(until_drawn([&] { return dd.blt(*back_surface, to, from); }), "Blt");
            // The stretched copy leaves the bars above and below untouched, so they are blackened
            // each time or old picture would remain there. A page 240 high in 480 lines has no
            // bars.
            if (top > 0) {
                check(dd.color_fill(*back_surface, host::video_rect{0, 0, width, top}, 0), "Hack");
                check(dd.color_fill(*back_surface, host::video_rect{0, top + 2 * source->height, width, height}, 0),
                      "Hack");
            }
        }
    }
    end_section(pageflip_blt_section);
    start_section(pageflip_flip_section);
    // The reset must come before the request: otherwise a quick flip could signal first, the reset
    // would erase that signal, and the next wait would last its full second.
    if (g_flip_running.load()) {
        g_chain->done_flipping.reset();
        g_chain->flip_now.set();
    } else {
        check(until_drawn([&] { return dd.flip(*g_primary); }), "Flip");
    }
    end_section(pageflip_flip_section);
    // Pages redraw only dirty rectangles, so the back buffer must hold the
    // frame just shown: after the flip, or it would copy the frame before.
    if ((flags & whole_frames) == 0 && is_back) {
        // With a flip thread the flip has only been requested so far, so the primary may still
        // hold the previous frame.
        wait_done_flipping();
        check(until_drawn([&] { return dd.blt_fast(*back_surface, 0, 0, *g_primary); }), "Blt failed");
    }
}

void fullscreen_display::wait_retrace() {
    wait_done_flipping();
    host::video_result r = host::video().wait_vertical_blank();
    // A device that cannot wait for the blank is accepted, and the call then simply returns.
    if (r != host::video_result::ok && r != host::video_result::unsupported)
        report_direct_draw_failure("Vertical Blank", r);
}

// An 8-bit mode with a palette, a range kept inside 0..256, and no flip in
// progress: false when there is nothing to do.
bool fullscreen_display::palette_call_ready(const uint8_t* rgb, int32_t& first, int32_t& last) const {
    if (bytes_per_pixel != 1 || palette == 0 || rgb == nullptr) return false;
    wait_done_flipping();
    // The caller's bounds are changed in place: -5 and 300 become 0 and 256, while 300 and 400
    // become 300 and 256, which is empty.
    first = std::max(first, 0);
    last = std::min(last, 256);
    return first < last;
}

// rgb is indexed by absolute colour number, so the caller passes the start of the whole table even
// when only a part is set.
void fullscreen_display::set_palette(const uint8_t* rgb, int32_t first, int32_t last) {
    if (!palette_call_ready(rgb, first, last)) return;
    std::array<uint8_t, 768> wide{};
    // 6-bit levels become 8-bit ones: 63 turns into 252.
    for (int32_t i = 3 * first; i < 3 * last; ++i) wide[static_cast<size_t>(i)] = static_cast<uint8_t>(rgb[i] * 4);
    check(host::video().set_palette(first, last - first, wide.data() + 3 * first), "SetEntries");
    // An 8-bit mode's palette recolours the screen at once, but the device
    // applies colours only to frames it is shown: show the primary's frame again.
    uint8_t* on_screen = nullptr;
    // If the primary cannot be locked, the new colours are already set and merely wait for the
    // next frame shown.
    if (g_primary != nullptr && g_primary->lock(&on_screen) == host::video_result::ok) {
        host::video().present_window(on_screen, g_primary->width(), g_primary->height(), g_primary->pitch(),
                                     g_primary->bytes_per_pixel());
        g_primary->unlock();
    }
}

void fullscreen_display::get_palette(uint8_t* rgb, int32_t first, int32_t last) {
    if (!palette_call_ready(rgb, first, last)) return;
    std::array<uint8_t, 768> wide{};
    check(host::video().get_palette(first, last - first, wide.data() + 3 * first), "Palette::GetEntries");
    // Undoes the factor of 4 in set_palette, so levels from 0 to 63 come back unchanged. Colours
    // outside the range are left alone in rgb.
    for (int32_t i = 3 * first; i < 3 * last; ++i) rgb[i] = static_cast<uint8_t>(wide[static_cast<size_t>(i)] / 4);
}

scaled_display::scaled_display(int32_t w, int32_t h, int32_t rw, int32_t rh, int32_t f, int32_t bpp)
    : fullscreen_display(w, h, f, bpp), render_width(rw), render_height(rh) {}

scaled_display::~scaled_display() = default;

// Drops the page over the back buffer and returns one over a separate surface of the render size.
// present therefore treats it as a foreign page and copies or stretches it each frame.
std::unique_ptr<pixel_buffer> scaled_display::set_mode() {
    fullscreen_display::set_mode().reset();
    check(host::video().create_surface(render_width, render_height, bytes_per_pixel, render_surface),
          "CreateSurface");
    return std::make_unique<dd_surface>(render_surface.get());
}

// The page goes before the surface it points to. The base class then gets no page and just stops
// the thread and drops the primary.
void scaled_display::release_surface(std::unique_ptr<pixel_buffer> surface) {
    wait_done_flipping();
    surface.reset();
    render_surface.reset();
    fullscreen_display::release_surface(nullptr);
}
