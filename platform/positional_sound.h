#pragma once
// Sounds at a place in the world: the volume falls off along a curve with the
// distance from the listening point, and the pan follows the direction from
// the camera. Looping ones are copied into a live pool and re-aimed every
// frame; one-shot ones keep the volume and pan they started with.
#include <array>
#include <cstdint>
#include <memory>

#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "platform/sound_system.h"

struct fall_off_curve {
    float distance_factor = 0.0f;  // a
    float distance_offset = 0.0f;  // b
    float distance_peg = 0.0f;     // c
    float sound_minimum = 0.0f;    // d, radians
    float normaliser = 1.0f;

    static fall_off_curve make(float a, float b, float c, float d);
    // atan(b / a) - d + pi/2, after an edit of the four values.
    void recompute();
    // 1 up to the peg, falling to 0 at c + b + a cot(d).
    float gain(float x) const;
};

inline constexpr int32_t near_curve = 0;
inline constexpr int32_t far_curve = 1;
extern std::array<fall_off_curve, 2> g_fall_off_curves;
// A copy of the near curve that the sound-tuning debug mode edits; while the
// mode is on every positional sound uses it.
extern fall_off_curve sound_tuning_curve;
extern int32_t g_sound_tuning_mode;

// A place as scripts give it: a point and an entity id, -1 for an absolute
// point, any other id for a point relative to that entity.
struct sound_position {
    vec3 point{};
    int32_t entity = -1;
};

// Relative places are resolved by the event scripts' positions, which sit
// above this layer: their owner fills this. Without it a relative place is
// taken as its bare point.
using sound_position_resolver = vec3 (*)(const vec3& point, int32_t entity);
void set_sound_position_resolver(sound_position_resolver resolver);
vec3 resolve_sound_position(const sound_position& position);

// The camera's rotation and position and its intelligence's listening point
// (the hero). The camera sits above this layer and fills this; without it the
// listener stands at the origin looking down the world axes.
struct sound_view {
    so3 rotation{};
    vec3 position{};
    vec3 listening_point{};
};
using sound_view_source = bool (*)(sound_view& view);
void set_sound_view_source(sound_view_source source);

// One sphere of a regional sound.
struct sound_region_node {
    sound_position position{};
    float radius = 0.0f;
    std::shared_ptr<const sound_region_node> next;
};
using sound_region_chain = std::shared_ptr<const sound_region_node>;

class positional_sound {
public:
    // Empty sample, absolute position at the origin, near curve.
    positional_sound() = default;
    positional_sound(const sample_ref& sample, const sound_position& position, int32_t curve_index);
    static positional_sound positional_sound_at(const sample_ref& sample, const sound_position& position,
                                                int32_t curve_index);
    virtual ~positional_sound() = default;
    positional_sound(const positional_sound&) = default;
    positional_sound& operator=(const positional_sound&) = default;

    virtual void listen(int32_t& out_volume, int32_t& out_pan);

    // volume 0..32767; loop, rate and force as for sound_sample::play.
    sound_handle play(int32_t volume, int32_t loop, float rate, int32_t force);
    int32_t is_playing() const { return handle.is_playing(); }
    void stop() const { handle.stop(); }

    static void update_all();
    static void clear_all();

    sample_ref sample;
    sound_handle handle{};
    float base_volume = 0.0f;
    int32_t volume = 0;
    sound_position position{};
    int32_t curve = near_curve;
    // Shared with pool copies: a copy keeps the spheres alive after the
    // sound it came from is gone.
    sound_region_chain shapes;
};

class regional_sound : public positional_sound {
public:
    regional_sound(const sample_ref& sample, const sound_position& position, int32_t curve_index,
                   sound_region_chain region_shapes);
};

inline constexpr int32_t live_pool_capacity = 32;
// The live pool, for diagnostics and tests.
int32_t live_sound_count();
const positional_sound& live_sound(int32_t index);
