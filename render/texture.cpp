#include "render/texture.h"

#include <algorithm>
#include <cstddef>

static_array<tmap*> tmap_list(tmap_list_capacity);

namespace {

int32_t halved(int32_t size, int32_t level) { return std::max(size >> level, 1); }

size_t level_bytes(int32_t width, int32_t height, int32_t level) {
    return static_cast<size_t>(halved(width, level)) * static_cast<size_t>(halved(height, level));
}

}  // namespace


void texture::allocate_frames(int32_t count, int32_t new_width, int32_t new_height, int32_t new_texel_size) {
    count = std::clamp(count, 1, max_frames);
    new_width = std::max(new_width, 1);
    new_height = std::max(new_height, 1);
    width = new_width;
    height = new_height;
    width2 = width / 2;
    height2 = height / 2;
    width4 = width / 4;
    height4 = height / 4;
    width8 = width / 8;
    height8 = height / 8;
    texel_size = new_texel_size == 2 ? 2 : 1;
    frame_count = count;
    // Sized exactly rather than as 85/64 of level 0, so sizes below 8 still fit.
    size_t texels = 0;
    for (int32_t k = 0; k < 4; ++k) texels += level_bytes(width, height, k);
    const size_t block_size = texels * static_cast<size_t>(texel_size) + block_padding;
    for (int32_t f = 0; f < max_frames; ++f) {
        const auto fi = static_cast<size_t>(f);
        blocks[fi].reset();
        for (auto& level : levels) level[fi] = nullptr;
        if (f >= count) continue;
        blocks[fi] = std::make_unique<uint8_t[]>(block_size);
        uint8_t* at = blocks[fi].get();
        for (int32_t k = 0; k < 4; ++k) {
            levels[static_cast<size_t>(k)][fi] = at;
            at += level_bytes(width, height, k) * static_cast<size_t>(texel_size);
        }
    }
    has_levels = 1;
}

void texture::compute_representative_colour() {
    std::array<int32_t, 256> counts{};
    const uint8_t* level3 = levels[3][0];
    if (level3 != nullptr && texel_size == 1) {
        const size_t n = level_bytes(width, height, 3);
        for (size_t i = 0; i < n; ++i) ++counts[level3[i]];
    }
    int32_t best = 1;
    for (int32_t c = 2; c < 256; ++c) {
        if (counts[static_cast<size_t>(c)] > counts[static_cast<size_t>(best)]) best = c;
    }
    representative_colour = best;
}

void tmap::take_frame(int32_t f) {
    if (texture == nullptr || texture->frame_count <= 0) return;
    const int32_t count = texture->frame_count;
    f %= count;
    if (f < 0) f += count;
    current_frame = f;
    for (size_t k = 0; k < 4; ++k) level_pixels[k] = texture->levels[k][static_cast<size_t>(f)];
    current_pixels = level_pixels[0];
}

int32_t tmap::texel(int32_t u, int32_t v) const {
    if (texture == nullptr || current_pixels == nullptr) return 0;
    const int32_t w = texture->width;
    const int32_t h = texture->height;
    // A remainder in place of repeated additions: the same texel, in one step.
    u %= w;
    if (u < 0) u += w;
    v %= h;
    if (v < 0) v += h;
    const size_t i = static_cast<size_t>(v) * static_cast<size_t>(w) + static_cast<size_t>(u);
    if (texel_size == 2) return current_pixels[2 * i] | (current_pixels[2 * i + 1] << 8);
    return current_pixels[i];
}

tmap* create_empty_tmap(int32_t width, int32_t height, int32_t tag) {
    (void)tag;
    auto* made = new ::texture{};
    made->allocate_frames(1, width, height, 1);
    made->transparent = 1;
    made->reference_count = 1;
    auto* map = new tmap{};
    map->texture = made;
    map->owns_texture = 1;
    map->take_frame(0);
    tmap_list.add(map);
    return map;
}

tmap* create_tmap(const char*, const char*, const vec3&, const vec3&, int32_t, int32_t, int32_t) { return nullptr; }

void delete_tmap(tmap* map) {
    if (map == nullptr) return;
    for (int32_t i = tmap_list.count() - 1; i >= 0; --i) {
        if (tmap_list[i] != map) continue;
        for (int32_t j = i + 1; j < tmap_list.count(); ++j) tmap_list[j - 1] = tmap_list[j];
        tmap_list.remove_last();
        break;
    }
    // TODO: the animated tmap list and the render handle, with the texture loader.
    if (map->owns_texture != 0) delete map->texture;
    delete map;
}

tmap* get_tmap(int32_t index) {
    if (index < 0 || index >= tmap_list.count()) return nullptr;
    return tmap_list[index];
}
