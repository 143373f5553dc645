// Blades against blades and limbs within one step: the contact cache, the
// first contact of a hand kept, the swept blades of fast crossing swings
// against a reference in double precision, and the limb query on a body.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "actors/fighter.h"
#include "actors/limb_names.h"
#include "actors/weapon.h"
#include "base/global.h"
#include "render/polygon.h"
#include "tests/support/data_fixture.h"
#include "tests/support/fighter_fixture.h"
#include "world/actor_hits.h"
#include "world/blade_contact.h"
#include "world/polygonal_body.h"

namespace {

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct blade {
    blade_triangle t;
    blade(const vec3& a, const vec3& b, const vec3& c) { set(a, b, c); }
    void set(const vec3& a, const vec3& b, const vec3& c) {
        t.vertices[0].model = a;
        t.vertices[1].model = b;
        t.vertices[2].model = c;
        t.compute_plane();
    }
};

TEST(contact_cache, keeps_nineteen_points_and_finds_them_by_all_four_keys) {
    contact_cache c;
    for (int32_t i = 0; i < 25; ++i) c.add(1, 2, 0, i, {static_cast<float>(i + 1), 0, 0}, i % 2);
    EXPECT_EQ(c.count, 19);
    int32_t priority = -1;
    vec3 p{};
    EXPECT_EQ(c.find(p, 1, 2, 0, 18, priority), (vec3{19, 0, 0}));
    EXPECT_EQ(priority, 0);
    c.find(p, 1, 2, 0, 17, priority);
    EXPECT_EQ(priority, 1);
    for (const auto& keys : {std::array<int32_t, 4>{1, 2, 0, 19}, {1, 2, 1, 3}, {2, 2, 0, 3}, {1, 3, 0, 3}}) {
        priority = -1;
        EXPECT_EQ(c.find(p, keys[0], keys[1], keys[2], keys[3], priority), vec3{}) << keys[3];
        EXPECT_EQ(priority, 0);
    }
    c.clear();
    c.find(p, 1, 2, 0, 0, priority);
    EXPECT_EQ(p, vec3{});
}

class blade_records_test : public ::testing::Test {
protected:
    void SetUp() override {
        for (blade_contact& r : g_blade_contacts.contacts) r = {};
        g_blade_contacts.touching = {};
        g_blade_contacts.touched_by_hand = {};
        g_blade_contacts.actor_count = 3;
    }
};

TEST_F(blade_records_test, the_first_contact_of_a_hand_in_a_step_is_kept) {
    record_blade_contact(1, 1, {50, 0, 0}, nullptr, 2, blade_contact::kind_body, 0, 0, 1);
    record_blade_contact(1, 1, {10, 0, 0}, nullptr, 0, blade_contact::kind_blade, 1, 0, 0);
    const blade_contact& r = g_blade_contacts.contacts[3];
    EXPECT_EQ(r.point, (vec3{50, 0, 0}));
    EXPECT_EQ(r.target_index, 2);
    EXPECT_EQ(r.priority, 1);
    EXPECT_EQ(r.valid, 1);
    // Both contacts still mark the pairs they touched.
    EXPECT_EQ(g_blade_contacts.touching[1][2], 1);
    EXPECT_EQ(g_blade_contacts.touching[2][1], 1);
    EXPECT_EQ(g_blade_contacts.touching[0][1], 1);
    EXPECT_EQ(g_blade_contacts.touched_by_hand[1][0][1], 1);
    EXPECT_EQ(g_blade_contacts.touched_by_hand[1][0][0], 0);
}

TEST_F(blade_records_test, a_point_near_the_origin_or_not_a_number_becomes_the_zero_vector) {
    const float nan = std::nanf("");
    const vec3 points[] = {{0.5f, 0.5f, 0.5f}, {nan, 3, 3}, {0.99f, 0, 0}};
    for (int32_t i = 0; i < 3; ++i) {
        record_blade_contact(i, 0, points[i], nullptr, 1, blade_contact::kind_body, 0, 0, 0);
        EXPECT_EQ(g_blade_contacts.contacts[static_cast<size_t>(i * 2)].point, vec3{}) << i;
    }
}

TEST_F(blade_records_test, strikers_and_hands_outside_the_table_are_refused) {
    record_blade_contact(blade_contact_state::striker_capacity, 0, {5, 5, 5}, nullptr, 1, 0, 0, 0, 0);
    record_blade_contact(-1, 0, {5, 5, 5}, nullptr, 1, 0, 0, 0, 0);
    record_blade_contact(0, 2, {5, 5, 5}, nullptr, 1, 0, 0, 0, 0);
    // A list weapon's contact (past the actors) marks no pair.
    record_blade_contact(blade_contact_state::actor_capacity + 1, 0, {5, 5, 5}, nullptr, 1, 0, 0, 0, 0);
    for (const blade_contact& r : g_blade_contacts.contacts) {
        if (r.valid != 0) {
            EXPECT_EQ(r.striker_index, blade_contact_state::actor_capacity + 1);
        }
    }
    EXPECT_EQ(g_blade_contacts.touching[1][0], 0);
}

TEST(swept_blades, meet_unless_their_boxes_only_touch_or_one_has_no_extent) {
    struct row {
        const char* what;
        vec3 b0, b1, b2;
        int32_t meets;
    };
    // Blade a lies in the plane z = 0 over x and y in 0..100.
    const row rows[] = {
        {"crossing through the middle", {20, 20, -50}, {30, 30, 50}, {60, 20, 50}, 1},
        {"beside it", {200, 20, -50}, {230, 30, 50}, {260, 20, 50}, 0},
        {"boxes touching on a face", {0, 0, 0}, {50, 0, 50}, {100, 0, 0}, 0},
        {"zero length", {30, 30, -50}, {30, 30, -50}, {30, 30, -50}, 0},
        {"edge-on: a line through it", {30, 30, -50}, {30, 30, 50}, {30, 30, 50}, 1},
    };
    blade a({0, 0, 0}, {100, 0, 0}, {0, 100, 0});
    for (const row& r : rows) {
        blade b(r.b0, r.b1, r.b2);
        vec3 p{};
        EXPECT_EQ(swept_blades_meet(a.t.face, nullptr, b.t.face, nullptr, p), r.meets) << r.what;
        EXPECT_TRUE(finite(p)) << r.what;
        EXPECT_TRUE(finite(b.t.normals[0].world_normal)) << r.what;
    }
}

// --- Fast crossing swings against a reference -------------------------------

struct dv {
    double x = 0, y = 0, z = 0;
};
dv d(const vec3& v) { return {v.x, v.y, v.z}; }
dv operator-(const dv& a, const dv& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const dv& a, const dv& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
dv cross(const dv& a, const dv& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// How far inside the triangle the segment crosses it, in its own parameters
// (negative: it misses by that much).
double crossing_margin(const dv& p, const dv& q, const dv& a, const dv& b, const dv& c) {
    const dv e = q - p, ab = b - a, ac = c - a;
    const dv h = cross(e, ac);
    const double det = dot(ab, h);
    if (std::fabs(det) < 1e-9) return -1.0;
    const dv s = p - a;
    const double u = dot(s, h) / det;
    const dv k = cross(s, ab);
    const double v = dot(e, k) / det;
    const double t = dot(ac, k) / det;
    return std::min({t, 1.0 - t, u, v, 1.0 - u - v});
}

// Two triangles meet when an edge of one crosses the other.
double meeting_margin(const std::array<vec3, 3>& a, const std::array<vec3, 3>& b) {
    double best = -1e9;
    for (int32_t side = 0; side < 2; ++side) {
        const auto& e = side == 0 ? a : b;
        const auto& t = side == 0 ? b : a;
        for (size_t i = 0; i < 3; ++i)
            best = std::max(best, crossing_margin(d(e[i]), d(e[(i + 1) % 3]), d(t[0]), d(t[1]), d(t[2])));
    }
    return best;
}

vec3 rotate_about(const vec3& v, const vec3& axis, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const vec3 k = axis;
    const vec3 kxv{k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
    return v * c + kxv * s + k * (vec3::dot(k, v) * (1.0f - c));
}

// One step of a swing: the base where it is now, the tip now and where the
// tip was; a blade of length 40 to 90 turned by up to 120 degrees in a step,
// so that the tip travels up to about 160 units.
std::array<vec3, 3> swing(std::mt19937& g, const vec3& through) {
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const auto unit = [&] {
        for (;;) {
            const vec3 v{u(g), u(g), u(g)};
            const float l = vec3::length(v);
            if (l > 0.2f && l <= 1.0f) return v / l;
        }
    };
    const vec3 mid = unit();
    vec3 axis = unit();
    axis = axis - mid * vec3::dot(axis, mid);
    axis = axis / vec3::length(axis);
    const float length = 40.0f + 50.0f * (u(g) + 1.0f) / 2.0f;
    const float half_turn = 1.05f * (u(g) + 1.0f) / 2.0f + 0.05f;
    const vec3 base = through - mid * (length * (0.3f + 0.2f * (u(g) + 1.0f)));
    return {base, base + rotate_about(mid, axis, half_turn) * length, base + rotate_about(mid, axis, -half_turn) * length};
}

TEST(swept_blades, fast_crossing_swings_find_every_contact_of_the_sweep) {
    std::mt19937 g(20261227u);
    std::uniform_real_distribution<float> offset(-25.0f, 25.0f);
    int32_t contacts = 0, misses = 0, missed = 0, false_contacts = 0;
    for (int32_t i = 0; i < 10000; ++i) {
        const vec3 meet{offset(g) * 4, 60 + offset(g), offset(g) * 4};
        // Half the swings pass near each other, half through one point.
        const vec3 apart = i % 2 == 0 ? vec3{offset(g), offset(g), offset(g)} : vec3{};
        const auto ta = swing(g, meet);
        const auto tb = swing(g, meet + apart);
        blade a(ta[0], ta[1], ta[2]);
        blade b(tb[0], tb[1], tb[2]);
        vec3 p{};
        const int32_t found = swept_blades_meet(a.t.face, nullptr, b.t.face, nullptr, p);
        const double margin = meeting_margin(ta, tb);
        if (margin > 1e-3) {
            ++contacts;
            if (found == 0) {
                ++missed;
            } else {
                EXPECT_TRUE(finite(p));
            }
        } else if (margin < -1e-3) {
            ++misses;
            if (found != 0) ++false_contacts;
        }
    }
    EXPECT_EQ(missed, 0) << "of " << contacts << " crossings";
    EXPECT_EQ(false_contacts, 0) << "of " << misses << " clear misses";
    // The swings must test both sides of the question.
    EXPECT_GT(contacts, 1000);
    EXPECT_GT(misses, 1000);
}

// --- The limb query on a body ----------------------------------------------

class limb_query_test : public test_support::box_fighter_test {
protected:
    void SetUp() override {
        box_fighter_test::SetUp();
        f_->load(0, 0);
        f_->pose_limbs();
        f_->update_limb_transforms();
        for (limb* l : f_->limb_table)
            if (l != nullptr && l->body != nullptr) l->previous_position = l->body->position;
        blade_query& q = g_blade_contacts.query;
        q = {};
        q.blade_motion = {150, 0, 0};
        q.striker = 1;
        q.target = 0;
        q.target_actor = f_.get();
        g_blade_contacts.cache.clear();
    }
    // A swing across the limb's centre in the plane z = centre: the tip was
    // well to one side before the step and is well to the other after it.
    blade swing_through(int32_t slot, float reach) {
        const polygonal_body& b = *f_->limb_table[static_cast<size_t>(slot)]->body;
        const vec3 c = b.world_centre;
        return blade(c + vec3{0, -reach, 0}, c + vec3{reach, reach, 0}, c + vec3{-reach, reach, 0});
    }
};

TEST_F(limb_query_test, a_fast_blade_through_the_torso_between_two_steps_hits_it) {
    constexpr int32_t torso = 7;
    limb* l = f_->limb_table[torso];
    blade sweep = swing_through(torso, l->body->radius * 1.5f);
    blade far_edge({1000, 1000, 1000}, {1100, 1000, 1000}, {1000, 1100, 1000});
    EXPECT_EQ(blade_hits_body(sweep.t.face, far_edge.t.face, *f_), 1);
    EXPECT_FLOAT_EQ(l->hit_mark, 1.0f);
    vec3 p{};
    int32_t priority = -1;
    g_blade_contacts.cache.find(p, 1, 0, 0, torso, priority);
    EXPECT_EQ(priority, 0) << "the edge did not touch: an impulse without damage";
    EXPECT_NE(p, vec3{});

    g_blade_contacts.cache.clear();
    EXPECT_EQ(query_limb_contacts(sweep.t.face, &sweep.t.face, *f_), 1);
    g_blade_contacts.cache.find(p, 1, 0, 0, torso, priority);
    EXPECT_EQ(priority, 1);
}

TEST_F(limb_query_test, a_target_s_own_sword_is_never_one_of_its_limbs) {
    limb* sword = nullptr;
    ASSERT_TRUE(f_->get_weapon(0, sword));
    blade sweep = swing_through(10, sword->body->radius * 1.5f);
    const auto found = [&] {
        query_limb_contacts(sweep.t.face, nullptr, *f_);
        const auto begin = g_blade_contacts.hit_list.begin();
        return std::find(begin, begin + g_blade_contacts.hit_count, sword) != begin + g_blade_contacts.hit_count;
    };
    g_blade_contacts.query.target_actor = nullptr;
    EXPECT_TRUE(found()) << "a query that names no target sees the sword as a limb";
    g_blade_contacts.query.target_actor = f_.get();
    EXPECT_FALSE(found());
    EXPECT_NE(trace_body_contact(sweep.t.face, *f_), sword);
    EXPECT_EQ(sword->hit_mark, 0.0f) << "the limb query alone marks nothing";
}

TEST_F(limb_query_test, a_zero_length_blade_or_a_limb_without_a_body_finds_nothing) {
    const vec3 c = f_->limb_table[7]->body->world_centre;
    blade dot(c, c, c);
    EXPECT_EQ(query_limb_contacts(dot.t.face, &dot.t.face, *f_), 0);
    EXPECT_TRUE(finite(g_blade_contacts.query.centroid));
    EXPECT_EQ(g_blade_contacts.query.radius, 0.0f);
    // A limb whose body is gone is passed over, its children still walked.
    limb* torso = f_->limb_table[7];
    polygonal_body* body = torso->body;
    torso->body = nullptr;
    blade sweep = swing_through(15, f_->limb_table[15]->body->radius * 1.5f);
    EXPECT_EQ(query_limb_contacts(sweep.t.face, nullptr, *f_), 1) << "the head, below the torso";
    torso->body = body;
}

// --- 10,000 fast swings through a body, logged -----------------------------

// How far the swept blade crosses the limb's faces that turn toward the
// blade's motion (the faces the sweep can strike first), in double precision.
double limb_margin(const std::array<vec3, 3>& sweep, const vec3& motion, const polygonal_body& body) {
    double best = -1e9;
    for (const polygon& face : body.polygons) {
        if (face.normals == nullptr || face.vertex_count < 3) continue;
        if (vec3::dot(face.normals->world_normal, motion) >= 0.0f) continue;
        const vec3& a = face.vertices[0]->world;
        for (int32_t k = 1; k + 1 < face.vertex_count; ++k) {
            const std::array<vec3, 3> part{a, face.vertices[static_cast<size_t>(k)]->world,
                                           face.vertices[static_cast<size_t>(k + 1)]->world};
            best = std::max(best, meeting_margin(sweep, part));
        }
    }
    return best;
}

std::vector<std::string> lines_of(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A seeded 10,000 crossing swings at the fastest blades the joints allow (a
// servo turns at most a third of its range in a step, and no range is more
// than a whole turn: up to 120 degrees a step) through and past the limbs of
// a standing body. Every limb the swept blade clearly crosses is hit, no
// limb it clearly misses is, none twice; and HITS.LOG has exactly one row
// for each swing that hit, naming the limb the hand's one contact kept.
TEST_F(limb_query_test, ten_thousand_fast_swings_find_every_limb_the_sweep_crosses_and_log_each_hit_once) {
    auto striker = test_support::load_box_fighter("box");
    striker->load(0, 0);
    weapon* sword = striker->arm_controls[0].current_weapon;
    ASSERT_NE(sword, nullptr);
    blade_contact_state& s = g_blade_contacts;
    s.actors = {};
    s.actors[0] = f_.get();
    s.actors[1] = striker.get();
    s.actor_count = 2;
    // The diagnostic files list every open in the working folder: the
    // test's own folder while they are on.
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
    const int32_t diag = g_diag_files;
    g_diag_files = 1;
    open_hits_log();
    ASSERT_NE(g_hits_log, nullptr);

    // The target's own weapons are not its limbs: the sword, and the fist
    // of its second arm while that arm fights with it.
    limb* own_sword = nullptr;
    limb* own_fist = nullptr;
    f_->get_weapon(0, own_sword);
    if (f_->arm_controls[1].mode == 0) f_->get_weapon(1, own_fist);
    std::vector<limb*> limbs;
    for (limb* l : f_->limb_table)
        if (l != nullptr && l->body != nullptr && l != own_sword && l != own_fist) limbs.push_back(l);
    ASSERT_GE(limbs.size(), 10u);

    std::mt19937 g(34u);
    std::uniform_int_distribution<size_t> pick(0, limbs.size() - 1);
    std::uniform_real_distribution<float> near(-1.5f, 1.5f);
    int32_t crossings = 0, clear_misses = 0, missed = 0, false_hits = 0, doubled = 0;
    std::vector<std::string> expected_rows;
    for (int32_t i = 0; i < 10000; ++i) {
        const polygonal_body& aim = *limbs[pick(g)]->body;
        const vec3 through = aim.world_centre + vec3{near(g), near(g), near(g)} * aim.radius;
        const auto sweep = swing(g, through);
        const vec3 motion = sweep[1] - sweep[2];
        blade b(sweep[0], sweep[1], sweep[2]);

        for (blade_contact& r : s.contacts) r = {};
        s.cache.clear();
        s.query = {};
        s.query.blade_motion = sword->tip_motion = motion;
        s.query.blade_mass = sword->mass;
        s.query.striker = 1;
        s.query.target = 0;
        s.query.target_actor = f_.get();
        s.query.striker_actor = striker.get();
        blade_hits_body(b.t.face, b.t.face, *f_);
        const auto begin = s.hit_list.begin(), end = s.hit_list.begin() + s.hit_count;
        for (limb* l : limbs) {
            const double margin = limb_margin(sweep, motion, *l->body);
            const auto n = std::count(begin, end, l);
            if (n > 1) ++doubled;
            if (margin > 1e-3) {
                ++crossings;
                if (n == 0) ++missed;
            } else if (margin < -1e-3) {
                ++clear_misses;
                if (n != 0) ++false_hits;
            }
        }
        // As the collision step does: the marked limbs in table order become
        // the hand's contacts, of which the first is kept.
        const char* first = nullptr;
        for (limb* l : f_->limb_table) {
            if (l == nullptr || !(l->hit_mark > 0.0f)) continue;
            vec3 p{};
            int32_t priority = 0;
            s.cache.find(p, 1, 0, 0, l->id, priority);
            record_blade_contact(1, 0, p, l, 0, blade_contact::kind_body, 0, 0, priority);
            if (first == nullptr) first = limb_name(l->id);
            l->hit_mark = 0.0f;
        }
        if (first != nullptr) expected_rows.push_back(first);
        resolve_blade_contacts();
        // The body stands whole for the next swing.
        g_sever_list.count = 0;
        f_->set_hit_points(10000.0f);
        for (limb* l : limbs) f_->set_limb_hp(l->id, 10000.0f);
    }
    close_hits_log();
    g_diag_files = diag;
    std::filesystem::current_path(here);
    EXPECT_EQ(missed, 0) << "of " << crossings << " crossings";
    EXPECT_EQ(false_hits, 0) << "of " << clear_misses << " clear misses";
    EXPECT_EQ(doubled, 0);
    EXPECT_GT(crossings, 3000);
    EXPECT_GT(clear_misses, 3000);

    const std::vector<std::string> rows = lines_of(data_ / "HITS.LOG");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], "A/D Tar  Thr  Chp  Bas  Raw  Arm  Dam Limb lhp0 lhp1  hp0  hp1");
    ASSERT_EQ(rows.size(), expected_rows.size() + 1) << "one row for each swing that hit";
    for (size_t k = 0; k < expected_rows.size(); ++k) {
        std::istringstream row(rows[k + 1]);
        std::vector<std::string> t;
        for (std::string v; row >> v;) t.push_back(v);
        ASSERT_TRUE(t.size() == 13 || (t.size() == 14 && t[13] == "!")) << rows[k + 1];
        EXPECT_EQ(t[0], "1") << rows[k + 1];
        EXPECT_EQ(t[1], "0") << rows[k + 1];
        EXPECT_EQ(t[8], expected_rows[k]) << "row " << k + 1;
    }
}

}  // namespace
