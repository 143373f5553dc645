/*
 * Works out how loud and from which side a placed sound is heard, and keeps looping ones current.
 * play runs listen once, starts the sample with the result and copies a looping sound, handle
 * included, into a fixed pool. update_all runs listen again on the pooled copies and passes the
 * new figures to their handles, dropping those that have ended. The copies are separate objects,
 * so a later change to the original's fields does not reach them.
 */
#include "platform/positional_sound.h"

#include <algorithm>
#include <cmath>

#include "base/mono_screen.h"

namespace {

// Must stay above the curve table: both are initialised at run time in order of definition, and
// recompute needs pi.
const double pi = std::acos(-1.0);
// The pan works in single precision, where acos(0) is exactly half of
// acos(-1): straight ahead comes out 32767, not one less.
const float pi_f = std::acos(-1.0f);

// Below this the channel plays silently.
constexpr float quietest_heard = 1536.0f;

sound_position_resolver g_resolver = nullptr;
sound_view_source g_view_source = nullptr;

struct live_pool {
    std::array<positional_sound, live_pool_capacity> entries{};
    int32_t count = 0;

    // Closes the gap by shifting later entries down, which keeps their order. The freed last slot
    // is reset so that it no longer keeps a region chain alive. index must be below count.
    void remove(int32_t index) {
        for (int32_t i = index; i + 1 < count; ++i)
            entries[static_cast<std::size_t>(i)] = entries[static_cast<std::size_t>(i + 1)];
        --count;
        entries[static_cast<std::size_t>(count)] = positional_sound();
    }
};

live_pool& pool() {
    static live_pool p;
    return p;
}

sound_view current_view() {
    sound_view view;
    if (g_view_source != nullptr) g_view_source(view);
    return view;
}

}  // namespace

std::array<fall_off_curve, 2> g_fall_off_curves = {
    fall_off_curve::make(250.0f, 600.0f, 200.0f, 0.0981755f),
    fall_off_curve::make(1000.0f, 1000.0f, 500.0f, 0.0981755f),
};
// Has to follow the table it copies, or it would copy curves not yet made.
fall_off_curve sound_tuning_curve = g_fall_off_curves[0];
int32_t g_sound_tuning_mode = 0;

fall_off_curve fall_off_curve::make(float a, float b, float c, float d) {
    fall_off_curve curve;
    curve.distance_factor = a;
    curve.distance_offset = b;
    curve.distance_peg = c;
    curve.sound_minimum = d;
    curve.recompute();
    return curve;
}

void fall_off_curve::recompute() {
    normaliser = static_cast<float>(std::atan(distance_offset / distance_factor) - sound_minimum + pi / 2.0);
}

// The normaliser is this same expression at t = 0, so the gain is exactly full up to the peg. Near
// curve at x = 800: t = 600, u = 0 + 1.571 - 0.098 = 1.473, divided by 2.649 gives about 0.56. Far
// out u would turn negative and is held at 0.
float fall_off_curve::gain(float x) const {
    float t = x - distance_peg;
    if (t < 0.0f) t = 0.0f;
    float u = static_cast<float>(std::atan((distance_offset - t) / distance_factor) + pi / 2.0 - sound_minimum);
    if (u < 0.0f) u = 0.0f;
    return u / normaliser;
}

void set_sound_position_resolver(sound_position_resolver resolver) { g_resolver = resolver; }

vec3 resolve_sound_position(const sound_position& position) {
    if (position.entity == -1 || g_resolver == nullptr) return position.point;
    return g_resolver(position.point, position.entity);
}

void set_sound_view_source(sound_view_source source) { g_view_source = source; }

// Any index other than far_curve becomes near_curve, which keeps the table lookup in listen within
// range.
positional_sound::positional_sound(const sample_ref& of, const sound_position& at, int32_t curve_index)
    : sample(of), position(at), curve(curve_index == far_curve ? far_curve : near_curve) {}

positional_sound positional_sound::positional_sound_at(const sample_ref& of, const sound_position& at,
                                                       int32_t curve_index) {
    return positional_sound(of, at, curve_index);
}

// Adds no field and no override, so copying it into a pool of plain positional_sound loses
// nothing; listen recognises a regional sound by its shapes.
regional_sound::regional_sound(const sample_ref& of, const sound_position& at, int32_t curve_index,
                               sound_region_chain region_shapes)
    : positional_sound(of, at, curve_index) {
    shapes = std::move(region_shapes);
}

void positional_sound::listen(int32_t& out_volume, int32_t& out_pan) {
    const fall_off_curve& own = g_fall_off_curves[static_cast<std::size_t>(curve)];
    if (shapes) {
        const vec3 p = resolve_sound_position(position);
        float r = 1e16f;
        for (const sound_region_node* node = shapes.get(); node != nullptr; node = node->next.get()) {
            const vec3 q = resolve_sound_position(node->position);
            // Distance from the sound's own place to the sphere's surface, negative inside. The
            // nearest sphere counts, and being inside one settles it at 0.
            const float e = vec3::length(q - p) - node->radius;
            if (e < 0.0f) {
                r = 0.0f;
                break;
            }
            r = std::min(r, e);
        }
        // Starts from base_volume each time, so repeated updates do not compound. With base 30000
        // and a near-curve sound 800 outside the nearest sphere, volume becomes about 16680; the
        // listener's distance then reduces it further.
        volume = static_cast<int32_t>(base_volume * own.gain(r));
    }
    const fall_off_curve& used = g_sound_tuning_mode != 0 ? sound_tuning_curve : own;
    const vec3 s = resolve_sound_position(position);
    const sound_view view = current_view();
    const float distance = vec3::length(s - view.listening_point);
    float v = used.gain(distance) * static_cast<float>(volume);
    vec3 local{};
    // Loudness is measured from the listening point, but the direction from the camera's position,
    // turned into the camera's axes.
    view.rotation.transform_vec(s - view.position, local);
    const float h = std::sqrt(local.x * local.x + local.z * local.z);
    // The local y part is left out of h, so height does not shift the pan. For x / h = 0.5 the
    // angle is a third of pi and the pan 43689. Under one unit the direction means little and h
    // may be 0, so the pan is centred.
    if (h >= 1.0f) {
        out_pan = static_cast<int32_t>(65535.0f - std::acos(local.x / h) / pi_f * 65536.0f);
    } else {
        out_pan = 0x8000;
    }
    g_mono.column = 20;
    g_mono.row = 19;
    g_mono.write_float(v);
    // The sound is only given volume 0, not stopped, so a later update can make it heard again.
    if (v < quietest_heard) v = 0.0f;
    out_volume = static_cast<int32_t>(v);
}

sound_handle positional_sound::play(int32_t new_volume, int32_t loop, float rate, int32_t force) {
    // Both are set before listen, which reads volume for a plain sound and base_volume for a
    // regional one.
    base_volume = static_cast<float>(new_volume);
    volume = new_volume;
    int32_t heard = 0;
    int32_t pan = 0;
    listen(heard, pan);
    handle = sample.play(static_cast<float>(heard), loop, pan, 0, rate, force);
    if (loop != 0) {
        live_pool& live = pool();
        // A full pool first lets go of sounds that have ended; a sound that
        // still finds no room plays on with the volume and pan it started with.
        for (int32_t i = live.count - 1; live.count == live_pool_capacity && i >= 0; --i) {
            // The first removal brings the count below capacity and ends the scan: if entries 5
            // and 20 have ended, only 20 goes.
            if (live.entries[static_cast<std::size_t>(i)].handle.is_playing() == 0) live.remove(i);
        }
        if (live.count < live_pool_capacity) live.entries[static_cast<std::size_t>(live.count++)] = *this;
    }
    return handle;
}

void positional_sound::update_all() {
    live_pool& live = pool();
    // Runs backwards because remove shifts later entries down: dropping 3 moves 4 into its place,
    // and 4 has already been updated.
    for (int32_t i = live.count - 1; i >= 0; --i) {
        positional_sound& entry = live.entries[static_cast<std::size_t>(i)];
        if (entry.handle.is_playing() != 0) {
            int32_t heard = 0;
            int32_t pan = 0;
            entry.listen(heard, pan);
            entry.handle.adjust(heard, pan);
        } else {
            live.remove(i);
        }
    }
}

void positional_sound::clear_all() {
    live_pool& live = pool();
    for (int32_t i = 0; i < live.count; ++i) live.entries[static_cast<std::size_t>(i)] = positional_sound();
    live.count = 0;
}

int32_t live_sound_count() { return pool().count; }
// The index is not checked against the count. The reference is to a pool slot, which may hold
// another sound after the next removal.
const positional_sound& live_sound(int32_t index) { return pool().entries[static_cast<std::size_t>(index)]; }
