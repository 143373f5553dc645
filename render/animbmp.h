#pragma once
// An animated bitmap: a picture that holds frames of one size and shows one
// at a time, moved on by the wall clock at the rate its .ban file gives.
// Menu backgrounds and buttons, the arrow, the sky and animated textures use
// it. A .ban file is text: "nframes = n", "trcol = c", "rate = r",
// "repeat = word", then n frame names relative to the .ban file's folder;
// a '/' at the start of a value runs a comment to the end of its line.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "render/bitmap.h"

class animbmp : public bitmap_imp {
public:
    // Frames per second that a .ban file may ask for: 1000 / rate must be at
    // least one millisecond.
    static constexpr int32_t max_rate = 1000;

    animbmp();
    // Loads the name (a .ban, .bmp or .tga) at the mip level (0..3) and
    // restarts it forward.
    animbmp(const char* name, int32_t transparent, int32_t mip_level);
    // One blank frame of that size.
    animbmp(int32_t width, int32_t height, int32_t transparent, int32_t bytes_per_pixel);
    animbmp(const animbmp& other);
    animbmp& operator=(const animbmp& other);
    ~animbmp() override;

    // Frees everything and loads the name as the name constructor does, with
    // no transparency.
    void reopen(const char* name, int32_t mip_level);
    // One BMP picture from an open file becomes the single frame.
    void read(std::FILE* file);
    // Loads `name`. A bad .ban throws file_error "animbmp::open(): syntax
    // error in <name>" (or "unexpected EOF"); a frame that cannot be found
    // "Bummer:  couldn't open <frame>". On a failure the animation is left
    // empty.
    void open(int32_t mip_level);
    // From the last frame when direction is negative, else from the first.
    void restart(int32_t direction);
    // Moves on by the clock; 1 when the frame shown may have changed (always
    // on the first call after a restart).
    int32_t advance();
    // One step of `step` frames; 1 when the frame changed.
    int32_t step_frame();
    // At the end the animation runs towards (the repeat mode is not asked).
    bool is_finished() const;

    int32_t rate = 0;
    int32_t repeat = 0;
    int32_t animating = 0;
    int32_t step = 1;
    std::string name;
    int32_t frame_count = 0;
    int32_t current_frame = 0;
    int32_t clock_reset = 0;
    int32_t time_left = 0;
    int32_t last_time = 0;
    std::vector<std::unique_ptr<uint8_t[]>> frames;

private:
    void open_ban(const std::string& folder, int32_t mip_level);
    void add_frame(const std::string& ban_name, std::unique_ptr<uint8_t[]> block);
    void free_frames();
    void show_current();
    size_t frame_bytes() const;
};
