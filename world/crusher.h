#pragma once
// Crushers kill an actor that a moving part of the level squeezes: a
// crushing polygon rides on a fixture face marked "-crusher", a crushing
// sphere sits at a script position that may follow an entity. They move once
// per frame in the fixture pass and the collision step asks them, for each
// actor in a room they occupy, whether they crush it.
#include <array>
#include <cstdint>
#include <memory>

#include "base/math/vec3.h"
#include "events/script_position.h"

class fighter;
class polygon;
class room;

class crusher {
public:
    // Position := the place resolved now; previous position := position.
    crusher(const script_position& place, class room* in_room, float threshold);
    virtual ~crusher() = default;

    virtual void update() = 0;
    // 1 when the crusher crushes the fighter (and it has called its crush).
    virtual int32_t crush(fighter& victim) = 0;
    virtual class room* room() const { return room_; }
    virtual std::unique_ptr<crusher> clone() const = 0;
    virtual void debug_draw() const {}
    virtual class polygon* polygon() const { return nullptr; }

    void reset();
    void set_bound(float x, float y, float z);
    // Per-frame motion at the scaled rate (23.4 a second).
    vec3 velocity() const;

    int32_t enabled = 1;
    // The speed that must be exceeded to crush.
    float threshold = 0.0f;
    script_position place{};
    vec3 position{};
    vec3 previous_position{};
    vec3 bound_point{};
    int32_t bound_on = 0;

protected:
    // The room across the first scissor between the previous and the
    // current position.
    void follow_room();
    class room* room_ = nullptr;
};

class crushing_sphere : public crusher {
public:
    crushing_sphere(const script_position& place, class room* in_room, float radius, float threshold);

    void update() override;
    int32_t crush(fighter& victim) override;
    std::unique_ptr<crusher> clone() const override { return std::make_unique<crushing_sphere>(*this); }
    void debug_draw() const override;

    float radius = 0.0f;
};

class crushing_polygon : public crusher {
public:
    crushing_polygon(const script_position& place, class room* in_room, class polygon* face, float threshold);

    void update() override;
    int32_t crush(fighter& victim) override;
    // The room of the body that owns the polygon.
    class room* room() const override;
    std::unique_ptr<crusher> clone() const override { return std::make_unique<crushing_polygon>(*this); }
    class polygon* polygon() const override { return face; }

    class polygon* face = nullptr;
};

// The level's crushers: copies of what is handed in, at most 63.
class crusher_list {
public:
    static constexpr int32_t capacity = 63;

    // Appends a clone; false when 63 are held already.
    bool add(const crusher& c);
    void update_all();
    void clear();
    int32_t count() const { return count_; }
    crusher* at(int32_t i) const { return i >= 0 && i < count_ ? items_[static_cast<size_t>(i)].get() : nullptr; }

private:
    std::array<std::unique_ptr<crusher>, 64> items_;
    int32_t count_ = 0;
};

// The crusher list of the level being built, which the fixture reader adds
// its crushing faces to (the level environment's own list while it is
// built); null outside a level (the faces are then dropped).
extern crusher_list* g_level_crushers;
// add on g_level_crushers; true when there is no list.
bool add_level_crusher(const crusher& c);
