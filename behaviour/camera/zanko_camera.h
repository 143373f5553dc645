#pragma once
// The scripted camera: it eases toward a scripted position while looking at
// an eased, scripted focus. The script events reach it through
// zanko_camera_object whether or not it is current; both positions are
// resolved every step, so one relative to an entity follows it.
#include <cstdint>

#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "behaviour/camera/camera.h"
#include "events/script_position.h"

class zanko_camera : public camera_intelligence {
public:
    zanko_camera() : camera_intelligence("zanko") {}

    void think(environment_reference& env, camera& cam) override;
    // The camera holds still and looks 60 units ahead.
    void enter(environment_reference& env, camera& cam) override;
    // The player's camera keys cannot switch away from a scripted view.
    int32_t accepts_camera_keys() override { return 0; }
    // The camera's own position.
    vec3& focus_point(vec3& out) override;

    void resolve_position() { target = position_parameter.resolve(); }
    // The focus point eases toward the new focus.
    void set_focus(const script_position& focus) { focus_parameter = focus; }
    void set_focus_now(const script_position& focus);

    script_position position_parameter{{}, -1};
    vec3 target{};
    script_position focus_parameter{{}, -1};
    vec3 focus_point_{};
    int32_t flag = 0;
    so3 rotation{};
};

extern zanko_camera* zanko_camera_object;
