#pragma once
// Blood, sparks and embers: up to 150 short-lived particles that fly under
// gravity, darken as they age and die below a floor height. A spray is
// linked into a room while any particle lives, so the room draws it. Ten
// sprays form a ring: each new spray ends the oldest.
#include <array>
#include <cstdint>

#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "world/entity.h"

class blood_spray : public entity {
public:
    static constexpr int32_t capacity = 150;
    // Particle flags.
    static constexpr uint16_t alive = 0x1;
    static constexpr uint16_t fading = 0x2;
    static constexpr uint16_t centred_point = 0x4;
    static constexpr uint16_t trail = 0x8;
    static constexpr uint16_t still = 0x10;
    static constexpr uint16_t variant = 0x20;
    static constexpr uint16_t streak = 0x40;
    static constexpr uint16_t random_lifetime = 0x80;
    static constexpr uint16_t no_jitter = 0x100;

    struct particle {
        uint16_t age = 0;
        uint16_t lifetime = 0;
        float floor_y = 0.0f;
        vec3 position{};
        vec3 prev_position{};
        // Per second.
        vec3 velocity{};
        uint8_t base_colour = 0;
        uint8_t colour = 0;
        uint8_t shade = 0;
        // Frames per darkening step.
        uint8_t fade_rate = 0;
        uint16_t flags = 0;
        float size = 0.0f;
    };

    blood_spray() = default;
    ~blood_spray() override;

    class room* room() override { return room_; }
    void draw(camera& view) override;
    // A spray has no position of its own: out is left as it is.
    vec3& position(vec3& out) override { return out; }
    so3& orientation() override;

    // Leaves the room; every particle is forgotten.
    void release();
    // count above 150 is 150; 0 leaves the spray inactive.
    void start(class room* r, const vec3& position, const vec3& velocity, int32_t count, int32_t colour,
               int32_t lifetime, float floor_y, int32_t fade_rate, int32_t flags);
    // A spray that let its room go (its particles all died) joins r again,
    // so that particles added later are stepped and drawn.
    void join(class room* r);
    void add_particle(const vec3& position, const vec3& velocity, int32_t colour, int32_t lifetime, float floor_y,
                      int32_t fade_rate, int32_t flags);
    void update();

    int32_t next_particle = 0;
    int32_t live_count = 0;
    std::array<particle, capacity> particles{};

private:
    class room* room_ = nullptr;
};

class blood_spray_pool {
public:
    static constexpr int32_t size = 10;
    // Null without a room, and then nothing changes.
    blood_spray* spawn(class room* r, const vec3& position, const vec3& velocity, int32_t count, int32_t colour,
                       int32_t lifetime, float floor_y, int32_t fade_rate, int32_t flags);
    void update_all();
    void clear();

    int32_t ring_index = 0;

private:
    // The sprays are entities: the pool in static storage makes the entity
    // map before them, so the map outlives them at exit.
    int32_t entity_map_first_ = (static_cast<void>(entity_map()), 0);

public:
    std::array<blood_spray, size> sprays{};
};

extern blood_spray_pool g_blood_sprays;
