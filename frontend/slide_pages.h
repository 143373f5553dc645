#pragma once
// Slides: pages that show one full-screen picture and go on to a fixed next
// page on a key or a click, or, fading, by themselves after some seconds.
#include <array>
#include <cstdint>

#include "ui/page.h"

class slide_page : public page {
public:
    explicit slide_page(const char* background, page* next_page = nullptr);
    int32_t mouse_pressed(int32_t x, int32_t y) override;
    int32_t typed_char(int32_t key) override;

    int32_t seconds = 0;
    uint32_t start_time = 0;  // clock of the first update; 0 until then
    page* escape_page = nullptr;
    std::array<char, 128> text{};
    int32_t text_x = 0;
    int32_t text_y = 0;
    int32_t fade_mode = 0;  // 0 none, 1 in and out, 2 in only, 3 out only
    int32_t music_track = 0;
};

class fading_slide : public slide_page {
public:
    fading_slide(const char* background, int32_t seconds, page* next_page, page* escape,
                 int32_t fade_mode, int32_t music_track);
    void open() override;
    void close() override;
    int32_t typed_char(int32_t key) override;
    void update() override;

private:
    bool full_brightness_shown_ = false;
};

// The palette level a fading slide shows t ms after its start, in percent;
// above 100 is full brightness, shown once.
int32_t fade_level(int32_t fade_mode, int32_t seconds, int32_t t);

// The start-up logo chain; the first is the program's first page.
extern fading_slide publisher_logo_slide;
extern fading_slide developer_logo_slide;
extern fading_slide scheme_logo_slide;
extern fading_slide big_logo_slide;

extern fading_slide exit_splash_chain;
extern fading_slide menu_splash_chain;
