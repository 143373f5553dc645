#pragma once
// The scout camera: a free look from the hero's head. While it is current the
// hero stands still and is not drawn, and the movement keys turn the view.
// It first waits, looking along the hero's facing, until the hero has come
// to rest on the ground.
#include <array>
#include <cstdint>

#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "behaviour/camera/camera.h"

class scout_camera : public camera_intelligence {
public:
    static constexpr std::array<float, 3> zoom_levels{1.0f, 2.0f, 4.0f};
    // Squared speed (per second) under which the hero counts as at rest.
    static constexpr float rest_speed_squared = 36.0f;

    scout_camera() : camera_intelligence("scout") {}

    void think(environment_reference& env, camera& cam) override;
    void enter(environment_reference& env, camera& cam) override;
    void leave(environment_reference& env, camera& cam) override;
    void zoom_in() override;
    void zoom_out() override;
    int32_t hero_keys_move_hero() override { return 0; }
    int32_t takes_steering() override { return 1; }
    // 0 forward, 4 backward, 2 spin right, 6 spin left held; 9 and 10 stop
    // the yaw and the pitch; other codes do nothing.
    void steer(int32_t code) override;

    int32_t settled = 0;
    so3 base_rotation{};
    // Radians: yaw within +-pi/2, pitch within +-pi/4; rates within +-pi.
    float yaw = 0.0f, pitch = 0.0f;
    float yaw_rate = 0.0f, pitch_rate = 0.0f;
    float saved_focal_distance = 0.0f;
    int32_t zoom_level = 0;
    float zoom = 1.0f;
    vec3 remembered_eye{};
};
