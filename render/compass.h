#pragma once
// The compass: a model held in front of the camera, low on the right, whose
// card swings round to north on a damped spring.
#include <cstdint>
#include <memory>

#include "base/math/so3.h"
#include "base/math/vec3.h"

struct camera_view;

// The compass's model. The renderer cannot name the world's bodies, so the
// level that makes the compass gives it one of these.
class compass_body {
public:
    virtual ~compass_body() = default;
    // Placed there and turned so; its own update and camera steps run.
    virtual void place(const vec3& position, const so3& orientation, const camera_view& camera) = 0;
    // Turned in the view about its own position by the rotation, then drawn
    // lit and in front of everything else.
    virtual void draw_turned(const so3& rotation, const camera_view& camera) = 0;
};

class compass {
public:
    // The model and the folder its textures are read from.
    static constexpr const char* model_name = "overlays\\compass.off";
    static constexpr const char* model_folder = "overlays\\";
    // Radians: the card pointing north.
    static constexpr float north = -1.57f;

    explicit compass(std::unique_ptr<compass_body> model);

    // The card turned to where north lies for a view of that orientation,
    // at rest: from there each update swings it back towards north.
    void set_heading(const so3& orientation);
    // One step of the spring (per frame render).
    void update();
    // At (43, -32, -75) in the camera's space.
    void draw(const camera_view& camera);

    std::unique_ptr<compass_body> body;
    // Radians.
    float needle_angle = 0.0f;
    float needle_speed = 0.0f;
    float needle_accel = 0.0f;
    float rest_angle = north;
    int32_t spare = 0;
};
