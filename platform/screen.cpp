/*
 * Switches video modes and carries frames from one drawing buffer to the display in use. set_mode
 * picks a display class from the 3D setting and the flags, takes the drawing buffer from it and
 * sizes the capture ring to match; drawing then goes into that buffer and present first copies it
 * into the ring, then hands it to the display. The windowed and 3D displays defined here also keep
 * the palette, which lets set_mode carry the colours over to the next display. Display and buffer
 * are replaced together, and most drawing calls do nothing while there is no buffer.
 */
#include "platform/screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "base/bmp_format.h"
#include "base/global.h"
#include "base/mono_screen.h"
#include "base/rect.h"
#include "base/config/game_config.h"
#include "base/config/run_flags.h"
#include "host/clock.h"

screen g_screen;

namespace {
// The fatal stop restores the desktop's video mode.
const bool g_screen_closing_step = [] {
    set_fatal_closing_hook(fatal_closing_step::close_screen, [] { g_screen.close(); });
    return true;
}();
}  // namespace
capture_ring g_capture_ring;

int32_t double_low_res = 1;
int32_t g_capture_ring_size = 0;
int32_t colour_mode_16 = 0;

namespace {

// The flags of the last set_mode; no value matches before the first call.
int32_t g_last_flags = 0;
// Needed because 0 is a valid set of flags and also the initial value of g_last_flags.
bool g_have_last_flags = false;

constexpr std::array<int32_t, 3> k_grid_widths{320, 512, 640};
// Must stay in ascending order: next_height takes the following entry as the next taller mode.
constexpr std::array<int32_t, 5> k_grid_heights{200, 240, 384, 400, 480};
constexpr std::array<int32_t, 3> k_grid_bits{8, 16, 32};

// The available modes, reduced to the sizes and depths of the three lists. A mode outside them,
// such as 1024 x 768, is dropped by mark and never found by has.
struct mode_grid {
    std::array<std::array<std::array<bool, 3>, 5>, 3> available{};

    static int32_t index_of(const int32_t* list, size_t n, int32_t v) {
        for (size_t i = 0; i < n; ++i)
            if (list[i] == v) return static_cast<int32_t>(i);
        return -1;
    }
    bool has(int32_t w, int32_t h, int32_t bits) const {
        const int32_t wi = index_of(k_grid_widths.data(), 3, w);
        const int32_t hi = index_of(k_grid_heights.data(), 5, h);
        const int32_t bi = index_of(k_grid_bits.data(), 3, bits);
        return wi >= 0 && hi >= 0 && bi >= 0 &&
               available[static_cast<size_t>(wi)][static_cast<size_t>(hi)][static_cast<size_t>(bi)];
    }
    void mark(int32_t w, int32_t h, int32_t bits) {
        const int32_t wi = index_of(k_grid_widths.data(), 3, w);
        const int32_t hi = index_of(k_grid_heights.data(), 5, h);
        const int32_t bi = index_of(k_grid_bits.data(), 3, bits);
        if (wi >= 0 && hi >= 0 && bi >= 0)
            available[static_cast<size_t>(wi)][static_cast<size_t>(hi)][static_cast<size_t>(bi)] = true;
    }
};

// The next value of the height list, or 0 after 480 or for a height not listed.
int32_t next_height(int32_t h) {
    for (size_t i = 0; i + 1 < k_grid_heights.size(); ++i)
        if (k_grid_heights[i] == h) return k_grid_heights[i + 1];
    return 0;
}

bool on_3d_hardware() { return game_config_object.hardware_3d != 0; }

}  // namespace

screen::~screen() {
    if (display) close();
}

bool screen::find_mode(int32_t width, int32_t height, int32_t bytes_per_pixel, int32_t& mode_width,
                       int32_t& mode_height) {
    // Even a mere test enters exclusive mode, and nothing in this function leaves it again; close
    // and the windowed branch of set_mode do.
    enter_exclusive_mode();
    mode_width = width;
    mode_height = height;
    display_mode_list list;
    list.capacity = 80;
    enumerate_display_modes(list);
    // From here on the doubled size is the one searched for: 320 x 200 becomes 640 x 400.
    if (width == 320 && double_low_res != 0) {
        mode_width = 640;
        mode_height = 2 * height;
    }
    mode_grid grid;
    for (const host::video_mode& m : list.modes) grid.mark(m.width, m.height, m.bits);
    const int32_t bits = bytes_per_pixel * 8;
    if (grid.has(mode_width, mode_height, bits)) return true;
    // The next taller mode can hold the picture with lines to spare: 640 x 400 falls back to 640 x
    // 480. Only one step up the list is tried.
    const int32_t taller = next_height(mode_height);
    if (taller != 0 && grid.has(mode_width, taller, bits)) {
        mode_height = taller;
        return true;
    }
    // Reached by narrow requests when double_low_res is 0: 320 x 200 tries 320 x 240 above, then
    // 640 x 400 here and 640 x 480 last. Wider requests fail, since twice 512 or 640 is not in the
    // width list.
    if (grid.has(2 * mode_width, 2 * mode_height, bits)) {
        mode_width *= 2;
        mode_height *= 2;
        return true;
    }
    const int32_t doubled_taller = next_height(2 * mode_height);
    if (doubled_taller != 0 && grid.has(2 * mode_width, doubled_taller, bits)) {
        mode_width *= 2;
        mode_height = doubled_taller;
        return true;
    }
    return false;
}

bool screen::test_mode(int32_t width, int32_t height, int32_t bytes_per_pixel, int32_t flags) {
    // Depth and flags play no part here; set_mode does not consult find_mode for the 3D display
    // either.
    if (on_3d_hardware()) return (width == 512 && height == 384) || (width == 640 && height == 480);
    if ((flags & windowed) != 0) return true;
    int32_t w = 0, h = 0;
    return find_mode(width, height, bytes_per_pixel, w, h);
}

void screen::set_mode(int32_t width, int32_t height, int32_t bytes_per_pixel, int32_t flags) {
    std::array<uint8_t, 768> kept{};
    const bool had_display = display != nullptr;
    if (display) {
        // The flags are compared too, since they choose the display class. An unchanged request
        // leaves the picture as it is, and a new g_capture_ring_size takes effect only at a real
        // change of mode.
        if (pixel_buffer && pixel_buffer->width == width && pixel_buffer->height == height &&
            pixel_buffer->bytes_per_pixel == bytes_per_pixel && g_have_last_flags && flags == g_last_flags)
            return;
        clear();
        if (!on_3d_hardware()) {
            present();
            clear();
            present();
        }
        // The colours must be fetched before the old display goes; the new one gets them back once
        // its buffer exists.
        display->get_palette(kept.data(), 0, 256);
        // The buffer goes back to the display that made it while that display still exists; the
        // new display is built only after both are gone.
        display->release_surface(std::move(pixel_buffer));
        display.reset();
    }
    g_last_flags = flags;
    g_have_last_flags = true;
    if (on_3d_hardware()) {
        display = std::make_unique<display_3d>(width, height, bytes_per_pixel);
    } else if ((flags & windowed) != 0) {
        leave_exclusive_mode();
        display = std::make_unique<gdi_display>(width, height, bytes_per_pixel);
    } else {
        int32_t mode_width = 0, mode_height = 0;
        if (!find_mode(width, height, bytes_per_pixel, mode_width, mode_height))
            fatal_error("Unavailable video mode");
        // Direct drawing needs a mode of exactly the requested size. A 320 x 200 request answered
        // with 640 x 400 goes to the scaled display even with the direct flag.
        if (mode_width == width && mode_height == height && (flags & direct) != 0) {
            g_mono.write("!!!: ").write("It worked.").write("\n");
            display = std::make_unique<fullscreen_display>(mode_width, mode_height, flags, bytes_per_pixel);
        } else {
            display = std::make_unique<scaled_display>(mode_width, mode_height, width, height, flags,
                                                       bytes_per_pixel);
        }
    }
    pixel_buffer = display->set_mode();
    clear();
    // Each slot holds the rows without padding, so a 640 x 480 frame of 8 bits takes 307200 bytes.
    // Reassigning drops the captures of the old mode, whose row size may differ.
    const int32_t ring = std::max(0, g_capture_ring_size);
    g_capture_ring.buffers.assign(static_cast<size_t>(ring),
                                  std::vector<uint8_t>(static_cast<size_t>(pixel_buffer->row_bytes()) *
                                                       static_cast<size_t>(pixel_buffer->height)));
    g_capture_ring.row_size = pixel_buffer->row_bytes();
    g_capture_ring.index = 0;
    if (!on_3d_hardware()) present();
    // Asks about the old display, since display itself is set by now. At the first mode there are
    // no colours to restore and kept is still all zero.
    if (had_display) display->set_palette(kept.data(), 0, 256);
    // The monitor settles in the new mode.
    const uint32_t start = host::time_ms();
    while (host::time_ms() - start < 1000) host::sleep_ms(1);
}

void screen::present() {
    if (!display || !pixel_buffer) return;
    if (!g_capture_ring.buffers.empty()) {
        const uint8_t* top = pixel_buffer->lock();
        std::vector<uint8_t>& buffer = g_capture_ring.buffers[static_cast<size_t>(g_capture_ring.index)];
        const size_t row = static_cast<size_t>(pixel_buffer->row_bytes());
        // Rows are copied one by one because the pitch may differ from the row size; the ring
        // holds them closely packed, top row first. If the lock gives no address, the slot keeps
        // its earlier frame.
        for (int32_t y = 0; y < pixel_buffer->height && top != nullptr; ++y)
            std::memcpy(buffer.data() + row * static_cast<size_t>(y),
                        top + static_cast<ptrdiff_t>(pixel_buffer->pitch) * y, row);
        pixel_buffer->unlock();
        // The index names the slot written next, which is the oldest frame once the ring has
        // filled: with 4 slots it runs 0, 1, 2, 3, 0.
        g_capture_ring.index = (g_capture_ring.index + 1) % static_cast<int32_t>(g_capture_ring.buffers.size());
    }
    display->present(pixel_buffer.get());
}

void screen::close() {
    if (display) {
        clear();
        present();
        clear();
        present();
        display->release_surface(std::move(pixel_buffer));
        display.reset();
    }
    // Done even without a display, because test_mode can enter exclusive mode without creating
    // one.
    leave_exclusive_mode();
    pixel_buffer.reset();
}

void screen::clear_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!pixel_buffer) return;
    // x counts bytes; both ends stay inside the frame.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    // The right edge is the row size and not the pitch, so padding is left alone. An empty or
    // inverted rectangle clears nothing.
    x1 = std::min(x1, pixel_buffer->row_bytes());
    y1 = std::min(y1, pixel_buffer->height);
    uint8_t* top = pixel_buffer->lock();
    if (top != nullptr && x1 > x0) {
        for (int32_t y = y0; y < y1; ++y)
            std::memset(top + static_cast<ptrdiff_t>(pixel_buffer->pitch) * y + x0, 0, static_cast<size_t>(x1 - x0));
    }
    pixel_buffer->unlock();
}

void screen::clear() {
    if (!pixel_buffer) return;
    // The width is turned into bytes for clear_rect: 640 pixels of 16 bits make 1280.
    clear_rect(0, 0, pixel_buffer->width * pixel_buffer->bytes_per_pixel, pixel_buffer->height);
}

void screen::blit_keyed(const uint8_t* source, int32_t source_pitch, int32_t x, int32_t y, int32_t sx,
                        int32_t sy, int32_t source_width, int32_t source_height, int32_t key) {
    if (!pixel_buffer) return;
    uint8_t* top = pixel_buffer->lock();
    blit_clipped(top, pixel_buffer->pitch, pixel_buffer->height, x, y, source, source_pitch, sx, sy,
                 source_width, source_height, key);
    pixel_buffer->unlock();
}

void screen::blit(const uint8_t* source, int32_t source_pitch, int32_t x, int32_t y, int32_t sx, int32_t sy,
                  int32_t source_width, int32_t source_height) {
    // A negative key means no transparent value; 0 could not serve for that, as it is a possible
    // key.
    blit_keyed(source, source_pitch, x, y, sx, sy, source_width, source_height, -1);
}

void screen::blit_clipped(uint8_t* destination, int32_t destination_pitch, int32_t destination_height,
                          int32_t x, int32_t y, const uint8_t* source, int32_t source_pitch, int32_t sx,
                          int32_t sy, int32_t source_width, int32_t source_height, int32_t key) {
    if (destination == nullptr || source == nullptr) return;
    // The clip width is in bytes and taken from the pitch without its sign, so a buffer whose rows
    // run backwards in memory clips like any other.
    const clipped_copy c = clip_copy(rect{0, 0, std::abs(destination_pitch), destination_height}, x, y, sx, sy,
                                     source_width, source_height);
    if (c.empty()) return;
    for (int32_t j = 0; j < c.rows; ++j) {
        uint8_t* d = destination + static_cast<ptrdiff_t>(destination_pitch) * (c.y + j) + c.x;
        const uint8_t* s = source + static_cast<ptrdiff_t>(source_pitch) * (c.sy + j) + c.sx;
        // Without a key whole rows are copied. With one, source bytes equal to it leave the
        // destination as it was; the comparison is per byte, so keyed pictures are 8-bit.
        if (key < 0) {
            std::memcpy(d, s, static_cast<size_t>(c.columns));
        } else {
            for (int32_t i = 0; i < c.columns; ++i)
                if (s[i] != key) d[i] = s[i];
        }
    }
}

void screen::double_320x200(uint8_t* pixels) {
    if (pixels == nullptr || !pixel_buffer) return;
    // The doubled picture needs a 640x400 frame under it.
    if (pixel_buffer->row_bytes() < 640 || pixel_buffer->height < 400) return;
    const ptrdiff_t pitch = pixel_buffer->pitch;
    for (int32_t y = 199; y >= 0; --y) {
        for (int32_t x = 319; x >= 0; --x) {
            const uint8_t v = pixels[pitch * y + x];
            uint8_t* top = pixels + pitch * (2 * y) + 2 * x;
            top[0] = top[1] = v;
            top[pitch] = top[pitch + 1] = v;
        }
    }
}

void screen::write_captures() {
    if (!display || !pixel_buffer) return;
    std::array<uint8_t, 768> palette{};
    display->get_palette(palette.data(), 0, 256);
    const int32_t row = g_capture_ring.row_size;
    bmp8_header header = make_bmp8_header(row, pixel_buffer->height);
    set_bmp8_colours(header, palette.data());
    // Files are numbered by slot, not by age: when the ring has wrapped, the oldest frame is in
    // the file numbered g_capture_ring.index. All get the colours of this moment, not those they
    // were shown with.
    for (size_t i = 0; i < g_capture_ring.buffers.size(); ++i) {
        std::array<char, 32> name{};
        std::snprintf(name.data(), name.size(), "CAPTURE%d.BMP", static_cast<int>(i));
        save_bmp8(name.data(), header, g_capture_ring.buffers[i].data(), static_cast<size_t>(row),
                  pixel_buffer->height, row);
    }
}

void screen::wait_retrace() {
    if (display) display->wait_retrace();
}

gdi_display::gdi_display(int32_t w, int32_t h, int32_t bpp) : ::display(w, h, bpp) {}

std::unique_ptr<::pixel_buffer> gdi_display::set_mode() {
    host::video().leave_display_mode();
    host::video().set_window_size(640, 480);
    auto section_buffer = std::make_unique<dib_surface>(width, height, bytes_per_pixel);
    // Only borrowed, for the palette calls; the returned pointer owns the surface, so this one is
    // valid just as long as the screen keeps its buffer.
    section = section_buffer.get();
    return section_buffer;
}

void gdi_display::present(::pixel_buffer* source) {
    auto* dib = dynamic_cast<dib_surface*>(source);
    if (dib == nullptr) return;
    std::array<uint8_t, 768> rgb8{};
    for (size_t i = 0; i < 256; ++i) {
        // The colour table has four bytes per entry with blue first, while the host takes three
        // with red first.
        rgb8[3 * i] = dib->colour_table[4 * i + 2];
        rgb8[3 * i + 1] = dib->colour_table[4 * i + 1];
        rgb8[3 * i + 2] = dib->colour_table[4 * i];
    }
    host::video().set_palette(0, 256, rgb8.data());
    host::video().present_window(dib->lock(), dib->width, dib->height, dib->pitch, dib->bytes_per_pixel);
}

void gdi_display::set_palette(const uint8_t* rgb, int32_t first, int32_t last) {
    if (section == nullptr || rgb == nullptr) return;
    for (int32_t i = std::max(first, 0); i < std::min(last, 256); ++i) {
        const auto at = static_cast<size_t>(4 * i);
        // Components come in as 0 to 63 and are stored times 4, so 63 becomes 252; a value of 64
        // would wrap to 0. rgb is indexed by colour number, not from first.
        section->colour_table[at] = static_cast<uint8_t>(rgb[3 * i + 2] * 4);
        section->colour_table[at + 1] = static_cast<uint8_t>(rgb[3 * i + 1] * 4);
        section->colour_table[at + 2] = static_cast<uint8_t>(rgb[3 * i] * 4);
    }
    // New colours reach the host only through present, so the current frame is shown again.
    g_screen.present();
}

void gdi_display::get_palette(uint8_t* rgb, int32_t first, int32_t last) {
    if (section == nullptr || rgb == nullptr) return;
    for (int32_t i = std::max(first, 0); i < std::min(last, 256); ++i) {
        const auto at = static_cast<size_t>(4 * i);
        // Undoes the scaling of set_palette without loss: 252 gives 63 again.
        rgb[3 * i] = static_cast<uint8_t>(section->colour_table[at + 2] / 4);
        rgb[3 * i + 1] = static_cast<uint8_t>(section->colour_table[at + 1] / 4);
        rgb[3 * i + 2] = static_cast<uint8_t>(section->colour_table[at] / 4);
    }
}

display_3d_calls g_display_3d_calls;

void display_3d::get_palette(uint8_t* rgb, int32_t first, int32_t last) {
    if (rgb == nullptr) return;
    for (int32_t i = 3 * std::max(first, 0); i < 3 * std::min(last, 256); ++i) rgb[i] = palette_[static_cast<size_t>(i)];
}

display_3d::display_3d(int32_t w, int32_t h, int32_t bpp) : ::display(w, h, bpp) {
    // The device opens here, before set_mode is called. An entry not filled in is skipped, so the
    // display can exist without the library.
    if (g_display_3d_calls.open_device != nullptr) g_display_3d_calls.open_device();
}

std::unique_ptr<::pixel_buffer> display_3d::set_mode() {
    return std::make_unique<memory_bitmap>(width, height, bytes_per_pixel);
}

void display_3d::present(::pixel_buffer* source) {
    if (source == nullptr || g_display_3d_calls.present == nullptr) return;
    // While play draws through the library the frame is already there: only the flush.
    if (g_in_game_drawing != 0) {
        g_display_3d_calls.present(nullptr, 0, 0, 0);
        return;
    }
    const uint8_t* top = source->lock();
    g_display_3d_calls.present(top, source->width, source->height, source->pitch);
    source->unlock();
}

void display_3d::set_palette(const uint8_t* rgb, int32_t, int32_t) {
    // The range is ignored and all 768 bytes are copied, so the caller must pass a whole palette
    // even to change a few colours.
    if (rgb != nullptr) std::copy(rgb, rgb + palette_.size(), palette_.begin());
    if (rgb != nullptr && g_display_3d_calls.set_palette != nullptr) g_display_3d_calls.set_palette(rgb);
    // Outside play the frame is sent again to appear in the new colours; during play the next
    // present does it.
    if (g_in_game_drawing == 0) g_screen.present();
}
