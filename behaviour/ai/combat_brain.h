#pragma once
// The second layer of the AI brains: the operations that turn a wish (be
// over there, face that way, is that ground safe) into the fighter's
// turning, forward and sideways drives. It never starts scripts.
#include <cstdint>

#include "base/math/vec3.h"
#include "behaviour/ai/focus_brain.h"

class polygon;

namespace steer {
inline constexpr int32_t keep_from_allies = 1;
inline constexpr int32_t face_travel = 2;
inline constexpr int32_t check_way = 4;
inline constexpr int32_t brake = 8;
}  // namespace steer

class combat_brain : public focus_brain {
public:
    explicit combat_brain(::actor* driven);

    void turn_toward_angle(int32_t h);
    void turn_toward_point(float x, float y, float z);
    void turn_toward_focus();
    // 0 when the way check failed (drives untouched), else 1.
    int32_t move_to(const vec3& target, int32_t flags, int32_t slow, int32_t stop, float factor);
    void avoid_fixtures(const vec3& goal);
    int32_t is_bad_ground(float x, float y, float z, int32_t check_steep, polygon* floor);
    int32_t is_bad_floor(const polygon* p) const;
    int32_t arrived(float x, float y, float z, float radius) const;
    int32_t bad_ground_ahead(int32_t frames, int32_t check_steep);
    void close_in(float preferred);
    void back_away();
    void back_away_turning();

    polygon* floor_polygon = nullptr;
    int32_t blocked = 0;
    float braking_distance = 0.0f;
    int32_t touching = 0;

protected:
    // The actor's heading in [0, 256).
    float own_heading() const;

private:
    // A step away from the focus with the given steering flags.
    void step_back(int32_t flags);
};

// The surface kind some races may stand on (3), as the world keeps it.
// TODO: the world's polygons carry their surface kind with the level
// loader's typed layout; until then every polygon is of kind 0.
int32_t polygon_surface_kind(const polygon& p);
// The up component of the polygon's plane normal, from its first corners.
float polygon_normal_y(const polygon& p);
