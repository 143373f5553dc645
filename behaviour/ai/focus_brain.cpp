/*
 * Picks what the actor attends to and reduces its place to a few numbers: distances, heading,
 * bearing, sector and range class. update_focus chooses an enemy fighter, focus_on_breakable a
 * large breakable nearby; both write the same fields, so later code reads them alike and the last
 * call wins. The heading is taken in the world and the bearing in the actor's own frame, and the
 * sector follows from the bearing. The actor and its view as a fighter are set together and must
 * stay in step.
 */
#include "behaviour/ai/focus_brain.h"

#include <cmath>

#include "actors/fighter.h"
#include "base/math/angles.h"
#include "world/entity.h"
#include "world/floor.h"
#include "world/room.h"

ai_breakable_list g_ai_breakables{};

// The height word is the body's full height (the path map lets a fighter
// drop twice it); the climb word is the thigh, the step a leg lifts the body
// over, and the base height adds nothing to it.
float ai_height_word(const fighter& f) { return f.full_height; }
float ai_climb_word(const fighter& f) { return f.thigh_length; }
float ai_base_height_word(const fighter&) { return 0.0f; }
// The two reach words are the upper arm and the forearm: an enemy nearer
// than the arm without its hand and blade is too close to strike.
float ai_too_close_distance(const fighter& f) { return f.upper_arm_length + f.forearm_length; }

focus_brain::focus_brain(::actor* driven) : brain(driven), body(dynamic_cast<fighter*>(driven)) {}

// The cast must be repeated with each change of actor, or body would go on pointing at the
// previous fighter.
void focus_brain::set_actor(::actor* driven) {
    brain::set_actor(driven);
    body = dynamic_cast<fighter*>(driven);
}

void focus_brain::reset() {
    sector_count = sector_capacity;
    sector_limits = {20, 70, 187, 237};
    distance = 0.0f;
    focus = nullptr;
    focus_breakable = nullptr;
}

// z stands where bearing_of passes the forward part, so heading 0 lies along the world's z axis.
int32_t focus_brain::heading_of(float x, float, float z) const { return static_cast<int32_t>(angle_of(z, x)); }

int32_t focus_brain::bearing_of(float x, float y, float z) const {
    if (actor == nullptr) return heading_of(x, y, z);
    // The transpose turns the vector into the actor's frame.
    vec3 right{}, forward{};
    actor->orientation_.transform(1.0f, 0.0f, 0.0f, right);
    actor->orientation_.transform(0.0f, 0.0f, 1.0f, forward);
    const vec3 v{x, y, z};
    return static_cast<int32_t>(angle_of(vec3::dot(v, forward), vec3::dot(v, right)));
}

// Counts the limits below b. With 20, 70, 187 and 237, a bearing of 10 gives 0, 50 gives 1, 100
// gives 2 and 200 gives 3.
int32_t focus_brain::sector_of_bearing(int32_t b) const {
    int32_t below = 0;
    for (int32_t i = 0; i < sector_count && i < sector_capacity; ++i)
        if (sector_limits[static_cast<size_t>(i)] < b) ++below;
    // A bearing past the last limit, such as 240, has come round to the front again and joins
    // sector 0.
    return below == sector_count ? 0 : below;
}

int32_t focus_brain::sector_of(float x, float y, float z) const { return sector_of_bearing(bearing_of(x, y, z)); }

// Gives -1 too close, 0 near, 1 middle or 2 far, and stores own_radius on the way. For a radius of
// 15, class 0 ends at 25 and class 1 at 300.
int32_t focus_brain::range_class(float d) {
    if (body == nullptr) return 0;
    own_radius = body->get_radius();
    int32_t c = 0;
    if (own_radius + 10.0f < d) ++c;
    if (d > 300.0f) ++c;
    // Comes last because it overrides the count above, whatever the radius gave.
    if (d < ai_too_close_distance(*body)) c = -1;
    return c;
}

void focus_brain::measure_offset(const vec3& to) {
    offset = to - actor->position_;
    // Both the full length and offset_y have to be taken before y is cleared below; bearing and
    // heading then work on the flat offset.
    distance_3d = vec3::length(offset);
    offset_y = offset.y;
    offset.y = 0.0f;
    distance = vec3::length_xz(offset);
    range_class_ = range_class(distance);
    bearing = bearing_of(offset.x, offset.y, offset.z);
    heading = heading_of(offset.x, offset.y, offset.z);
    sector = sector_of_bearing(bearing);
}

void focus_brain::update_focus() {
    if (actor == nullptr || actor->environment == nullptr) {
        focus = nullptr;
        distance = 0.0f;
        return;
    }
    // A nearest enemy that is not a fighter counts as no focus at all.
    focus = dynamic_cast<fighter*>(actor->environment->nearest_enemy(actor));
    if (focus == nullptr) {
        // Only the distance is cleared here. Bearing, sector and range class keep their last
        // values, so callers must look at focus before they use them.
        distance = 0.0f;
        return;
    }
    distance = ::actor::horizontal_distance_to(*actor, *focus);
    distance_3d = actor->distance_to(*focus);
    range_class_ = range_class(distance);
    actor->offset_to(offset, *focus);
    offset_y = offset.y;
    offset.y = 0.0f;
    bearing = bearing_of(offset.x, offset.y, offset.z);
    heading = heading_of(offset.x, offset.y, offset.z);
    sector = sector_of_bearing(bearing);
    focus_radius = focus->get_radius();
}

bool focus_brain::focus_on_breakable() {
    // Fighters with a mass below 70 do not go for breakables.
    if (body == nullptr || body->get_mass() < 70.0f || body->room() == nullptr) return false;
    // One place more than the neighbours, for the room the body is in.
    std::array<room*, room::neighbour_capacity + 1> rooms{};
    const int32_t room_count = body->room()->get_room_and_neighbours(rooms.data());
    ai_breakable* best = nullptr;
    for (int32_t i = 0; i < g_ai_breakables.count && i < ai_breakable_list::capacity; ++i) {
        ai_breakable& b = g_ai_breakables.items[static_cast<size_t>(i)];
        // Skips entries whose fixture is gone and those of size 20 or less.
        if (b.body == nullptr || b.size <= 20.0f) continue;
        bool near = false;
        for (int32_t r = 0; r < room_count; ++r) near = near || rooms[static_cast<size_t>(r)] == b.room;
        if (!near) continue;
        // The largest wins; on equal sizes the strict comparison keeps the earlier entry.
        if (best == nullptr || b.size > best->size) best = &b;
    }
    if (best == nullptr) return false;
    // Points into the shared list, whose entries change as the level goes on. This is why
    // focus_position tests the fixture again before using it.
    focus_breakable = best;
    vec3 at{};
    best->body->position(at);
    measure_offset(at);
    // focus_position prefers a fighter over a breakable, so an old enemy left here would hide the
    // new choice.
    focus = nullptr;
    focus_radius = best->size;
    return true;
}

vec3 focus_brain::focus_position() const {
    vec3 at = actor != nullptr ? actor->position_ : vec3{};
    if (focus != nullptr) {
        at = focus->position_;
    } else if (focus_breakable != nullptr && focus_breakable->body != nullptr) {
        focus_breakable->body->position(at);
    }
    return at;
}
