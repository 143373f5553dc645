// The body capsule and the world collision: the capsule is pushed out of the
// level's polygons near the body, in up to three passes.
#include <algorithm>
#include <cmath>

#include "actors/fighter.h"
#include "actors/fighter_locomotion.h"
#include "base/math/geometry.h"
#include "render/polygon.h"
#include "world/fixture.h"
#include "world/floor.h"

namespace {

// The extra slot is for the standing contact: the scan stores at most floor_candidate_capacity
// contacts, so the one appended after it still has room.
constexpr int32_t contact_capacity = fighter::floor_candidate_capacity + 1;
constexpr int32_t pass_limit = 3;
// Larger than any squared distance of a contact; held as an integer.
constexpr int64_t no_distance = 1874919424;
constexpr int32_t cluster_normal_limit = 6;

// p is the touched point on the polygon, q the nearest point on the capsule's axis, and rel the
// body's motion per second relative to whatever carries the polygon. sign is 1 when rel leaves
// along the normal, otherwise -1.
struct contact {
    const polygon* poly = nullptr;
    vec3 n{}, p{}, q{}, rel{}, penetration{}, centre{};
    float sign = -1.0f;
    int32_t assigned = 0;
};

// The contact arrays are scratch of the step: one collision at a time.
std::array<contact, contact_capacity> contacts{};

vec3 unit(vec3 v) { return v.normalize(); }

vec3 carried_at(const polygon* p, const vec3& point) {
    const fixture* f = locomotion::fixture_of(p);
    return f != nullptr ? f->carry_offset(point) : vec3{};
}

}  // namespace

// A push direction from up to six constraint normals: with one normal the
// part of v along it (none when v points away); with several, each normal
// takes the part of v along it that the earlier ones left, so that normals
// of a corner add up without counting their shared part twice.
vec3 project_onto_normals(const vec3& v, int32_t count, const vec3* normals) {
    count = std::min(count, cluster_normal_limit);
    vec3 out{};
    // A later normal can undo part of an earlier one, so a second pass restores some of it. With v
    // (1, 2, 0) and normals (1, 0, 0) and (-0.6, 0.8, 0), the first pass leaves (0.04, 1.28, 0)
    // and the second (0.65, 1.74, 0).
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (int32_t i = 0; i < count; ++i) {
            const vec3& n = normals[i];
            const float want = vec3::dot(v, n);
            const float have = vec3::dot(out, n);
            if (want > 0.0f && have < want) out = out + n * (want - have);
        }
    }
    return out;
}

// Builds the capsule upright in the body's own frame, then turns and moves it into the world.
// body_capsule receives the plain result, while out may have one end replaced by a held one.
void fighter::compute_body_capsule(capsule& out) {
    const float R = g_rate_per_second;
    const bool free_body = airborne != 0 || is_alive() == 0;
    const float w = 0.5f * (free_body ? chest_extent : shoulder_width);
    float low = 0.0f, high = 0.0f;
    body_span(low, high);
    const vec3 a{0.0f, attributes->value(BODY_CAPSULE_BASE_Y_ADJUST) + 2.0f * w + hip_joint_y - thigh_length, 0.0f};
    const vec3 b{0.0f, attributes->value(BODY_CAPSULE_END_Y_ADJUST) + (high - position_.y) - 2.0f * body_radius, 0.0f};
    const float ha = std::fabs(a.y), hb = std::fabs(b.y);
    const float hmin = std::min(ha, hb);
    const float L = std::sqrt(ha * ha + hb * hb);
    vec3 A{}, B{};
    orientation_.transform_add(a.x, a.y, a.z, A, position_);
    orientation_.transform_add(b.x, b.y, b.z, B, position_);
    if (airborne != 0 || leg_stance == 0) {
        A = A + view_offset;
        B = B + view_offset;
    }
    float radius = 2.0f * w;
    const float s = vec3::length(velocity) / R;
    const float k = s / std::sqrt(s * s + L * L);
    // A step longer than two normal radii widens the capsule to half the step, but no further than
    // half the axis unless hmin * k is larger. With w 15, a step of 100 and an axis of 80, the
    // radius is 40 instead of 30, if hmin * k stays below that.
    if (s > 4.0f * w) {
        radius = std::min(s / 2.0f, vec3::length(A - B) / 2.0f);
        radius = std::max(radius, hmin * k);
    }
    out = capsule{A, B, radius};
    body_capsule = out;
    // The end that leads along the velocity follows the body and the trailing end stays where it
    // was last kept, so the capsule covers the ground between. A tie, as at rest, holds p1.
    if (capsule_frozen != 0.0f) {
        if (vec3::dot(velocity, B) > vec3::dot(velocity, A))
            out.p0 = frozen_capsule_ends[0];
        else
            out.p1 = frozen_capsule_ends[1];
    }
}

// Keeps the ends of body_capsule, not of the capsule with a held end; otherwise a held end would
// be carried on from step to step.
void fighter::keep_capsule_ends() {
    frozen_capsule_ends = {body_capsule.p0, body_capsule.p1};
    capsule_frozen = 1.0f;
}

void fighter::release_grip_unless(const polygon*) {
    // TODO: the grip edges' polygons are spared once ledge climbing records
    // them; until then every deep contact lets go.
    if (ledge_grip == 0) return;
    // collide_with_world tests ledge_grip again after its scan, so a grip released here gets the
    // full push in the same pass.
    climb_state = 0;
    ledge_grip = 0;
}

// Returns the velocity change, already applied through add_velocity, and hands the push out in
// displacement. position_ moves only while the passes run and is put back at the end, so applying
// the push is left to the caller.
vec3 fighter::collide_with_world(vec3& displacement) {
    const float R = g_rate_per_second;
    collision_record& record = collision_records[static_cast<size_t>(collision_record_index)];
    pre_collision_velocity = velocity;
    record.position = position_;
    record.pre_collision_velocity = pre_collision_velocity;
    record.step_start = step_start_position;
    record.passes = 1;
    ++contact_age;

    vec3 m = (position_ - step_start_position) * R;
    const float motion = vec3::length(m);
    if (ledge_grip != 0 && motion > 200.0f) m = m * (200.0f / motion);
    vec3 o{};
    step_start_view_position(o);
    // True when the step is longer than half of crouch_height. Walkable polygons are then tested
    // even on the ground.
    const bool fast = crouch_height * R * 0.5f < motion;

    vec3 accumulated{}, total_change{};
    // The push is held to the deepest overlap seen or this frame's own
    // stride, whichever is longer: a body pressed between two faces closer
    // together than it is wide would otherwise be thrown from one to the
    // other and past it, by the overlap and the approach together. The
    // landing's grace lifts a body out from behind planes, further than
    // any overlap, and is not held.
    const float stride = vec3::length(position_ - step_start_position);
    float deepest = 0.0f;
    int32_t pass = 0;
    // Each pass rebuilds the capsule from the position the previous pass left. The loop ends when
    // nothing is touched, when no velocity correction results, or after three passes.
    for (;;) {
        capsule& c = collision_capsule;
        compute_body_capsule(c);
        record.pass_capsules[static_cast<size_t>(std::min(pass, pass_limit - 1))] = c;
        const float r = c.radius;

        float maxdepth = 0.0f;
        int32_t count = 0;
        for (int32_t i = 0; i < floor_candidate_count; ++i) {
            const polygon* poly = floor_candidates[static_cast<size_t>(i)];
            if (poly == nullptr || poly->normals == nullptr) continue;
            if (polygon_is_walkable(*poly) != 0 && airborne == 0 && !fast) continue;
            const polygon_view view(*poly);
            std::array<vec3, polygon::slot_count + 1> points{};
            int32_t found = 0, inside = 0;
            if (capsule_polygon_hit(c, view.shape(), found, points, inside) == 0) continue;
            found = std::min<int32_t>(found, static_cast<int32_t>(points.size()));
            int64_t best = no_distance;
            int32_t chosen = -1;
            vec3 best_q{};
            for (int32_t k = 0; k < found; ++k) {
                vec3 q{};
                closest_point_on_segment(points[static_cast<size_t>(k)], c.p0, c.p1, q);
                const float d2 = vec3::length_squared(points[static_cast<size_t>(k)] - q);
                if (d2 < static_cast<float>(best)) {
                    // The squared distance is cut to a whole number: once 2.9 is kept as 2, a
                    // later 2.5 does not replace it, so near ties go to the earlier point.
                    best = static_cast<int64_t>(d2);
                    chosen = k;
                    best_q = q;
                }
            }
            if (chosen < 0) continue;
            const vec3 p = points[static_cast<size_t>(chosen)];
            const vec3 q = best_q;
            const vec3 n = poly->normals->world_normal;
            const vec3 rel = m - carried_at(poly, p) * R;
            // A polygon pushes only if the step began in front of its plane and the axis point is
            // at most 1 behind it. While landing_result is set, both conditions are waived.
            if (!((vec3::dot(o - p, n) > 0.0f && vec3::dot(q - p, n) >= -1.0f) || landing_result != 0)) continue;
            const float depth = r - vec3::length(q - p);
            maxdepth = std::max(maxdepth, depth);
            deepest = std::max(deepest, depth);
            if (ledge_grip != 0) {
                // TODO: the grip point of the hands once climbing exists;
                // the position stands in for it.
                const vec3 g = position_;
                if ((g.y + 20.0f < p.y && depth > 0.5f * r) || depth > 0.9f * r) release_grip_unless(poly);
            }
            // This comes before the capacity test, so a contact that finds no room still resets
            // the age and counts towards both depths.
            contact_age = 0;
            if (count >= contact_capacity - 1) continue;
            contact& k = contacts[static_cast<size_t>(count++)];
            k = contact{poly, n, p, q, rel, n * depth, poly->world_centroid, vec3::dot(rel, n) > 0.0f ? 1.0f : -1.0f, 0};
        }

        // Concave folds: two polygons meeting at an edge with the other's
        // centre behind the plane share one averaged normal.
        for (int32_t i = 0; i < count; ++i) {
            for (int32_t j = i + 1; j < count; ++j) {
                contact& ci = contacts[static_cast<size_t>(i)];
                contact& cj = contacts[static_cast<size_t>(j)];
                const polygon_view vi(*ci.poly), vj(*cj.poly);
                if (!polygons_share_edge(vi.shape(), vj.shape())) continue;
                if (vec3::dot(ci.centre - cj.centre, cj.n) >= 0.0f) continue;
                const vec3 mean = unit(ci.n + cj.n);
                // Only the normals change; penetration and sign keep the values from the polygon's
                // own normal. A normal averaged here is used again by later pairs, so the order of
                // contacts matters.
                ci.n = cj.n = mean;
            }
        }

        // A held grip takes no push: displacement is not written, the capsule ends are not kept
        // and landing_result does not count down.
        if (ledge_grip != 0) return total_change;

        // The floor joins only when something else was touched. Added after the folds, its normal
        // is never averaged, and coming last it corrects the push the walls have already made.
        if (count > 0 && leg_stance != 0 && airborne == 0 && standing_polygon != nullptr &&
            standing_polygon->normals != nullptr) {
            contact& k = contacts[static_cast<size_t>(count++)];
            const vec3 p{position_.x, floor_height_, position_.z};
            const vec3 rel = m - carried_at(standing_polygon, p) * R;
            // The standing contact is signed like the scanned ones.
            const vec3 n = standing_polygon->normals->world_normal;
            k = contact{standing_polygon, n, p, c.p0, rel, {}, standing_polygon->world_centroid,
                        vec3::dot(rel, n) > 0.0f ? 1.0f : -1.0f, 0};
        }

        vec3 a{};
        float fastest = 0.0f;
        for (int32_t i = 0; i < count; ++i) {
            const contact& k = contacts[static_cast<size_t>(i)];
            // Positive only for contacts the body is not leaving. The whole relative speed is
            // compared, not just its part along the normal, and the fastest such motion becomes a.
            const float into = -vec3::length(k.rel) * k.sign;
            if (into > 0.0f && into > fastest) {
                fastest = into;
                a = k.rel;
            }
        }

        vec3 push{};
        for (int32_t i = 0; i < count; ++i) {
            const contact& k = contacts[static_cast<size_t>(i)];
            // Each contact is measured with the earlier pushes included. With radius 30 and two
            // faces of equal normal 22 away, the first pushes 8 and the second adds nothing.
            const vec3 v = k.q + push - k.p;
            const float along = vec3::dot(v, k.n);
            // During the landing's grace, the distance behind the plane is added back: 5 straight
            // behind with radius 30 pushes 30, not 25.
            const float extra = landing_result != 0 && along < 0.0f ? -along : 0.0f;
            const float pen = r + extra - vec3::length(v);
            if (pen > 0.0f) push = push + k.n * pen;
        }

        vec3 S{};
        for (int32_t i = 0; i < count; ++i) contacts[static_cast<size_t>(i)].assigned = 0;
        for (int32_t seed = 0; seed < count; ++seed) {
            contact& cs = contacts[static_cast<size_t>(seed)];
            if (cs.assigned != 0) continue;
            cs.assigned = 1;
            std::array<vec3, cluster_normal_limit> normals{};
            int32_t used = 0;
            normals[static_cast<size_t>(used++)] = cs.n;
            vec3 sum = cs.p;
            int32_t members = 1;
            for (int32_t j = seed + 1; j < count; ++j) {
                contact& cj = contacts[static_cast<size_t>(j)];
                if (cj.assigned != 0) continue;
                // Faces whose centres each lie more than 1 behind the other's plane, like the
                // sides of an outer corner, form separate clusters. Members are compared with the
                // seed only.
                if (vec3::dot(cj.n, cs.centre - cj.centre) < -1.0f && vec3::dot(cs.n, cj.centre - cs.centre) < -1.0f)
                    continue;
                cj.assigned = 1;
                if (used < cluster_normal_limit) normals[static_cast<size_t>(used++)] = cj.n;
                sum = sum + cj.p;
                ++members;
            }
            const vec3 pm = sum / static_cast<float>(members);
            const vec3 Nc = unit(project_onto_normals(-a, used, normals.data()));
            // A cluster weighs more the farther the step's starting view point lies in front of
            // its mean contact point.
            S = S + Nc * vec3::dot(Nc, o - pm);
        }
        const vec3 N = unit(S);

        vec3 corr = N * vec3::dot(-a, N);
        vec3 dir = unit(corr);
        if (count > 0) {
            // The extra 10 leaves the body moving slightly away. For an approach of 300 straight
            // at a still wall the correction is 310, and m, updated with it, then shows 10 outward
            // to the next pass.
            corr = corr + dir * 10.0f;
            add_velocity(corr);
            m = m + corr;
            total_change = total_change + corr;
        }

        vec3 step = corr / R;
        float minclear = 1e16f;
        if (count > 0) {
            const float len = vec3::length(step);
            if (len <= 0.1f) {
                step = {};
            } else {
                float maxproj = len;
                for (int32_t j = 0; j < count; ++j) {
                    const contact& k = contacts[static_cast<size_t>(j)];
                    maxproj = std::max(maxproj, vec3::dot(dir, k.penetration));
                    minclear = std::min(minclear, vec3::dot(o - k.p, k.n) - r);
                }
                // The step is stretched to the deepest penetration along dir, and below to
                // maxdepth if that is still longer.
                step = step * (maxproj / len);
                if (maxproj < maxdepth) {
                    if (vec3::length(dir) == 0.0f) {
                        std::array<vec3, cluster_normal_limit> normals{};
                        const int32_t used = std::min(count, cluster_normal_limit);
                        for (int32_t j = 0; j < used; ++j) normals[static_cast<size_t>(j)] = contacts[static_cast<size_t>(j)].n;
                        dir = unit(project_onto_normals(a, used, normals.data()));
                    }
                    maxproj = maxdepth;
                    step = dir * maxdepth;
                }
                // Room the step's start had beyond the radius is taken off: a step of 8 with
                // clearance 3 becomes 5, and with clearance 10 it vanishes. Negative clearance
                // lengthens it.
                step = maxproj <= minclear ? vec3{} : step * ((maxproj - minclear) / maxproj);
            }
        }

        const float l = vec3::length(step);
        if (l > 0.1f) {
            // Only what push does not already cover along the step is added: for a step of 8 with
            // 5 covered, 3 more.
            const float t = l - vec3::dot(push, step) / l;
            if (t > 0.0f) push = push + step * (t / l);
        }
        accumulated = accumulated + push;
        position_ = position_ + push;
        // A downward correction, as under a ceiling, ends the jump and blocks another.
        if (corr.y < -1.0f) {
            jump_blocked = 1;
            jump_crouched = crouch_held = water_launch = 0;
        }
        ++pass;
        if (count == 0 || corr == vec3{} || pass >= pass_limit) break;
    }
    position_ = position_ - accumulated;
    const float reach = std::max(deepest, stride);
    const float pushed = vec3::length(accumulated);
    // With a deepest overlap of 8, a stride of 12 and a push of 20, the push is scaled to 12.
    if (pushed > reach && landing_result == 0) accumulated = accumulated * (reach / pushed);
    keep_capsule_ends();
    // This is the index of the last pass, which is also where its capsule lies in pass_capsules.
    record.passes = pass - 1;
    record.velocity_change = total_change;
    record.displacement = accumulated;
    displacement = accumulated;
    if (landing_result != 0) --landing_result;
    return total_change;
}
