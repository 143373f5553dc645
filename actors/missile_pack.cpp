/*
 * Runs a pack's projectiles through a timed cycle of waiting, release and firing. arm gives each
 * one an origin, a target, a jitter and a random countdown; update lowers the countdowns once a
 * call, places a projectile at its origin when its countdown drops below zero and launches it when
 * the fire delay is used up. Below zero the countdown doubles as the time since release.
 */
#include "actors/missile_pack.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "actors/projectile.h"
#include "base/global.h"
#include "actors/free_weapon.h"
#include "world/moving_object.h"

missile_pack_list g_missile_packs{};

missile_pack::missile_pack(const char* file, int32_t n, int32_t keep, float spread_scale, float delay, float rate,
                           float lifetime_factor)
    : count(std::clamp(n, 0, capacity)),
      spread(spread_scale),
      keep_relative(keep),
      fire_delay(static_cast<int32_t>(delay * 100.0f)),
      stretch_rate(static_cast<int32_t>(rate)) {
    // This test and the projectile loads both come before the pack is listed, so a throw leaves no
    // pointer to an unfinished pack.
    if (g_missile_packs.count >= list_capacity) throw std::runtime_error("Too many missile packs.");
    countdown.fill(unarmed);
    for (int32_t i = 0; i < count; ++i) {
        auto p = std::make_unique<projectile>(file, -1);
        p->lifetime_frames = static_cast<int32_t>(static_cast<float>(p->lifetime_frames) * lifetime_factor);
        // The projectile list owns it from here.
        missiles[static_cast<size_t>(i)] = p.release();
    }
    g_missile_packs.entries[static_cast<size_t>(g_missile_packs.count++)] = this;
}

missile_pack::~missile_pack() { unlist(); }

// Does nothing when the pack is not listed, which lets delete_all unlist a pack first and its
// destructor call this again.
void missile_pack::unlist() {
    auto& e = g_missile_packs.entries;
    const auto end = e.begin() + g_missile_packs.count;
    const auto it = std::find(e.begin(), end, this);
    if (it == end) return;
    std::move(it + 1, end, it);
    e[static_cast<size_t>(--g_missile_packs.count)] = nullptr;
}

void missile_pack::arm(const vec3* origins, const script_position& aim) {
    for (int32_t i = 0; i < count; ++i) {
        const auto k = static_cast<size_t>(i);
        origin[k] = origins != nullptr ? origins[i] : vec3{};
        countdown[k] = runtime_rand() % 10;
        if (i == 0) {
            jitter[k] = {};
        } else {
            // Each axis gets -20 to 19 times the spread: with 0.5, from -10 to 9.5.
            const float x = static_cast<float>(runtime_rand() % 40 - 20) * spread;
            const float y = static_cast<float>(runtime_rand() % 40 - 20) * spread;
            const float z = static_cast<float>(runtime_rand() % 40 - 20) * spread;
            jitter[k] = {x, y, z};
        }
        // A kept aim is resolved again at each use; otherwise the point it gives now is stored.
        target[k] = keep_relative != 0 ? aim : script_position(aim.resolve(), -1);
        released[k] = 0;
    }
}

void missile_pack::release(int32_t i) {
    const auto k = static_cast<size_t>(i);
    projectile* p = missiles[k];
    if (p == nullptr) return;
    // Activation comes first because it zeroes the positions, which would undo the placement
    // below.
    p->activate(p->body != nullptr ? p->body->room() : p->in_room);
    moving_object_world& world = moving_world();
    // No floor below the origin: the projectile keeps the room it had.
    if (polygon* floor = world.find_floor_polygon(origin[k], nullptr, {})) {
        p->in_room = world.room_of(*floor);
        if (p->body != nullptr) p->body->set_room(p->in_room);
    }
    p->set_placement(origin[k], so3{});
    if (p->body != nullptr) p->body->previous_position = origin[k];
    p->light_a = light_a;
    p->light_b = light_b;
    released[k] = 1;
    // A bolt is heard as it appears; the others when they are fired.
    if (p->type == projectile_file::magic_bolt) p->start_flight_sound();
}

void missile_pack::fire(int32_t i) {
    const auto k = static_cast<size_t>(i);
    if (missiles[k] != nullptr) missiles[k]->launch(target[k].resolve() + jitter[k] - origin[k]);
}

void missile_pack::update() {
    for (int32_t i = 0; i < count; ++i) {
        const auto k = static_cast<size_t>(i);
        // A countdown of 3 reaches -1 on the fourth update and releases there. With a fire_delay
        // of 25 the launch comes at -25, 24 updates later.
        if (countdown[k] < unarmed) --countdown[k];
        if (countdown[k] >= 0) continue;
        if (released[k] == 0) release(i);
        projectile* p = missiles[k];
        if (p == nullptr) continue;
        if (p->launched == 0 && fire_delay + countdown[k] == 0) fire(i);
        // A bolt grows the longer it has been out, pointing at its target.
        if (p->active != 0 && p->type == projectile_file::magic_bolt) {
            // With a stretch_rate of 5 the factor is 1.0 on the release step, where the countdown
            // is -1, and grows by 0.5 a step.
            p->stretch(0.1f * static_cast<float>(stretch_rate) * static_cast<float>(1 - countdown[k]));
            p->orient_along(target[k].resolve() + jitter[k] - origin[k]);
        }
    }
}

void missile_pack::set_ignored(actor* a, int32_t add) {
    for (int32_t i = 0; i < count; ++i)
        if (projectile* p = missiles[static_cast<size_t>(i)]) p->set_ignored(a, add);
}

void missile_pack::update_all() {
    for (int32_t i = 0; i < g_missile_packs.count; ++i) g_missile_packs.entries[static_cast<size_t>(i)]->update();
}

void missile_pack::delete_all() {
    while (g_missile_packs.count > 0) {
        missile_pack* p = g_missile_packs.entries[0];
        p->unlist();
        delete p;
    }
}
