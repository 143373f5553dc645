#pragma once
// Ropes: a snare that holds a fighter by the foot from a fixed anchor. The
// captive swings on a line whose length eases from the length at the catch
// to the rope's own, until a blade cuts the rope or the captive lets go;
// after that the rope swings on alone. The rope list of the game holds the
// level's ropes.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "world/entity.h"

class fighter;
class polygonal_body;

class rope : public entity {
public:
    // The capsule the collision step tests a blade against.
    static constexpr float cut_radius = 15.0f;
    // The mass a rope swings with once its captive is gone.
    static constexpr float loose_mass = 100.0f;

    // No model, identity orientation, no event.
    rope();
    // Leaves its room; the captive still hanging on it falls off.
    ~rope() override;

    // Entity slots.
    class room* room() override { return room_; }
    float light_level() override { return 1.0f; }
    void draw(camera& view) override;
    int32_t reaches_through(scissor*) override { return 0; }
    vec3& position(vec3& out) override { return out = grab_point; }
    so3& orientation() override { return orientation_; }

    // The anchor, the length the line eases to and how fast, the length at
    // creation, and the model "ROPES\<model>.OFF". The rope goes into the
    // room of the floor below the anchor (none above no floor). A model
    // without vertices below its top is no rope: file_error naming it.
    void init(float x, float y, float z, float target, float rate, float initial, const char* model_name);
    void reset();
    // Out of play: not stepped, in no room.
    void remove();
    void grab(fighter* captive_actor);
    // The captive lets go at that point with that velocity (per second); the
    // rope's event starts with the captive as its activator.
    void release(float x, float y, float z, float vx, float vy, float vz);
    // The line, anchor first.
    void segment(vec3& out_anchor, vec3& out_grab_point) const;
    void swing_step();
    // The captive leaves without a release (it goes, or starts again): the
    // rope swings on alone and no event starts.
    void drop_captive(const fighter* leaving);

    vec3 anchor{};
    float target_length = 0.0f;
    float reel_rate = 0.0f;
    float initial_length = 0.0f;
    std::unique_ptr<polygonal_body> model;
    class room* room_ = nullptr;
    int32_t in_place = 0;
    int32_t held = 0;
    int32_t released = 0;
    // Null once released.
    fighter* captive = nullptr;
    float grab_length = 0.0f;
    int32_t steps = 0;
    float mass = 0.0f;
    float inertia = 0.0f;
    float length = 0.0f;
    so3 orientation_{};
    vec3 position_{};
    vec3 previous_position{};
    // Radians per second.
    vec3 angular_velocity{};
    // Units per second.
    vec3 velocity{};
    vec3 foot_offset{};
    vec3 grab_point{};
    float tension = 0.0f;
    vec3 twist{1.0f, 0.0f, 0.0f};
    int32_t event = -1;

private:
    void refresh_from_captive();
    void stretch_model();
    // The model's vertices that hang below its top: they follow the length.
    std::vector<int32_t> hanging_vertices_;
};

class rope_list {
public:
    static constexpr int32_t capacity = 20;

    rope_list() = default;
    ~rope_list();
    rope_list(const rope_list&) = delete;
    rope_list& operator=(const rope_list&) = delete;

    // Every rope is deleted.
    void clear();
    // Into the first empty slot; with all 20 taken the program stops.
    int32_t add(std::unique_ptr<rope> r);
    // Ropes let go of swing on here; a rope with its captive on it is
    // stepped by the captive.
    void update();
    int32_t count() const;

    std::array<std::unique_ptr<rope>, capacity> slots{};
};

// The game's rope list.
rope_list& the_rope_list();
