// Two blades that meet: how stiff each arm stands at the point decides how a
// clash splits, a held blade or a shield stands five times firmer, clashes
// pair only blades that name each other, and the limb query's plane and
// second-hand rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "actors/arm_control.h"
#include "actors/fighter.h"
#include "actors/limb.h"
#include "actors/weapon.h"
#include "render/polygon.h"
#include "tests/support/fighter_fixture.h"
#include "world/blade_contact.h"
#include "world/polygonal_body.h"

namespace {

// Stands three box fighters 200 apart and lets their blades meet, either by recording contacts
// directly or by placing the swept triangles of two weapons. Contacts, actors and resulting
// clashes all live in the global g_blade_contacts. Each striker records its own contact there, and
// resolve_blade_contacts turns contacts that answer each other into two clash entries, one per
// fighter. Since that state outlasts a call, a table has to empty the contacts and clash_count
// before each row.
class blade_clash_test : public test_support::body_data_test {
protected:
    void SetUp() override {
        body_data_test::SetUp();
        // The fighter's files have to exist before the loop below can load fighters from them.
        test_support::write_box_fighter(data_, "box");
        for (int32_t i = 0; i < 3; ++i) {
            fighters_[static_cast<size_t>(i)] =
                test_support::stand_box_fighter("box", i, {200.0f * static_cast<float>(i), 0.0f, 0.0f});
        }
        blade_contact_state& s = g_blade_contacts;
        for (blade_contact& r : s.contacts) r = {};
        s.actors = {};
        // The contact state holds plain pointers; the fighters stay owned by fighters_.
        for (int32_t i = 0; i < 3; ++i) s.actors[static_cast<size_t>(i)] = fighters_[static_cast<size_t>(i)].get();
        s.actor_count = 3;
        s.clash_count = 0;
    }
    void TearDown() override {
        // As members they would otherwise live on past the base class's TearDown, so they are
        // released first.
        for (auto& f : fighters_) f.reset();
        body_data_test::TearDown();
    }
    fighter& f(int32_t i) { return *fighters_[static_cast<size_t>(i)]; }
    limb* sword_limb(int32_t i) {
        limb* l = nullptr;
        f(i).get_weapon(0, l);
        return l;
    }
    // A point a blade's length out from fighter i's sword hand.
    vec3 tip_point(int32_t i) { return sword_limb(i)->body->position + vec3{0.0f, 60.0f, 0.0f}; }
    float stiffness(int32_t i, const vec3& p) { return sword_limb(i)->joint->restoring_force(p); }
    // Striker s's sword has met the sword of fighter t.
    void meet(int32_t s, int32_t t, const vec3& p) {
        // This records one side only. A clash also needs the call with s and t exchanged.
        record_blade_contact(s, 0, p, sword_limb(t), t, blade_contact::kind_blade, 0, 0, 0);
    }
    std::array<std::unique_ptr<fighter>, 3> fighters_;
};

TEST_F(blade_clash_test, an_arm_stands_stiffer_near_its_shoulder_and_with_more_strength) {
    limb* hand = sword_limb(0);
    ASSERT_NE(hand, nullptr);
    ASSERT_EQ(hand->joint, &f(0).arm_controls[0].wrist_z);
    const vec3 near = hand->body->position + vec3{0.0f, 10.0f, 0.0f};
    const vec3 far = hand->body->position + vec3{0.0f, 80.0f, 0.0f};
    const float k_near = stiffness(0, near);
    const float k_far = stiffness(0, far);
    EXPECT_GT(k_far, 0.0f);
    EXPECT_GT(k_near, k_far) << "a push far out on the blade has the longer lever";
    // Every joint spring grows with the square of its load factor: twice
    // the factor on the whole chain, the body's turn included, stands four
    // times as stiff.
    f(0).arm_controls[0].set_joint_load_factor(f(0).arm_controls[0].wrist_z.servo.factor_a * 2.0f);
    // The turn of the body has a servo of its own, which the arm's call does not reach. Were it
    // left alone, the whole chain would stand less than four times as stiff.
    f(0).root_turn_joint.servo.set_factor_a(f(0).root_turn_joint.servo.factor_a * 2.0f);
    EXPECT_NEAR(stiffness(0, far), 4.0f * k_far, 1e-3f * k_far);
    // A heavier blade makes the wrist's joints stiffer.
    const float before = stiffness(1, far);
    arm_control& arm = f(1).arm_controls[0];
    for (joint* j : {&arm.wrist_z, &arm.wrist_y, &arm.wrist_x})
        j->setup(j->next, &f(1), j->limb, j->axis.x, j->axis.y, j->axis.z, j->length, j->mass * 3.0f, 0.0f, 0.0f,
                 j->impulse_share);
    EXPECT_GT(stiffness(1, far), before);
    // A chain with no spring left stands for nothing.
    joint limp{};
    // With no spring the result must be exactly 0, not a division by nothing.
    EXPECT_EQ(limp.restoring_force(far), 0.0f);
}

TEST_F(blade_clash_test, a_clash_splits_by_the_stiffness_of_both_arms_and_a_held_blade_stands_five_times_firmer) {
    // The blades meet between the two hands, fighter 1 swinging a stronger
    // arm.
    const vec3 p = (tip_point(0) + tip_point(1)) * 0.5f;
    // The point lies midway between the hands, where two equal arms could split evenly. The factor
    // of 1.5 makes them differ, and both stiffnesses are measured after it is set.
    f(1).arm_controls[0].set_joint_load_factor(f(1).arm_controls[0].wrist_z.servo.factor_a * 1.5f);
    const float k0 = stiffness(0, p), k1 = stiffness(1, p);
    ASSERT_GT(k0, 0.0f);
    ASSERT_GT(k1, 0.0f);
    ASSERT_NE(k0, k1) << "an even split would hide the share";
    struct row {
        const char* what;
        bool hold_0, shield_1;
        float f0, f1;
    };
    const row rows[] = {
        {"two free arms", false, false, 1.0f, 1.0f},
        {"the first holds its blade", true, false, 5.0f, 1.0f},
        {"the second holds a shield", false, true, 1.0f, 5.0f},
    };
    // Both blades moved fast enough to be knocked.
    for (int32_t i = 0; i < 2; ++i) sword_limb(i)->previous_position = sword_limb(i)->body->position - vec3{6, 0, 0};
    for (const row& r : rows) {
        for (blade_contact& c : g_blade_contacts.contacts) c = {};
        g_blade_contacts.clash_count = 0;
        // Both states are written in every row, so the held blade of one row is undone in the
        // next. A servo_d target of 1 holds the blade, and weapon type 4 is a shield.
        f(0).arm_controls[0].servo_d.target = r.hold_0 ? 1.0f : 0.0f;
        f(1).arm_controls[0].current_weapon->type = r.shield_1 ? 4 : 0;
        meet(0, 1, p);
        meet(1, 0, p);
        resolve_blade_contacts();
        const blade_contact_state& s = g_blade_contacts;
        ASSERT_EQ(s.clash_count, 2) << r.what;
        const float ka = k0 * r.f0, kb = k1 * r.f1;
        EXPECT_EQ(s.clashes[0].owner, &f(0)) << r.what;
        // A fighter's share is the other arm's part of the total, so the firmer arm takes less and
        // the two shares add up to 1. Were both arms equally stiff, a held blade would take 1 / (5
        // + 1) = 1/6 and leave 5/6 to the other.
        EXPECT_NEAR(s.clashes[0].share, kb / (ka + kb), 1e-5f) << r.what;
        EXPECT_NEAR(s.clashes[1].share, ka / (ka + kb), 1e-5f) << r.what;
        // The firmer stand also spares the fighter the knock, though its blade moved as fast as
        // the other.
        EXPECT_EQ(s.clashes[0].knocked, r.hold_0 ? 0 : 1) << r.what;
        EXPECT_EQ(s.clashes[1].knocked, r.shield_1 ? 0 : 1) << r.what;
        EXPECT_EQ(s.clashes[0].point, p) << r.what;
        EXPECT_EQ(s.clashes[1].point, p) << r.what;
    }
}

TEST_F(blade_clash_test, only_blades_that_name_each_other_clash) {
    struct row {
        const char* what;
        std::array<int32_t, 3> target;  // -1: no contact
        std::vector<std::array<int32_t, 2>> clashes;
    };
    // A clash needs two fighters whose targets are each other. In the first row 2 names 1 but 1
    // names 0, so 2 is left out; in the ring no two answer each other and nothing clashes. Within
    // a pair the lower number comes first, even in the row of 2 and 0.
    const row rows[] = {
        {"0 and 1 meet, 2 strikes 1's blade", {1, 0, 1}, {{0, 1}}},
        {"0 strikes 1, who meets 2", {1, 2, 1}, {{1, 2}}},
        {"a ring: each strikes the next", {1, 2, 0}, {}},
        {"2 and 0 meet, 1 has no contact", {2, -1, 0}, {{0, 2}}},
    };
    for (const row& r : rows) {
        // A fighter with target -1 records nothing, so its contact from the row before would still
        // stand. In the last row that would be fighter 1's contact with 2.
        for (blade_contact& c : g_blade_contacts.contacts) c = {};
        g_blade_contacts.clash_count = 0;
        for (int32_t i = 0; i < 3; ++i)
            if (r.target[static_cast<size_t>(i)] >= 0) meet(i, r.target[static_cast<size_t>(i)], tip_point(i));
        resolve_blade_contacts();
        const blade_contact_state& s = g_blade_contacts;
        // Each pair takes two entries, at 2k and 2k + 1. The assert stops the test before it reads
        // entries that were not filled.
        ASSERT_EQ(s.clash_count, static_cast<int32_t>(2 * r.clashes.size())) << r.what;
        for (size_t k = 0; k < r.clashes.size(); ++k) {
            EXPECT_EQ(s.clashes[2 * k].owner, &f(r.clashes[k][0])) << r.what;
            EXPECT_EQ(s.clashes[2 * k].other_actor, &f(r.clashes[k][1])) << r.what;
            EXPECT_EQ(s.clashes[2 * k + 1].owner, &f(r.clashes[k][1])) << r.what;
        }
    }
}

TEST_F(blade_clash_test, blades_that_meet_hold_both_hands_for_two_steps_even_without_a_usable_point) {
    weapon& a = *f(0).arm_controls[0].current_weapon;
    weapon& b = *f(1).arm_controls[0].current_weapon;
    struct row {
        const char* what;
        vec3 at;
        int32_t touch;
        int32_t delay;
    };
    // The first two rows have the same crossing at different places. Far out at x = 100000 no
    // contact is reported, yet the hands are still held for 2 steps.
    const row rows[] = {
        {"crossing", {0, 1000, 0}, 1, 2},
        {"crossing too far out to use", {100000, 1000, 0}, 0, 2},
        {"apart", {0, 1000, 0}, 0, 0},
    };
    for (const row& r : rows) {
        f(0).hand_contact_delay = {};
        f(1).hand_contact_delay = {};
        // This triangle is flat in z and 100 wide. The other one runs from z -50 to 50, and its
        // first edge passes through it at 25, 25 from the corner.
        test_support::set_blade_sweep(a, r.at, r.at + vec3{100, 0, 0}, r.at + vec3{0, 100, 0});
        // Moving the second blade 500 along x takes it well clear of the 100 wide triangle.
        const vec3 o = r.delay == 0 ? r.at + vec3{500, 0, 0} : r.at;
        test_support::set_blade_sweep(b, o + vec3{20, 20, -50}, o + vec3{30, 30, 50}, o + vec3{60, 20, 50});
        vec3 p{};
        EXPECT_EQ(blades_touch(f(0), 0, f(1), 0, p), r.touch) << r.what;
        EXPECT_EQ(f(0).hand_contact_delay[0], r.delay) << r.what;
        EXPECT_EQ(f(1).hand_contact_delay[0], r.delay) << r.what;
    }
}

TEST_F(blade_clash_test, a_blade_of_type_five_in_either_hand_never_meets) {
    weapon* second = f(1).arm_controls[1].current_weapon;
    ASSERT_NE(second, nullptr) << "the box fighter's second hand holds its fist";
    test_support::set_blade_sweep(*f(0).arm_controls[0].current_weapon, {0, 1000, 0}, {100, 1000, 0}, {0, 1100, 0});
    test_support::set_blade_sweep(*second, {20, 1020, -50}, {30, 1030, 50}, {60, 1020, 50});
    vec3 p{};
    // The blades do meet while the type is unchanged, so the zeros further down can only come from
    // type 5.
    ASSERT_EQ(blades_touch(f(0), 0, f(1), 1, p), 1);
    // The meeting just checked has set the delays, which would hide whether the next calls set
    // them.
    f(0).hand_contact_delay = {};
    f(1).hand_contact_delay = {};
    second->type = 5;
    EXPECT_EQ(blades_touch(f(0), 0, f(1), 1, p), 0);
    EXPECT_EQ(blades_touch(f(1), 1, f(0), 0, p), 0);
    EXPECT_EQ(f(1).hand_contact_delay[1], 0);
}

TEST_F(blade_clash_test, swept_blades_whose_boxes_only_touch_on_a_face_do_not_meet) {
    // b's lower edge lies on a's top edge, y = 100: the triangles touch, the
    // boxes share only that face.
    blade_triangle a, b;
    // The plane is worked out from the vertices, so it has to be computed after all three are set.
    const auto fill = [](blade_triangle& t, const vec3& p0, const vec3& p1, const vec3& p2) {
        t.vertices[0].model = p0;
        t.vertices[1].model = p1;
        t.vertices[2].model = p2;
        t.compute_plane();
    };
    fill(a, {0, 0, 0}, {100, 100, 0}, {0, 100, 0});
    fill(b, {50, 100, -50}, {50, 100, 50}, {60, 200, 0});
    vec3 p{};
    EXPECT_EQ(swept_blades_meet(a.face, nullptr, b.face, nullptr, p), 0);
    // A hair lower, the boxes overlap and the blades meet.
    fill(b, {50, 99.5f, -50}, {50, 99.5f, 50}, {60, 200, 0});
    EXPECT_EQ(swept_blades_meet(a.face, nullptr, b.face, nullptr, p), 1);
}

// The limb query as the collision step runs it against fighter 0.
class limb_rules_test : public blade_clash_test {
protected:
    void SetUp() override {
        blade_clash_test::SetUp();
        blade_query& q = g_blade_contacts.query;
        q = {};
        q.blade_motion = {150, 0, 0};
        q.striker = 1;
        q.target = 0;
        q.target_actor = &f(0);
        // Emptied along with the query, so that nothing from an earlier test is carried over.
        g_blade_contacts.cache.clear();
    }
    bool hits(limb* l, blade_triangle& t) {
        query_limb_contacts(t.face, nullptr, f(0));
        const auto begin = g_blade_contacts.hit_list.begin();
        // Only the first hit_count entries belong to this query, so the search must not run to the
        // end of the list.
        const auto end = begin + g_blade_contacts.hit_count;
        return std::find(begin, end, l) != end;
    }
};

TEST_F(limb_rules_test, a_limb_is_struck_only_where_the_blade_s_plane_cuts_its_sphere) {
    constexpr int32_t torso = 7;
    limb* l = f(0).limb_table[torso];
    polygonal_body& body = *l->body;
    const vec3 c = body.world_centre;
    // Half as large again as the sphere, so that the triangle reaches beyond the limb on every
    // side and its plane alone decides.
    const float reach = body.radius * 1.5f;
    // A blade in the plane z = c.z + offset, half way to the box's front.
    float front = c.z;
    for (const polygon& face : body.polygons)
        for (int32_t k = 0; k < face.vertex_count; ++k) front = std::max(front, face.vertices[static_cast<size_t>(k)]->world.z);
    // This is also the distance from the centre of the sphere to the blade's plane, the number the
    // radius is compared with below.
    const float offset = (front - c.z) * 0.5f;
    ASSERT_GT(offset, 0.0f);
    blade_triangle t;
    t.vertices[0].model = c + vec3{0, -reach, offset};
    t.vertices[1].model = c + vec3{reach, reach, offset};
    t.vertices[2].model = c + vec3{-reach, reach, offset};
    t.compute_plane();
    ASSERT_TRUE(hits(l, t));
    const float radius = body.radius;
    // The same faces crossed, but a sphere the plane no longer cuts.
    body.radius = offset;
    EXPECT_FALSE(hits(l, t)) << "the plane exactly at the sphere's edge";
    body.radius = offset * 1.01f;
    EXPECT_TRUE(hits(l, t));
    // The limb gets its own radius back once the rule has been checked.
    body.radius = radius;
}

TEST_F(limb_rules_test, the_target_s_second_hand_is_its_own_only_while_it_fights_with_it) {
    limb* fist = nullptr;
    ASSERT_TRUE(f(0).get_weapon(1, fist));
    const vec3 c = fist->body->world_centre;
    const float reach = fist->body->radius * 1.5f;
    blade_triangle t;
    // The blade passes through the centre of the fist, so the sphere rule is met in every pass and
    // only the mode can change the answer.
    t.vertices[0].model = c + vec3{0, -reach, 0};
    t.vertices[1].model = c + vec3{reach, reach, 0};
    t.vertices[2].model = c + vec3{-reach, reach, 0};
    t.compute_plane();
    // The blade stays the same throughout. Mode 0 leaves the second hand out of the query, and
    // modes 1 to 3 let it be struck.
    for (const int32_t mode : {0, 1, 2, 3}) {
        f(0).arm_controls[1].mode = mode;
        EXPECT_EQ(hits(fist, t), mode != 0) << "second block in mode " << mode;
    }
}

}  // namespace
