/*
 * Runs the game's one camera, whose eye is steered by whichever of five owned intelligences is
 * current. Each step takes off the last shake, lets the intelligence think, discards a broken
 * pose, updates lights and room, then adds the new shake and applies the water effect. Position
 * and rotation are the source state: the view matrix, the view-space lights and the camera's body
 * are derived from them and must be refreshed after a change. Changing intelligence through
 * set_intelligence runs leave and enter, while make_current only swaps the pointer.
 */
#include "behaviour/camera/camera.h"

#include <cmath>
#include <cstring>
#include <string>

#include "actors/actor.h"
#include "base/config/game_config.h"
#include "base/errors.h"
#include "base/token_file.h"
#include "behaviour/camera/camera_subjects.h"
#include "behaviour/camera/fpv_camera.h"
#include "behaviour/camera/plom_camera.h"
#include "behaviour/camera/scout_camera.h"
#include "behaviour/camera/zanko_camera.h"
#include "events/script_log.h"
#include "platform/screen.h"
#include "render/light_scheme.h"
#include "render/palette_manager.h"
#include "render/rasterizer.h"
#include "render/render_library.h"
#include "world/floor.h"
#include "world/room.h"
#include "world/volume.h"

// Selects how track_room finds the next room: nonzero looks up the room of the eye's point, zero
// tests the path from the previous position to the new one.
int32_t camera_tracks_point_room = 1;

namespace {

// Where the eye and the body wait between games.
constexpr vec3 rest_position{3600.0f, 1118.0f, 200.0f};
constexpr vec3 rest_body_position{3600.0f, 1118.0f, 4040.0f};

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Checks the matrix entries only, not the angles stored beside them.
bool finite(const so3& r) {
    for (float e : r.m)
        if (!std::isfinite(e)) return false;
    return true;
}

// Lets the configuration code reach the camera through function pointers. The first hook swaps the
// intelligence without leave or enter; the last falls back to the global environment and returns
// -1 when there is none.
void fill_game_config_hooks() {
    g_game_config_hooks.make_camera_current = [](int32_t index) { camera_object.make_current(index); };
    g_game_config_hooks.set_camera_projection = [](float factor) { camera_object.projection_factor = factor; };
    g_game_config_hooks.select_camera = [](const char* name, environment_reference* env) -> int32_t {
        if (env == nullptr) env = g_environment_reference;
        if (env == nullptr) return -1;
        return camera_object.set_intelligence_by_name(name, *env);
    };
}

}  // namespace

// The result is the origin when there is no environment or no hero, so callers get a defined point
// in every case.
vec3& camera_intelligence::focus_point(vec3& out) {
    out = {};
    if (g_environment_reference == nullptr) return out;
    if (actor* hero = camera_hero(*g_environment_reference)) hero->get_position(out);
    return out;
}

// All five slots must be filled before reset, which makes the plom camera current and calls into
// the fpv and plom ones.
camera::camera() {
    intelligences_[user_index] = std::make_unique<user_camera>();
    intelligences_[fpv_index] = std::make_unique<fpv_camera>();
    intelligences_[plom_index] = std::make_unique<plom_camera>();
    intelligences_[scout_index] = std::make_unique<scout_camera>();
    intelligences_[zanko_index] = std::make_unique<zanko_camera>();
    zanko_camera_object = static_cast<zanko_camera*>(intelligences_[zanko_index].get());
    // Cleared first so that reset doesn't restore a shade table and fog that were never saved.
    fog_saved = 0;
    reset();
    fill_game_config_hooks();
}

// The global pointer goes before the owned intelligence it points to is destroyed.
camera::~camera() {
    zanko_camera_object = nullptr;
    own_body.set_room(nullptr);
}

// Returns to the state between games. It assigns the plom camera directly, without leave or enter,
// since there may be no environment to pass.
void camera::reset() {
    intelligence = intelligences_[plom_index].get();
    rotation.set_identity();
    update_view_matrix();
    own_body.set_position(rest_body_position);
    previous_position = rest_body_position;
    position = rest_position;
    shake_offset = {};
    applied_shake = {};
    // The level's rooms go with the game: the body must not stay listed.
    own_body.set_room(nullptr);
    current_room = nullptr;
    projection_factor = default_focal_distance;
    if (fog_saved != 0) {
        raster_shade_override = saved_remap_table;
        set_fog(saved_fog_mode, saved_fog_colour, 0);
    }
    fog_saved = 0;
    saved_remap_table = nullptr;
    saved_fog_colour = 0;
    saved_fog_mode = 0;
    under_water = 0;
    camera_show_hidden = 0;
    // A followed limb, the framed actors and a pending room may belong to the
    // level being left.
    static_cast<fpv_camera*>(intelligences_[fpv_index].get())->forget_limb();
    static_cast<plom_camera*>(intelligences_[plom_index].get())->forget_level();
}

void camera::move_body() { own_body.set_position(position); }

void camera::step(environment_reference& env) {
    // The scout camera needs a living hero with a HEAD limb; otherwise the plom camera takes over
    // before any thinking is done.
    if (intelligence == intelligences_[scout_index].get()) {
        actor* hero = camera_hero(env);
        if (hero == nullptr || camera_limb(*hero, "HEAD") == nullptr || camera_is_alive(*hero) == 0)
            game_config_object.select_camera("plom", &env);
    }
    // The intelligence must work from the unshaken eye, or the shakes would add up. If the eye is
    // at x = 105 after a shake of 5, thinking starts from 100.
    position = position - applied_shake;
    move_body();
    previous_position = position;
    const so3 previous_rotation = rotation;
    intelligence->think(env, *this);
    // Degenerate tuning or geometry must not leave the eye nowhere.
    if (!finite(position) || !finite(rotation)) {
        position = previous_position;
        rotation = previous_rotation;
        update_view_matrix();
        move_body();
    }
    transform_lights();
    // Done before the shake is added, so a shake alone can't carry the camera into another room.
    track_room();
    position = position + shake_offset;
    move_body();
    // Remembers exactly what was added, because shake_offset may change before the next step takes
    // it off.
    applied_shake = shake_offset;

    float surface = no_floor;
    if (current_room != nullptr) env.river_surface_height(position.x, position.y, position.z, current_room, surface);
    // The effect starts a margin above the water, and an eye inside that margin is lowered to the
    // surface. With a surface of 100 and a margin of 10, a height of 105 becomes 100 and 95 stays.
    if (surface + water_margin > position.y) {
        if (position.y > surface) position.y = surface;
        // Saved on entry only: on later steps the override may already be the tint table, which
        // would then replace the original.
        if (under_water == 0) {
            saved_remap_table = raster_shade_override;
            saved_fog_mode = get_fog_mode();
            saved_fog_colour = get_fog_color();
            fog_saved = 1;
        }
        // Each colour blended with the water colour.
        for (int32_t c = 0; c < 256; ++c)
            underwater_tint[static_cast<size_t>(c)] =
                translucency_table[1][static_cast<size_t>(colour_dark_blue + 256 * c)];
        // The renderer now points into the camera's own table, which is why the former pointer is
        // kept for restoring.
        raster_shade_override = underwater_tint.data();
        under_water = 1;
        camera_show_hidden = 1;
        if (render_3d_on != 0) set_fog(1, water_fog_colour, 0);
    } else if (under_water != 0) {
        leave_water();
    }
}

void camera::leave_water() {
    if (fog_saved != 0) {
        raster_shade_override = saved_remap_table;
        set_fog(saved_fog_mode, saved_fog_colour, 0);
    }
    fog_saved = 0;
    under_water = 0;
    camera_show_hidden = 0;
}

void camera::move(environment_reference& env) {
    if (fog_saved != 0) {
        raster_shade_override = saved_remap_table;
        set_fog(saved_fog_mode, saved_fog_colour, 0);
        fog_saved = 0;
    }
    intelligence->move(env, *this);
}

// Places the eye behind and above the hero, or the actor in slot 0 if there is no hero. When no
// floor polygon or room is found under the subject, the eye stays where the intelligence's move
// put it.
void camera::start_play(environment_reference& env) {
    set_intelligence(plom_index, env);
    move(env);
    actor* subject = camera_hero(env);
    if (subject == nullptr) subject = camera_actor_in_slot(env, 0);
    if (subject != nullptr) {
        vec3 p{};
        subject->get_position(p);
        vec3 eye{};
        // The offset is in the subject's own axes: 30 up and 60 along negative z, turned by its
        // orientation before its position is added.
        subject->orientation().transform(0.0f, 30.0f, -60.0f, eye);
        eye = eye + p;
        polygon* floor = env.find_floor_polygon(p.x, p.y, p.z, nullptr);
        room* r = floor != nullptr ? moving_world().room_of(*floor) : nullptr;
        if (r != nullptr) {
            set_room(r);
            if (r->camera_volumes) r->camera_volumes->contains(eye);
            position = eye;
            move_body();
            look_at(p);
        }
    }
    reset_attributes();
    // set_intelligence returns early when the plom camera is already current, as it is after
    // reset, so enter is called here, once the eye is in place.
    intelligence->enter(env, *this);
}

// Builds the rotation in two parts: a yaw that brings the target's heading onto negative z, then a
// pitch that brings its height there too. A target straight along negative z needs no turn, and
// both matrices come out as the identity.
void camera::look_at(float x, float y, float z) {
    const vec3 d{x - position.x, y - position.y, z - position.z};
    so3 yaw;
    vec3 h{d.x, 0.0f, d.z};
    // A target almost directly above or below has no usable heading; skipping the step avoids
    // normalising a vector of nearly zero length.
    if (vec3::length(h) > 0.1f) {
        h.normalize();
        yaw.m = {-h.z, 0.0f, h.x, 0.0f, 1.0f, 0.0f, -h.x, 0.0f, -h.z};
    }
    vec3 e{};
    yaw.transform_vec(d, e);
    e.x = 0.0f;
    so3 pitch;
    if (vec3::length(e) > 0.1f) {
        e.normalize();
        pitch.m = {1.0f, 0.0f, 0.0f, 0.0f, -e.z, e.y, 0.0f, -e.y, -e.z};
    }
    rotation.m = pitch.multiply(yaw).m;
    update_view_matrix();
    transform_lights();
}

// Keeps the camera and its body in the same room. Null is accepted and takes both out of any room.
void camera::set_room(room* r) {
    current_room = r;
    if (r != nullptr) r->mark_visited();
    own_body.set_room(r);
}

int32_t camera::room_contains_point(room** out) {
    if (current_room == nullptr) return 0;
    return current_room->get_room_and_neighbours(out);
}

// The view matrix is the transpose of the rotation with its first and third columns negated, so an
// identity rotation gives a diagonal of -1, 1, -1. Call this after every change to rotation.
void camera::update_view_matrix() {
    const auto& o = rotation.m;
    auto& v = view_rotation.m;
    for (size_t r = 0; r < 3; ++r) {
        v[r * 3 + 0] = -o[r];
        v[r * 3 + 1] = o[3 + r];
        v[r * 3 + 2] = -o[6 + r];
    }
    view_rotation.th = view_rotation.phi = view_rotation.psi = 0;
}

// Point lights depend on both the eye's position and rotation, directional ones on rotation alone.
// The loops stop at the array size even if a scheme's count is larger.
void camera::transform_lights() {
    light_scheme* scheme = current_light_scheme;
    if (scheme == nullptr) return;
    for (int32_t i = 0; i < scheme->point_source_count && i < light_scheme::max_point_sources; ++i) {
        light_vector& l = scheme->point_sources[static_cast<size_t>(i)];
        l.view = rotate(l.world - position);
    }
    for (int32_t i = 0; i < scheme->directional_source_count && i < light_scheme::max_directional_sources; ++i) {
        light_vector& l = scheme->directional_sources[static_cast<size_t>(i)];
        l.view = rotate(l.world);
    }
}

void camera::turn(int32_t a, int32_t b, int32_t c) {
    rotation.turn(a, b, c);
    update_view_matrix();
    transform_lights();
}

void camera::place(float x, float y, float z, int32_t a, int32_t b, int32_t c) {
    position = {x, y, z};
    move_body();
    rotation.set(a, b, c);
    update_view_matrix();
    transform_lights();
}

// Stores the transpose of the given matrix, which for a rotation is its inverse.
void camera::place_oriented(float x, float y, float z, const so3& r) {
    position = {x, y, z};
    move_body();
    rotation = r;
    rotation.transpose();
    update_view_matrix();
    transform_lights();
}

// The view matrix holds no position, so only the body and the lights need refreshing.
void camera::translate(float dx, float dy, float dz) {
    position = position + vec3{dx, dy, dz};
    move_body();
    transform_lights();
}

// Zero without a display, so check before dividing by it.
float camera::screen_width() const {
    return g_screen.display != nullptr ? static_cast<float>(g_screen.display->width) : 0.0f;
}

float camera::screen_height() const {
    return g_screen.display != nullptr ? static_cast<float>(g_screen.display->height) : 0.0f;
}

// Needs a starting room: until set_room has supplied one, nothing is tracked. Finding no next room
// keeps the current one.
void camera::track_room() {
    if (current_room == nullptr) return;
    room* next = camera_tracks_point_room != 0 ? room::resolve_room_of_point(current_room, position)
                                               : room::room_across_scissor(current_room, previous_position, position);
    if (next == nullptr || next == current_room) return;
    set_room(next);
    script_log << "Camera moved into room " << next->name.data() << "\n";
}

// The old intelligence leaves while it is still current, and the attributes return to their
// defaults before the new one enters, so enter can adjust them. Choosing the current one again
// changes nothing.
int32_t camera::set_intelligence(int32_t index, environment_reference& env) {
    camera_intelligence* next = intelligence_at(index);
    if (next == nullptr) return -1;
    if (next == intelligence) return index;
    intelligence->leave(env, *this);
    intelligence = next;
    reset_attributes();
    intelligence->enter(env, *this);
    return index;
}

// Without any environment, leave and enter can't be called, so the pointer is simply swapped and
// the attributes stay as they are.
int32_t camera::set_intelligence(int32_t index, environment_reference* env) {
    if (env == nullptr) env = g_environment_reference;
    if (env != nullptr) return set_intelligence(index, *env);
    if (intelligence_at(index) == nullptr) return -1;
    make_current(index);
    return index;
}

int32_t camera::set_intelligence_by_name(const char* name, environment_reference& env) {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < intelligence_count; ++i)
        if (std::strcmp(intelligences_[static_cast<size_t>(i)]->name, name) == 0) return set_intelligence(i, env);
    return -1;
}

int32_t camera::intelligence_index() const {
    for (int32_t i = 0; i < intelligence_count; ++i)
        if (intelligences_[static_cast<size_t>(i)].get() == intelligence) return i;
    return -1;
}

void camera::make_current(int32_t index) {
    if (camera_intelligence* next = intelligence_at(index)) intelligence = next;
}

// The camera keeps ownership of the returned intelligence; an index out of range gives null.
camera_intelligence* camera::intelligence_at(int32_t index) const {
    if (index < 0 || index >= intelligence_count) return nullptr;
    return intelligences_[static_cast<size_t>(index)].get();
}

// Reads pairs of attribute name and number up to the EOF token. Each number becomes both the
// default and the current value, so reset_attributes later returns to it. An error throws part way
// through, leaving the attributes already read in place.
void camera::read_attributes(const char* file_name) {
    token_file file(1);
    file.open(file_name);
    char word[token_file::name_size]{};
    for (;;) {
        file.next_token(word);
        if (std::strcmp(word, "EOF") == 0) {
            file.close();
            projection_factor = default_focal_distance;
            return;
        }
        const int32_t index = find_camera_attribute(word);
        if (index < 0) throw file_error("'" + std::string(word) + "' is not a valid camera attribute");
        float value = 0.0f;
        file.read_float(value);
        // "nan" and "inf" scan as floats; the camera would carry them into
        // its position.
        if (!std::isfinite(value)) throw file_error(std::string("Expected float in ") + file.name.data());
        attributes[static_cast<size_t>(index)] = {value, value};
    }
}

void camera::reset_attributes() {
    for (camera_attribute& a : attributes) a.current = a.default_value;
}

const char* get_camera_intelligence_name(int32_t index) {
    const camera_intelligence* i = camera_object.intelligence_at(index);
    return i != nullptr ? i->name : nullptr;
}

camera camera_object;
