#pragma once
// Textures and tmaps: a texture is the texels of one picture (up to 32
// animation frames, each with four levels: full, half, quarter and eighth
// size); a tmap is one placed use of a texture, with the pointers the
// rasterizer reads. Textures load once by name and are shared.
#include <array>
#include <cstdint>
#include <memory>

#include "base/math/vec3.h"
#include "base/static_array.h"

class token_file;

struct texture {
    static constexpr int32_t max_frames = 32;
    // Names of up to 60 characters and the terminating zero.
    static constexpr int32_t name_size = 61;
    // Texel fetches of whole words may read this far past a level's end.
    static constexpr int32_t block_padding = 8;

    // Blocks for `count` frames of `texel_size` bytes per texel, all texels 0:
    // one block per frame holding level 0, then 1, 2 and 3, each level at its
    // own texel size (16-bit levels do not overlap). Each level is the integer
    // half of the one before, at least one texel across.
    void allocate_frames(int32_t frame_count, int32_t width, int32_t height, int32_t texel_size);
    // The index from 1 to 255 seen most often in frame 0's level 3, the lowest
    // on a tie (1 when the level holds only 0).
    void compute_representative_colour();
    // Under 3D hardware, and when there is none yet, the library's handle
    // made from frame 0's level 0.
    uint32_t create_render_texture();
    int32_t level_width(int32_t level) const { return (width >> level) > 1 ? width >> level : 1; }
    int32_t level_height(int32_t level) const { return (height >> level) > 1 ? height >> level : 1; }
    // Bytes of level k of one frame.
    size_t level_size(int32_t level) const;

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

    void set_sizes(int32_t width, int32_t height);
    void place_levels(int32_t frame);
    size_t block_bytes() const;
};

struct tmap {
    // Loads the named texture (or shares it from the cache) into this tmap.
    // The palette name and the levels argument are not consulted: texels are
    // taken as stored and reduced levels are always built. A missing or
    // damaged file throws file_error naming it.
    void load(const char* name, const char* palette_name, int32_t levels, int32_t colour);
    // Shows frame f (wrapped into the frame count): its four level pointers.
    void take_frame(int32_t f);
    // Level 0 of the current frame at (u, v), both wrapped into the texture.
    int32_t texel(int32_t u, int32_t v) const;
    // One tick of the texture's animation (kinds 1 to 4).
    void animate();
    // The frame shown from the next tick on.
    void select_image(int32_t n);
    // Zeroes one texel in every `step` of the current level 0, moving one
    // texel on each time, and marks the texture transparent.
    void perforate(int32_t start, int32_t step);
    // Halves the texture (at least 16 texels both ways): levels 1 to 3 become
    // 0 to 2 and a new level 3 takes every second texel of the old one.
    void halve();
    // Hands the current pixels to the texture's library handle.
    void upload_pixels();
    // Reads one byte of every page of the current level 0.
    void touch_pages() const;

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

private:
    void scroll(int32_t amount);
};

// Every loaded texture in load order.
inline constexpr int32_t texture_cache_capacity = 512;
extern static_array<texture*> texture_cache;
// Every tmap in creation order.
inline constexpr int32_t tmap_list_capacity = 4096;
extern static_array<tmap*> tmap_list;
// The tmaps whose texture animates.
inline constexpr int32_t animated_tmap_list_capacity = 512;
extern static_array<tmap*> animated_tmap_list;

// Below this much physical memory every loaded texture is halved.
inline constexpr uint64_t texture_memory_threshold = 0x1400000;
// The machine's physical memory as start-up recorded it in the game
// configuration, or from the host when nothing was recorded.
uint64_t texture_physical_memory();

// The texture log ("TMAPS.TXT") the level loaders open: with "diagfiles" a
// line per new texture with its size and the running total. Setting a log
// restarts the total; null ends the logging.
void set_texture_log(token_file* log);

// A tmap that owns a new blank texture: one frame, all four levels present,
// every texel 0, marked transparent. The tag is not consulted (callers pass 1).
tmap* create_empty_tmap(int32_t width, int32_t height, int32_t tag);
// Loads (or shares) the named texture with its reduced levels and places it:
// extent, origin (stored with x negated) and axis. Null when the tmap list is
// full; file_error when the texture cannot be loaded.
tmap* create_tmap(const char* name, const char* palette_name, const vec3& extent, const vec3& origin, int32_t axis,
                  int32_t levels, int32_t colour);
// The same with no placement.
tmap* create_tmap_from_texture(const char* name, const char* palette_name);
// A copy of the source's placement showing colour variant `colour`: the
// picture "<folder>\color<colour>\<file>" when it exists, else the source's
// own texture. A null new_tmap is made here. Null when the tmap list is full.
tmap* texture_color_variant(tmap* new_tmap, const tmap* source, int32_t colour);
// Takes the tmap out of both lists and frees it, with its texture when it
// owns it.
void delete_tmap(tmap* map);
tmap* get_tmap(int32_t index);
// Frees every cached texture, newest first, then gives back the shadows'
// library handles and, under 3D hardware, every library texture. The tmaps
// stay listed; those that showed a freed texture are left without one rather
// than pointing at it.
void free_all_textures();
// One animation tick of every animated tmap (once per step of play).
void animate_textures();
// The animation counter of every scrolling (kind 2) tmap.
void set_texture_scroll(int32_t amount);
