// Limbs: the limb-name table, posing, motion of a body point, the damage
// tint, mass and bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "actors/limb.h"
#include "actors/limb_names.h"
#include "base/config/run_flags.h"
#include "world/polygonal_body.h"

namespace {

// A name matches only as a whole: "WAIST " with its trailing space finds nothing, and neither does
// an empty or a null name. Going the other way, a row with no name gives an empty string and not
// null, which EXPECT_STREQ tells apart.
TEST(limb_names, rows_are_found_without_regard_to_case) {
    const struct {
        const char* name;
        int32_t row;
    } cases[] = {{"waist", 0},  {"WAIST", 0},          {"Waist", 0},          {"TORSO", 7}, {"head", 15},
                 {"Held_Limb_5", 47}, {"SEG_14", 35}, {"NOSE", -1}, {"", -1}, {"WAIST ", -1}};
    for (const auto& c : cases) EXPECT_EQ(find_limb_name(c.name), c.row) << c.name;
    EXPECT_EQ(find_limb_name(nullptr), -1);
    EXPECT_STREQ(limb_name(19), "SHEATHED_WEAPON");
    EXPECT_STREQ(limb_name(48), "");
    EXPECT_STREQ(limb_name(-1), "");
}

// A limb carrying one empty body of the given mass.
std::unique_ptr<limb> bare_limb(int32_t id, const vec3& offset, float mass = 0.0f) {
    auto l = std::make_unique<limb>();
    auto body = std::make_unique<polygonal_body>();
    // The mass goes in before the move below, since `body` is empty once the limb has taken it.
    body->mass = mass;
    l->set_single_body(std::move(body), impact_material(), id);
    l->offset = l->loaded_offset = offset;
    return l;
}

// A root of mass 2 at the origin with one child of mass 6, id 7, joined 10 above it along y. The
// root owns the child, and `child_` is a plain pointer into the tree that lives as long as the
// root does.
class limb_tree : public ::testing::Test {
protected:
    void SetUp() override {
        // Play has run: a pose shows the motion it makes.
        saved_frames_ = g_frame_counter;
        g_frame_counter = 5;
        root_ = bare_limb(0, {0, 0, 0}, 2.0f);
        auto child = bare_limb(7, {0, 10, 0}, 6.0f);
        // Taken before the move on the next line, which leaves `child` empty.
        child_ = child.get();
        root_->set_child(0, std::move(child));
        child_->parent = root_.get();
        root_->child_count = 1;
    }
    // The frame counter is global, so the value set for these tests must not leak into later ones.
    void TearDown() override { g_frame_counter = saved_frames_; }

    std::unique_ptr<limb> root_;
    limb* child_ = nullptr;
    int32_t saved_frames_ = 0;
};

TEST_F(limb_tree, a_pose_places_each_body_at_its_turned_joint) {
    so3 quarter{};
    // Angles count 256 to the full turn, so 64 is a quarter.
    quarter.set_z_rotation(64);
    root_->pose_tree(100, 50, 0, quarter);
    EXPECT_EQ(root_->body->position, (vec3{100, 50, 0}));
    // The child's offset (0, 10, 0) turned a quarter about z.
    EXPECT_NEAR(child_->body->position.x, 100.0f - 10.0f, 1e-4f);
    EXPECT_NEAR(child_->body->position.y, 50.0f, 1e-4f);
    EXPECT_EQ(child_->previous_position, vec3{}) << "the body was at the origin before";
}

TEST_F(limb_tree, a_locked_limb_stays_for_exactly_one_pose) {
    // The pose that skips the limb also clears its lock. The child therefore stays at the origin
    // the first time, and the second pose puts it at the root's 10 along x plus its own offset of
    // 10 along y.
    child_->pose_locked = 1;
    root_->pose_tree(10, 0, 0, so3{});
    EXPECT_EQ(child_->body->position, vec3{});
    EXPECT_EQ(child_->pose_locked, 0);
    root_->pose_tree(10, 0, 0, so3{});
    EXPECT_EQ(child_->body->position, (vec3{10, 10, 0}));
}

TEST_F(limb_tree, before_play_a_pose_shows_no_motion) {
    // Undoes the 5 that SetUp stored; at 0 the previous position is set equal to the new one.
    g_frame_counter = 0;
    root_->pose_tree(10, 0, 0, so3{});
    EXPECT_EQ(child_->previous_position, child_->body->position);
}

TEST_F(limb_tree, a_body_point_moves_with_the_body_s_turn_and_shift) {
    // Two poses are needed: this one fixes where the body was, and the next gives the turn and
    // shift to measure.
    root_->pose_tree(0, 0, 0, so3{});
    so3 quarter{};
    quarter.set_y_rotation(64);
    root_->pose_tree(5, 0, 0, quarter);
    // The point 10 along the body's new x axis was 10 along x before: it
    // swung from the old place of that material point.
    vec3 x_axis{};
    quarter.transform_vec({10, 0, 0}, x_axis);
    const vec3 point = root_->body->position + x_axis;
    vec3 moved{};
    root_->point_motion(moved, point);
    // The root stood unturned at the origin, so the point's old place is (10, 0, 0). The turn
    // takes the point off the x axis and the shift adds 5, which makes the motion -5 along x and
    // 10 in size along z.
    const vec3 expected = point - vec3{10, 0, 0};
    EXPECT_NEAR(moved.x, expected.x, 1e-4f);
    EXPECT_NEAR(moved.y, expected.y, 1e-4f);
    EXPECT_NEAR(moved.z, expected.z, 1e-4f);
}

TEST_F(limb_tree, mass_centre_weighs_the_current_bodies_and_skips_cut_children) {
    root_->pose_tree(0, 0, 0, so3{});
    root_->update_world_centres();
    vec3 centre{};
    float mass = 0.0f;
    root_->center_of_mass(centre, mass);
    EXPECT_FLOAT_EQ(mass, 8.0f);
    // The root's 2 sits at height 0 and the child's 6 at 10, so the centre is at 60 / 8 = 7.5.
    EXPECT_FLOAT_EQ(centre.y, 10.0f * 6.0f / 8.0f);
    // Cutting clears only the entry in `children`; `loaded_children` keeps the limb alive, so
    // `child_` may still be used below.
    root_->children[0] = nullptr;
    root_->center_of_mass(centre, mass);
    EXPECT_FLOAT_EQ(mass, 2.0f);
    EXPECT_NE(root_->loaded_children[0], nullptr) << "the cut child is still owned";
    EXPECT_EQ(root_->find_by_id(7), child_) << "and still found by id";
    EXPECT_EQ(root_->find_attached(7), nullptr);
}

TEST_F(limb_tree, inertia_adds_each_body_s_lever_about_the_axis) {
    root_->pose_tree(0, 0, 0, so3{});
    root_->body->moment = 1.0f;
    // The child sits 10 above the root: about the x axis its lever is 10.
    EXPECT_FLOAT_EQ(root_->inertia_about_axis({0, 0, 0}, {1, 0, 0}), 1.0f + 6.0f * 100.0f);
    // Both bodies lie on the y axis, so neither has a lever and only the root's own moment of 1 is
    // left.
    EXPECT_FLOAT_EQ(root_->inertia_about_axis({0, 0, 0}, {0, 1, 0}), 1.0f);
}

// The start values are inside out, high below low, so that the first real corner replaces them.
// They overwrite the zeros passed in, and a caller with an empty limb gets this inverted box back.
TEST(limb, bounds_without_bodies_keep_their_start_values) {
    limb empty;
    vec3 high{}, low{};
    empty.world_max_tree(high);
    empty.world_min_tree(low);
    EXPECT_EQ(high, (vec3{-999999.0f, -999999.0f, -999999.0f}));
    EXPECT_EQ(low, (vec3{999999.0f, 999999.0f, 999999.0f}));
}

// A tint needs a hit state such as 7 or the forced flag. Red gives way to yellow between 33.3 and
// 33.4 of 100, and yellow to green between 66 and 67. Forcing alone shows red at 10 but nothing at
// 90, where green also takes a running countdown.
TEST(limb, damage_tint_follows_the_hit_point_ratio) {
    const struct {
        float hp, max;
        int32_t hit_state, forced, countdown;
        limb_tint tint;
    } cases[] = {
        {10, 100, 7, 0, 0, limb_tint::red},     {33.3f, 100, 7, 0, 0, limb_tint::red},
        {33.4f, 100, 7, 0, 0, limb_tint::yellow}, {66, 100, 7, 0, 0, limb_tint::yellow},
        {67, 100, 7, 0, 0, limb_tint::green},   {100, 100, 0, 0, 0, limb_tint::none},
        {10, 100, 0, 0, 0, limb_tint::none},     {10, 100, 0, 1, 0, limb_tint::red},
        {90, 100, 0, 1, 0, limb_tint::none},     {90, 100, 0, 1, 3, limb_tint::green},
        // No maximum counts as healthy.
        {0, 0, 7, 0, 0, limb_tint::green},       {0, 0, 0, 1, 0, limb_tint::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(limb_damage_tint(c.hp, c.max, c.hit_state, c.forced, c.countdown), c.tint)
            << c.hp << "/" << c.max << " hit " << c.hit_state << " forced " << c.forced << " countdown " << c.countdown;
}

}  // namespace
