#pragma once
// The base of the movie players. The cut-scene page holds a player through a
// counted handle, asks it each frame whether a new picture is due, lets it
// draw into the page's picture and drops it when it reports the end. A
// player made by the base alone is the null movie: finished at once.
#include <cstdint>

// The picture a movie draws into: the page's drawing target as the front end
// hands it down (the picture classes live above this layer).
struct movie_picture {
    uint8_t* pixels = nullptr;  // the top row
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;  // bytes from a row to the next; negative for bottom-up rows
    int32_t bytes_per_pixel = 1;

    uint8_t* row(int32_t y) const { return pixels + static_cast<intptr_t>(stride) * y; }
};

class movie_player {
public:
    movie_player() = default;
    virtual ~movie_player();
    movie_player(const movie_player&) = delete;
    movie_player& operator=(const movie_player&) = delete;

    // Nonzero when a new frame is ready and the page must redraw.
    virtual int32_t advance();
    // Nonzero when the movie has ended or cannot play.
    virtual int32_t finished();
    // Frames in the movie, when known.
    virtual int32_t frame_count();
    // Draws the current frame; nonzero when it drew.
    virtual int32_t draw(movie_picture& target);
    virtual int32_t width();
    virtual int32_t height();
    virtual int32_t bits_per_pixel();

    // Held by the page's handle; the handle that drops the last deletes.
    int32_t reference_count = 1;
};

// What the players change of the page palette. The palette manager lives
// above this layer and connects itself at start-up; until then palette
// changes go nowhere and true-colour frames map to entry 0.
class movie_palette {
public:
    virtual ~movie_palette();
    // 6-bit components.
    virtual void set_color(uint8_t r, uint8_t g, uint8_t b, int32_t index) = 0;
    // Ranges are first to end, end excluded.
    virtual void recompute(int32_t first, int32_t end) = 0;
    virtual void upload(int32_t first, int32_t end) = 0;
    // The page palette's entry nearest to each 15-bit colour (red in the top
    // five bits, blue in the lowest): 32768 entries, valid until the next call.
    virtual const uint8_t* colour_lookup() = 0;
};

void set_movie_palette(movie_palette* palette);
// Null while nothing is connected.
movie_palette* current_movie_palette();
