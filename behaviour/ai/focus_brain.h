#pragma once
// The first layer of every AI brain: once a frame it finds the actor's focus,
// the nearest enemy, and measures it in the few numbers the later decisions
// use: distance, heading in the world and bearing from the actor's facing, a
// coarse sector, a coarse range class and the enemy's radius.
#include <array>
#include <cstdint>

#include "base/math/vec3.h"
#include "behaviour/brains/brain.h"

class fighter;
class entity;
class room;

// A breakable of the level as the AI sees it: the room it stands in, its
// fixture (null once gone) and its size.
struct ai_breakable {
    class room* room = nullptr;
    entity* body = nullptr;
    float size = 0.0f;
};

// The level's breakables in creation order; the level fills it as its
// breakables are made and once a step after they move.
struct ai_breakable_list {
    static constexpr int32_t capacity = 64;
    std::array<ai_breakable, capacity> items{};
    int32_t count = 0;
};
extern ai_breakable_list g_ai_breakables;

class focus_brain : public brain {
public:
    static constexpr int32_t sector_capacity = 4;

    explicit focus_brain(::actor* driven);

    void set_actor(::actor* driven) override;
    void reset() override;

    void update_focus();
    int32_t range_class(float d);
    // 256ths of a turn, truncated: the world heading of (x, z), y ignored.
    int32_t heading_of(float x, float y, float z) const;
    // The same in the actor's own frame (0 straight ahead).
    int32_t bearing_of(float x, float y, float z) const;
    int32_t sector_of_bearing(int32_t b) const;
    int32_t sector_of(float x, float y, float z) const;
    // Fills the focus fields from a breakable; false when none qualifies.
    bool focus_on_breakable();
    // The focus actor's position, else the breakable's fixture, else the
    // actor's own; a breakable whose fixture went counts as none.
    vec3 focus_position() const;

    // The driven actor as a fighter; null for any other kind.
    fighter* body = nullptr;

    float distance = 0.0f;
    fighter* focus = nullptr;
    ai_breakable* focus_breakable = nullptr;
    vec3 offset{};
    float offset_y = 0.0f;
    float distance_3d = 0.0f;
    int32_t bearing = 0;
    int32_t heading = 0;
    int32_t sector = 0;
    int32_t range_class_ = 0;
    float focus_radius = 0.0f;
    float own_radius = 0.0f;
    int32_t sector_count = sector_capacity;
    std::array<int32_t, sector_capacity> sector_limits{20, 70, 187, 237};

private:
    void measure_offset(const vec3& to);
};

// The fighter words the AI reads whose meaning the fighter keeps: the body's
// height, its climb (the step it may take), its base height and the two
// reach words whose sum is the too-close distance.
float ai_height_word(const fighter& f);
float ai_climb_word(const fighter& f);
float ai_base_height_word(const fighter& f);
float ai_too_close_distance(const fighter& f);
