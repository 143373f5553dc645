/*
 * Steps and draws sprays of particles, with storage fixed at two levels: each spray reuses its
 * particle slots in a ring, and the pool reuses its sprays the same way. spawn empties the next
 * spray in the ring and starts it, which links it into a room and fills it through add_particle.
 * update then ages and moves the particles once per call, and lets the room go once a pass counts
 * no live one. A particle exists exactly while its alive bit is set, so clearing its flags is all
 * it takes to end it.
 */
#include "actors/blood_spray.h"

#include <algorithm>
#include <cmath>

#include "actors/actor.h"
#include "render/frame_buffer.h"
#include "render/light_scheme.h"
#include "render/palette_manager.h"
#include "world/moving_object.h"
#include "world/room.h"

blood_spray_pool g_blood_sprays{};

namespace {

// The middle row of the shade tables: the colour a trail leaves behind.
constexpr size_t shade_row = 16;

}  // namespace

blood_spray::~blood_spray() { release(); }

// All sprays share this one object, so a write through the reference shows in each of them.
so3& blood_spray::orientation() {
    static so3 shared{};
    return shared;
}

// Calls into the room it leaves, so a spray has to be released while that room still exists; the
// destructor comes through here too.
void blood_spray::release() {
    // A spray reused from the ring shows none of its former particles.
    for (particle& p : particles) p.flags = 0;
    if (room_ == nullptr) return;
    next_particle = 0;
    live_count = 0;
    room_->remove_actor(this);
    room_ = nullptr;
}

// Expects a released spray, since it joins r without leaving an earlier room. All particles get
// the same place and velocity; only the jitter in add_particle spreads them.
void blood_spray::start(class room* r, const vec3& position, const vec3& velocity, int32_t count, int32_t colour,
                        int32_t lifetime, float floor_y, int32_t fade_rate, int32_t flags) {
    count = std::min(count, capacity);
    if (count <= 0 || r == nullptr) return;
    next_particle = 0;
    live_count = 0;
    room_ = r;
    r->add_actor(this);
    for (int32_t i = 0; i < count; ++i) add_particle(position, velocity, colour, lifetime, floor_y, fade_rate, flags);
}

void blood_spray::join(class room* r) {
    if (room_ != nullptr || r == nullptr) return;
    room_ = r;
    r->add_actor(this);
}

// Takes the next slot of the ring even when its particle still lives, so the oldest gives way once
// all 150 are used.
void blood_spray::add_particle(const vec3& position, const vec3& velocity, int32_t colour, int32_t lifetime,
                               float floor_y, int32_t fade_rate, int32_t flags) {
    particle& p = particles[static_cast<size_t>(next_particle)];
    next_particle = (next_particle + 1) % capacity;
    vec3 v = velocity;
    if ((flags & no_jitter) == 0) {
        // The spread grows with the speed: at speed 4, j is 10, and a flicker of 0.75 adds 2.5 to
        // that axis. A particle at rest gets none.
        const float j = vec3::length(velocity) * 2.5f;
        v.x += (light_flicker() - 0.5f) * j;
        v.y += (light_flicker() - 0.5f) * j;
        v.z += (light_flicker() - 0.5f) * j;
    }
    p.position = p.prev_position = position;
    p.velocity = v;
    // no_jitter lies above the low byte and is dropped here; it matters only at birth.
    p.flags = static_cast<uint16_t>((flags & 0xff) | alive);
    p.fade_rate = static_cast<uint8_t>(fade_rate & 0xff);
    int64_t life = std::clamp(lifetime, 0, 0xffff);
    // A lifetime of 60 becomes 30 plus 0 to 59, so 30 to 89. The test for zero guards the
    // remainder, and the cap keeps the sum within 16 bits.
    if ((flags & random_lifetime) != 0 && life > 0)
        life = std::min<int64_t>(life / 2 + static_cast<int64_t>(light_random() % static_cast<uint32_t>(life)), 0xffff);
    p.lifetime = static_cast<uint16_t>(life);
    p.age = 0;
    p.floor_y = floor_y;
    p.base_colour = p.colour = static_cast<uint8_t>(colour & 0xff);
    p.shade = palette_manager_object.shade_table[shade_row][p.base_colour];
    // Gives sizes from 0.3 to 2.4 in steps of 0.3.
    p.size = static_cast<float>((light_random() & 7u) + 1u) * 0.3f;
}

// Lifetimes count calls of this method: a lifetime of 3 survives two updates and ends in the
// third. Fading lowers the colour index one step per fade_rate updates, seven at most: with a rate
// of 5, by one at age 5 and by seven from age 35 on.
void blood_spray::update() {
    live_count = 0;
    for (particle& p : particles) {
        if ((p.flags & alive) == 0) continue;
        ++p.age;
        if (p.age >= p.lifetime) {
            p.flags = 0;
            continue;
        }
        p.prev_position = p.position;
        p.velocity.y -= g_gravity / g_rate_per_second;
        if ((p.flags & trail) != 0) add_particle(p.position, {}, p.shade, 3, 100000.0f, 0, 0);
        if ((p.flags & still) == 0) {
            p.position = p.position + p.velocity / g_rate_per_second;
            if (p.floor_y > p.position.y) {
                p.flags = 0;
                continue;
            }
        }
        // Every caller that fades passes a positive rate; 0 would divide by zero.
        if ((p.flags & fading) != 0 && p.fade_rate > 0)
            p.colour = static_cast<uint8_t>(p.base_colour - std::min(p.age / p.fade_rate, 7));
        ++live_count;
    }
    if (live_count == 0) release();
}

void blood_spray::draw(camera&) {
    for (const particle& p : particles) {
        if ((p.flags & alive) == 0) continue;
        if ((p.flags & centred_point) != 0)
            frame_buffer_object.plot_world_point_centred(p.position, p.colour, p.shade);
        else if ((p.flags & streak) != 0)
            frame_buffer_object.draw_world_line(p.position, p.prev_position, p.colour, (p.flags & variant) != 0 ? 3 : 0);
        else
            frame_buffer_object.draw_world_square(p.position, p.size, p.colour);
    }
}

// The pool keeps ownership, and the pointer refers to this spray only until the ring comes round
// to it again.
blood_spray* blood_spray_pool::spawn(class room* r, const vec3& position, const vec3& velocity, int32_t count,
                                     int32_t colour, int32_t lifetime, float floor_y, int32_t fade_rate,
                                     int32_t flags) {
    if (r == nullptr) return nullptr;
    blood_spray& s = sprays[static_cast<size_t>(ring_index)];
    s.release();
    s.start(r, position, velocity, count, colour, lifetime, floor_y, fade_rate, flags);
    ring_index = (ring_index + 1) % size;
    return &s;
}

void blood_spray_pool::update_all() {
    for (blood_spray& s : sprays)
        if (s.room() != nullptr) s.update();
}

void blood_spray_pool::clear() {
    for (blood_spray& s : sprays) s.release();
    ring_index = 0;
}
