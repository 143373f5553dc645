#pragma once
// A missile pack: up to 12 projectiles of one .PRJ file that an actor
// releases from points around its limbs and fires at one target, each after
// a short random delay. At most six packs exist; each joins the list when
// built. A pack does not own its projectiles: the projectile list does.
#include <array>
#include <cstdint>

#include "base/math/vec3.h"
#include "events/script_position.h"

class actor;
class projectile;

class missile_pack {
public:
    static constexpr int32_t list_capacity = 6;
    static constexpr int32_t capacity = 12;
    // The countdown of a projectile that is not armed.
    static constexpr int32_t unarmed = 10;

    // count is kept within 0 to 12. Throws (and leaves no pack in the list)
    // when the list is full or the file does not load; the projectiles made
    // before a failure stay in the projectile list, which frees them.
    missile_pack(const char* file, int32_t count, int32_t keep_relative, float spread, float delay, float rate,
                 float lifetime_factor);
    ~missile_pack();
    missile_pack(const missile_pack&) = delete;
    missile_pack& operator=(const missile_pack&) = delete;

    // origins holds count points.
    void arm(const vec3* origins, const script_position& target);
    void release(int32_t i);
    void fire(int32_t i);
    void update();
    void set_ignored(actor* a, int32_t add);
    void unlist();

    static void update_all();
    static void delete_all();

    int32_t count = 0;
    float spread = 0.0f;
    int32_t keep_relative = 0;
    // Steps between a release and its firing; 0 never fires.
    int32_t fire_delay = 0;
    int32_t stretch_rate = 0;
    std::array<projectile*, capacity> missiles{};
    std::array<int32_t, capacity> countdown{};
    std::array<vec3, capacity> origin{};
    std::array<script_position, capacity> target{};
    std::array<vec3, capacity> jitter{};
    std::array<int32_t, capacity> released{};
    int32_t light_a = 0, light_b = 0;
};

struct missile_pack_list {
    std::array<missile_pack*, missile_pack::list_capacity> entries{};
    int32_t count = 0;
    // Whether the list still holds it: the game's deletion frees them all,
    // so a fighter's pointer may be stale.
    bool holds(const missile_pack* pack) const {
        for (int32_t i = 0; i < count; ++i)
            if (entries[static_cast<size_t>(i)] == pack) return true;
        return false;
    }
};
extern missile_pack_list g_missile_packs;
