#include "host/video.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "host/sdl_window.h"

namespace host {
namespace {

struct renderer_deleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct texture_deleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

const std::vector<video_mode> k_real_modes = {
    {320, 200, 8},  {320, 200, 16}, {320, 200, 32}, {320, 240, 8},  {320, 240, 16},
    {320, 240, 32}, {512, 384, 8},  {512, 384, 16}, {512, 384, 32}, {640, 400, 8},
    {640, 400, 16}, {640, 400, 32}, {640, 480, 8},  {640, 480, 16}, {640, 480, 32},
};

struct video_state {
    std::mutex lock;
    bool memory = false;
    std::vector<video_mode> memory_modes = k_real_modes;
    video_caps memory_caps{};
    std::array<int32_t, static_cast<size_t>(video_call::count_)> fail_times{};
    std::array<video_result, static_cast<size_t>(video_call::count_)> fail_result{};
    std::array<int32_t, static_cast<size_t>(video_call::count_)> calls{};
    std::array<uint8_t, 768> palette{};
    shown_frame shown;
    bool full_screen = false;
    int32_t window_width = 640;
    int32_t window_height = 480;

    // Real back end. The flip thread must not talk to SDL, so a frame shown
    // from another thread waits in `staged` for the main thread.
    std::thread::id main_thread = std::this_thread::get_id();
    std::unique_ptr<SDL_Renderer, renderer_deleter> renderer;
    std::unique_ptr<SDL_Texture, texture_deleter> texture;
    bool vsync = false;  // the renderer waits for the vertical blank
    int32_t texture_width = 0;
    int32_t texture_height = 0;
    std::vector<uint32_t> staged;
    int32_t staged_width = 0;
    int32_t staged_height = 0;
    bool staged_pending = false;
};

// The hold on memory flips, apart from the state's lock, which a waiting
// flip must not keep.
struct flip_hold {
    std::mutex lock;
    std::condition_variable released;
    bool held = false;
    int32_t waiting = 0;
};
flip_hold& hold() {
    static flip_hold* h = new flip_hold;
    return *h;
}

void wait_while_held() {
    flip_hold& h = hold();
    std::unique_lock<std::mutex> guard(h.lock);
    ++h.waiting;
    h.released.wait(guard, [&] { return !h.held; });
    --h.waiting;
}

// Never destroyed: the screen closes from static destructors and exit handlers.
video_state& state() {
    static video_state* s = new video_state;
    return *s;
}

// Counts the call and answers an injected failure, if one is due.
video_result take_failure(video_call call) {
    video_state& s = state();
    auto i = static_cast<size_t>(call);
    ++s.calls[i];
    if (s.memory && s.fail_times[i] > 0) {
        --s.fail_times[i];
        return s.fail_result[i];
    }
    return video_result::ok;
}

// A display's vertical blank paces the frames shown in the window (a 60 Hz
// display, 60 frames a second) where the driver has one; the dummy and
// offscreen drivers show nothing and keep the pace of the program.
bool driver_has_vertical_blank() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

void make_renderer(video_state& s, SDL_Window* window) {
    s.vsync = false;
    if (driver_has_vertical_blank()) {
        s.renderer.reset(SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC));
        s.vsync = static_cast<bool>(s.renderer);
    }
    if (!s.renderer) s.renderer.reset(SDL_CreateRenderer(window, -1, 0));
}

void upload_to_window(video_state& s) {
    if (!s.staged_pending) return;
    s.staged_pending = false;
    SDL_Window* window = sdl_window();
    if (window == nullptr) return;
    if (!s.renderer) {
        make_renderer(s, window);
        if (!s.renderer) return;
    }
    if (!s.texture || s.texture_width != s.staged_width || s.texture_height != s.staged_height) {
        s.texture.reset(SDL_CreateTexture(s.renderer.get(), SDL_PIXELFORMAT_RGB888,
                                          SDL_TEXTUREACCESS_STREAMING, s.staged_width,
                                          s.staged_height));
        if (!s.texture) return;
        s.texture_width = s.staged_width;
        s.texture_height = s.staged_height;
    }
    SDL_UpdateTexture(s.texture.get(), nullptr, s.staged.data(), s.staged_width * 4);
    // Full screen keeps the frame's aspect with bars; a window is filled.
    if (s.full_screen)
        SDL_RenderSetLogicalSize(s.renderer.get(), s.staged_width, s.staged_height);
    else
        SDL_RenderSetLogicalSize(s.renderer.get(), 0, 0);
    SDL_SetRenderDrawColor(s.renderer.get(), 0, 0, 0, 255);
    SDL_RenderClear(s.renderer.get());
    SDL_RenderCopy(s.renderer.get(), s.texture.get(), nullptr, nullptr);
    SDL_RenderPresent(s.renderer.get());
}

// Hands one frame to the back end. Called with the state lock held.
// Frames and palettes shown so far, from any thread.
std::atomic<uint64_t> g_output_changes{0};

void show(video_state& s, const uint8_t* top_row, int32_t width, int32_t height, int32_t pitch,
          int32_t bytes_per_pixel) {
    if (width <= 0 || height <= 0) return;
    ++g_output_changes;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (s.memory) {
        shown_frame& f = s.shown;
        f.width = width;
        f.height = height;
        f.bytes_per_pixel = bytes_per_pixel;
        const size_t row = static_cast<size_t>(width) * static_cast<size_t>(bytes_per_pixel);
        f.pixels.resize(row * static_cast<size_t>(height));
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(f.pixels.data() + row * static_cast<size_t>(y),
                        top_row + static_cast<ptrdiff_t>(pitch) * y, row);
        f.rgb.resize(count);
        convert_frame(top_row, width, height, pitch, bytes_per_pixel, s.palette, f.rgb.data());
        f.palette = s.palette;
        ++f.count;
        return;
    }
    s.staged.resize(count);
    convert_frame(top_row, width, height, pitch, bytes_per_pixel, s.palette, s.staged.data());
    s.staged_width = width;
    s.staged_height = height;
    s.staged_pending = true;
    if (std::this_thread::get_id() == s.main_thread) upload_to_window(s);
}

// Main-thread calls first put up a frame the flip thread left waiting.
void catch_up(video_state& s) {
    if (!s.memory && s.staged_pending && std::this_thread::get_id() == s.main_thread)
        upload_to_window(s);
}

int32_t clip_copy(int32_t& x, int32_t& sx, int32_t size, int32_t source_size) {
    if (x < 0) {
        sx = -x;
        x = 0;
    }
    return std::min(size - x, source_size - sx);
}

}  // namespace

video_surface::video_surface(int32_t width, int32_t height, int32_t bytes_per_pixel)
    : width_(width),
      height_(height),
      bytes_per_pixel_(bytes_per_pixel),
      pitch_(width * bytes_per_pixel),
      pixels_(static_cast<size_t>(width) * static_cast<size_t>(height) *
              static_cast<size_t>(bytes_per_pixel)) {}

video_surface::~video_surface() = default;

video_result video_surface::restore() {
    std::lock_guard<std::mutex> guard(state().lock);
    video_result r = take_failure(video_call::restore);
    if (r != video_result::ok) return r;
    lost_ = false;
    if (primary_ && back_) back_->lost_ = false;
    return video_result::ok;
}

video_result video_surface::lock(uint8_t** address) {
    std::lock_guard<std::mutex> guard(state().lock);
    catch_up(state());
    video_result r = take_failure(video_call::lock);
    if (r != video_result::ok) return r;
    if (lost_) return video_result::surface_lost;
    if (address == nullptr) return video_result::invalid_params;
    locked_ = true;
    *address = pixels_.data();
    return video_result::ok;
}

video_result video_surface::unlock() {
    std::lock_guard<std::mutex> guard(state().lock);
    video_result r = take_failure(video_call::unlock);
    if (r != video_result::ok) return r;
    if (!locked_) return video_result::not_locked;
    locked_ = false;
    return video_result::ok;
}

void video_surface::mark_lost() {
    lost_ = true;
    if (back_) back_->lost_ = true;
}

std::vector<video_mode> video_device::modes() const {
    std::lock_guard<std::mutex> guard(state().lock);
    return state().memory ? state().memory_modes : k_real_modes;
}

video_caps video_device::caps() const {
    std::lock_guard<std::mutex> guard(state().lock);
    if (state().memory) return state().memory_caps;
    return video_caps{true, false, false, false};
}

video_result video_device::set_display_mode(int32_t width, int32_t height, int32_t bits) {
    std::lock_guard<std::mutex> guard(state().lock);
    video_state& s = state();
    video_result r = take_failure(video_call::set_display_mode);
    if (r != video_result::ok) return r;
    const std::vector<video_mode>& list = s.memory ? s.memory_modes : k_real_modes;
    bool offered = std::any_of(list.begin(), list.end(), [&](const video_mode& m) {
        return m.width == width && m.height == height && m.bits == bits;
    });
    if (!offered) return video_result::invalid_mode;
    s.full_screen = true;
    if (!s.memory) {
        if (SDL_Window* window = sdl_window())
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    return video_result::ok;
}

void video_device::leave_display_mode() {
    std::lock_guard<std::mutex> guard(state().lock);
    video_state& s = state();
    if (!s.full_screen) return;
    s.full_screen = false;
    if (!s.memory) {
        if (SDL_Window* window = sdl_window()) SDL_SetWindowFullscreen(window, 0);
    }
}

void video_device::set_window_size(int32_t width, int32_t height) {
    std::lock_guard<std::mutex> guard(state().lock);
    video_state& s = state();
    s.window_width = width;
    s.window_height = height;
    if (!s.memory && !s.full_screen) {
        if (SDL_Window* window = sdl_window()) SDL_SetWindowSize(window, width, height);
    }
}

video_result video_device::create_primary(int32_t width, int32_t height, int32_t bytes_per_pixel,
                                          std::unique_ptr<video_surface>& out) {
    std::lock_guard<std::mutex> guard(state().lock);
    video_result r = take_failure(video_call::create_primary);
    if (r != video_result::ok) return r;
    if (width <= 0 || height <= 0 || width > 640 || height > 480 ||
        (bytes_per_pixel != 1 && bytes_per_pixel != 2 && bytes_per_pixel != 4))
        return video_result::invalid_params;
    auto primary = std::make_unique<video_surface>(width, height, bytes_per_pixel);
    primary->primary_ = true;
    primary->back_ = std::make_unique<video_surface>(width, height, bytes_per_pixel);
    primary->back_->back_buffer_ = true;
    out = std::move(primary);
    return video_result::ok;
}

video_result video_device::create_surface(int32_t width, int32_t height, int32_t bytes_per_pixel,
                                          std::unique_ptr<video_surface>& out) {
    std::lock_guard<std::mutex> guard(state().lock);
    video_result r = take_failure(video_call::create_surface);
    if (r != video_result::ok) return r;
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096 ||
        (bytes_per_pixel != 1 && bytes_per_pixel != 2 && bytes_per_pixel != 4))
        return video_result::invalid_params;
    out = std::make_unique<video_surface>(width, height, bytes_per_pixel);
    return video_result::ok;
}

video_result video_device::blt_fast(video_surface& dst, int32_t x, int32_t y, video_surface& src,
                                    int32_t key) {
    std::lock_guard<std::mutex> guard(state().lock);
    catch_up(state());
    video_result r = take_failure(video_call::blt_fast);
    if (r != video_result::ok) return r;
    if (dst.lost_ || src.lost_) return video_result::surface_lost;
    if (dst.bytes_per_pixel_ != src.bytes_per_pixel_) return video_result::invalid_pixel_format;
    int32_t sx = 0, sy = 0;
    int32_t columns = clip_copy(x, sx, dst.width_, src.width_);
    int32_t rows = clip_copy(y, sy, dst.height_, src.height_);
    if (columns <= 0 || rows <= 0) return video_result::ok;
    const int32_t bpp = dst.bytes_per_pixel_;
    for (int32_t j = 0; j < rows; ++j) {
        uint8_t* d = dst.pixels_.data() + static_cast<size_t>(y + j) * dst.pitch_ + x * bpp;
        const uint8_t* s = src.pixels_.data() + static_cast<size_t>(sy + j) * src.pitch_ + sx * bpp;
        if (key < 0 || bpp != 1) {
            std::memcpy(d, s, static_cast<size_t>(columns) * bpp);
        } else {
            for (int32_t i = 0; i < columns; ++i)
                if (s[i] != key) d[i] = s[i];
        }
    }
    return video_result::ok;
}

video_result video_device::blt(video_surface& dst, const video_rect& to, video_surface& src) {
    std::lock_guard<std::mutex> guard(state().lock);
    catch_up(state());
    video_result r = take_failure(video_call::blt);
    if (r != video_result::ok) return r;
    if (dst.lost_ || src.lost_) return video_result::surface_lost;
    if (dst.bytes_per_pixel_ != src.bytes_per_pixel_) return video_result::invalid_pixel_format;
    const int32_t w = to.x1 - to.x0;
    const int32_t h = to.y1 - to.y0;
    if (w <= 0 || h <= 0 || to.x0 < 0 || to.y0 < 0 || to.x1 > dst.width_ || to.y1 > dst.height_)
        return video_result::invalid_rect;
    const int32_t bpp = dst.bytes_per_pixel_;
    for (int32_t j = 0; j < h; ++j) {
        const int32_t sy = static_cast<int32_t>(static_cast<int64_t>(j) * src.height_ / h);
        uint8_t* d = dst.pixels_.data() + static_cast<size_t>(to.y0 + j) * dst.pitch_ + to.x0 * bpp;
        const uint8_t* s = src.pixels_.data() + static_cast<size_t>(sy) * src.pitch_;
        if (w == src.width_) {
            std::memcpy(d, s, static_cast<size_t>(w) * bpp);
            continue;
        }
        for (int32_t i = 0; i < w; ++i) {
            const int32_t sx = static_cast<int32_t>(static_cast<int64_t>(i) * src.width_ / w);
            std::memcpy(d + i * bpp, s + sx * bpp, static_cast<size_t>(bpp));
        }
    }
    return video_result::ok;
}

video_result video_device::color_fill(video_surface& dst, const video_rect& area, uint32_t colour) {
    std::lock_guard<std::mutex> guard(state().lock);
    catch_up(state());
    video_result r = take_failure(video_call::color_fill);
    if (r != video_result::ok) return r;
    if (dst.lost_) return video_result::surface_lost;
    const int32_t x0 = std::max(area.x0, 0), y0 = std::max(area.y0, 0);
    const int32_t x1 = std::min(area.x1, dst.width_), y1 = std::min(area.y1, dst.height_);
    const int32_t bpp = dst.bytes_per_pixel_;
    for (int32_t y = y0; y < y1; ++y) {
        uint8_t* d = dst.pixels_.data() + static_cast<size_t>(y) * dst.pitch_;
        for (int32_t x = x0; x < x1; ++x)
            for (int32_t b = 0; b < bpp; ++b)
                d[x * bpp + b] = static_cast<uint8_t>(colour >> (8 * b));
    }
    return video_result::ok;
}

video_result video_device::flip(video_surface& primary) {
    if (memory_video_on()) wait_while_held();
    std::lock_guard<std::mutex> guard(state().lock);
    video_state& s = state();
    video_result r = take_failure(video_call::flip);
    if (r != video_result::ok) return r;
    if (!primary.primary_ || !primary.back_) return video_result::invalid_object;
    if (primary.lost_) return video_result::surface_lost;
    primary.pixels_.swap(primary.back_->pixels_);
    show(s, primary.pixels_.data(), primary.width_, primary.height_, primary.pitch_,
         primary.bytes_per_pixel_);
    return video_result::ok;
}

void video_device::present_window(const uint8_t* top_row, int32_t width, int32_t height,
                                  int32_t pitch, int32_t bytes_per_pixel) {
    if (top_row == nullptr) return;
    std::lock_guard<std::mutex> guard(state().lock);
    show(state(), top_row, width, height, pitch, bytes_per_pixel);
}

video_result video_device::set_palette(int32_t first, int32_t count, const uint8_t* rgb8) {
    std::lock_guard<std::mutex> guard(state().lock);
    video_result r = take_failure(video_call::set_palette);
    if (r != video_result::ok) return r;
    if (first < 0 || count < 0 || first + count > 256 || rgb8 == nullptr)
        return video_result::invalid_params;
    ++g_output_changes;
    std::memcpy(state().palette.data() + 3 * first, rgb8, static_cast<size_t>(3 * count));
    return video_result::ok;
}

video_result video_device::get_palette(int32_t first, int32_t count, uint8_t* rgb8) const {
    std::lock_guard<std::mutex> guard(state().lock);
    video_result r = take_failure(video_call::get_palette);
    if (r != video_result::ok) return r;
    if (first < 0 || count < 0 || first + count > 256 || rgb8 == nullptr)
        return video_result::invalid_params;
    std::memcpy(rgb8, state().palette.data() + 3 * first, static_cast<size_t>(3 * count));
    return video_result::ok;
}

video_result video_device::wait_vertical_blank() {
    {
        std::lock_guard<std::mutex> guard(state().lock);
        catch_up(state());
        video_result r = take_failure(video_call::wait_vertical_blank);
        if (r != video_result::ok || state().memory) return r;
    }
    // A 60 Hz beam: sleep to the next 1/60 s boundary of the real clock.
    using namespace std::chrono;
    const auto now = steady_clock::now().time_since_epoch();
    const auto period = microseconds(16667);
    std::this_thread::sleep_for(period - duration_cast<microseconds>(now) % period);
    return video_result::ok;
}

void open_window_output(SDL_Window* window) {
    std::lock_guard<std::mutex> guard(state().lock);
    video_state& s = state();
    s.texture.reset();
    s.renderer.reset();
    if (window != nullptr) make_renderer(s, window);
}

void close_window_output() {
    std::lock_guard<std::mutex> guard(state().lock);
    video_state& s = state();
    s.texture.reset();
    s.renderer.reset();
    s.vsync = false;
    s.staged_pending = false;
}

uint64_t video_output_changes() { return g_output_changes.load(); }

namespace {
void (*g_window_refresher)() = nullptr;
std::atomic<int32_t> g_window_refreshes{0};
}  // namespace

void set_window_refresher(void (*refresh)()) { g_window_refresher = refresh; }

void refresh_window_output() {
    ++g_window_refreshes;
    if (state().memory) return;
    if (g_window_refresher != nullptr) {
        g_window_refresher();
        return;
    }
    std::lock_guard<std::mutex> guard(state().lock);
    video_state& s = state();
    if (std::this_thread::get_id() != s.main_thread || !s.renderer || !s.texture) return;
    SDL_SetRenderDrawColor(s.renderer.get(), 0, 0, 0, 255);
    SDL_RenderClear(s.renderer.get());
    SDL_RenderCopy(s.renderer.get(), s.texture.get(), nullptr, nullptr);
    SDL_RenderPresent(s.renderer.get());
}

int32_t window_refresh_count() { return g_window_refreshes.load(); }

SDL_Renderer* window_renderer() {
    std::lock_guard<std::mutex> guard(state().lock);
    return state().renderer.get();
}

bool window_output_waits_for_vertical_blank() {
    std::lock_guard<std::mutex> guard(state().lock);
    // SDL's own flag says so for its software renderer on any driver.
    return state().renderer && state().vsync;
}

video_device& video() {
    static video_device device;
    return device;
}

void use_memory_video() {
    std::lock_guard<std::mutex> guard(state().lock);
    video_state& s = state();
    s.memory = true;
    s.memory_modes = k_real_modes;
    s.memory_caps = video_caps{};
    s.fail_times.fill(0);
    s.calls.fill(0);
    s.palette.fill(0);
    s.shown = shown_frame{};
    s.full_screen = false;
}

void use_real_video() {
    std::lock_guard<std::mutex> guard(state().lock);
    state().memory = false;
}

bool memory_video_on() {
    std::lock_guard<std::mutex> guard(state().lock);
    return state().memory;
}

void set_memory_video_modes(std::vector<video_mode> modes) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().memory_modes = std::move(modes);
}

void set_memory_video_caps(const video_caps& caps) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().memory_caps = caps;
}

void fail_video_call(video_call call, video_result result, int32_t times) {
    std::lock_guard<std::mutex> guard(state().lock);
    auto i = static_cast<size_t>(call);
    state().fail_times[i] = times;
    state().fail_result[i] = result;
}

const shown_frame& last_shown_frame() {
    std::lock_guard<std::mutex> guard(state().lock);
    return state().shown;
}

int32_t video_call_count(video_call call) {
    std::lock_guard<std::mutex> guard(state().lock);
    return state().calls[static_cast<size_t>(call)];
}

void hold_memory_flips(bool held) {
    flip_hold& h = hold();
    {
        std::lock_guard<std::mutex> guard(h.lock);
        h.held = held;
    }
    h.released.notify_all();
}

bool memory_flip_waiting() {
    flip_hold& h = hold();
    std::lock_guard<std::mutex> guard(h.lock);
    return h.waiting > 0;
}

void reset_video_counts() {
    std::lock_guard<std::mutex> guard(state().lock);
    state().calls.fill(0);
}

void convert_frame(const uint8_t* top_row, int32_t width, int32_t height, int32_t pitch,
                   int32_t bytes_per_pixel, const std::array<uint8_t, 768>& palette,
                   uint32_t* out) {
    if (bytes_per_pixel == 1) {
        std::array<uint32_t, 256> lut{};
        for (size_t i = 0; i < 256; ++i)
            lut[i] = (uint32_t{palette[3 * i]} << 16) | (uint32_t{palette[3 * i + 1]} << 8) |
                     uint32_t{palette[3 * i + 2]};
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* s = top_row + static_cast<ptrdiff_t>(pitch) * y;
            uint32_t* d = out + static_cast<size_t>(y) * static_cast<size_t>(width);
            for (int32_t x = 0; x < width; ++x) d[x] = lut[s[x]];
        }
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = top_row + static_cast<ptrdiff_t>(pitch) * y;
        uint32_t* d = out + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int32_t x = 0; x < width; ++x) {
            if (bytes_per_pixel == 2) {
                const uint32_t v = uint32_t{s[2 * x]} | (uint32_t{s[2 * x + 1]} << 8);
                const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                d[x] = ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
            } else {
                d[x] = (uint32_t{s[4 * x]} | (uint32_t{s[4 * x + 1]} << 8) |
                        (uint32_t{s[4 * x + 2]} << 16)) &
                       0xFFFFFFu;
            }
        }
    }
}

}  // namespace host
