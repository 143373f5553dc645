/*
 * Loads portals from a model file and turns each into the screen rectangle through which the next
 * room is seen. Every model face becomes two scissors facing opposite ways, one handed to each of
 * the two rooms it joins. For drawing, prepare must come first, then project, then screen_bounds
 * and clip_to_window. The vertex list between these steps is shared by all scissors, so one portal
 * has to finish projecting before another is prepared. The same file also carries volumes, which
 * go to the room or fixture named as their owner.
 */
#include "world/scissor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/errors.h"
#include "base/global.h"
#include "render/frame_buffer.h"
#include "render/polygon_pipeline.h"
#include "world/fixture.h"
#include "world/level_env.h"
#include "world/off_file.h"
#include "world/room.h"

namespace {
// View depth is negative in front of the camera, so the far limit is the smaller number. A portal
// whose depths all lie from -9600 to -5 skips the clipping path.
constexpr float scissor_far = -9600.0f;
constexpr float scissor_near = -5.0f;
// Portals are clipped much closer than bodies so that one the camera stands
// in still opens onto the room behind it.
constexpr float scissor_near_clip = -0.25f;
}  // namespace

// The radius is the distance from the model centroid to the farthest vertex, so the polygon's
// vertices and centroid must be set before this is called.
void scissor::bind(polygon* p) {
    poly = p;
    p->tag = 6;
    p->kind = polygon::kind_flat_portal;
    radius = 0.0f;
    for (int32_t i = 0; i < p->vertex_count; ++i)
        radius = std::max(radius, vec3::length(p->vertices[static_cast<size_t>(i)]->model - p->centroid));
}

void scissor::prepare(const camera_view& camera) {
    polygon& p = *poly;
    const body_vertex* base = set->vertices.data();
    minimum_depth = 9999.0f;
    maximum_depth = -9999.0f;
    for (int32_t i = 0; i < p.vertex_count; ++i) {
        const body_vertex* v = p.vertices[static_cast<size_t>(i)];
        // The polygon's vertices point into the set's own array, so the pointer difference is the
        // vertex index and picks the matching view record. A vertex from any other array would
        // break this.
        screen_vertex& s = set->view_records[static_cast<size_t>(v - base)];
        const vec3 view = camera.to_view(v->world);
        s.x = view.x;
        s.y = view.y;
        s.z = view.z;
        s.q = 0.0f;
        minimum_depth = std::min(minimum_depth, view.z);
        maximum_depth = std::max(maximum_depth, view.z);
    }
    p.begin(base, set->view_records.data());
    current_vertex_list.min_z = minimum_depth;
    current_vertex_list.max_z = maximum_depth;
    // The test uses -5 but the cut is made at -0.25. A portal spanning depths -40 to -3 enters the
    // clipping path because -3 is above -5, and clip_near runs only if the cull then marks it as
    // crossing the near plane.
    const bool clipping = minimum_depth < scissor_far || maximum_depth > scissor_near;
    // A normal is a direction, so it is rotated into view space without the camera's translation.
    p.normals->view_normal = camera.rotate(p.normals->world_normal);
    if (clipping) {
        p.cull_normalised(0, static_cast<int32_t>(scissor_far));
        if ((p.flags & polygon::flag_crosses_near) != 0) p.clip_near(scissor_near_clip);
    } else {
        p.test_backface();
    }
}

void scissor::project(const camera_view& camera) {
    vertex_list& list = current_vertex_list;
    const float f = camera.projection_factor * focal_length();
    const auto cx = static_cast<float>(view_centre.cx);
    const auto cy = static_cast<float>(view_centre.cy);
    // The loop includes index count itself, so the list must hold a valid pointer one past its
    // last counted vertex.
    for (int32_t i = 0; i <= list.count; ++i) {
        screen_vertex& v = *list.vertices[static_cast<size_t>(i)];
        // A vertex on the eye plane cannot be projected; the window clip
        // refuses the saturated coordinates.
        const float inv = v.z != 0.0f ? 1.0f / v.z : 0.0f;
        // Screen positions are kept in sixteenths of a pixel: pixel 100.5 is stored as 1608.
        v.sx = screen_coordinate((cx + v.x * f * inv) * 16.0f);
        v.sy = screen_coordinate((cy - v.y * f * inv) * 16.0f);
    }
}

// The shift by 4 drops the sixteenths and rounds down, also below zero: 1608 gives pixel 100, and
// -24 (pixel -1.5) gives -2.
void scissor::screen_bounds() {
    int32_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    compute_screen_bounds(min_x, max_x, min_y, max_y);
    left = min_x >> 4;
    right = max_x >> 4;
    top = min_y >> 4;
    bottom = max_y >> 4;
}

int32_t scissor::clip_to_window() {
    // Both rectangles include their edges, so touching in a single pixel column or row counts as
    // overlap. With a window of 0 to 319, a portal from 300 to 400 is narrowed to 300 to 319.
    if (top > clip_window.ymax || bottom < clip_window.ymin || left > clip_window.xmax || right < clip_window.xmin)
        return 0;
    top = std::max(top, clip_window.ymin);
    bottom = std::min(bottom, clip_window.ymax);
    left = std::max(left, clip_window.xmin);
    right = std::min(right, clip_window.xmax);
    return 1;
}

// Small portals are measured to the world centroid alone. Above a radius of 500 the nearest vertex
// counts too, so a point at the corner of a portal of radius 600 gets 0 rather than up to 600. The
// result is no exact distance to the surface.
float scissor::distance_to(const vec3& point) const {
    float d = vec3::length(point - poly->world_centroid);
    if (radius > 500.0f) {
        for (int32_t i = 0; i < poly->vertex_count; ++i)
            d = std::min(d, vec3::length(point - poly->vertices[static_cast<size_t>(i)]->world));
    }
    return d;
}

scissor_set::scissor_set(envir& owner, const char* file_name, float x, float y, float z, int32_t kind)
    : world(owner) {
    // The order matters: the bindings are sized from the vertices just loaded, and the world
    // centroids need the world positions that follow from set_position and update_world.
    open_scissor_set(file_name, kind);
    bindings.assign(vertices.size(), nullptr);
    reset();
    set_position(x, y, z);
    update_world();
    for (polygon& p : polygons) p.compute_world_centroid();
}

scissor_set::~scissor_set() = default;

void scissor_set::open_scissor_set(const char* file_name, int32_t kind) {
    name = file_name;
    off_file file;
    if (file.read(file_name) == 0) {
        std::fprintf(stderr, "(scissor_set) Couldn't open file %s\n", file_name);
        fatal_error("error in scissor_set::open_scissor_set(char*)");
    }
    const int32_t faces = file.scissor_count();
    scissor_count = 2 * faces;
    vertex_count = file.vertex_count();
    polygon_count = scissor_count;
    texture_count = 0;
    vertices.assign(static_cast<size_t>(file.vertex_count()), body_vertex{});
    for (size_t i = 0; i < vertices.size(); ++i) vertices[i].model = file.vertices[i];
    number_vertices();
    view_records.assign(vertices.size(), screen_vertex{});
    // Polygons point into these arrays: they are sized once, here.
    polygons.assign(static_cast<size_t>(scissor_count), polygon{});
    normals.assign(static_cast<size_t>(scissor_count), polygon_normals{});
    // Rooms are given the addresses of these elements in the loop below, so the vector must not
    // grow or be reassigned while they hold them.
    scissors.assign(static_cast<size_t>(scissor_count), scissor{});
    // Face k fills slots 2k and 2k + 1 of the polygons, normals and scissors alike: face 3 owns 6
    // (front) and 7 (back).
    for (int32_t k = 0; k < faces; ++k) {
        const int32_t face = file.scissor_face(k);
        const int32_t n = file.face_corner_count(face);
        const int32_t* corners = file.face_vertices(face);
        polygon& front = polygons[static_cast<size_t>(2 * k)];
        polygon& back = polygons[static_cast<size_t>(2 * k + 1)];
        for (polygon* p : {&front, &back}) {
            p->set_vertex_count(n);
            p->body = this;
        }
        for (int32_t j = 0; j < n; ++j) {
            body_vertex* v = &vertices[static_cast<size_t>(corners[j])];
            front.set_vertex(j, v, nullptr);
            // The back takes the corners in reverse, which turns its winding round: with four
            // corners, corner 0 goes to slot 3.
            back.set_vertex(n - 1 - j, v, nullptr);
        }
        front.compute_model_normal(2 * k, normals.data());
        front.compute_centroid();
        back.compute_model_normal(2 * k + 1, normals.data());
        // Negating the front normal makes the two sides exactly opposite, whatever rounding the
        // reversed corners would give.
        normals[static_cast<size_t>(2 * k + 1)].model_normal = normals[static_cast<size_t>(2 * k)].model_normal * -1.0f;
        back.compute_centroid();
        scissor& a = scissors[static_cast<size_t>(2 * k)];
        scissor& b = scissors[static_cast<size_t>(2 * k + 1)];
        a.set = this;
        b.set = this;
        // The centroids computed above must be ready here, because bind measures the radius from
        // them.
        a.bind(&front);
        b.bind(&back);
        // Rooms not yet known are added here, so a portal may name a room before anything else
        // does.
        class room* first = world.find_or_add_room(file.scissor_room_1(k));
        class room* second = world.find_or_add_room(file.scissor_room_2(k));
        a.own_room = first;
        a.other_room = second;
        b.own_room = second;
        b.other_room = first;
        first->add_scissor(&a);
        second->add_scissor(&b);
    }
    // Volumes come last, so that a room first added by a portal above can already be found as an
    // owner.
    read_camera_volumes(world, file, kind);
}

// The owner name is looked up among the rooms first and among the fixtures only when no room has
// it. Sign 0 adds a volume and sign 1 an exclusion; any other sign skips the volume.
void read_camera_volumes(envir& world, off_file& file, int32_t kind) {
    for (int32_t v = 0; v < file.volume_count(); ++v) {
        const char* owner = file.volume_owner(v);
        room* r = world.get_room(owner, 1);
        fixture* owner_fixture = r == nullptr ? world.get_fixture(owner, 0) : nullptr;
        const int32_t nodes = file.volume_node_count(v);
        // The node count is checked before the sign, so a bad count throws even for a volume that
        // the sign would have skipped.
        if (nodes != 1 && nodes != 2) {
            char text[512];
            std::snprintf(text, sizeof text, "read_camera_volumes(\"%s\"): unsupported number of nodes (%i)",
                          file.name.data(), nodes);
            throw file_error(text);
        }
        const int32_t sign = file.volume_sign(v);
        if (sign != 0 && sign != 1) continue;
        const vec3& stretch = file.volume_stretch(v);
        const vec3& angles = file.volume_angles(v);
        const vec3& p0 = file.volume_node_position(v, 0);
        const float r0 = file.volume_node_radius(v, 0);
        if (nodes == 1) {
            // The radius is scaled per axis into semi-axes: radius 30 with stretch (1, 2, 1) gives
            // (30, 60, 30).
            const vec3 semi{stretch.x * r0, stretch.y * r0, stretch.z * r0};
            if (owner_fixture != nullptr && sign == 0)
                owner_fixture->add_camera_box(p0, semi, angles, kind);
            else if (owner_fixture != nullptr)
                owner_fixture->add_camera_box_exclusion(p0, semi, angles, kind);
        } else if (owner_fixture != nullptr) {
            const vec3& p1 = file.volume_node_position(v, 1);
            const float r1 = file.volume_node_radius(v, 1);
            if (sign == 0)
                owner_fixture->add_camera_shape(p0, r0, p1, r1, stretch, angles, kind);
            else
                owner_fixture->add_camera_shape_exclusion(p0, r0, p1, r1, stretch, angles, kind);
        }
        // With a fixture as owner there is no room, and the code below uses the room pointer.
        if (owner_fixture != nullptr) continue;
        if (nodes == 1) {
            const vec3 semi{stretch.x * r0, stretch.y * r0, stretch.z * r0};
            if (sign == 0)
                r->add_ellipsoid_volume(p0, semi, angles, kind);
            else
                r->add_ellipsoid_exclusion(p0, semi, angles, kind);
        } else {
            const vec3& p1 = file.volume_node_position(v, 1);
            const float r1 = file.volume_node_radius(v, 1);
            if (sign == 0)
                r->add_two_node_volume(p0, r0, p1, r1, stretch, angles, kind);
            else
                r->add_two_node_exclusion(p0, r0, p1, r1, stretch, angles, kind);
        }
    }
}
