// Events that set fixtures moving: a straight move or a turn over a time, a
// turn about an axis through a point, a pendulum swing, an endless bob, a
// fall to the floor and a turn to face a point. The fixture's own update in
// the world step carries the motion out; the timed motions keep their thread
// until the fixture reports that it has arrived, so the next statement
// happens when the door is open.
#include <cmath>
#include <cstdint>

#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "events/event.h"
#include "events/event_classes.h"
#include "events/event_thread.h"
#include "events/fixture_event.h"
#include "events/script_log.h"
#include "events/script_position.h"
#include "world/fixture.h"

namespace {

constexpr float frames_per_second = 18.0f;
// A script length counts in units of 60 world units.
constexpr float length_unit = 1.0f / 60.0f;

int32_t frames_of(float seconds) {
    const int32_t frames = truncate_to_int(frames_per_second * seconds);
    return frames < 1 ? 1 : frames;
}

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A direction to build a frame on: finite and of some length.
bool usable_axis(const vec3& v) { return finite(v) && vec3::length(v) > 0.0f; }

// Every class but the bob sets the motion switch as its statement loads.
template <typename derived>
class motion_event : public registered_event<derived, fixture_event> {
    using base = registered_event<derived, fixture_event>;

public:
    using base::base;
    motion_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : base(event_id, next_event, event_flags, p) {
        this->bound_fixture->active = 1;
    }
};

// fixture_translate($fixture, <target>, seconds): to the target, in a
// straight line, in trunc(18 seconds) frames (at least one).
class fixture_translate_event : public motion_event<fixture_translate_event> {
public:
    using motion_event::motion_event;
    fixture_translate_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : motion_event(event_id, next_event, event_flags | restore_quiet, p),
          target(p[1].get_position()),
          seconds(p[2].get_float()) {}

    void enter() override {
        const vec3 delta = target.resolve() - fixture_position();
        if (finite(delta)) bound_fixture->start_translate(delta, seconds);
        script_log << "fixture_translate: " << fixture_name() << " moving (" << truncate_to_int(delta.x) << " "
                   << truncate_to_int(delta.y) << " " << truncate_to_int(delta.z) << ") for "
                   << bound_fixture->translate_frames << " frames\n";
    }
    void run() override {
        if (!fixture_present()) return;
        if (bound_fixture->translate_frames == 0) finish(false);
    }

    script_position target{};
    float seconds = 0.0f;
};

// fixture_rotate($fixture, a1, a2, a3, seconds): turned by the three angles
// (radians) in equal steps, one a frame; the event applies the steps itself.
class fixture_rotate_event : public motion_event<fixture_rotate_event> {
public:
    using motion_event::motion_event;
    fixture_rotate_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : motion_event(event_id, next_event, event_flags, p),
          angles{p[1].get_float(), p[2].get_float(), p[3].get_float()},
          seconds(p[4].get_float()) {}

    void enter() override {
        frames = frames_of(seconds);
        const float n = static_cast<float>(frames);
        step_angles = {angles.x / n, angles.y / n, angles.z / n};
        // A turn that is no number leaves the orientation as it is.
        if (finite(step_angles))
            step.set_radians(step_angles.x, step_angles.y, step_angles.z);
        else
            step.set_identity();
        script_log << "fixture_rotate: " << fixture_name() << " moving (" << truncate_to_int(step_angles.x) << " "
                   << truncate_to_int(step_angles.z) << " " << truncate_to_int(step_angles.y) << ") for " << frames
                   << " frames\n";
    }
    void run() override {
        if (!fixture_present()) return;
        so3& turn = bound_fixture->polygonal_body::orientation;
        const so3 turned = turn.multiply(step);
        turn = turned;
        bound_fixture->transform();
        if (--frames <= 0) finish(false);
    }

    vec3 angles{};
    float seconds = 0.0f;
    int32_t frames = 0;
    vec3 step_angles{};
    so3 step{};
};

// fixture_rotate_about_axis($fixture, angle, <axis>, <centre>, seconds)
class fixture_rotate_about_axis_event : public motion_event<fixture_rotate_about_axis_event> {
public:
    using motion_event::motion_event;
    fixture_rotate_about_axis_event(int32_t event_id, event* next_event, uint32_t event_flags,
                                    const event_parameters& p)
        : motion_event(event_id, next_event, event_flags | restore_quiet, p),
          angle(p[1].get_float()),
          seconds(p[4].get_float()),
          axis(p[2].get_position().resolve()),
          centre(p[3].get_position().resolve()) {}

    void enter() override {
        // An axis of no length has no direction to turn about: no turn.
        if (usable_axis(axis) && finite(centre) && std::isfinite(angle))
            bound_fixture->start_rotate_about_axis(centre, axis, angle, seconds);
        script_log << "fixture_rotate_about_axis: " << fixture_name() << " moving ( (" << truncate_to_int(angle)
                   << ") for " << bound_fixture->rotate_frames << " frames\n";
    }
    void run() override {
        if (bound_fixture->rotate_frames == 0) finish(false);
    }
    void abort() override { bound_fixture->rotate_frames = 0; }

    float angle = 0.0f;
    float seconds = 0.0f;
    vec3 axis{};
    vec3 centre{};
};

// fixture_pendulum($fixture, <axis>, <pivot>, amplitude, start angle, length)
class fixture_pendulum_event : public motion_event<fixture_pendulum_event> {
public:
    using motion_event::motion_event;
    fixture_pendulum_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : motion_event(event_id, next_event, event_flags, p),
          axis(p[1].get_position().resolve()),
          pivot(p[2].get_position()),
          amplitude(p[3].get_float()),
          start_angle(p[4].get_float()),
          length(p[5].get_float() * length_unit) {}

    void enter() override {
        // A length of nothing swings infinitely fast, and an axis of no
        // length about nothing: neither starts.
        if (length > 0.0f && std::isfinite(length) && usable_axis(axis) && std::isfinite(amplitude) &&
            std::isfinite(start_angle))
            bound_fixture->start_pendulum(start_angle, amplitude, length, axis, pivot);
    }
    void run() override { finish(false); }

    vec3 axis{};
    script_position pivot{};
    float amplitude = 0.0f;
    float start_angle = 0.0f;
    float length = 0.0f;
};

// fixture_bob($fixture, period, amplitude, phase): up and down by the
// amplitude about where it is, once a period, until stop_bobbing.
class fixture_bob_event : public registered_fixture_event<fixture_bob_event> {
public:
    using registered_event::registered_event;
    fixture_bob_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags | restore_quiet, p),
          period(p[1].get_float()),
          amplitude(p[2].get_float()),
          phase(p[3].get_float()) {}

    void run() override {
        if (!fixture_present()) return;
        bound_fixture->active = 1;
        // A period of no time divides the swing by zero: no bob.
        if (period > 0.0f && std::isfinite(period) && std::isfinite(amplitude) && std::isfinite(phase))
            bound_fixture->start_bob(period, amplitude, phase);
        finish(false);
    }

    float period = 0.0f;
    float amplitude = 0.0f;
    float phase = 0.0f;
};

class stop_bobbing_event : public registered_fixture_event<stop_bobbing_event> {
public:
    using registered_event::registered_event;
    stop_bobbing_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags | restore_quiet, p) {}
    void run() override {
        if (!fixture_present()) return;
        bound_fixture->stop_bob();
        finish(false);
    }
};

// fixture_fall($fixture): down to the floor below, plus its fall radius.
class fixture_fall_event : public motion_event<fixture_fall_event> {
public:
    using motion_event::motion_event;
    fixture_fall_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : motion_event(event_id, next_event, event_flags | restore_quiet, p) {}

    void enter() override { started = 0; }
    void run() override {
        if (!fixture_present()) return;
        if (started == 0) {
            if (bound_fixture->falling == 0) bound_fixture->drop_to_floor();
            started = 1;
        }
        if (bound_fixture->falling == 0) finish(false);
    }
    void abort() override { bound_fixture->falling = 0; }

    int32_t started = 0;
};

// fixture_point_at($fixture, <target>, level): the fixture's third axis at
// the target, its first axis horizontal; with level, only turned about the
// vertical.
class fixture_point_at_event : public motion_event<fixture_point_at_event> {
public:
    using motion_event::motion_event;
    fixture_point_at_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : motion_event(event_id, next_event, event_flags, p),
          target(p[1].get_position()),
          level(truncate_to_int(p[2].get_float())) {}

    void enter() override { script_log << "fixture_point_at: "; }
    void run() override {
        vec3 d = target.resolve() - fixture_position();
        if (level != 0) d.y = 0.0f;
        vec3 x{};
        vec3::cross(x, vec3{0.0f, 1.0f, 0.0f}, d);
        // A target on the fixture, or straight above or below it, gives no
        // direction to face: the fixture stays as it is.
        if (usable_axis(d) && usable_axis(x)) {
            vec3 z = d;
            z.normalize();
            x.normalize();
            vec3 y{};
            vec3::cross(y, z, x);
            bound_fixture->polygonal_body::orientation.set_columns(x, y, z);
            bound_fixture->transform();
        }
        finish(false);
    }

    script_position target{};
    int32_t level = 0;
};

}  // namespace

void register_fixture_motion_events() {
    static const fixture_translate_event fixture_translate_prototype("fixture_translate");
    static const fixture_rotate_event fixture_rotate_prototype("fixture_rotate");
    static const fixture_rotate_about_axis_event rotate_about_axis_prototype("fixture_rotate_about_axis");
    static const fixture_pendulum_event fixture_pendulum_prototype("fixture_pendulum");
    static const fixture_bob_event fixture_bob_prototype("fixture_bob");
    static const stop_bobbing_event stop_bobbing_prototype("stop_bobbing");
    static const fixture_fall_event fixture_fall_prototype("fixture_fall");
    static const fixture_point_at_event fixture_point_at_prototype("fixture_point_at");
}
