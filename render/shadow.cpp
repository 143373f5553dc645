/*
 * Puts a shadow on the ground under an actor in two steps: an update places a world-space quad
 * and, for limb shadows, redraws its texture; then draw takes the quad through view, near clip,
 * projection and window clip to the fill. The update must come before the draw, because the
 * corners, the texels and current_shadow it leaves are what the draw works from. Texels have two
 * forms, light steps for software and black on index 0 for 3D hardware. Registered shadows sit in
 * shadow_list, which the code for the library's texture handles walks.
 */
#include "render/shadow.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "base/config/game_config.h"
#include "base/math/so3.h"
#include "render/camera_view.h"
#include "render/frame_buffer.h"
#include "render/palette_manager.h"
#include "render/polygon_pipeline.h"
#include "render/rasterizer.h"
#include "render/render_library.h"
#include "render/texture.h"

static_array<blob_shadow*> shadow_list(shadow_list_capacity);
blob_shadow* current_shadow = nullptr;

namespace {

// One plane in two types: cull takes the integer, clip_near and the test on the nearest corner
// take the float, so both must change together.
constexpr float near_plane = -5.0f;
constexpr int32_t near_limit = -5;
constexpr int32_t far_limit = -9600;
// The box of the limbs falls along this light onto the ground.
constexpr vec3 overhead_light{-0.5773502f, -1.0577350f, 0.5773502f};
// Where the room lights leave too little shadow: a faint one from nearly above.
constexpr vec3 fallback_light{-0.5773502f, -2.0577350f, 0.5773502f};
constexpr float fallback_below = 0.65f;
// A light is never taken as lower than this above the actor's position.
constexpr float light_floor_above_actor = 170.0f;

bool use_3d_hardware() { return game_config_object.hardware_3d != 0; }

vec3 unit(vec3 v) { return v.normalize(); }

// An index outside the array gives null just as an empty slot does, so callers need a single test.
tmap* texture_of(const blob_shadow& s, int32_t i) {
    return i >= 0 && i < blob_shadow::max_textures ? s.tmaps[static_cast<size_t>(i)] : nullptr;
}

}  // namespace

// --- The blob ---------------------------------------------------------------

blob_shadow::blob_shadow(int32_t new_width, int32_t new_height, int32_t count) {
    // Beyond the list's capacity a shadow stays without textures: one
    // outside the list would keep handles nobody gives back.
    if (!shadow_list.add(this)) return;
    // When the list is full this is not reached, so owns_textures_ stays 0 and the destructor
    // deletes nothing.
    init(new_width, new_height, count);
}

// Clears current_shadow first so that it cannot point at a destroyed object. The entries behind
// this one move down a place, which keeps the list in order of construction; a bare record finds
// no entry and changes nothing.
blob_shadow::~blob_shadow() {
    if (current_shadow == this) current_shadow = nullptr;
    if (owns_textures_ != 0)
        for (tmap*& map : tmaps) {
            delete_tmap(map);
            map = nullptr;
        }
    for (int32_t i = shadow_list.count() - 1; i >= 0; --i) {
        if (shadow_list[i] != this) continue;
        for (int32_t j = i + 1; j < shadow_list.count(); ++j) shadow_list[j - 1] = shadow_list[j];
        shadow_list.remove_last();
        break;
    }
}

void blob_shadow::init(int32_t new_width, int32_t new_height, int32_t count) {
    width = new_width;
    height = new_height;
    texture_count = std::clamp(count, 1, max_textures);
    current_texture = 0;
    owns_textures_ = 1;
    for (int32_t i = 0; i < texture_count; ++i) {
        tmaps[static_cast<size_t>(i)] = create_empty_tmap(width, height, 1);
        generate_texture(i);
    }

    // The quad: its four corners closed back to the first, the texture
    // spread over them with half a texel kept clear of the edges.
    quad.set_vertex_count(4);
    const float light = 1.0f;
    for (int32_t i = 0; i < 4; ++i) quad.set_vertex(i, &vertices[static_cast<size_t>(i)], &light);
    const float right = static_cast<float>(width - 1);
    const float bottom = static_cast<float>(height - 1);
    // The fifth entry repeats the first for the closing corner. u changes between corners 1 and 2,
    // v between corners 0 and 1, so each update must place its corners in this order. A width of
    // 32 gives u from 0.5 to 31.
    const std::array<float, 5> us{0.5f, 0.5f, right, right, 0.5f};
    const std::array<float, 5> vs{0.5f, bottom, bottom, 0.5f, 0.5f};
    std::copy(us.begin(), us.end(), quad.us.begin());
    std::copy(vs.begin(), vs.end(), quad.vs.begin());
    // The world normal is set here once; draw derives the view normal from it for every camera.
    plane.model_normal = plane.world_normal = {0.0f, 1.0f, 0.0f};
    quad.normals = &plane;
    quad.colour = colour_blue;
    quad.shade_step = 31;
    quad.kind = polygon::kind_shadow;
    quad.tag = 4;
    quad.body = nullptr;
    quad.tmap = texture_of(*this, current_texture);
    quad.flags &= ~(polygon::flag_repeat | polygon::flag_hidden);
}

// Writes light steps whatever the renderer, so prepare_textures can start from it each time. The
// radius is in texels and does not grow with the texture.
void blob_shadow::generate_texture(int32_t i) {
    tmap* map = texture_of(*this, i);
    if (map == nullptr || map->texture == nullptr || map->current_pixels == nullptr) return;
    uint8_t* texels = map->current_pixels;
    const float cx = static_cast<float>(width) * 0.5f;
    const float cy = static_cast<float>(height) * 0.5f;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const float dx = static_cast<float>(x) - cx;
            const float dy = static_cast<float>(y) - cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            int32_t value = no_shadow;
            if (d < blob_radius) {
                // Distance 0 gives 1, distance 7 gives 9, and just under 14 gives 16. Steps 2 and
                // 3 fold into 1, so the darkest core reaches out to about 2.6 texels.
                value = static_cast<int32_t>(d / blob_radius * 16.0f + 1.0f);
                if (value == 2 || value == 3) value = 1;
            }
            texels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                static_cast<uint8_t>(value);
        }
    map->texture->transparent = 1;
}

const uint8_t* blob_shadow::current_pixels() const {
    const tmap* map = texture_of(*this, current_texture);
    return map != nullptr ? map->current_pixels : nullptr;
}

// Null when the texture in use is missing; the limb code then neither clears nor fills anything.
uint8_t* blob_shadow::current_pixels() {
    tmap* map = texture_of(*this, current_texture);
    return map != nullptr ? map->current_pixels : nullptr;
}

void blob_shadow::render(shadow_caster& actor) {
    shadow_depth_offset = -5.0f;
    update(actor);
    if (render_camera != nullptr) draw(*render_camera);
}

// The sizes are half extents, measured from the centre to an edge. A size of 100 gives 100 across
// and 50 along, and a wider stance of the feet enlarges either one separately.
void blob_shadow::update(shadow_caster& actor) {
    float across = actor.shadow_size();
    float along = across * 0.5f;
    float feet_across = 0.0f;
    float feet_along = 0.0f;
    actor.feet_span(feet_across, feet_along);
    across = std::max(across, feet_across);
    along = std::max(along, feet_along);

    vec3 p = actor.position();
    p.y = actor.ground_height();
    // Whole 256ths; the table wraps a turn.
    so3 heading_turn;
    // The fraction is dropped before the sign changes: a heading of 300.7 becomes -300 and then
    // -44.
    heading_turn.set_y_rotation(-static_cast<int32_t>(actor.heading()) % 256);

    // On a slope the blob lies in the floor's plane.
    so3 floor_frame;
    if (const vec3* n = actor.floor_normal()) {
        // The floor normal serves as the y axis; x is made perpendicular to it and to world z, and
        // z completes the frame.
        vec3 x_axis{};
        vec3::cross(x_axis, *n, {0.0f, 0.0f, 1.0f}).normalize();
        vec3 z_axis{};
        vec3::cross(z_axis, x_axis, *n);
        floor_frame.set_columns(x_axis, *n, z_axis);
    }
    const so3 r = floor_frame.multiply(heading_turn);
    vec3 forward{};
    r.transform(0.0f, 0.0f, 1.0f, forward);
    vec3 side{};
    vec3::cross(side, {0.0f, 1.0f, 0.0f}, forward);

    // Corners 0 and 1 share the side where u is 0.5, and 0 and 3 the front edge where v is 0.5,
    // matching the coordinates set in init.
    vertices[0].world = p + across * side + along * forward;
    vertices[1].world = p + across * side - along * forward;
    vertices[2].world = p - across * side - along * forward;
    vertices[3].world = p - across * side + along * forward;
    centre = p;
    current_shadow = this;
}

// Called by draw when the black index or the renderer differs from what was last seen. Software
// texels do not depend on colour_black, so in software there is work only on the way back from
// hardware.
void blob_shadow::adapt_to_black() {
    black_seen = colour_black;
    const int32_t hardware = use_3d_hardware() ? 1 : 0;
    // Must be read before hardware_seen is overwritten on the next line.
    const bool was_hardware = hardware_seen == 1;
    hardware_seen = hardware;
    if (hardware == 0) {
        if (!was_hardware) return;
        prepare_textures(false);
        quad.kind = polygon::kind_shadow;
        quad.flags &= ~polygon::flag_translucent;
        return;
    }
    prepare_textures(true);
    quad.kind = polygon::kind_textured;
    quad.flags |= polygon::flag_translucent;
}

void blob_shadow::prepare_textures(bool hardware) {
    for (int32_t i = 0; i < texture_count; ++i) {
        // Starting again from light steps is necessary: texels already converted hold 0 and
        // colour_black, and the test for no_shadow below would no longer find the outside of the
        // blob.
        generate_texture(i);
        tmap* map = texture_of(*this, i);
        if (!hardware || map == nullptr || map->current_pixels == nullptr) continue;
        // The library draws the quad translucent: the shadow is the black
        // texels, and what lies outside the blob is the key colour.
        uint8_t* texels = map->current_pixels;
        const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
        for (size_t k = 0; k < n; ++k)
            texels[k] = texels[k] == no_shadow ? uint8_t{0} : static_cast<uint8_t>(colour_black);
    }
}

void blob_shadow::draw(const camera_view& camera) {
    quad.tmap = texture_of(*this, current_texture);
    if (colour_black != black_seen || (use_3d_hardware() ? 1 : 0) != hardware_seen) adapt_to_black();

    // Depth is negative in front of the camera, so the nearest corner is the one with the largest
    // z.
    float nearest = -std::numeric_limits<float>::infinity();
    for (size_t k = 0; k < vertices.size(); ++k) {
        const vec3 v = camera.to_view(vertices[k].world);
        // The reset also zeroes q, which the projection loop reads as "not yet projected".
        view_vertices[k] = screen_vertex{};
        view_vertices[k].x = v.x;
        view_vertices[k].y = v.y;
        view_vertices[k].z = v.z;
        nearest = std::max(nearest, v.z);
    }
    plane.view_normal = camera.rotate(plane.world_normal);

    quad.begin(vertices.data(), view_vertices.data());
    // A quad wholly beyond the near plane is only tested for facing: a
    // shadow is never so far that the far plane would matter.
    if (nearest > near_plane) {
        quad.cull(near_limit, far_limit);
        if ((quad.flags & polygon::flag_crosses_near) != 0) quad.clip_near(near_plane);
    } else {
        quad.test_backface();
    }
    if ((quad.flags & polygon::flag_drawn) == 0) return;

    const float k = camera.projection_factor * focal_length();
    const auto cx = static_cast<float>(view_centre.cx);
    const auto cy = static_cast<float>(view_centre.cy);
    vertex_list& list = current_vertex_list;
    for (int32_t i = 0; i <= list.count; ++i) {
        screen_vertex& v = *list.vertices[static_cast<size_t>(i)];
        // The closing entry is entry 0 again.
        if (v.q != 0.0f) continue;
        // No division by zero here: z is at most about -5 for every vertex, either because the
        // quad lay beyond the near plane or because it was clipped to it.
        const float s = k / v.z;
        v.sx = screen_coordinate((cx + v.x * s) * 16.0f);
        v.sy = screen_coordinate((cy - v.y * s) * 16.0f);
        // Positive for everything in front of the camera, so it doubles as the projected mark; a
        // depth of -512 gives 2.
        v.q = 1024.0f / -v.z;
    }
    // The window is in screen coordinates, so this cut has to follow the projection. It can leave
    // too few corners for a polygon, hence the second test before the fill.
    quad.clip_to_window(clip_window.ymin, clip_window.ymax, clip_window.xmin, clip_window.xmax);
    if ((quad.flags & polygon::flag_drawn) != 0 && list.count >= 3) quad.draw();
}

// --- The limbs' shadow ------------------------------------------------------

actor_shadow::actor_shadow() : actor_shadow(128, 128, 1) {}

// The field shadow_opacity matters to the room-light kind, whose opacity() returns it; this
// class's own opacity() is a constant.
actor_shadow::actor_shadow(int32_t new_width, int32_t new_height, int32_t count)
    : blob_shadow(new_width, new_height, count), light_direction(unit(overhead_light)), shadow_opacity(0.6f) {}

// Casts the eight corners of the limbs' box onto the ground and takes the axis-aligned rectangle
// around them. The light must point downwards, since its y is a divisor.
void actor_shadow::update(shadow_caster& actor) {
    vec3 low{};
    vec3 high{};
    actor.bounds(low, high);
    const float h = actor.ground_height();
    const vec3& d = light_direction;
    float x_min = std::numeric_limits<float>::infinity();
    float z_min = x_min;
    float x_max = -x_min;
    float z_max = -x_min;
    for (int32_t k = 0; k < 8; ++k) {
        // Bits 0, 1 and 2 of k choose high or low for x, y and z: k = 5 is high x, low y, high z.
        const vec3 c{(k & 1) != 0 ? high.x : low.x, (k & 2) != 0 ? high.y : low.y, (k & 4) != 0 ? high.z : low.z};
        // Steps along the light to ground height: a corner 100 above the ground with d.y = -0.8
        // gives t = 125.
        const float t = (h - c.y) / d.y;
        const float x = c.x + d.x * t;
        const float z = c.z + d.z * t;
        x_min = std::min(x_min, x);
        x_max = std::max(x_max, x);
        z_min = std::min(z_min, z);
        z_max = std::max(z_max, z);
    }
    // The margin of 1 on each side makes the rectangle at least 2 wide and deep even for a flat
    // box, so project_body_shadow can divide by its extents.
    vertices[0].world = {x_min - 1.0f, h, z_min - 1.0f};
    vertices[1].world = {x_min - 1.0f, h, z_max + 1.0f};
    vertices[2].world = {x_max + 1.0f, h, z_max + 1.0f};
    vertices[3].world = {x_max + 1.0f, h, z_min - 1.0f};
    const vec3 p = actor.position();
    centre = {p.x, h, p.z};
    current_shadow = this;

    // The old shadow must go before the limbs are drawn. The background is index 0 for hardware
    // and no_shadow for software, the same as outside the blob.
    if (uint8_t* texels = current_pixels())
        std::memset(texels, use_3d_hardware() ? 0 : no_shadow,
                    static_cast<size_t>(width) * static_cast<size_t>(height));
    actor.draw_limb_shadows(*this);
}

// Corner 0 of the quad is the texel origin and corner 2 the far end, as actor_shadow::update
// places them. There is no clipping here: the caster's bounds must enclose every body vertex, or
// texels would fall outside the texture.
void project_body_shadow(actor_shadow& shadow, const polygon_owner& body, std::span<polygon> polygons) {
    if (shadow.current_pixels() == nullptr || body.vertices.empty()) return;
    const auto n = static_cast<int32_t>(body.vertices.size());
    screen_vertex* run = vertex_bank_object.take(n);
    if (run == nullptr) return;
    const vec3 o = shadow.vertices[0].world;
    const vec3 far_corner = shadow.vertices[2].world;
    const vec3& light = shadow.light_direction;
    const auto columns = static_cast<float>(shadow.width - 1);
    const auto rows = static_cast<float>(shadow.height - 1);
    for (int32_t i = 0; i < n; ++i) {
        const vec3& w = body.vertices[static_cast<size_t>(i)].world;
        const float t = (o.y - w.y) / light.y;
        screen_vertex& v = run[i];
        v = screen_vertex{};
        v.x = w.x + light.x * t;
        v.y = o.y;
        v.z = w.z + light.z * t;
        // Texel positions are in sixteenths: in a 128-wide texture a vertex halfway across lands
        // at 63.5 texels, which is 1016.
        v.sx = screen_coordinate((v.x - o.x) * 16.0f * columns / (far_corner.x - o.x));
        v.sy = screen_coordinate((v.z - o.z) * 16.0f * rows / (far_corner.z - o.z));
    }
    for (polygon& p : polygons) {
        // A face is lit when its normal points against the light. The negated form also drops a
        // normal that is not a number.
        if (p.normals == nullptr || !(vec3::dot(p.normals->world_normal, light) < 0.0f)) continue;
        // Loads the polygon into current_vertex_list with its ground positions, which is where the
        // outline scan finds it.
        p.begin(body.vertices.data(), run);
        if (current_vertex_list.count >= 3) scan_polygon_outline(shadow);
    }
}

// --- The room lights' shadows -----------------------------------------------

actor_shadow_2::actor_shadow_2() : actor_shadow(128, 128, 2) {}

void actor_shadow_2::render(shadow_caster& actor) {
    current_texture = 0;
    float total = 0.0f;
    const int32_t rooms = actor.light_room_count();
    if (rooms > 0) {
        total = room_light_pass(actor, 0);
        shadow_depth_offset = -5.0f;
        for (int32_t i = 1; i < rooms; ++i) total += room_light_pass(actor, i);
    }
    if (total < fallback_below) {
        current_texture = 1;
        light_direction = unit(fallback_light);
        // The less the room lights gave, the stronger the fallback: a total of 0 gives 0.75, a
        // total of 0.3 gives 0.45, and just under the limit leaves just over 0.1.
        shadow_opacity = 0.75f - total;
        actor_shadow::update(actor);
        if (render_camera != nullptr) draw(*render_camera);
    }
}

float actor_shadow_2::room_light_pass(shadow_caster& actor, int32_t room) {
    const bool hardware = use_3d_hardware();
    const float threshold = hardware ? 0.25f : 0.12f;
    lights_.clear();
    actor.room_lights(room, lights_);
    const vec3 at = actor.position();
    float total = 0.0f;
    for (const shadow_light& light : lights_) {
        if (light.on == 0) continue;
        const vec3& l = light.position;
        const float light_height = std::max(l.y, at.y + light_floor_above_actor);
        // Runs from the light to the actor. Its y is always negative because the light is taken as
        // at least 170 higher, which the ground projection relies on.
        const vec3 direction = unit({at.x - l.x, at.y - light_height, at.z - l.z});
        float strength = std::fabs(direction.y);
        if (hardware) strength *= 1.2f;
        // Only steepness counts here, before intensity. A light 170 above passes up to about 1400
        // away in software and about 800 in hardware.
        if (!(strength > threshold)) continue;
        strength = std::min(strength * light.intensity, 1.0f);
        // A dim but steep light still shows in hardware: 0.6 times an intensity of 0.5 is 0.3,
        // raised to 0.4.
        if (hardware) strength = std::max(strength, 0.4f);
        total += strength;
        light_direction = direction;
        shadow_opacity = strength;
        // Each light overwrites the same texture and quad, so it has to be drawn before the next
        // one is prepared. Direction and opacity are set first because the update and the draw
        // read them.
        actor_shadow::update(actor);
        if (render_camera != nullptr) draw(*render_camera);
        // Gives the next light's quad a depth base of its own, as several can cover the same
        // ground.
        shadow_depth_offset -= 1.0f;
    }
    return total;
}

// --- The three shadows and their library handles ----------------------------

std::array<blob_shadow*, 3>& shadow_kinds() {
    static blob_shadow blob(32, 32, 1);
    static actor_shadow limbs;
    static actor_shadow_2 room_lights;
    static std::array<blob_shadow*, 3> kinds{&blob, &limbs, &room_lights};
    return kinds;
}

namespace {

// Visits just the registered shadows and skips slots without a tmap or texture, so the steps may
// use the texture without testing it.
template <class Step>
void for_each_shadow_texture(Step step) {
    for (blob_shadow* shadow : shadow_list) {
        if (shadow == nullptr) continue;
        const int32_t count = std::clamp(shadow->texture_count, 0, blob_shadow::max_textures);
        for (int32_t i = 0; i < count; ++i) {
            tmap* map = shadow->tmaps[static_cast<size_t>(i)];
            if (map != nullptr && map->texture != nullptr) step(*map->texture);
        }
    }
}

}  // namespace

void create_shadow_textures() {
    // Called for its side effect: the first call builds the three shadows and enters them in the
    // list walked next.
    shadow_kinds();
    for_each_shadow_texture([](texture& t) { t.create_render_texture(); });
}

void release_shadow_textures() {
    for_each_shadow_texture([](texture& t) {
        if (t.render_handle != 0) release_render_texture(t.render_handle);
        // Zero means no handle, so a second release does nothing.
        t.render_handle = 0;
    });
}
