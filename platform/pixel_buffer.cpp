/*
 * Sets up the drawing targets and gives out the address of their top-left pixel. The constructors
 * fill in the size, pitch and kind that drawing code reads, which leaves only the address to lock.
 * Memory-backed targets keep one block for life and need no unlock, while a device surface is
 * locked for each use, after a restore if it was lost, and must be unlocked again. Device errors
 * go to report_direct_draw_failure.
 */
#include "platform/pixel_buffer.h"

#include <algorithm>
#include <new>

#include "base/global.h"
#include "host/debug_output.h"
#include "host/video.h"
#include "platform/display.h"

pixel_buffer::~pixel_buffer() = default;

void pixel_buffer::unlock() {}

memory_bitmap::memory_bitmap(int32_t w, int32_t h, int32_t bpp) {
    width = w;
    height = h;
    bytes_per_pixel = bpp;
    pitch = w * bpp;
    kind = 0;
    // The clamps turn a negative size into an empty block rather than a huge size_t. make_unique
    // zeroes the bytes.
    storage_ = std::make_unique<uint8_t[]>(static_cast<size_t>(std::max(0, w * bpp)) *
                                           static_cast<size_t>(std::max(0, h)));
    pixels = storage_.get();
    owns = 1;
}

// Borrows the caller's block: storage_ stays empty, so nothing is freed here. The block must
// outlive the bitmap and hold h rows of w * bpp bytes without padding.
memory_bitmap::memory_bitmap(int32_t w, int32_t h, int32_t bpp, uint8_t* foreign) {
    width = w;
    height = h;
    bytes_per_pixel = bpp;
    pitch = w * bpp;
    kind = 0;
    pixels = foreign;
    owns = 0;
}

dd_surface::dd_surface(host::video_surface* s) : surface(s) {
    kind = 2;
    if (surface == nullptr) report_direct_draw_failure("GetSurfaceDesc", host::video_result::invalid_object);
    width = surface->width();
    height = surface->height();
    bytes_per_pixel = surface->bytes_per_pixel();
    // The device's own row pitch: it need not be width * bytes.
    pitch = surface->pitch();
}

uint8_t* dd_surface::lock() {
    // A flip handed to the thread swaps the chain's memory under the caller.
    if (surface->is_back_buffer() || surface->is_primary()) wait_for_pending_flip();
    if (surface->is_lost()) {
        // A back buffer belongs to the primary's flip chain and comes back only with it, so the
        // primary is restored instead.
        if (surface->is_back_buffer()) {
            host::video_surface* primary = primary_surface();
            host::video_result r = primary != nullptr ? primary->restore() : host::video_result::invalid_object;
            if (r != host::video_result::ok) report_direct_draw_failure("Front surface restore", r);
        } else {
            host::video_result r = surface->restore();
            if (r != host::video_result::ok) report_direct_draw_failure("Restore", r);
        }
    }
    uint8_t* address = nullptr;
    host::video_result r = surface->lock(&address);
    if (r != host::video_result::ok) report_direct_draw_failure("Lock failed", r);
    return address;
}

void dd_surface::unlock() {
    host::video_result r = surface->unlock();
    if (r != host::video_result::ok) report_direct_draw_failure("Unlock failed", r);
}

dib_surface::dib_surface(int32_t w, int32_t h, int32_t bpp) {
    width = w;
    height = h;
    bytes_per_pixel = bpp;
    // Rows lie bottom-up, so the next row down the screen is lower in memory: 640 pixels of 1 byte
    // give -640.
    pitch = -(w * bpp);
    kind = 1;
    auto put32 = [this](size_t at, uint32_t v) {
        for (size_t i = 0; i < 4; ++i) info_header[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(w));
    // A positive height in a Windows bitmap header means bottom-up rows, in step with the negative
    // pitch.
    put32(8, static_cast<uint32_t>(h));
    info_header[12] = 1;
    info_header[14] = static_cast<uint8_t>(8 * bpp);
    put32(32, 256);
    put32(36, 256);
    // A scattered placeholder until the first palette is set.
    for (size_t i = 0; i < 256; ++i) {
        colour_table[4 * i] = static_cast<uint8_t>((33 * i) % 256);
        colour_table[4 * i + 1] = static_cast<uint8_t>((77 * i) % 256);
        colour_table[4 * i + 2] = static_cast<uint8_t>((55 * i) % 256);
    }
    const size_t size = static_cast<size_t>(std::max(0, w * bpp)) * static_cast<size_t>(std::max(0, h));
    storage_.reset(new (std::nothrow) uint8_t[size]());
    // A zero-byte new succeeds with a pointer that must not be written through, so the size is
    // tested as well.
    if (!storage_ || size == 0) {
        host::debug_output("Err: 8\n");
        // Drawing into a section without memory would write anywhere.
        fatal_error("The windowed display could not get its picture memory");
    }
    bits = storage_.get();
}

// The top row is the last in memory: at 640 x 480 with 1 byte per pixel it starts 640 * 479 =
// 306560 bytes into bits.
uint8_t* dib_surface::lock() { return bits + static_cast<size_t>(row_bytes()) * static_cast<size_t>(height - 1); }
