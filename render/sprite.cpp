/*
 * Turns a world position into a screen rectangle and fills it from a texture, either through the
 * 3D renderer or row by row in software. Control runs project, clip, draw: projection yields
 * corners in sixteenths of a pixel, clipping trims them together with the texture rectangle and
 * sets on_screen, and drawing trusts both. The software path shifts the corners to whole pixels in
 * place, so each software draw needs a fresh project before it. Rows reach the span routines
 * through the one shared sprite_span block. Sprites made with the full constructor join
 * sprite_list, which the stepping and mass deletion walk.
 */
#include "render/sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/errors.h"
#include "base/global.h"
#include "host/files.h"
#include "render/frame_buffer.h"
#include "render/render_library.h"
#include "render/spans.h"
#include "render/texture.h"

sprite_world_hooks sprite_hooks;
static_array<sprite*> sprite_list(sprite_list_capacity);

namespace {

// Truncation toward zero kept inside int32 (NaN gives 0): a sprite far off
// to the side of a near camera projects beyond any screen.
int32_t trunc_bounded(float v) {
    // Only NaN differs from itself. It has to go first, since it would fail both range tests below
    // and reach a cast that is undefined for it.
    if (!(v == v)) return 0;
    // 2147483520 is the largest float below 2^31; the next one up is 2^31 itself, which int32
    // cannot hold.
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483520.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// a - b without overflow: a rectangle projected far beyond the screen has
// corners at the ends of int32.
float difference(int32_t a, int32_t b) { return static_cast<float>(static_cast<int64_t>(a) - b); }

// Depth as unsigned 16.16 fixed point: 0.5 becomes 32768 and 1.0 becomes 65536. Negative values
// and NaN give 0, and large ones stop at the highest value instead of wrapping.
uint32_t depth_units(float d) {
    const double v = static_cast<double>(d) * 65536.0;
    if (!(v > 0.0)) return 0;
    if (v >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(v);
}

// Lowest byte first whatever the machine's own order, so the saved words read back the same
// everywhere; get_word is the exact inverse.
void put_word(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
    at[2] = static_cast<uint8_t>(v >> 16);
    at[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t get_word(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

// Copies the bit pattern, not the value, so a float passes through save and restore unchanged.
uint32_t float_bits(float f) {
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float bits_float(uint32_t u) {
    float f = 0.0f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

}  // namespace

sprite::sprite() = default;

// A null velocity means standing still. The width also serves as the object's size, and the height
// plays no part in that.
sprite::sprite(tmap* texture_map, float w, float h, float, const vec3& at, const vec3* moving, uint32_t flag_word,
               int32_t entity_id)
    : position(at), velocity(moving != nullptr ? *moving : vec3{}), size(w), id(entity_id), width(w), height(h),
      map(texture_map) {
    flags.assign(flag_word);
    // The constructor has no result to return, so a full list shows only in active being 0 and in
    // the sprite not being the last entry.
    if (!sprite_list.add(this)) active = 0;
}

sprite::~sprite() {
    if (map != nullptr) delete_tmap(map);
    map = nullptr;
    // The base leaves its room here.
    if (base != nullptr && release_base != nullptr) release_base(base);
    base = nullptr;
    // Closes the gap by moving later entries down one, which keeps creation order. A sprite that
    // never got into the list finds no match and changes nothing.
    for (int32_t i = 0; i < sprite_list.count(); ++i) {
        if (sprite_list[i] != this) continue;
        for (int32_t j = i + 1; j < sprite_list.count(); ++j) sprite_list[j - 1] = sprite_list[j];
        sprite_list.remove_last();
        break;
    }
}

void sprite::render(const camera_view& view) {
    if (active == 0) return;
    project(view);
    draw();
}

bool sprite::is_translucent() const { return flags.test_bit(flag_translucent) != 0; }

// The viewer looks along negative z, so anything nearer than 5 units or behind the eye is
// rejected. That also keeps the division by z below away from zero.
void sprite::project(const camera_view& view) {
    world_position = position;
    view_position = view.to_view(world_position);
    const float z = view_position.z;
    // Also false for NaN.
    if (!(z <= -5.0f)) {
        // Only the flag is cleared; the corners keep their earlier values, and draw must not use
        // them while it is 0.
        on_screen = 0;
        return;
    }
    // Sixteenths of a pixel per world unit at this distance. Since z is negative, the remaining
    // factors must multiply to a negative number for k, and so the projected size, to be positive.
    const float k = view.projection_factor / z * focal_length() * 16.0f;
    centre_x = trunc_bounded(view_position.x * k + static_cast<float>(view_centre.cx) * 16.0f);
    // Screen y grows downward while view y grows upward, hence the subtraction where x adds.
    centre_y = trunc_bounded(static_cast<float>(view_centre.cy) * 16.0f - view_position.y * k);
    // Nearer sprites get larger values: z = -1024 gives 1.0 and z = -2048 gives 0.5.
    depth = -1.0f / (z / 1024.0f);
    projected_width = width * k;
    projected_height = height * k;
    clip();
}

void sprite::clip() {
    // The window is scaled to the same sixteenths as the corners, so an edge at pixel 100 is
    // compared as 1600.
    const int32_t left = clip_window.xmin * 16;
    const int32_t right = clip_window.xmax * 16;
    const int32_t top = clip_window.ymin * 16;
    const int32_t bottom = clip_window.ymax * 16;
    // The far corner is measured from the truncated near one: centre 1600 with a projected width
    // of 320 gives x0 = 1440 and x1 = 1760.
    x0 = trunc_bounded(static_cast<float>(centre_x) - projected_width * 0.5f);
    x1 = trunc_bounded(static_cast<float>(x0) + projected_width);
    y0 = trunc_bounded(static_cast<float>(centre_y) - projected_height * 0.5f);
    y1 = trunc_bounded(static_cast<float>(y0) + projected_height);
    const ::texture* t = map != nullptr ? map->texture : nullptr;
    const float texture_width = t != nullptr ? static_cast<float>(t->width) : 0.0f;
    const float texture_height = t != nullptr ? static_cast<float>(t->height) : 0.0f;
    // The texture rectangle runs between the centres of the outer texels, so a 64 texel width maps
    // from 0.5 to 63.5 and does not sample past either edge.
    texture_left = 0.5f;
    texture_top = 0.5f;
    texture_right = texture_width - 0.5f;
    texture_bottom = texture_height - 0.5f;
    // Merely touching the window still passes, which can leave a rectangle of no width;
    // prepare_rows turns that away later.
    if (!(right >= x0 && left <= x1 && bottom >= y0 && top <= y1)) {
        on_screen = 0;
        return;
    }
    // Each cut keeps the texture in step with the rectangle; a cut edge
    // implies the rectangle has a width there, so no span is empty.
    if (left > x0) {
        texture_left = texture_right - difference(x1, left) / difference(x1, x0) *
                                           (texture_right - texture_left);
        x0 = left;
    }
    // Works from the left edge as already cut. Continuing that example with right = 80,
    // texture_right becomes 32 + 31.5 * 80 / 160 = 47.75.
    if (right < x1) {
        texture_right = texture_left + (texture_right - texture_left) * difference(right, x0) /
                                           difference(x1, x0);
        x1 = right;
    }
    if (top > y0) {
        texture_top = texture_bottom - difference(y1, top) / difference(y1, y0) *
                                           (texture_bottom - texture_top);
        y0 = top;
    }
    if (bottom < y1) {
        texture_bottom = texture_top + (texture_bottom - texture_top) * difference(bottom, y0) /
                                           difference(y1, y0);
        y1 = bottom;
    }
    on_screen = 1;
}

void sprite::draw() {
    if (active == 0 || on_screen == 0) return;
    // The 3D path takes the corners still in sixteenths and returns before the software code can
    // shift them. Each setting changed for this sprite is put back after the draw, so the next one
    // starts from the usual state.
    if (render_3d_on != 0) {
        const bool translucent = is_translucent();
        const bool no_blend = flags.test_bit(flag_no_depth_test) != 0;
        if (translucent) set_render_translucency(1, 0.45f, 0);
        if (no_blend) set_render_blend(0);
        draw_sprite_3d(*this, 0);
        if (no_blend) set_render_blend(1);
        if (translucent) set_render_translucency(0, 1.0f, 0);
        return;
    }
    if (is_translucent())
        draw_translucent();
    else
        draw_plain();
}

bool sprite::prepare_rows() {
    // Shifting rounds down, so 1447 becomes 90. It happens before any check, so even a refused
    // sprite has lost its sixteenths; a second call without project would turn 1440 into 90 and
    // then 5.
    x0 >>= 4;
    y0 >>= 4;
    x1 >>= 4;
    y1 >>= 4;
    const frame_buffer& fb = frame_buffer_object;
    if (map == nullptr || map->texture == nullptr || map->current_pixels == nullptr || fb.pixels == nullptr ||
        fb.depth == nullptr)
        return false;
    // The row walk steps through the texture one byte per texel, so other formats are refused.
    if (map->texture->texel_size != 1) return false;
    // The clip window lies inside the frame when the configuration is sane;
    // a rectangle outside the frame or the depth buffer is not drawn at all.
    const int32_t frame_width = std::min(fb.width(), fb.depth_width);
    // The right edge is exclusive and the bottom edge inclusive, which is why x1 may equal the
    // frame width but y1 must stay below the frame height.
    const int32_t frame_height = std::min(fb.height(), fb.depth_height);
    return x1 > x0 && y1 >= y0 && x0 >= 0 && y0 >= 0 && x1 <= frame_width && y1 < frame_height;
}

namespace {

// Rows y0 to y1 of a prepared sprite: the span block gets its depth, start
// and count, then for each row its frame and depth rows and, through `row`,
// the start of the texture row that v falls on.
template <class Row>
void walk_sprite_rows(const sprite& sp, Row row) {
    const frame_buffer& fb = frame_buffer_object;
    const ::texture& t = *sp.map->texture;
    // A sprite one row high has no distance to divide by, so its step is zero.
    const float dv = sp.y1 > sp.y0 ? (sp.texture_bottom - sp.texture_top) / difference(sp.y1, sp.y0) : 0.0f;
    const int32_t pitch = fb.pitch();
    sprite_span_block& s = sprite_span;
    // The bias counts in whole depth units, above the 16 fraction bits: bias 3 with depth 0.5
    // gives 196608 + 32768 = 229376. One value serves the whole sprite.
    s.depth_value = (fb.depth_bias << 16) + depth_units(sp.depth);
    s.start_x = sp.x0;
    // With x0 = 90 and x1 = 110 this is 19, covering pixels 90 to 109. It would go negative for an
    // empty row, which prepare_rows has excluded.
    s.count_less_one = sp.x1 - sp.x0 - 1;
    float v = sp.texture_top;
    for (int32_t y = sp.y0; y <= sp.y1; ++y) {
        // Repeated addition of dv gathers rounding error, so the row is held inside the texture.
        const int32_t texel_row = std::clamp(static_cast<int32_t>(v), 0, t.height - 1);
        s.destination = fb.pixels + static_cast<ptrdiff_t>(pitch) * y;
        s.depth = fb.depth + static_cast<ptrdiff_t>(fb.depth_width) * y;
        // The callback runs last, once the block holds this row's destination and depth; it adds
        // the source fields and calls the span routine.
        row(sp.map->current_pixels + static_cast<ptrdiff_t>(texel_row) * t.width);
        v += dv;
    }
}

// Texels per pixel across the sprite.
float texel_step(const sprite& sp) { return (sp.texture_right - sp.texture_left) / difference(sp.x1, sp.x0); }

}  // namespace

void sprite::draw_plain() {
    if (!prepare_rows()) return;
    sprite_span_block& s = sprite_span;
    // u in 32.32: the whole texels and the fraction whose carry moves one more.
    const auto whole_left = static_cast<int32_t>(texture_left);
    // For texture_left = 32.25 the whole part is 32 and the fraction is 0x40000000, a quarter of
    // 2^32.
    const auto fraction_left = static_cast<uint32_t>((texture_left - static_cast<float>(whole_left)) * 4294967296.0);
    const float du = texel_step(*this);
    // The steps are set once for all rows, so a span routine must leave them alone. A step of 1.75
    // splits into 1 and three quarters of 2^32.
    s.source_step = static_cast<int32_t>(du);
    s.fraction_step = static_cast<uint32_t>((du - static_cast<float>(s.source_step)) * 4294967296.0);
    const bool keyed = flags.test_bit(flag_no_depth_test) == 0;
    walk_sprite_rows(*this, [&](const uint8_t* texels) {
        // The source and fraction are set again for every row, because each row starts from the
        // same left edge in a new texture row.
        s.source = texels + whole_left;
        s.fraction = fraction_left;
        if (keyed)
            sprite_span_keyed();
        else
            sprite_span_plain();
    });
}

void sprite::draw_translucent() {
    if (!prepare_rows()) return;
    sprite_span_block& s = sprite_span;
    // u in 16.16 from the row's start.
    const auto position_left = static_cast<int32_t>(texture_left * 65536.0f);
    s.position_step = static_cast<int32_t>(texel_step(*this) * 65536.0f);
    // The source stays at the start of the texture row, since the 16.16 position already includes
    // the whole texels to skip.
    walk_sprite_rows(*this, [&](const uint8_t* texels) {
        s.source = texels;
        s.position = position_left;
        sprite_span_translucent();
    });
}

// The record is the base part, then 24 bytes of words, then 32 bytes of name. restore reads in the
// same order, so any change here must be matched there.
void sprite::save(host::file_stream& stream) const {
    if (sprite_hooks.save_base != nullptr) sprite_hooks.save_base(*this, stream);
    std::array<uint8_t, saved_words_size> words{};
    put_word(&words[0], static_cast<uint32_t>(on_screen));
    put_word(&words[4], static_cast<uint32_t>(reserved));
    put_word(&words[8], float_bits(width));
    put_word(&words[12], float_bits(height));
    put_word(&words[16], static_cast<uint32_t>(room_found));
    put_word(&words[20], static_cast<uint32_t>(active));
    stream.write(words.data(), words.size());
    // A longer texture name is cut to fit the field with its terminator.
    std::array<char, saved_name_size> name{};
    if (map != nullptr && map->texture != nullptr) {
        const char* from = map->texture->name.data();
        // Stops at 31 characters at most and also at the end of the source array, so the last byte
        // of the zeroed field remains a terminator.
        const size_t n = strnlen(from, std::min(map->texture->name.size(), saved_name_size - 1));
        std::memcpy(name.data(), from, n);
    }
    stream.write(name.data(), name.size());
}

void sprite::restore(host::file_stream& stream) {
    if (sprite_hooks.restore_base != nullptr) sprite_hooks.restore_base(*this, stream);
    std::array<uint8_t, saved_words_size> words{};
    // Both blocks are read before any field below is assigned, so a short read throws with those
    // fields as the base hook left them.
    if (stream.read(words.data(), words.size()) != words.size()) throw file_error("Save file corrupt.");
    std::array<char, saved_name_size> name{};
    if (stream.read(name.data(), name.size()) != name.size()) throw file_error("Save file corrupt.");
    // The field need not hold a terminator.
    name.back() = '\0';
    on_screen = static_cast<int32_t>(get_word(&words[0]));
    reserved = static_cast<int32_t>(get_word(&words[4]));
    width = bits_float(get_word(&words[8]));
    height = bits_float(get_word(&words[12]));
    room_found = static_cast<int32_t>(get_word(&words[16]));
    active = static_cast<int32_t>(get_word(&words[20]));
    // The old tmap is released first because the pointer is about to be replaced, and the sprite
    // is its owner.
    if (map != nullptr) delete_tmap(map);
    map = create_tmap(name.data(), "misc\\pal172.col", {45.0f, 45.0f, 45.0f}, {0.0f, 180.0f, 0.0f}, 0, 1, 0);
}

void sprite::read_sprite_file(const char* name, const char* palette_name, const char* folder) {
    std::vector<sprite_texture_record> records;
    // A missing hook counts as a failed read, and the short-circuit keeps the null pointer from
    // being called.
    if (sprite_hooks.read_texture_records == nullptr || !sprite_hooks.read_texture_records(name, records)) {
        std::printf("(sprite) Couldn't open file %s\n", name != nullptr ? name : "");
        std::fflush(stdout);
        fatal_error("error in sprite::read_sprite_file(char*,char*,char*)");
    }
    const std::string prefix = folder != nullptr ? folder : "";
    const vec3 still{};
    for (const sprite_texture_record& r : records) {
        // Joined without a separator, so the folder must bring its own trailing one.
        const std::string texture_name = prefix + r.texture_name;
        tmap* texture_map = create_tmap(texture_name.c_str(), palette_name, r.first, r.second, r.axis, 1, 0);
        // The record's first vector supplies width and height, its second the position. The sprite
        // starts at rest, with no flags and id -1.
        auto* s = new sprite(texture_map, r.first.x, r.first.y, 0.0f, r.second, &still, 0, -1);
        // A successful constructor puts the sprite last in the list, so anything else there means
        // it was refused. Deleting it also frees its tmap.
        if (sprite_list.count() == 0 || sprite_list[sprite_list.count() - 1] != s) {
            // The list is full: a level sprite nobody owns is not kept.
            delete s;
            continue;
        }
        if (sprite_hooks.update_room != nullptr) sprite_hooks.update_room(*s);
        s->room_found = 1;
    }
}

void delete_all_sprites() {
    // Goes backwards because each deletion moves later entries down; the entries still to be
    // visited keep their indexes.
    for (int32_t i = sprite_list.count() - 1; i >= 0; --i) {
        sprite* s = sprite_list[i];
        if (s->flags.test_bit(sprite::flag_kept) == 0) delete s;
    }
}

void update_sprites() {
    if (sprite_hooks.step == nullptr) return;
    // A step may end a sprite (it leaves the list), so the list is read afresh.
    for (int32_t i = 0; i < sprite_list.count(); ++i) {
        sprite* s = sprite_list[i];
        if (s->active != 0) sprite_hooks.step(*s);
    }
}
