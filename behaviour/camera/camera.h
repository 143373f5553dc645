#pragma once
// The camera: the one viewpoint the world is drawn from, with its five
// intelligences ("user", "fpv", "plom", "scout", "zanko") of which one decides
// each step where it goes and what it looks at. What the renderer reads
// (orientation, position, focal distance) is its camera_view share; the
// orientation is camera_view::rotation, whose row 2 is the viewing axis
// negated.
#include <array>
#include <cstdint>
#include <memory>

#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "behaviour/camera/camera_attributes.h"
#include "render/camera_view.h"
#include "world/moving_object.h"

class camera;
class entity;
class environment_reference;
class room;

// The base of the camera's behaviours. Slot order matters to nothing here,
// but the operations keep the order of the table they came from.
class camera_intelligence {
public:
    explicit camera_intelligence(const char* intelligence_name) : name(intelligence_name) {}
    virtual ~camera_intelligence() = default;
    camera_intelligence(const camera_intelligence&) = delete;
    camera_intelligence& operator=(const camera_intelligence&) = delete;

    virtual void think(environment_reference& env, camera& cam) = 0;
    virtual void enter(environment_reference&, camera&) {}
    virtual void move(environment_reference&, camera&) {}
    virtual void leave(environment_reference&, camera&) {}
    virtual void zoom_in() {}
    virtual void zoom_out() {}
    virtual int32_t accepts_camera_keys() { return 1; }
    virtual int32_t hero_keys_move_hero() { return 1; }
    // The hero's position (the origin without a hero).
    virtual vec3& focus_point(vec3& out);
    virtual int32_t takes_steering() { return 0; }
    virtual void begin_look_around() {}
    virtual void end_look_around() {}
    virtual int32_t is_looking_around() { return 0; }
    virtual void steer(int32_t) {}
    virtual void look_at_fraction(float, float) {}

    const char* name;
};

// The camera stays where it was put (the console's free camera).
class user_camera : public camera_intelligence {
public:
    user_camera() : camera_intelligence("user") {}
    void think(environment_reference&, camera&) override {}
};

class camera : public camera_view {
public:
    static constexpr int32_t intelligence_count = 5;
    static constexpr int32_t user_index = 0;
    static constexpr int32_t fpv_index = 1;
    static constexpr int32_t plom_index = 2;
    static constexpr int32_t scout_index = 3;
    static constexpr int32_t zanko_index = 4;
    // At or below this height above the water surface the eye is under it.
    static constexpr float water_margin = 3.0f;
    static constexpr uint32_t water_fog_colour = 0x0059BA;
    static constexpr float default_focal_distance = -200.0f;

    camera();
    ~camera();
    camera(const camera&) = delete;
    camera& operator=(const camera&) = delete;

    // Plom current without entering it; identity, the start position, no
    // room, no shake; a saved fog state is put back first.
    void reset();

    // Once per step of play, after the actors and the collisions.
    void step(environment_reference& env);
    // The saved fog back, then the intelligence's move (start of play).
    void move(environment_reference& env);
    // The least of the start of play: plom entered, the eye behind and above
    // the hero in the room of the floor under the hero, looking at the hero.
    void start_play(environment_reference& env);

    void look_at(float x, float y, float z);
    void look_at(const vec3& p) { look_at(p.x, p.y, p.z); }
    // Null is allowed: the body then leaves its room too.
    void set_room(room* r);
    vec3& get_position(vec3& out) const { return out = position; }
    // The room first, then the room across each of its scissors; 0 without a
    // room. out holds room::neighbour_capacity + 1.
    int32_t room_contains_point(room** out);
    void update_view_matrix();
    void transform_lights();
    void turn(int32_t a, int32_t b, int32_t c);
    void turn_psi(int32_t a) { turn(0, 0, a); }
    void turn_phi(int32_t a) { turn(0, a, 0); }
    void turn_th(int32_t a) { turn(a, 0, 0); }
    void step_depth_back() { projection_factor -= 5.0f; }
    void step_depth_forward() { projection_factor += 5.0f; }
    void place(float x, float y, float z, int32_t a, int32_t b, int32_t c);
    void place_oriented(float x, float y, float z, const so3& r);
    void translate(float dx, float dy, float dz);
    float screen_width() const;
    float screen_height() const;
    // The body follows the eye point (its room is left to track_room).
    void move_body();
    // The room of the eye point, followed through the scissors.
    void track_room();

    // -1 (nothing changes) outside 0..4; the current index changes nothing.
    int32_t set_intelligence(int32_t index, environment_reference& env);
    // A script's switch: without an environment the game's, without a game
    // the intelligence becomes current without leave or enter.
    int32_t set_intelligence(int32_t index, environment_reference* env);
    int32_t set_intelligence_by_name(const char* name, environment_reference& env);
    int32_t intelligence_index() const;
    // Without leave or enter (the level's first camera, the reset).
    void make_current(int32_t index);
    camera_intelligence* intelligence_at(int32_t index) const;

    // "misc\camera.att": names and values up to "EOF"; a name read sets
    // both values, a name missing keeps what it had.
    void read_attributes(const char* file_name);
    void reset_attributes();
    float attribute(int32_t index) const { return attributes[static_cast<size_t>(index)].current; }

    float focal_distance() const { return projection_factor; }

    // What the frame render draws from: the record the renderer reads (set
    // render_camera to it), the orientation (row 2 the viewing axis
    // negated), the eye point, the view rotation and the room the walk of
    // the rooms starts in (null: nothing to draw from).
    camera_view& view() { return *this; }
    const so3& orientation() const { return rotation; }
    const vec3& eye_position() const { return position; }
    const so3& view_matrix() const { return view_rotation; }
    room* eye_room() const { return current_room; }
    // The unit vector the camera looks along.
    vec3 viewing_axis() const { return {-rotation.m[6], -rotation.m[7], -rotation.m[8]}; }

    camera_intelligence* intelligence = nullptr;
    room* current_room = nullptr;
    vec3 previous_position{};
    vec3 shake_offset{};
    vec3 applied_shake{};
    int32_t fog_saved = 0;
    const uint8_t* saved_remap_table = nullptr;
    uint32_t saved_fog_colour = 0;
    int32_t saved_fog_mode = 0;
    // Under water; the renderer's show-hidden switch follows it.
    int32_t under_water = 0;
    // The camera's own moving object, entity "camera" (id 1).
    moving_object own_body{"camera"};
    // What find_entity answers for id 1; the camera's own body.
    entity* body = &own_body;
    // The orientation's rows as columns, the first and third negated.
    so3 view_rotation{};
    std::array<camera_attribute, camera_attribute_count> attributes{};

private:
    void leave_water();
    std::array<std::unique_ptr<camera_intelligence>, intelligence_count> intelligences_{};
};

inline constexpr int32_t camera_intelligence_count = camera::intelligence_count;

extern camera camera_object;

// The intelligence's name, or null outside 0..4.
const char* get_camera_intelligence_name(int32_t index);

// The global switch of the room tracking: on, the eye's room is the room of
// the point seen from the camera's room; off, the room across a scissor the
// step's segment crosses.
extern int32_t camera_tracks_point_room;
