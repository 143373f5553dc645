#include "render/actor_meter.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "render/camera_view.h"
#include "render/palette_manager.h"
#include "render/render_library.h"
#include "render/sprite.h"
#include "render/texture.h"

namespace {

// The program's overlays, in the order they were made.
std::array<overlay*, overlay::list_capacity> g_overlays{};
int32_t g_overlay_count = 0;

}  // namespace

// --- Overlays ---------------------------------------------------------------

overlay::overlay() { enter_list(); }

overlay::overlay(const rect& r) : area(r), visible(1) { enter_list(); }

void overlay::enter_list() {
    // A full list draws no more overlays; the overlay itself still works.
    if (g_overlay_count < list_capacity) g_overlays[static_cast<size_t>(g_overlay_count++)] = this;
}

overlay::~overlay() {
    auto* end = g_overlays.begin() + g_overlay_count;
    auto* found = std::find(g_overlays.begin(), end, this);
    if (found == end) return;
    std::copy(found + 1, end, found);
    g_overlays[static_cast<size_t>(--g_overlay_count)] = nullptr;
}

void draw_overlays() {
    for (int32_t i = 0; i < g_overlay_count; ++i)
        if (g_overlays[static_cast<size_t>(i)]->visible != 0) g_overlays[static_cast<size_t>(i)]->draw();
}

int32_t overlay_count() { return g_overlay_count; }

rect corner_panel(int32_t corner) {
    // Top-left corners; their other corner is (0, 0).
    constexpr std::array<std::array<int32_t, 2>, 4> corners{{{5, 5}, {263, 5}, {5, 155}, {263, 155}}};
    if (corner < 0 || corner >= static_cast<int32_t>(corners.size())) return rect{};
    rect r{};
    r.x0 = corners[static_cast<size_t>(corner)][0];
    r.y0 = corners[static_cast<size_t>(corner)][1];
    return r;
}

// --- The meters' shared bars ------------------------------------------------

namespace {

constexpr int32_t bar_first_row = 1;
constexpr int32_t bar_rows = 6;
// Bars float this far above the fighter, in its height values.
constexpr float bar_raise = 0.6f;
// The treading bar sits this far above the health bar.
constexpr float tread_bar_above = 5.0f;

struct meter_bars {
    int32_t meters = 0;
    std::array<sprite*, actor_meter::sprite_count> sprites{};
    int32_t next = 0;
    // The standard colours the textures were painted with: -1 before the first.
    int32_t border = -1;
    int32_t fill = -1;
    int32_t empty = -1;
};
meter_bars bars;

void make_bars() {
    const vec3 nowhere{};
    for (sprite*& s : bars.sprites) {
        tmap* map = create_empty_tmap(actor_meter::texture_width, actor_meter::texture_height, 1);
        // Kept when the level's sprites are deleted: the cast frees them
        // with its meters.
        s = new sprite(map, actor_meter::sprite_width, actor_meter::sprite_height, 0.0f, nowhere, nullptr,
                       1u << sprite::flag_kept, -1);
    }
    bars.next = 0;
    bars.border = bars.fill = bars.empty = -1;
}

void release_bars() {
    for (sprite*& s : bars.sprites) {
        delete s;
        s = nullptr;
    }
}

bool paintable(const tmap& map) {
    const texture* t = map.texture;
    return map.current_pixels != nullptr && t != nullptr && t->texel_size == 1 &&
           t->width >= actor_meter::texture_width && t->height >= actor_meter::texture_height;
}

// A new palette moves the standard colours: every texture takes the new
// black as its border (the bars are painted afresh as they are drawn).
void repaint_when_colours_change() {
    if (bars.border == colour_black && bars.fill == colour_green && bars.empty == colour_red) return;
    for (sprite* s : bars.sprites) {
        if (s == nullptr || s->map == nullptr || !paintable(*s->map)) continue;
        const texture& t = *s->map->texture;
        std::memset(s->map->current_pixels, colour_black, static_cast<size_t>(t.width) * static_cast<size_t>(t.height));
    }
    bars.border = colour_black;
    bars.fill = colour_green;
    bars.empty = colour_red;
}

}  // namespace

void set_meter_bar(tmap& map, float fraction, int32_t fill_colour) {
    if (!paintable(map)) return;
    // Beyond full health the bar stays full; NaN reads as empty.
    const float f = fraction > 0.0f ? std::min(fraction, 1.0f) : 0.0f;
    const int32_t n = static_cast<int32_t>(f * static_cast<float>(actor_meter::bar_length));
    const int32_t pitch = map.texture->width;
    for (int32_t row = bar_first_row; row < bar_first_row + bar_rows; ++row) {
        uint8_t* at = map.current_pixels + static_cast<ptrdiff_t>(row) * pitch + 1;
        std::memset(at, fill_colour, static_cast<size_t>(n));
        std::memset(at + n, colour_red, static_cast<size_t>(actor_meter::bar_length - n));
    }
}

int32_t meter_count() { return bars.meters; }

sprite* meter_sprite(int32_t i) {
    return i >= 0 && i < actor_meter::sprite_count ? bars.sprites[static_cast<size_t>(i)] : nullptr;
}

int32_t next_meter_sprite() { return bars.next; }

// --- Actor meters -----------------------------------------------------------

actor_meter::actor_meter(std::unique_ptr<meter_target> shown, int32_t corner)
    : overlay(corner_panel(corner)),
      target_actor(shown != nullptr ? shown->get_actor() : nullptr),
      target(std::move(shown)) {
    if (bars.meters++ == 0) make_bars();
}

actor_meter::~actor_meter() {
    if (--bars.meters == 0) release_bars();
}

void actor_meter::draw() {
    if (target == nullptr) return;
    const meter_target& t = *target;
    if (t.in_cast() == 0 || t.is_alive() == 0) return;
    const int32_t hero = t.is_hero();
    if (hero == 0 && t.every_meter_shown() == 0) return;
    if (t.follows_objective() != 0) return;
    float current = 0.0f;
    float maximum = 0.0f;
    t.health(current, maximum);
    const float fraction = maximum > 0.0f ? current / maximum : 0.0f;
    draw_bar(fraction, colour_green, bar_raise * t.height(), hero != 0 ? bar_look::hero : bar_look::other);
}

void actor_meter::draw_tread() {
    if (target == nullptr || target->treading() == 0) return;
    draw_bar(target->tread_fraction(), colour_blue, bar_raise * target->height() + tread_bar_above, bar_look::tread);
}

void actor_meter::draw_bar(float fraction, int32_t fill_colour, float raise, bar_look look) {
    repaint_when_colours_change();
    sprite* s = bars.sprites[static_cast<size_t>(bars.next)];
    bars.next = (bars.next + 1) % sprite_count;
    if (s == nullptr) return;
    if (s->map != nullptr) set_meter_bar(*s->map, fraction, fill_colour);
    s->position = target->position() + vec3{0.0f, raise, 0.0f};
    if (s->active == 0 || render_camera == nullptr) return;
    s->project(*render_camera);
    if (render_3d_on != 0) {
        // The bar changes every frame: its texels go up with each draw.
        if (look != bar_look::tread) set_render_blend(look == bar_look::hero ? 0 : 1);
        draw_sprite_3d(*s, 1);
        if (look != bar_look::tread) set_render_blend(1);
        return;
    }
    // The hero's bar shows through whatever stands in front of it.
    if (look == bar_look::hero) s->flags.set_bit(sprite::flag_no_depth_test, 1);
    s->draw();
    if (look == bar_look::hero) s->flags.set_bit(sprite::flag_no_depth_test, 0);
}
