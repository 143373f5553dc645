#pragma once
// Actor shadows: a textured quad on the ground drawn as a shadow polygon,
// whose texture holds light steps for what lies under it.
#include <array>
#include <cstdint>

struct tmap;

class blob_shadow {
public:
    virtual ~blob_shadow() = default;
    virtual float opacity() const { return 0.75f; }

    // The texels of the texture in use and its size.
    const uint8_t* current_pixels() const;
    uint8_t* current_pixels();

    int32_t width = 32;
    int32_t height = 32;
    int32_t texture_count = 0;
    int32_t current_texture = 0;
    std::array<tmap*, 4> tmaps{};
};

// TODO: the three shadow objects, their textures, placement and drawing are
// not built yet; the shadow fill and the outline scan read the one last
// placed through this.
extern blob_shadow* current_shadow;
