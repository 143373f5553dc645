#pragma once
// Actor shadows: a textured quad on the ground drawn as a shadow polygon,
// whose texture holds light steps for what lies under it.
#include <array>
#include <cstdint>

#include "base/static_array.h"

struct tmap;

class blob_shadow {
public:
    static constexpr int32_t max_textures = 4;
    // Inside this many texels of the middle the blob darkens what lies under it.
    static constexpr float blob_radius = 14.0f;

    // A bare record: its textures are given to it and stay its giver's.
    blob_shadow() = default;
    // Registered in shadow_list with `count` (1 to 4) textures of its own,
    // each width x height and generated as the blob.
    blob_shadow(int32_t width, int32_t height, int32_t count);
    // Deletes the textures it made and leaves shadow_list, so that nothing
    // walks a shadow that is gone.
    virtual ~blob_shadow();
    blob_shadow(const blob_shadow&) = delete;
    blob_shadow& operator=(const blob_shadow&) = delete;

    virtual float opacity() const { return 0.75f; }

    // Makes the textures (blank tmaps of their own) and generates each.
    void init(int32_t width, int32_t height, int32_t count);
    // Texture i as the blob: light step 1 in the middle rising to 16 just
    // inside the blob radius (2 and 3 taken as 1), 31 (no shadow) beyond.
    void generate_texture(int32_t i);

    // The texels of the texture in use and its size.
    const uint8_t* current_pixels() const;
    uint8_t* current_pixels();

    int32_t width = 32;
    int32_t height = 32;
    int32_t texture_count = 0;
    int32_t current_texture = 0;
    std::array<tmap*, max_textures> tmaps{};

private:
    // Set for the shadows built by init: their textures are theirs to delete.
    int32_t owns_textures_ = 0;
};

// The shadows that own textures, in order of construction.
inline constexpr int32_t shadow_list_capacity = 4;
extern static_array<blob_shadow*> shadow_list;

// At level load: the 3D library's handle of every texture of every
// registered shadow (none while the software renderer draws).
void create_shadow_textures();
// Gives those handles back to the library and forgets them, so that the
// next level makes fresh ones instead of drawing with handles the library
// has dropped.
void release_shadow_textures();

// TODO: the blob, actor and room-light shadow objects, their placement on
// the ground and their drawing need the actors; the shadow fill and the
// outline scan read the one last placed through this.
extern blob_shadow* current_shadow;
