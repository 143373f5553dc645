#include "render/shadow.h"

#include "render/texture.h"

blob_shadow* current_shadow = nullptr;

const uint8_t* blob_shadow::current_pixels() const {
    if (current_texture < 0 || current_texture >= static_cast<int32_t>(tmaps.size())) return nullptr;
    const tmap* map = tmaps[static_cast<size_t>(current_texture)];
    return map != nullptr ? map->current_pixels : nullptr;
}

uint8_t* blob_shadow::current_pixels() {
    if (current_texture < 0 || current_texture >= static_cast<int32_t>(tmaps.size())) return nullptr;
    tmap* map = tmaps[static_cast<size_t>(current_texture)];
    return map != nullptr ? map->current_pixels : nullptr;
}
