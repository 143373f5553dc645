#pragma once
// A body that can be placed, turned, scaled and drawn: its model is
// transformed into world space when it moves and into the camera's view once
// per drawn frame, its polygons are culled, clipped and handed to the
// renderer, and single vertices can follow vertices of other bodies so that
// an actor's limbs share one skin.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "render/camera_view.h"
#include "render/polygon.h"
#include "render/vertex_bank.h"
#include "world/rigid_body.h"

class polygonal_body;
class scissor;

// A vertex that takes its place from a vertex of another body.
struct vertex_binding {
    // The binder's own values (the limb code keeps the vertex's position in
    // the frame of the body it is bound to).
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    polygonal_body* source = nullptr;
    body_vertex* source_vertex = nullptr;
    int32_t source_index = 0;
    // The source's view record of that vertex, refreshed before every view
    // transform.
    screen_vertex* source_view = nullptr;
};

class polygonal_body : public rigid_body {
public:
    static constexpr int32_t registry_capacity = 256;
    static constexpr int32_t fade_steps = 16;

    polygonal_body();
    // The model of the file with a binding slot per vertex.
    polygonal_body(const char* name, const char* palette, const char* folder, int32_t limb_caps, const vec3& offset,
                   int32_t colour);
    // A copy of the source's model with the colour variant of its textures;
    // the placement, scale and bindings are not copied.
    polygonal_body(const polygonal_body& source, int32_t colour);
    ~polygonal_body() override;

    void reset();
    void set_position(float x, float y, float z);
    // The scaled flag is clear exactly when all three are 1.
    void set_scale(float sx, float sy, float sz);
    // Multiplies the model, its centre and radius; the mass follows.
    void rescale(float factor);
    // The material of blows against the body; the one it had is released.
    void set_impact_material(const impact_material& m);

    // World positions and normals from the orientation, position and scale,
    // the world centre, and relighting when it is asked for.
    virtual void update_world();
    void update_world_centroids();
    // The view transform, then whether the polygons need the clipping path.
    virtual void prepare_view(const camera_view& camera);
    // A fresh view cache from the vertex bank. A bank too full for it leaves
    // the cache null and the body untransformed: it is not drawn this frame.
    void transform(const camera_view& camera);
    // World and view transform in one pass (nothing when the bank is full).
    void transform_full(const camera_view& camera);
    // Turns the view cache about the body's position (the compass overlay).
    void transform_with_camera(const so3& rotation, const camera_view& camera);
    // Null when the bank is exhausted.
    screen_vertex* take_view_cache();
    // Pass 0 draws every polygon; another pass only those whose pass is the
    // remainder of it by 2.
    void draw(const camera_view& camera, int32_t pass);
    // In front of everything else: the depth range is squeezed to -5 .. -1.
    void draw_overlay(const camera_view& camera);

    void set_vertex_binding(int32_t vertex, float a, float b, float c, polygonal_body* source, int32_t source_vertex);
    void clear_vertex_binding(int32_t vertex);
    void mark_bound_polygons();
    void refresh_binding_views();

    // Every polygon's tag; 0 also makes them affine (flag 0x400) and pass 1.
    void set_polygon_tag(int32_t value);
    void set_invisible(int32_t on);
    // One more sixteenth of the texels dissolved, up to 16.
    void fade_step();
    void touch_textures();

    vec3& world_centre_of(vec3& out);
    // Relative to the render camera.
    vec3& view_centre_of(vec3& out);
    vec3& local_max(vec3& out) const;
    vec3& local_min(vec3& out) const;
    vec3& world_max(vec3& out) const;
    vec3& world_min(vec3& out) const;
    vec3& view_max(vec3& out) const;
    vec3& view_min(vec3& out) const;
    // Over the polygons the last cull accepted: screen x and y in pixels and
    // the depth value.
    vec3& accepted_screen_max(vec3& out) const;
    vec3& accepted_screen_min(vec3& out) const;

    so3 orientation{};
    vec3 position{};
    // Of the view z at the last transform; the minimum is the farthest.
    float minimum_depth = 0.0f;
    float maximum_depth = 0.0f;
    int32_t fade = 0;
    int32_t bound = 0;
    // One per vertex; null = not bound.
    std::vector<std::unique_ptr<vertex_binding>> binding_records;
    // The source vertex of each bound vertex (what the vertex transform
    // reads), kept beside the records.
    std::vector<const body_vertex*> bindings;
    vec3 scale{1.0f, 1.0f, 1.0f};
    int32_t scaled = 0;
    int32_t relight_request = 0;
    int32_t needs_clipping = 0;
    int32_t relight_counter = 0;
    screen_vertex* view_cache = nullptr;

private:
    void draw_polygon(polygon& p, const camera_view& camera, bool clip);
};

// The first body loaded from each model file; later requests get copies.
extern std::array<polygonal_body*, polygonal_body::registry_capacity> polygonal_body_registry;
extern int32_t polygonal_body_registry_count;

// A copy of the registered body of that file name (with the colour asked
// for), or the body newly loaded from the file and registered. The caller
// owns what it gets.
std::unique_ptr<polygonal_body> get_polygonal_body(const char* name, const char* palette, const char* folder,
                                                   int32_t limb_caps, const vec3& offset, int32_t colour);
// Forgets the registered bodies without touching them (a new game).
void reset_polygonal_body_registry();

// Projects every entry of the current vertex list not yet projected (q 0):
// f = the camera's projection factor x the focal length; screen x =
// (centre x + x f / z) x 16 and screen y = (centre y - y f / z) x 16 as
// integers; q = -1024 / z.
void project_vertex_list(const camera_view& camera, polygon& poly);
// The same from the view z, which is then remapped to
// (z - minimum) x factor - 5 and gives the depth value.
void project_vertex_list_remapped(const camera_view& camera, polygon& poly, float minimum, float factor);
