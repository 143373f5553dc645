/*
 * Supplies the null movie's answers, finished at once and with nothing to draw, and keeps the
 * single palette pointer. The palette is not owned here: whoever connects one must disconnect it
 * before destroying it.
 */
#include "platform/movie_player.h"

namespace {
movie_palette* g_movie_palette = nullptr;
}

movie_player::~movie_player() = default;
int32_t movie_player::advance() { return 0; }
int32_t movie_player::finished() { return 1; }
int32_t movie_player::frame_count() { return 0; }
int32_t movie_player::draw(movie_picture&) { return 0; }
int32_t movie_player::width() { return 0; }
int32_t movie_player::height() { return 0; }
int32_t movie_player::bits_per_pixel() { return 8; }

movie_palette::~movie_palette() = default;

void set_movie_palette(movie_palette* palette) { g_movie_palette = palette; }
movie_palette* current_movie_palette() { return g_movie_palette; }
