// A fighter's missile pack: built by a script, fired from points around the
// fighter's limbs.
#include <array>

#include "actors/fighter.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "actors/missile_pack.h"
#include "base/global.h"
#include "world/polygonal_body.h"

void fighter::add_missile_pack(const char* file, int32_t count, int32_t keep_relative, float spread, float delay,
                               float rate, float lifetime_factor) {
    auto* pack = new ::missile_pack(file, count, keep_relative, spread, delay, rate, lifetime_factor);
    if (g_missile_packs.holds(missile_pack)) delete missile_pack;
    missile_pack = pack;
    pack->set_ignored(this, 1);
}

void fighter::launch_missile_pack(const script_position& target, int32_t row) {
    if (!g_missile_packs.holds(missile_pack)) {
        missile_pack = nullptr;
        return;
    }
    const auto present = [&](int32_t r) {
        const limb* l = r >= 0 && r < limb_slot_count ? limb_table[static_cast<size_t>(r)] : nullptr;
        return l != nullptr && l->body != nullptr ? l : nullptr;
    };
    bool any = false;
    for (int32_t r = limb_row::torso; r <= limb_row::head; ++r) any = any || present(r) != nullptr;
    std::array<vec3, ::missile_pack::capacity> points{};
    for (int32_t i = missile_pack->count - 1; i >= 0; --i) {
        // A fixed row whose limb is gone falls back to the random rows; a
        // body with none of them fires from its own position.
        const limb* l = present(row);
        while (l == nullptr && any) l = present(limb_row::torso + runtime_rand() % 9);
        vec3 at = l != nullptr ? l->body->position : position_;
        at.z += static_cast<float>(runtime_rand() % 10 - 5);
        at.y += static_cast<float>(runtime_rand() % 10 - 5);
        at.x += static_cast<float>(runtime_rand() % 10 - 5);
        points[static_cast<size_t>(i)] = at;
    }
    missile_pack->arm(points.data(), target);
}
