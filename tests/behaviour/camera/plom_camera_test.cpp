// The fighting camera: its pieces (the direction ring, the view extent, the
// fit to the view), its registry mode, its glance, whom it frames and when,
// and where it places the camera against walls and portals in the sample
// level.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "actors/fighter.h"
#include "base/registry_key.h"
#include "behaviour/camera/camera.h"
#include "behaviour/camera/camera_geometry.h"
#include "behaviour/camera/camera_subjects.h"
#include "behaviour/camera/plom_camera.h"
#include "frontend/melee_setup.h"
#include "game/game.h"
#include "host/registry_store.h"
#include "tests/support/camera_fixture.h"
#include "tests/support/user_values.h"
#include "tools/writers/ter_writer.h"
#include "render/polygon.h"
#include "world/fixture.h"
#include "world/level_env.h"
#include "world/room.h"

namespace {

namespace level = writers::sample_level;

// An empty ring and a ring of one entry must both give 0, because the rate is a mean over the gaps
// between neighbours and neither has a gap to divide by.
TEST(plom_pieces, the_direction_ring_keeps_the_last_seven_and_measures_their_change_per_second) {
    direction_history h;
    EXPECT_EQ(h.change_rate(), 0.0f);
    h.push({1.0f, 0.0f, 0.0f});
    EXPECT_EQ(h.change_rate(), 0.0f) << "one entry has no change";
    // The earlier push was +x, so starting with +z makes every neighbouring pair perpendicular.
    // Ten pushes in all overflow the ring, and the seven entries that remain still alternate,
    // whichever ones were dropped.
    for (int i = 0; i < 9; ++i) h.push(i % 2 == 0 ? vec3{0.0f, 0.0f, 1.0f} : vec3{1.0f, 0.0f, 0.0f});
    EXPECT_EQ(h.count, direction_history::capacity);
    // Six neighbour differences of sqrt(2), over six gaps, per second.
    EXPECT_NEAR(h.change_rate(), std::sqrt(2.0f) * 18.0f, 1e-4f);
    // Two equal directions give 0 only if the clear really forgot the alternating entries.
    h.clear();
    h.push({0.0f, 0.0f, 1.0f});
    h.push({0.0f, 0.0f, 1.0f});
    EXPECT_EQ(h.change_rate(), 0.0f);
}

// The rows take one rule at a time. In the second, 100 - 150 = -50 lies below the low end 0, so
// the high end stays at 100. In the last, the extent of 100 above low 10 is doubled to reach 210,
// and the margin of 5 makes 215.
TEST(plom_pieces, the_view_extent_grows_keeps_within_its_heights_then_scales) {
    const struct {
        float low, high, scale, margin, adjust, min_height, max_height, expected;
    } cases[] = {
        {0, 100, 1, 0, 10, 50, 200, 110},   // the adjustment taken
        {0, 100, 1, 0, -150, 50, 200, 100}, // an adjustment below low is not
        {0, 20, 1, 0, 0, 50, 200, 50},      // at least the least height
        {0, 300, 1, 0, 0, 50, 200, 200},    // at most the greatest
        {10, 110, 2, 5, 0, 0, 500, 215},    // scaled about low, then the margin
    };
    for (const auto& c : cases) {
        // The function changes the high end in place, so each row works on a copy.
        float high = c.high;
        adjust_view_extent(c.low, high, c.scale, c.margin, c.adjust, c.min_height, c.max_height);
        EXPECT_FLOAT_EQ(high, c.expected) << c.low << " " << c.high;
    }
}

TEST(plom_pieces, the_fit_puts_each_point_in_front_of_the_near_plane_and_inside_the_view) {
    view_basis basis;
    view_basis::from_direction(basis, {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(basis.rows[0], (vec3{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(basis.rows[1], (vec3{0.0f, 1.0f, 0.0f}));
    // A vertical direction has no horizontal part from which a side could be derived, so the basis
    // needs a fixed choice here.
    view_basis::from_direction(basis, {0.0f, 1.0f, 0.0f});
    EXPECT_EQ(basis.rows[0], (vec3{1.0f, 0.0f, 0.0f})) << "straight up: the side is +x";
    const view_frustum frustum;  // near 12: slopes 0.8 and 0.5
    // A sideways offset needs a distance of offset over slope: 19.2 / 0.8 = 24 and 12 / 0.5 = 24.
    // An offset along the view adds to the near distance: 30 + 12 = 42. The fit only ever raises
    // the distance it is given: a point at -30 leaves 0, and (8, 8, 0), which needs 16, leaves 30.
    const struct {
        vec3 b;
        float start, expected;
    } cases[] = {{{0, 0, 0}, 0, 12},       {{9.6f, 0, 0}, 0, 12}, {{-19.2f, 0, 0}, 0, 24},
                 {{0, 12, 0}, 0, 24},      {{0, 0, 30}, 0, 42},   {{0, 0, -30}, 0, 0},
                 {{8, 8, 0}, 30, 30}};
    for (const auto& c : cases) {
        float d = c.start;
        frustum_fit(frustum, c.b, d);
        EXPECT_NEAR(d, c.expected, 1e-4f) << c.b;
    }
}

// ---- Over the sample level ----------------------------------------------------

class plom_camera_test : public test_support::camera_level_test {
protected:
    // The scene is prepared but play is not started, so that a test can add enemies, walls or a
    // game before it calls start(). The mode is set to 0 here and again in TearDown because the
    // camera object is global and outlives the test.
    void SetUp() override {
        camera_level_test::SetUp();
        plom_ = static_cast<plom_camera*>(camera_object.intelligence_at(camera::plom_index));
        hero_ = &subject({0.0f, 97.0f, -300.0f}, 0.0f);
        plom_->mode = 0;
    }
    void TearDown() override {
        plom_->mode = 0;
        camera_level_test::TearDown();
        // Deleting a null pointer does nothing, so tests that never made a game pass through here
        // too. Clearing the pointer lets the next test begin without one.
        delete game_object;
        game_object = nullptr;
    }
    // A game being played, for its victory-view flag (1 when it is made);
    // the level stays the test's.
    void play_a_game() {
        // The level pointer is saved before the game is constructed and put back after it, so the
        // global still names the fixture's level whatever the constructor does to it.
        environment_reference* level = g_environment_reference;
        game_object = new game;
        g_environment_reference = level;
        camera_object.reset_attributes();
    }
    // Headings count 256 to the turn: 0 faces +z, 64 faces +x and 128 faces -z. A null room stands
    // for the arena.
    fighter& subject(const vec3& at, float heading, room* r = nullptr) {
        fighter& f = add(test_support::bare_subject(90.0f, 180.0f));
        test_support::place_subject(f, at, heading, {}, r != nullptr ? r : arena());
        return f;
    }
    void start() { camera_object.start_play(reference()); }
    void run(int steps) {
        for (int i = 0; i < steps; ++i) camera_object.step(reference());
    }
    // Frames stepped until the test holds, at most limit.
    template <typename F>
    int steps_until(F holds, int limit) {
        // The step comes before the check, so the smallest result is 1, even for a condition that
        // held beforehand. A result of -1 means it did not hold within the limit.
        for (int i = 1; i <= limit; ++i) {
            camera_object.step(reference());
            if (holds()) return i;
        }
        return -1;
    }
    plom_camera* plom_ = nullptr;
    fighter* hero_ = nullptr;
};

// A missing value sets the mode to 0 and writes "0" back. A number is taken over. Text that is not
// a number leaves both the mode and the stored text alone.
TEST_F(plom_camera_test, the_mode_lives_in_the_registry_as_a_decimal_text) {
    const struct {
        const char* stored;  // null: missing
        int32_t mode_before, mode_after;
        const char* stored_after;
    } cases[] = {{nullptr, 3, 0, "0"}, {"2", 0, 2, "2"}, {"fast", 1, 1, "fast"}};
    for (const auto& c : cases) {
        // A fresh store for each row keeps the value written by the row before from being read
        // again.
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
        if (c.stored != nullptr) user_registry().set_string("default_cam", c.stored);
        plom_->mode = c.mode_before;
        camera_object.move(reference());
        EXPECT_EQ(plom_->mode, c.mode_after);
        EXPECT_EQ(test_support::stored_user_value("default_cam"), c.stored_after);
    }
    // The mode is a pair of bits, 1 for fixed and 2 for raised. Zooming in flips the first and
    // zooming out flips the second, so the calls below take it from 0 to 1, 3 and 2, and each
    // change is stored at once.
    plom_->mode = 0;
    plom_->zoom_in();
    EXPECT_EQ(plom_->is_fixed(), 1);
    EXPECT_EQ(test_support::stored_user_value("default_cam"), "1");
    plom_->zoom_out();
    EXPECT_EQ(plom_->is_raised(), 2);
    EXPECT_EQ(test_support::stored_user_value("default_cam"), "3");
    plom_->zoom_in();
    EXPECT_EQ(test_support::stored_user_value("default_cam"), "2");
}

TEST_F(plom_camera_test, the_glance_turns_within_its_range) {
    const float t0 = camera_object.attribute(LOOK_AROUND_THETA_MIN), t1 = camera_object.attribute(LOOK_AROUND_THETA_MAX);
    const float p0 = camera_object.attribute(LOOK_AROUND_PSI_MIN), p1 = camera_object.attribute(LOOK_AROUND_PSI_MAX);
    // The velocities are per second and the camera makes 18 steps a second, so this is the turn of
    // one step.
    const float dt = camera_object.attribute(LOOK_AROUND_THETA_VEL) / 18.0f;
    const float dp = camera_object.attribute(LOOK_AROUND_PSI_VEL) / 18.0f;
    // The theta fraction runs backwards: 1 gives the least theta and 0 the greatest, while the psi
    // fraction runs forwards.
    plom_->look_at_fraction(1.0f, 0.0f);
    EXPECT_EQ(plom_->look_theta, t0);
    EXPECT_EQ(plom_->look_psi, p0);
    plom_->look_at_fraction(0.0f, 1.0f);
    EXPECT_FLOAT_EQ(plom_->look_theta, t1);
    EXPECT_FLOAT_EQ(plom_->look_psi, p1);
    // Codes 0 to 7 go round the eight directions, starting at psi upwards and passing theta
    // downwards at 2. Code 8 and -1 lie outside that circle and turn nothing.
    const struct {
        int32_t code;
        float theta, psi;  // from (0, 0), one step
    } cases[] = {{0, 0, dp}, {1, -dt, dp}, {2, -dt, 0}, {3, -dt, -dp}, {4, 0, -dp},
                 {5, dt, -dp}, {6, dt, 0}, {7, dt, dp}, {8, 0, 0}, {-1, 0, 0}};
    for (const auto& c : cases) {
        // Ending the glance brings both angles back to 0, from which the expected values are
        // counted.
        plom_->end_look_around();
        plom_->steer(c.code);
        EXPECT_FLOAT_EQ(plom_->look_theta, c.theta) << c.code;
        EXPECT_FLOAT_EQ(plom_->look_psi, c.psi) << c.code;
    }
    plom_->end_look_around();
    // Many more steps than the range needs, so both angles must stop at their limits instead of
    // running past them.
    for (int i = 0; i < 200; ++i) plom_->steer(7);
    EXPECT_FLOAT_EQ(plom_->look_theta, t1);
    EXPECT_FLOAT_EQ(plom_->look_psi, p1);
}

TEST_F(plom_camera_test, the_main_enemy_is_held_until_a_rival_is_nearer_by_the_stick_margin) {
    const float margin = camera_object.attribute(MAIN_ENEMY_STICK_MARGIN);
    // The first row puts the rival 10 units nearer than the main enemy, which must fall well
    // inside the margin for that row to mean anything.
    ASSERT_GT(margin, 20.0f);
    const float main_distance = 300.0f;
    // With the main enemy 300 away, the switch lies at 300 minus the margin. The second and third
    // rows stand 8 units to either side of it.
    const struct {
        float rival_distance;
        bool rival_wins;
    } cases[] = {{main_distance - 10.0f, false},
                 {main_distance - margin + 8.0f, false},
                 {main_distance - margin - 8.0f, true},
                 {120.0f, true}};
    fighter& main = subject({0.0f, 97.0f, -300.0f + main_distance}, 128.0f);
    fighter& rival = subject({30.0f, 97.0f, 500.0f}, 128.0f);
    start();
    for (const auto& c : cases) {
        test_support::place_subject(rival, {30.0f, 97.0f, 500.0f}, 128.0f, {}, arena());
        // Leaving this view and entering it again, with the rival parked far off, gives each row
        // the same start. The assertions below confirm that the main enemy is held before the
        // rival moves in.
        camera_object.set_intelligence(camera::user_index, reference());
        camera_object.set_intelligence(camera::plom_index, reference());
        run(3);
        ASSERT_EQ(plom_->main_enemy, &main);
        ASSERT_EQ(plom_->state, plom_camera::combat);
        // The rival stands 30 to the side, so its distance along z is the other leg of the
        // triangle: for 120 it is sqrt(14400 - 900), about 116.2.
        const float dz = std::sqrt(c.rival_distance * c.rival_distance - 30.0f * 30.0f);
        test_support::place_subject(rival, {30.0f, 97.0f, -300.0f + dz}, 128.0f, {}, arena());
        run(3);
        EXPECT_EQ(plom_->main_enemy, c.rival_wins ? &rival : &main) << c.rival_distance;
    }
}

// A fight is seen from behind the hero, over its shoulder, with the foe
// ahead, at the combat view's own elevation: in the middle of the court
// and beside its walls, where the room's camera volume must still leave
// the camera room behind the hero.
TEST_F(plom_camera_test, a_fight_is_seen_from_behind_the_hero_with_the_foe_ahead) {
    const struct {
        const char* where;
        vec3 hero, enemy;
    } cases[] = {
        {"the middle", {0.0f, 97.0f, -60.0f}, {0.0f, 97.0f, 60.0f}},
        {"the south wall", {0.0f, 97.0f, -level::court_half + 200.0f}, {0.0f, 97.0f, -level::court_half + 320.0f}},
        {"the west wall", {-level::court_half + 200.0f, 97.0f, 200.0f}, {-level::court_half + 320.0f, 97.0f, 200.0f}},
    };
    fighter& enemy = subject(cases[0].enemy, 128.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const vec3 u = camera_geometry::normalised(c.enemy - c.hero);
        // Turns the direction to the enemy into a heading, where half a turn is 128. The arguments
        // are x then z because heading 0 faces +z.
        const float heading = std::atan2(u.x, u.z) * 128.0f / 3.14159265f;
        test_support::place_subject(*hero_, c.hero, heading < 0.0f ? heading + 256.0f : heading, {}, arena());
        test_support::place_subject(enemy, c.enemy, heading + 128.0f, {}, arena());
        start();
        // Over eight seconds of play, so that the camera has settled before its place is judged.
        run(150);
        ASSERT_EQ(plom_->state, plom_camera::combat);
        const vec3 eye = camera_object.position;
        // The height is dropped, so the angle to the hero's back is measured on the ground. The
        // cosine limit of 0.5 below is 60 degrees.
        const vec3 back{eye.x - c.hero.x, 0.0f, eye.z - c.hero.z};
        EXPECT_GT(-vec3::dot(camera_geometry::normalised(back), u), 0.5f) << "within 60 degrees of the hero's back: " << eye;
        const vec3 from_focus = eye - plom_->look_point;
        // A rise of less than half the horizontal distance keeps the view under about 27 degrees
        // above the focus.
        EXPECT_LT(from_focus.y, 0.5f * vec3::length_xz(from_focus)) << "not looking steeply down: " << eye;
        EXPECT_GT(from_focus.y, 0.0f) << eye;
        EXPECT_LT(std::fabs(eye.x), level::court_half) << "inside the walls";
        EXPECT_LT(std::fabs(eye.z), level::court_half) << "inside the walls";
    }
}

TEST_F(plom_camera_test, an_enemy_behind_is_framed_only_within_the_inner_thresholds) {
    const float in = std::sqrt(camera_object.attribute(FOCUS_IN_RADIUS_SQ));
    const float out = std::sqrt(camera_object.attribute(FOCUS_OUT_RADIUS_SQ));
    // The rows use in + 20 as a distance between the two thresholds, so there must be room for it.
    ASSERT_LT(in + 40.0f, out);
    // An enemy ahead is taken up inside the inner radius and then kept beyond it, while one behind
    // is dropped as soon as it passes the inner radius. The last row shows that a distance between
    // the thresholds does not start a fight, even ahead.
    const struct {
        float first, then;  // along the hero's facing; negative is behind
        bool framed;
    } cases[] = {{-(in - 40.0f), -(in - 40.0f), true},
                 {in - 40.0f, in + 20.0f, true},
                 {-(in - 40.0f), -(in + 20.0f), false},
                 {in + 20.0f, in + 20.0f, false}};
    fighter& enemy = subject({0.0f, 97.0f, 900.0f}, 0.0f);
    start();
    for (const auto& c : cases) {
        test_support::place_subject(enemy, {0.0f, 97.0f, -300.0f + c.first}, 0.0f, {}, arena());
        run(2);
        test_support::place_subject(enemy, {0.0f, 97.0f, -300.0f + c.then}, 0.0f, {}, arena());
        run(2);
        EXPECT_EQ(plom_->state == plom_camera::combat, c.framed) << c.first << " then " << c.then;
        EXPECT_EQ(plom_->main_enemy == &enemy, c.framed) << c.first << " then " << c.then;
        // The enemy is moved far away between rows so that it is not still held when the next row
        // places it.
        test_support::place_subject(enemy, {0.0f, 97.0f, 900.0f}, 0.0f, {}, arena());
        run(2);
    }
}

TEST_F(plom_camera_test, the_tent_pit_and_the_fixed_mode_never_frame_an_enemy) {
    subject({0.0f, 97.0f, -100.0f}, 128.0f);
    start();
    // The folder has to match with its trailing backslash: plain "tentpit" still frames the enemy.
    // The last row uses the ordinary courtyard, so there the fixed mode alone keeps the enemy out.
    const struct {
        const char* folder;
        int32_t mode;
        bool framed;
    } cases[] = {{"courtyard\\", 0, true}, {"tentpit\\", 0, false}, {"tentpit", 0, true}, {"courtyard\\", 1, false}};
    for (const auto& c : cases) {
        current_terrain_folder = c.folder;
        plom_->mode = c.mode;
        for (int i = 0; i < 20; ++i) {
            camera_object.step(reference());
            // A row that must not frame is checked at every step, since a brief fight would be
            // missed by a look at the end. A framing row may take a few steps to get there.
            if (!c.framed) {
                ASSERT_NE(plom_->state, plom_camera::combat) << c.folder << " " << c.mode;
            }
        }
        EXPECT_EQ(plom_->state == plom_camera::combat, c.framed) << c.folder << " " << c.mode;
        if (c.mode == 1) {
            // The height over the horizontal length is the tangent of the direction, which the
            // fixed mode takes straight from its attribute.
            const vec3 d = plom_->directions[0];
            EXPECT_NEAR(d.y / vec3::length_xz(d), camera_object.attribute(OTS_FIXED_TANGENT), 1e-4f);
        }
    }
}

TEST_F(plom_camera_test, a_dead_main_enemy_is_kept_for_its_delay) {
    // Which delay counts depends on whether another living enemy is left to turn to.
    const struct {
        bool another_fights;
        int32_t attribute;
    } cases[] = {{true, MAIN_ENEMY_DEAD_DELAY}, {false, LAST_ENEMY_DEAD_DELAY}};
    for (const auto& c : cases) {
        fighter& main = subject({0.0f, 97.0f, -100.0f}, 128.0f);
        fighter& other = subject({400.0f, 97.0f, 500.0f}, 128.0f);
        // A second enemy that is already dead cannot take over, so the fallen one is the last.
        other.attributes->alive = c.another_fights ? 1 : 0;
        start();
        run(3);
        ASSERT_EQ(plom_->main_enemy, &main);
        main.attributes->alive = 0;
        const int frames = steps_until([&] { return plom_->main_enemy != &main; }, 200);
        EXPECT_NEAR(frames, camera_object.attribute(c.attribute) * 18.0f, 1.0f) << c.another_fights;
        // Both leave before the next row adds its own pair, which would otherwise share the level
        // with them.
        remove(main);
        remove(other);
    }
}

TEST_F(plom_camera_test, with_nobody_else_the_win_view_comes_after_its_delay_once) {
    play_a_game();
    ASSERT_EQ(game_object->victory_camera, 1u);
    start();
    const int to_win = steps_until([&] { return plom_->state == plom_camera::win; }, 200);
    EXPECT_NEAR(to_win, camera_object.attribute(WIN_DELAY_TIME) * 18.0f, 1.0f);
    // Shown from the front: the camera stands ahead of the hero.
    run(40);
    EXPECT_GT(camera_object.position.z, hero_->position_.z + 50.0f);
    // The reset delay runs from the start of the win view, so the 40 steps already made in it are
    // added to the count.
    const int to_follow = steps_until([&] { return plom_->state == plom_camera::follow; }, 400);
    EXPECT_NEAR(to_follow + 40, camera_object.attribute(RESET_DELAY_TIME) * 18.0f, 2.0f);
    EXPECT_EQ(steps_until([&] { return plom_->state == plom_camera::win; }, 200), -1) << "one win view only";
}

TEST_F(plom_camera_test, raised_mode_and_the_room_minimum_keep_the_target_up_and_away) {
    const float raised = camera_object.attribute(RAISED_DISTANCE);
    plom_->mode = 2;
    start();
    // The distance is checked from the first step on: the target must already stand far enough
    // away, though the camera itself may still be catching up.
    for (int i = 0; i < 30; ++i) {
        camera_object.step(reference());
        EXPECT_GE(vec3::length(plom_->last_target - plom_->focus), raised - 3.0f) << i;
    }
    plom_->mode = 0;
    // The minimum applies to the target. The camera's own height is held to a looser bound below,
    // as it trails behind.
    arena()->camera_minimum_height = 420.0f;
    run(40);
    EXPECT_GE(plom_->last_target.y, 418.0f);
    EXPECT_GT(camera_object.position.y, 380.0f);
    arena()->camera_minimum_height = -10000.0f;
}

TEST_F(plom_camera_test, behind_a_wall_the_target_is_pulled_to_twelve_units_in_front_of_it) {
    // Facing +x beside the west wall: behind the hero is the wall.
    test_support::place_subject(*hero_, {-level::court_half + 40.0f, 97.0f, 0.0f}, 64.0f, {}, arena());
    start();
    run(30);
    EXPECT_NEAR(plom_->last_target.x, -level::court_half + 12.0f, 0.5f);
    EXPECT_GT(camera_object.position.x, -level::court_half + 11.5f);
    EXPECT_EQ(camera_object.current_room, arena());
}

// Where a wall would leave the camera inside the hero's body (the win view
// facing a wall just ahead, the follow view with the hero's back to a wall),
// the view is turned about the focus until it stands clear of the body, the
// wall still 12 units away.
TEST_F(plom_camera_test, a_wall_that_would_put_the_camera_inside_the_hero_turns_the_view_aside) {
    // The wall limit of 12 leaves 35 - 12 = 23 units in the first row and 30 - 12 = 18 in the
    // second. Both are less than the body radius of 45 set below, so staying on the straight line
    // would put the camera inside the hero.
    const struct {
        const char* what;
        vec3 at;
        float heading;
        bool win;
    } cases[] = {
        {"the win view facing the north wall", {200.0f, 97.0f, level::court_half - 35.0f}, 0.0f, true},
        {"the follow view backed against the west wall", {-level::court_half + 30.0f, 97.0f, 0.0f}, 64.0f, false},
    };
    play_a_game();
    hero_->body_radius = 45.0f;
    // The view must clear the body by a further 6 per cent of the focal distance, whose sign does
    // not matter here.
    const float clear = hero_->body_radius + std::fabs(camera_object.focal_distance()) * 0.06f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::place_subject(*hero_, c.at, c.heading, {}, arena());
        // With the flag off, the win view cannot replace the follow view that the second row is
        // about.
        game_object->victory_camera = c.win ? 1 : 0;
        start();
        if (c.win) {
            ASSERT_GT(steps_until([&] { return plom_->state == plom_camera::win; }, 200), 0);
        }
        run(40);
        const vec3 off = plom_->last_target - c.at;
        EXPECT_GE(vec3::length_xz(off), clear - 0.5f) << plom_->last_target;
        EXPECT_LT(std::fabs(plom_->last_target.x), level::court_half - 11.5f) << plom_->last_target;
        EXPECT_LT(std::fabs(plom_->last_target.z), level::court_half - 11.5f) << plom_->last_target;
        EXPECT_GE(vec3::length_xz(camera_object.position - c.at), clear - 1.0f) << camera_object.position;
    }
}

// The pillars keep the fighting camera out of them and from behind them: a
// fight beside a pillar is seen with nothing of the pillar between the
// camera and either fighter's head.
TEST_F(plom_camera_test, a_fight_beside_a_pillar_is_not_seen_from_in_or_behind_it) {
    const vec3 pillar{-240.0f, 0.0f, 360.0f};
    // The fights stand on different sides of the pillar and run along different axes, so it
    // threatens the view from several directions.
    const struct {
        vec3 hero, enemy;
    } cases[] = {{{-400.0f, 97.0f, 200.0f}, {-400.0f, 97.0f, 50.0f}},
                 {{-200.0f, 97.0f, 300.0f}, {-50.0f, 97.0f, 300.0f}},
                 {{-200.0f, 97.0f, 400.0f}, {-50.0f, 97.0f, 400.0f}},
                 {{-400.0f, 97.0f, 500.0f}, {-550.0f, 97.0f, 500.0f}}};
    fighter& enemy = subject(cases[0].enemy, 0.0f);
    const fixture* column = world.get_fixture("pillar_a.off", 0);
    ASSERT_NE(column, nullptr);
    for (const auto& c : cases) {
        const vec3 u = camera_geometry::normalised(c.enemy - c.hero);
        const float heading = std::atan2(u.x, u.z) * 128.0f / 3.14159265f;
        // A direction towards -x gives -64, which wraps to 192, as in the last row.
        test_support::place_subject(*hero_, c.hero, heading < 0.0f ? heading + 256.0f : heading, {}, arena());
        test_support::place_subject(enemy, c.enemy, heading + 128.0f, {}, arena());
        start();
        run(60);
        ASSERT_EQ(plom_->state, plom_camera::combat) << c.hero;
        const vec3 eye = camera_object.position;
        // Outside the column (22 across its corners, 300 tall) by more than
        // the near plane, or above its top.
        EXPECT_TRUE(vec3::length_xz(eye - pillar) > 22.0f + 12.0f || eye.y > 300.0f + 12.0f) << eye;
        // The heads are at height 177, well under the pillar's top of 300, so a sight line can
        // really be blocked. The line to each head is tested against every face of the column.
        for (const vec3& head : {c.hero + vec3{0, 80, 0}, c.enemy + vec3{0, 80, 0}})
            for (const polygon& p : column->polygons) {
                int32_t crossed = 0;
                vec3 hit{};
                EXPECT_FALSE(segment_convex_polygon(eye, head, p, crossed, hit)) << "from " << eye << " to " << head;
            }
    }
}

// What the camera reads of the hero's own words and of the game: a fixture
// that carried the hero this step carries the camera, its look and its
// focus by as much; a body of kind 1 is followed, not framed with its foe,
// unless it fights with two fists; the eye offset lifts the glance; above
// its floor reference the follow view leans with the floor under the feet.
TEST_F(plom_camera_test, the_heros_own_words_steer_the_view) {
    fighter& enemy = subject({0.0f, 97.0f, -150.0f}, 128.0f);
    start();
    run(80);
    ASSERT_EQ(plom_->state, plom_camera::combat);
    // At rest, both carried 30 along x in one step: the camera keeps its
    // place beside them at once, with no lag to catch up.
    const vec3 carry{30.0f, 0.0f, 0.0f};
    const vec3 eye = camera_object.position, look = plom_->look_point;
    test_support::place_subject(*hero_, hero_->position_ + carry, hero_->travel_heading, {}, arena());
    test_support::place_subject(enemy, enemy.position_ + carry, 128.0f, {}, arena());
    // The carry is set for a single step and cleared right after it. Left in place, it would move
    // the camera by another 30 at the next step, although the hero stands still.
    hero_->carried_this_step = carry;
    camera_object.step(reference());
    hero_->carried_this_step = {};
    EXPECT_NEAR(camera_object.position.x - eye.x, carry.x, 0.5f);
    EXPECT_NEAR(camera_object.position.z - eye.z, 0.0f, 0.5f);
    EXPECT_NEAR(plom_->look_point.x - look.x, carry.x, 0.5f);

    const struct {
        float body_kind, two_fisted;
        bool framed;
    } kinds[] = {{0.0f, 0.0f, true}, {1.0f, 0.0f, false}, {1.0f, 1.0f, true}};
    for (const auto& k : kinds) {
        hero_->body_kind_flag = k.body_kind;
        hero_->attributes->value(TWO_FISTED) = k.two_fisted;
        run(3);
        EXPECT_EQ(plom_->state == plom_camera::combat, k.framed) << k.body_kind << " " << k.two_fisted;
    }
    // The hero's words go back to 0 and the enemy leaves, so that the glance and the ramp below
    // are seen without a fight.
    hero_->body_kind_flag = 0.0f;
    hero_->attributes->value(TWO_FISTED) = 0.0f;
    remove(enemy);

    // The glance's base point: its height follows the eye offset.
    plom_->begin_look_around();
    run(10);
    const float base = plom_->follow_height;
    hero_->eye_offset = 30.0f;
    run(10);
    EXPECT_NEAR(plom_->follow_height - base, 30.0f, 0.5f);
    hero_->eye_offset = 0.0f;
    plom_->end_look_around();

    // On the hall's ramp, rising along +z, facing up it.
    const vec3 on_ramp{(level::ramp_x0 + level::ramp_x1) / 2.0f, 97.0f + 25.0f,
                       (level::ramp_z0 + level::ramp_z1) / 2.0f};
    test_support::place_subject(*hero_, on_ramp, 0.0f, {}, hall());
    polygon* ramp = world.find_floor_polygon(on_ramp.x, on_ramp.y, on_ramp.z, hall(), 0);
    ASSERT_NE(ramp, nullptr);
    // The ramp must be within the steepness limit for the view to lean with it.
    ASSERT_LT(vec3::length_xz(ramp->normals->world_normal), camera_object.attribute(OTS_MAX_FLOOR_COSINE));
    hero_->ground_polygon = hero_->ground_polygon_2 = ramp;
    hero_->floor_height_ = 25.0f;
    // The ramp rises along +z, so its normal leans towards -z and the slope is negative for a hero
    // facing up it.
    const float slope = vec3::dot(ramp->normals->world_normal, {0.0f, 0.0f, 1.0f});
    // The hero's floor is at 25. Against a reference of 0 it is above, and the view takes the
    // ramp's slope. Against 40 it is below, and the ordinary tangent applies.
    const struct {
        float reference, tangent;
    } floors[] = {{0.0f, slope}, {40.0f, camera_object.attribute(OTS_VERTICAL_TANGENT)}};
    for (const auto& f : floors) {
        hero_->floor_reference = f.reference;
        run(2);
        const vec3 d = plom_->directions[0];
        EXPECT_NEAR(d.y / vec3::length_xz(d), f.tangent, 1e-3f) << f.reference;
    }
    // These point at polygons of the level, so the hero lets go of them before teardown.
    hero_->ground_polygon = hero_->ground_polygon_2 = nullptr;
}

// Without a game nothing is won; a game's victory view comes with its flag.
TEST_F(plom_camera_test, the_win_view_needs_the_games_victory_flag) {
    EXPECT_EQ(steps_until([&] { return plom_->state == plom_camera::win; }, 100), -1) << "no game";
    play_a_game();
    game_object->victory_camera = 0;
    start();
    EXPECT_EQ(steps_until([&] { return plom_->state == plom_camera::win; }, 100), -1) << "the flag off";
}

// In a melee that respawns its dead, a fallen main enemy stays in the fight
// and in the frame.
TEST_F(plom_camera_test, a_melee_that_respawns_keeps_a_dead_main_enemy_framed) {
    fighter& main = subject({0.0f, 97.0f, -100.0f}, 128.0f);
    // The camera learns of respawning from the entry that the melee index selects, so a list with
    // one such entry and index 0 is enough.
    melee_entry respawning;
    respawning.respawn = 1;
    melee_list.clear();
    melee_list.add(respawning);
    melee_setup_object.melee_index = 0;
    start();
    run(3);
    ASSERT_EQ(plom_->main_enemy, &main);
    main.attributes->alive = 0;
    // Ten steps beyond the delay for a last enemy, by which time it would have left the frame
    // without respawning.
    run(static_cast<int>(camera_object.attribute(LAST_ENEMY_DEAD_DELAY) * 18.0f) + 10);
    EXPECT_EQ(plom_->main_enemy, &main);
    EXPECT_EQ(plom_->state, plom_camera::combat);
    // Emptying the list ends the respawning in mid-play, and the same wait now lets the dead enemy
    // go.
    melee_list.clear();
    run(static_cast<int>(camera_object.attribute(LAST_ENEMY_DEAD_DELAY) * 18.0f) + 10);
    EXPECT_NE(plom_->state, plom_camera::combat) << "without respawns the dead one leaves the frame";
}

TEST_F(plom_camera_test, from_the_courtyard_the_camera_goes_through_the_gate_ten_per_cent_inside_its_edges) {
    test_support::place_subject(*hero_, {0.0f, 97.0f, 900.0f}, 0.0f, {}, hall());
    start();
    // Far to the side of the gate, still in the courtyard.
    camera_object.position = {-500.0f, 150.0f, 500.0f};
    // The position is set by hand, so the body and the room are brought into line with it before
    // the next step starts from them.
    camera_object.move_body();
    camera_object.set_room(arena());
    const vec3 from = camera_object.position;
    camera_object.step(reference());
    const vec3 d = camera_object.position - from;
    ASSERT_GT(d.z, 0.0f);
    // One step need not reach the gate, so its line is extended to the gate's plane to find where
    // it would cross. The assertion above keeps this from dividing by zero.
    const float t = (level::gate_z - from.z) / d.z;
    const vec3 crossing = from + d * t;
    // The camera comes from the -x side, so it aims near that edge: 90 per cent of the half width
    // from the middle.
    EXPECT_NEAR(crossing.x, -0.9f * level::gate_half_width, 0.5f) << "it heads for a point 10 per cent in from the edge";
    EXPECT_GT(crossing.y, 0.1f * level::gate_height * 0.5f);
    EXPECT_LT(crossing.y, level::gate_height * 0.95f);
    // Past the portal it keeps inside the opening.
    for (int i = 0; i < 60; ++i) {
        camera_object.step(reference());
        const vec3& p = camera_object.position;
        // Only the passage between the gate and the near end of the hall is bounded by the
        // opening, so positions elsewhere are not checked.
        if (p.z > level::gate_z && p.z < level::hall_near_z + 21.0f) {
            EXPECT_LT(std::fabs(p.x), level::gate_half_width) << i;
            EXPECT_LT(p.y, level::gate_height) << i;
        }
    }
    EXPECT_EQ(camera_object.current_room, hall());
}

}  // namespace

namespace {

TEST_F(plom_camera_test, when_the_fight_goes_through_the_gate_the_camera_first_heads_ten_per_cent_inside_the_opening) {
    // The hall gets a camera volume of its own, so that the fight may follow.
    hall()->add_ellipsoid_volume({0.0f, 125.0f, 940.0f}, {290.0f, 120.0f, 290.0f}, {}, 1);
    test_support::place_subject(*hero_, {0.0f, 97.0f, 540.0f}, 0.0f, {}, arena());
    // The enemy already stands in the hall while the hero is still in the arena, so the fight
    // spans the gate before both move through.
    fighter& enemy = subject({30.0f, 97.0f, 760.0f}, 128.0f, hall());
    start();
    run(5);
    ASSERT_EQ(plom_->main_enemy, &enemy);
    // Both are through; the camera still stands in the courtyard, far aside.
    test_support::place_subject(*hero_, {0.0f, 97.0f, 720.0f}, 0.0f, {}, hall());
    test_support::place_subject(enemy, {30.0f, 97.0f, 930.0f}, 128.0f, {}, hall());
    camera_object.position = {-450.0f, 150.0f, 300.0f};
    camera_object.move_body();
    camera_object.set_room(arena());
    const vec3 from = camera_object.position;
    camera_object.step(reference());
    // The room the camera is heading for stays pending until it gets there, and is cleared on
    // arrival as checked at the end.
    ASSERT_EQ(plom_->pending_room, hall());
    const vec3 d = camera_object.position - from;
    ASSERT_GT(d.z, 0.0f);
    const vec3 crossing = from + d * ((level::gate_z - from.z) / d.z);
    EXPECT_NEAR(crossing.x, -0.9f * level::gate_half_width, 0.5f);
    EXPECT_LT(crossing.y, level::gate_height);
    const int steps = steps_until([&] { return camera_object.current_room == hall(); }, 100);
    EXPECT_GT(steps, 0) << "the camera follows the fight into the hall";
    run(20);
    EXPECT_EQ(plom_->pending_room, nullptr) << "arrived";
}

// Coinciding points and zero tuning give directions of no length and divisors of 0. A value that
// is not finite would carry over from step to step, so every step is checked.
TEST_F(plom_camera_test, degenerate_fights_and_tuning_leave_the_camera_finite_in_a_room) {
    const struct {
        const char* what;
        vec3 enemy;         // relative to the hero
        bool no_attributes; // as before the file is read: all 0
    } cases[] = {{"an enemy on the hero's view point", {0, 0, 0}, false},
                 {"an enemy straight above", {0, 90, 0}, false},
                 {"no tuning at all", {0, 0, 150}, true},
                 {"no tuning and an enemy on the hero", {0, 0, 0}, true}};
    fighter& enemy = subject({0.0f, 97.0f, 900.0f}, 0.0f);
    for (const auto& c : cases) {
        // The rows without tuning must stay last: they overwrite the defaults with 0, and a later
        // row could no longer get its tuning back from them.
        for (camera_attribute& a : camera_object.attributes) a.current = c.no_attributes ? 0.0f : a.default_value;
        if (c.no_attributes)
            for (camera_attribute& a : camera_object.attributes) a.default_value = 0.0f;
        test_support::place_subject(enemy, hero_->position_ + c.enemy, 0.0f, {}, arena());
        start();
        // The camera starts on the hero itself, so the direction between the two has no length
        // either.
        camera_object.position = hero_->position_;
        for (int i = 0; i < 30; ++i) {
            camera_object.step(reference());
            const vec3& p = camera_object.position;
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.what << " step " << i;
            for (float m : camera_object.rotation.m) ASSERT_TRUE(std::isfinite(m)) << c.what;
            ASSERT_EQ(camera_object.current_room, arena()) << c.what;
        }
    }
}

}  // namespace
