/*
 * Copies a placed texture under another colour variant, blanks its texels in phases for a fade,
 * and reads them through ahead of use. Texels are cleared in place, so whatever shares the texture
 * object fades with it; a map that must fade alone needs the copy first. Frame loops stop at
 * texture::max_frames as well as at the texture's own frame count.
 */
#include "world/body_textures.h"

#include <cstring>

#include "render/texture.h"

namespace {

// Both factors are widened before the multiplication, so the product is formed in size_t and not
// in 32 bits.
size_t level_texels(const texture& t, int32_t level) {
    return static_cast<size_t>(t.level_width(level)) * static_cast<size_t>(t.level_height(level));
}

}  // namespace

tmap* body_texture_variant(const tmap* source, int32_t colour) {
    if (source == nullptr) return nullptr;
    auto* map = new tmap(*source);
    if (source->texture != nullptr) {
        const texture& from = *source->texture;
        auto* made = new texture{};
        made->name = from.name;
        made->transparent = from.transparent;
        made->animation_kind = from.animation_kind;
        made->rate = from.rate;
        made->frame_step = from.frame_step;
        // The buffers must exist before the copy below; a level that is null on either side is
        // passed over.
        made->allocate_frames(from.frame_count, from.width, from.height, from.texel_size);
        for (int32_t f = 0; f < from.frame_count && f < texture::max_frames; ++f)
            for (int32_t k = 0; k < 4; ++k) {
                const uint8_t* in = from.levels[static_cast<size_t>(k)][static_cast<size_t>(f)];
                uint8_t* out = made->levels[static_cast<size_t>(k)][static_cast<size_t>(f)];
                if (in != nullptr && out != nullptr)
                    std::memcpy(out, in, level_texels(from, k) * static_cast<size_t>(from.texel_size));
            }
        made->has_levels = from.has_levels;
        made->representative_colour = from.representative_colour;
        made->colour_variant = colour;
        made->reference_count = 1;
        // Replaces the pointer that the copied tmap took over from source. The new texture's count
        // of 1 belongs to this map.
        map->texture = made;
        map->owns_texture = 1;
        map->take_frame(source->current_frame);
    } else {
        map->owns_texture = 0;
    }
    tmap_list.add(map);
    return map;
}

void dissolve_body_texture(tmap* map, int32_t step, int32_t steps) {
    if (map == nullptr || map->texture == nullptr || steps <= 0) return;
    texture& t = *map->texture;
    t.transparent = 1;
    for (int32_t f = 0; f < t.frame_count && f < texture::max_frames; ++f)
        for (int32_t k = 0; k < 4; ++k) {
            uint8_t* texels = t.levels[static_cast<size_t>(k)][static_cast<size_t>(f)];
            if (texels == nullptr) continue;
            const size_t n = level_texels(t, k);
            const auto size = static_cast<size_t>(t.texel_size);
            // With steps 4, step 6 starts at texel 2 and clears 2, 6, 10 and so on; four
            // successive steps clear them all.
            for (size_t i = static_cast<size_t>(step % steps); i < n; i += static_cast<size_t>(steps))
                std::memset(texels + i * size, 0, size);
        }
}

void touch_body_texture(const tmap* map) {
    if (map == nullptr || map->texture == nullptr) return;
    const texture& t = *map->texture;
    // volatile makes the compiler keep reads whose result nobody uses.
    volatile uint8_t sink = 0;
    for (int32_t f = 0; f < t.frame_count && f < texture::max_frames; ++f) {
        const uint8_t* texels = t.levels[0][static_cast<size_t>(f)];
        if (texels == nullptr) continue;
        const size_t n = level_texels(t, 0) * static_cast<size_t>(t.texel_size);
        // For 10000 bytes the offsets read are 0, 4096 and 8192.
        for (size_t i = 0; i < n; i += 4096) sink = static_cast<uint8_t>(sink + texels[i]);
    }
    (void)sink;
}
