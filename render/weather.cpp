/*
 * Keeps a fixed set of particles falling near the camera. Each draw moves them by one shared
 * velocity, sends those below the bottom through respawn for a new place and colour, and draws a
 * line for each.
 */
#include "render/weather.h"

#include <algorithm>

#include "base/global.h"
#include "render/frame_buffer.h"
#include "render/palette_manager.h"

weather weather_object;

void weather::start(int32_t n, float top_height, float bottom_height) {
    // Particles keep their old places here. With a bottom of 0, those still at their initial zero
    // drop to -60 on the first draw and are respawned then.
    count = std::clamp(n, 0, capacity);
    top = top_height;
    bottom = bottom_height;
    velocity = {15.0f, -60.0f, 23.0f};
}

void weather::respawn(weather_particle& p, const camera_view& camera) const {
    // The camera's forward direction in the world: transpose(R) x (0, 0, -1).
    const auto& m = camera.rotation.m;
    const vec3 d{-m[6], -m[7], -m[8]};
    p.x = camera.position.x + 800.0f * d.x + static_cast<float>(runtime_rand() % 2000) - 1000.0f;
    p.z = camera.position.z + 800.0f * d.z + static_cast<float>(runtime_rand() % 2000) - 1000.0f;
    // The factor runs from 0 to 0.99, so a top of 1000 and a bottom of 0 give heights from 1000
    // down to 10.
    p.y = top + (bottom - top) * static_cast<float>(runtime_rand() % 100) * 0.01f;
    const vec3 offset{p.x - camera.position.x, p.y - camera.position.y, p.z - camera.position.z};
    const float depth = vec3::dot(offset, d);
    // One row less for every 400 units of depth: 800 gives row 5, and 2800 or more gives row 0.
    const float row = 7.0f - 0.0025f * depth;
    // A camera far above or below the weather looks along a depth that can
    // leave the table; the nearest row is used.
    const auto last_row = static_cast<int32_t>(palette_manager_object.shade_table.size()) - 1;
    const int32_t l = row >= static_cast<float>(last_row) ? last_row : row > 0.0f ? static_cast<int32_t>(row) : 0;
    const auto& shade = palette_manager_object.shade_table[static_cast<size_t>(l)];
    p.colour = shade[static_cast<size_t>(colour_blue) & 0xFFu];
}

void weather::draw() {
    if (render_camera == nullptr) return;
    const camera_view& camera = *render_camera;
    for (int32_t i = 0; i < count; ++i) {
        weather_particle& p = particles[static_cast<size_t>(i)];
        // The tail starts 0.7 of the way along this frame's step, so the streak covers the last
        // 0.3 of it, 18 units of a 60 unit fall.
        vec3 tail{p.x + 0.7f * velocity.x, p.y + 0.7f * velocity.y, p.z + 0.7f * velocity.z};
        p.x += velocity.x;
        p.y += velocity.y;
        p.z += velocity.z;
        if (p.y < bottom) {
            respawn(p, camera);
            // Without this the line would run from the old place to the new one across the view.
            tail = {p.x, p.y, p.z};
        }
        frame_buffer_object.draw_world_line(tail, {p.x, p.y, p.z}, p.colour, 0);
    }
}
