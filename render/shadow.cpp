#include "render/shadow.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "render/render_library.h"
#include "render/texture.h"

static_array<blob_shadow*> shadow_list(shadow_list_capacity);
blob_shadow* current_shadow = nullptr;

blob_shadow::blob_shadow(int32_t new_width, int32_t new_height, int32_t count) {
    // Beyond the list's capacity a shadow stays without textures: one
    // outside the list would keep handles nobody gives back.
    if (!shadow_list.add(this)) return;
    init(new_width, new_height, count);
}

blob_shadow::~blob_shadow() {
    if (current_shadow == this) current_shadow = nullptr;
    if (owns_textures_ != 0)
        for (tmap*& map : tmaps) {
            delete_tmap(map);
            map = nullptr;
        }
    for (int32_t i = shadow_list.count() - 1; i >= 0; --i) {
        if (shadow_list[i] != this) continue;
        for (int32_t j = i + 1; j < shadow_list.count(); ++j) shadow_list[j - 1] = shadow_list[j];
        shadow_list.remove_last();
        break;
    }
}

void blob_shadow::init(int32_t new_width, int32_t new_height, int32_t count) {
    width = new_width;
    height = new_height;
    texture_count = std::clamp(count, 1, max_textures);
    current_texture = 0;
    owns_textures_ = 1;
    for (int32_t i = 0; i < texture_count; ++i) {
        tmaps[static_cast<size_t>(i)] = create_empty_tmap(width, height, 1);
        generate_texture(i);
    }
}

void blob_shadow::generate_texture(int32_t i) {
    if (i < 0 || i >= max_textures) return;
    tmap* map = tmaps[static_cast<size_t>(i)];
    if (map == nullptr || map->texture == nullptr || map->current_pixels == nullptr) return;
    uint8_t* texels = map->current_pixels;
    const float cx = static_cast<float>(width) * 0.5f;
    const float cy = static_cast<float>(height) * 0.5f;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const float dx = static_cast<float>(x) - cx;
            const float dy = static_cast<float>(y) - cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            int32_t value = 31;
            if (d < blob_radius) {
                value = static_cast<int32_t>(d / blob_radius * 16.0f + 1.0f);
                if (value == 2 || value == 3) value = 1;
            }
            texels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                static_cast<uint8_t>(value);
        }
    map->texture->transparent = 1;
}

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

namespace {

template <class Step>
void for_each_shadow_texture(Step step) {
    for (blob_shadow* shadow : shadow_list) {
        if (shadow == nullptr) continue;
        const int32_t count = std::clamp(shadow->texture_count, 0, blob_shadow::max_textures);
        for (int32_t i = 0; i < count; ++i) {
            tmap* map = shadow->tmaps[static_cast<size_t>(i)];
            if (map != nullptr && map->texture != nullptr) step(*map->texture);
        }
    }
}

}  // namespace

void create_shadow_textures() {
    for_each_shadow_texture([](texture& t) { t.create_render_texture(); });
}

void release_shadow_textures() {
    for_each_shadow_texture([](texture& t) {
        if (t.render_handle != 0) release_render_texture(t.render_handle);
        t.render_handle = 0;
    });
}
