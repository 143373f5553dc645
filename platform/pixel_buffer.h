#pragma once
// Anything frames are drawn into: a memory block, a device surface or the
// windowed display's bottom-up section. Drawing code sees only width,
// height, pitch, bytes per pixel and the address `lock` returns.
#include <array>
#include <cstdint>
#include <memory>


namespace host {
class video_surface;
}

class pixel_buffer {
public:
    virtual ~pixel_buffer();
    // The top-left pixel, valid until unlock.
    virtual uint8_t* lock() = 0;
    virtual void unlock();
    int32_t row_bytes() const { return pitch < 0 ? -pitch : pitch; }

    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;  // negative for a bottom-up surface
    int32_t bytes_per_pixel = 0;
    int32_t kind = 0;   // 0 memory bitmap, 1 DIB section, 2 device surface
};

class memory_bitmap : public pixel_buffer {
public:
    memory_bitmap(int32_t width, int32_t height, int32_t bytes_per_pixel);
    memory_bitmap(int32_t width, int32_t height, int32_t bytes_per_pixel, uint8_t* foreign);
    uint8_t* lock() override { return pixels; }

    uint8_t* pixels = nullptr;
    int32_t owns = 0;

private:
    std::unique_ptr<uint8_t[]> storage_;
};

// A device surface; the display that made it releases it.
class dd_surface : public pixel_buffer {
public:
    explicit dd_surface(host::video_surface* surface);
    uint8_t* lock() override;
    void unlock() override;

    host::video_surface* surface = nullptr;
};

// The windowed display's picture: rows stored bottom-up with a colour table.
class dib_surface : public pixel_buffer {
public:
    dib_surface(int32_t width, int32_t height, int32_t bytes_per_pixel);
    uint8_t* lock() override;

    std::array<uint8_t, 40> info_header{};
    std::array<uint8_t, 1024> colour_table{};  // blue, green, red, reserved
    uint8_t* bits = nullptr;

private:
    std::unique_ptr<uint8_t[]> storage_;
};
