/*
 * Plays RHX movies by giving the library its callbacks once and then stepping it at each draw. The
 * constructor stops other sounds, sets the library up, opens the file and prepares the movie. A
 * draw publishes the caller's picture in movie_frame_bitmap and steps the library, whose
 * show-frame callback copies the changed part of the frame there. That picture is shared by the
 * whole file, so one movie draws at a time. Any nonzero step result ends the movie.
 */
#include "platform/rhx_movie.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "host/debug_output.h"
#include "host/video.h"
#include "platform/rhx/rhx.h"
#include "platform/sound_system.h"

namespace {

// The caller's picture for the length of one draw; the show-frame callback
// writes into it.
movie_picture movie_frame_bitmap;
int32_t g_library_set_up = 0;

// Indexed by -code - 1, so the order must follow the library's codes: -1 is the first entry and -8
// the eighth, RHX_ERR_BADFMT.
constexpr std::array<const char*, 12> k_result_names = {
    "RHX_ERR_EOF", "RHX_ERR_IO",       "RHX_ERR_SYNC",   "RHX_ERR_SND",    "RHX_ERR_NF",   "RHX_ERR_GFX_FIT",
    "RHX_ERR_GFX_FAIL", "RHX_ERR_BADFMT", "RHX_ERR_GFX_CLR", "RHX_ERR_PREP", "RHX_ERR_DD", "RHX_ERR_LOST"};

void* rhx_alloc_callback(uint32_t size) { return new uint8_t[size](); }

void rhx_free_callback(void* pointer) { delete[] static_cast<uint8_t*>(pointer); }

// A short read counts as a failure: only the full count answers 1.
int32_t rhx_read_callback(void* file, void* destination, uint32_t count) {
    auto* ref = static_cast<data_file_ref*>(file);
    return ref->read(destination, count) == count ? 1 : 0;
}

// Copies the changed rectangle into the caller's picture where it lies in the
// frame, the frame centred in the picture and clipped to it: a frame larger
// than the picture keeps its middle.
int32_t rhx_show_frame_callback(host::video_surface* surface, int32_t pitch, int32_t buffer_height, int32_t x,
                                int32_t y, int32_t width, int32_t height, int32_t, int32_t, int32_t) {
    uint8_t* locked = nullptr;
    const host::video_result r = surface->lock(&locked);
    if (r != host::video_result::ok) return static_cast<int32_t>(r);
    const movie_picture& to = movie_frame_bitmap;
    width = std::min(width, pitch - x);
    height = std::min(height, buffer_height - y);
    if (to.pixels != nullptr && to.bytes_per_pixel == 1 && x >= 0 && y >= 0 && width > 0 && height > 0) {
        // A 320 x 240 frame in a 320 x 200 picture gives row -20 for y = 0, so twenty source rows
        // are skipped and frame rows 20 to 219 are copied.
        int32_t row = (to.height - buffer_height) / 2 + y;
        int32_t column = (to.width - pitch) / 2 + x;
        int32_t skip_rows = 0;
        int32_t skip_columns = 0;
        if (row < 0) {
            skip_rows = -row;
            row = 0;
        }
        if (column < 0) {
            skip_columns = -column;
            column = 0;
        }
        const int32_t rows = std::min(height - skip_rows, to.height - row);
        const int32_t columns = std::min(width - skip_columns, to.width - column);
        const uint8_t* from = locked + static_cast<intptr_t>(y + skip_rows) * pitch + x + skip_columns;
        for (int32_t i = 0; i < rows && columns > 0; ++i, from += pitch)
            std::memcpy(to.row(row + i) + column, from, static_cast<size_t>(columns));
    }
    return static_cast<int32_t>(surface->unlock());
}

void rhx_palette_callback(const uint8_t* table, int32_t first, int32_t count) {
    movie_palette* palette = current_movie_palette();
    if (palette == nullptr || count <= 0) return;
    // The end is taken before first is clamped, so first = -2 with count 5 still ends at 3 and
    // sets entries 0 to 2. The table is indexed from colour 0, not from first.
    const int32_t end = std::min(first + count, 256);
    first = std::max(first, 0);
    for (int32_t i = first; i < end; ++i)
        palette->set_color(table[3 * i], table[3 * i + 1], table[3 * i + 2], i);
    palette->recompute(0, 256);
    palette->upload(first, end);
}

}  // namespace

int32_t rhx_volume_for_gain(float gain) {
    // Each halving of the gain takes off 1000: 1 gives 0 and 0.5 gives -1000. Zero has no finite
    // logarithm and goes straight to the floor.
    double volume = gain > 0.0f ? 1000.0 * std::log2(static_cast<double>(gain)) : -10000.0;
    if (volume < -10000.0) volume = -10000.0;
    return static_cast<int32_t>(volume);
}

const char* rhx_result_name(int32_t code) {
    if (code > -1 || code < -12) return nullptr;
    return k_result_names[static_cast<size_t>(-code - 1)];
}

void rhx_movie::setup_library() {
    if (g_library_set_up != 0) return;
    SetMemoryCallbacks(rhx_alloc_callback, rhx_free_callback);
    SetShowFrameCallback(rhx_show_frame_callback);
    SetReadCallback(rhx_read_callback);
    SetPaletteCallback(rhx_palette_callback);
    SetScreen(320, 240, 320, 0, nullptr, 0, 0, nullptr, 0);
    SetSoundDevice(sound_device());
    SetDirectDraw(&host::video());
    g_library_set_up = 1;
}

rhx_movie::rhx_movie(const char* name) {
    stop_all_sounds();
    setup_library();
    file.open(name, 0);
    // The read callback gets the address of this member back as its file, so the file is opened
    // first and the object must stay in place until EndMovie.
    PrepMovie(&file, -1, -1, 0);
    SetSoundVolume(rhx_volume_for_gain(g_sound_volume));
}

rhx_movie::rhx_movie() : finished_flag(1) {}

rhx_movie::~rhx_movie() {
    if (file) EndMovie();
}

int32_t rhx_movie::draw(movie_picture& target) {
    movie_frame_bitmap = target;
    const int32_t r = StepMovie();
    movie_frame_bitmap = movie_picture{};
    if (r == 0) return 1;
    if (const char* name = rhx_result_name(r)) host::debug_output(name);
    finished_flag = 1;
    return 1;
}
