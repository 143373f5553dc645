/*
 * Keeps the list of overlays and draws the visible ones once per frame. An overlay enters the list
 * when constructed and leaves it when destroyed, so the list holds plain pointers and owns
 * nothing. An actor meter is an overlay placed on one of four corner panels and shown from the
 * start.
 */
#include "render/actor_meter.h"

#include <algorithm>
#include <array>

namespace {

// The program's overlays, in the order they were made.
std::array<overlay*, overlay::list_capacity> g_overlays{};
int32_t g_overlay_count = 0;

}  // namespace

overlay::overlay() { enter_list(); }

overlay::overlay(const rect& r) : area(r), visible(1) { enter_list(); }

void overlay::enter_list() {
    // A full list draws no more overlays; the overlay itself still works.
    if (g_overlay_count < list_capacity) g_overlays[static_cast<size_t>(g_overlay_count++)] = this;
}

overlay::~overlay() {
    auto* end = g_overlays.begin() + g_overlay_count;
    auto* found = std::find(g_overlays.begin(), end, this);
    // Not found means the list was full when this overlay was made.
    if (found == end) return;
    // Closing the gap keeps the drawing order: A, B, C without B becomes A, C.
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
    // An unknown corner gives a default rect.
    if (corner < 0 || corner >= static_cast<int32_t>(corners.size())) return rect{};
    rect r{};
    r.x0 = corners[static_cast<size_t>(corner)][0];
    r.y0 = corners[static_cast<size_t>(corner)][1];
    return r;
}

actor_meter::actor_meter(::actor* shown, int32_t corner) : overlay(corner_panel(corner)), target_actor(shown) {}
