#pragma once
// Textures and tmaps: a texture is the texels of one picture (up to 32
// animation frames, each with four levels: full, half, quarter and eighth
// size); a tmap is one placed use of a texture, with the pointers the
// rasterizer reads.
#include <array>
#include <cstdint>
#include <memory>

#include "base/math/vec3.h"
#include "base/static_array.h"

struct texture {
    static constexpr int32_t max_frames = 32;
    static constexpr int32_t name_size = 61;
    // Texel fetches of whole words may read this far past a level's end.
    static constexpr int32_t block_padding = 8;

    // Blocks for `count` frames of `texel_size` bytes per texel, all texels 0:
    // one block per frame holding level 0, then 1, 2 and 3. Each level is the
    // integer half of the one before, at least one texel across.
    void allocate_frames(int32_t frame_count, int32_t width, int32_t height, int32_t texel_size);
    // The index from 1 to 255 seen most often in frame 0's level 3, the lowest
    // on a tie (1 when the level holds only 0).
    void compute_representative_colour();
    int32_t level_width(int32_t level) const { return (width >> level) > 1 ? width >> level : 1; }
    int32_t level_height(int32_t level) const { return (height >> level) > 1 ? height >> level : 1; }

    std::array<char, name_size> name{};
    int32_t transparent = 0;
    int32_t has_levels = 0;
    int32_t frame_count = 0;
    int32_t animation_kind = 0;
    int32_t rate = 0;
    int32_t frame_step = 0;
    int32_t reference_count = 0;
    // levels[k][f]: level k of frame f.
    std::array<std::array<uint8_t*, max_frames>, 4> levels{};
    int32_t width = 0;
    int32_t height = 0;
    int32_t width2 = 0;
    int32_t height2 = 0;
    int32_t width4 = 0;
    int32_t height4 = 0;
    int32_t width8 = 0;
    int32_t height8 = 0;
    int32_t representative_colour = 0;
    int32_t colour_variant = 0;
    uint32_t render_handle = 0;
    int32_t texel_size = 1;

    std::array<std::unique_ptr<uint8_t[]>, max_frames> blocks;
};

struct tmap {
    // Shows frame f (wrapped into the frame count): its four level pointers.
    void take_frame(int32_t f);
    // Level 0 of the current frame at (u, v), both wrapped into the texture.
    int32_t texel(int32_t u, int32_t v) const;

    // Drawn flat while this is above the game configuration's view size.
    int32_t detail_threshold = 0;
    vec3 extent{};
    // Stored with its x negated.
    vec3 origin{};
    // 0 the y-z plane, 1 the x-z plane, 2 the x-y plane.
    int32_t axis = 0;
    int32_t animation_counter = 0;
    int32_t current_frame = 0;
    int32_t rate = 0;
    int32_t frame_step = 0;
    int32_t ticks_per_frame = 0;
    int32_t texel_size = 1;
    // The rasterizer picks the reduced level from it.
    float level_scale = 1.0f / 32.0f;
    uint8_t* current_pixels = nullptr;
    std::array<uint8_t*, 4> level_pixels{};
    int32_t owns_texture = 0;
    ::texture* texture = nullptr;
};

// Every tmap in creation order.
inline constexpr int32_t tmap_list_capacity = 4096;
extern static_array<tmap*> tmap_list;

// A tmap that owns a new blank texture: one frame, all four levels present,
// every texel 0, marked transparent. The tag is not consulted (callers pass 1).
// TODO: the render handle under 3D hardware (the 3D library is not built yet).
tmap* create_empty_tmap(int32_t width, int32_t height, int32_t tag);
// Loads (or shares) the named texture with its reduced levels and places it:
// extent, origin (stored with x negated) and axis.
// TODO: the texture loader (.ban, .txm, .bmp, .iff) comes with the picture
// readers; until then no texture loads and the result is null.
tmap* create_tmap(const char* name, const char* palette_name, const vec3& extent, const vec3& origin, int32_t axis,
                  int32_t levels, int32_t colour);
// Takes the tmap out of the list and frees it, with its texture when it owns it.
void delete_tmap(tmap* map);
tmap* get_tmap(int32_t index);
