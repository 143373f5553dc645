#pragma once
// The fighting camera, the default camera of play. It follows the hero from
// behind; when enemies come near it frames the hero and them from the side
// of the line between the hero and the main enemy; after the last enemy
// falls it shows the hero from the front for a while; the glance key lets
// the player look around the hero. Two toggles kept in the registry change
// the follow view: fixed (a set elevation) and raised (higher, with a least
// distance).
//
// Each step it first decides what to look at and from which directions
// (plom_camera.cpp), then places the camera along one of them, out of walls,
// inside the camera volumes and through the portals (plom_placement.cpp).
#include <array>
#include <cstdint>

#include "base/math/so3.h"
#include "base/math/vec3.h"
#include "behaviour/camera/camera.h"

class actor;
class polygon;
class room;
class volume_set;

// The 7 most recent wanted combat directions.
struct direction_history {
    static constexpr int32_t capacity = 7;
    void push(const vec3& v);
    // Summed lengths of the differences between neighbours, per second.
    float change_rate() const;
    void clear() { count = start = 0; }

    std::array<vec3, capacity> buffer{};
    int32_t count = 0;
    int32_t start = 0;
};

// A framed actor: low and high are kept relative to the centre's height.
struct view_cylinder {
    void set(const vec3& c, float r, float lo, float hi) {
        centre = c;
        radius = r;
        low = lo - c.y;
        high = hi - c.y;
    }
    vec3 centre{};
    float radius = 0.0f;
    float low = 0.0f;
    float high = 0.0f;
};

// Rows: side, up, the direction from the focus toward the camera.
struct view_basis {
    static void from_direction(view_basis& out, const vec3& d);
    vec3 to_basis(const vec3& v) const {
        return {vec3::dot(rows[0], v), vec3::dot(rows[1], v), vec3::dot(rows[2], v)};
    }
    std::array<vec3, 3> rows{};
};

// Half the view's width and height at the near plane, and the near plane's
// distance.
struct view_frustum {
    float half_width = 9.6000004f;
    float half_height = 6.0000005f;
    float near = 12.0f;
};

// The least distance along the basis' direction at which the point (in
// basis coordinates) lies in front of the near plane and inside the view.
void frustum_fit(const view_frustum& frustum, const vec3& b, float& distance);

// Lifts the point to at least margin above the floor surface under it in the
// room (only surfaces that carry their own height count).
void keep_above_floor(vec3& point, environment_reference& env, room* in_room, float margin, int32_t polygon_count,
                      polygon** polygons);

// high grows by adjust, is kept within min and max height above low, then
// scaled about low and raised by the margin.
void adjust_view_extent(float low, float& high, float scale, float margin, float adjust, float min_height,
                        float max_height);

class plom_camera : public camera_intelligence {
public:
    enum state_kind : int32_t { follow = 0, combat = 1, win = 2 };
    static constexpr int32_t listed_capacity = 39;
    static constexpr int32_t cylinder_capacity = 10;
    static constexpr int32_t enemy_cylinder_capacity = 8;
    static constexpr int32_t polygon_capacity = 1024;
    static constexpr int32_t blocker_capacity = 64;
    static constexpr float floor_clearance = 25.0f;
    static constexpr float wall_margin = 12.0f;
    static constexpr float enter_look_distance = 220.0f;

    plom_camera() : camera_intelligence("plom") {}

    void think(environment_reference& env, camera& cam) override;
    void enter(environment_reference& env, camera& cam) override;
    // Reads the mode from the registry value "default_cam" ("0" when missing).
    void move(environment_reference& env, camera& cam) override;
    void zoom_in() override { toggle_fixed(); }
    void zoom_out() override { toggle_raised(); }
    int32_t takes_steering() override { return 1; }
    void begin_look_around() override { look_around = 1; }
    void end_look_around() override;
    int32_t is_looking_around() override { return look_around; }
    // Codes 0..7 turn the glance; others change nothing.
    void steer(int32_t code) override;
    void look_at_fraction(float a, float b) override;

    void toggle_fixed();
    void toggle_raised();
    int32_t is_fixed() const { return mode & 1; }
    int32_t is_raised() const { return mode & 2; }
    void gather_actors(environment_reference& env);
    // The actors and the room it holds belong to a level: a new game or a
    // game's end lets go of them.
    void forget_level();
    // Called each step while its condition holds: the state changes once
    // the delay has run out.
    void schedule_state(int32_t next, float delay);

    actor* hero = nullptr;
    std::array<actor*, listed_capacity> listed{};
    std::array<int32_t, listed_capacity> in_focus{};
    actor* main_enemy = nullptr;
    int32_t listed_count = 0;
    vec3 last_target{};
    std::array<vec3, 2> directions{};
    vec3 hero_view_point{};
    vec3 focus{};
    float follow_height = 0.0f;
    vec3 look_point{};
    direction_history history{};
    // Sphere, high cylinder, low cylinder.
    std::array<float, 3> least_distances{1.0f, 1.0f, 1.0f};
    int32_t state = follow;
    float state_timer = 0.0f;
    float dead_timer = 0.0f;
    int32_t win_shown = 0;
    int32_t mode = 0;
    room* pending_room = nullptr;
    int32_t look_around = 0;
    float look_theta = 0.0f;
    float look_psi = 0.0f;
    so3 look_rotation{};

private:
    // What the first half of a step hands the second.
    enum class view_kind { follow, combat, look_around, win };
    struct frame {
        view_kind view = view_kind::follow;
        vec3 hv{};
        room* hero_room = nullptr;
        vec3 velocity{};
        so3 heading{};
        vec3 forward{};
        vec3 f{};
        vec3 b{};
        // The look-around view's camera target.
        vec3 look_target{};
        int32_t candidate_count = 0;
        std::array<vec3, 2> candidates{};
        int32_t cylinder_count = 0;
        std::array<view_cylinder, cylinder_capacity> cylinders{};
        std::array<float, 3> wanted_least{};
        float top_weight = 1.0f;
        bool just_entered = false;
        int32_t polygon_count = 0;
    };
    struct candidate {
        vec3 target{};
        vec3 unclipped{};
        room* target_room = nullptr;
        float clip = 0.0f;
        bool has_waypoint = false;
        vec3 waypoint{};
    };

    void select_targets(environment_reference& env, camera& cam, frame& fr, float low, float high);
    void combat_view(camera& cam, frame& fr, float low, float high);
    void follow_view(environment_reference& env, camera& cam, frame& fr, float low, float high);
    void look_around_view(environment_reference& env, camera& cam, frame& fr, float low, float high);
    void win_view(environment_reference& env, camera& cam, frame& fr, float low, float high);
    void gather_polygons(environment_reference& env, frame& fr);
    // The second half (plom_placement.cpp).
    void place(environment_reference& env, camera& cam, frame& fr);
    void fit_candidates(camera& cam, const frame& fr, std::array<candidate, 2>& c);
    void keep_out_of_walls(environment_reference& env, camera& cam, const frame& fr, std::array<candidate, 2>& c);
    void keep_in_volumes(camera& cam, const frame& fr, std::array<candidate, 2>& c);
    vec3 move_toward(camera& cam, const frame& fr, const vec3& t, const candidate* waypoint);
    float hero_attribute(int32_t index) const;

    std::array<float, listed_capacity> weights_{};
    std::array<polygon*, polygon_capacity> polygons_{};
    int32_t blocker_count_ = 0;
    std::array<volume_set*, blocker_capacity> blockers_{};
    // The camera volume set in force this step (null: none).
    volume_set* volume_ = nullptr;
};
