// Missile packs: armed with random countdowns, each projectile released as
// its countdown passes below 0 and fired fire_delay steps later; the first
// flies straight at the target and the others with a spread.
#include "actors/missile_pack.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "actors/fighter.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "actors/projectile.h"
#include "base/global.h"
#include "render/sprite.h"
#include "tests/actors/spark_picture.h"
#include "tests/support/data_fixture.h"
#include "tests/support/fighter_fixture.h"
#include "world/polygonal_body.h"

namespace {

class missile_pack_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        ASSERT_TRUE(test_support::write_spark_picture(data_ / "spark.bmp"));
        std::ofstream(data_ / "bolt.PRJ") << "PRJ 1\n1 spark.tga MAGIC_BULLET 10 10 0 none\n"
                                             "100 5 1 1 1 10 20 5 none\n";
        seed_runtime_rand(11);
    }
    void TearDown() override {
        missile_pack::delete_all();
        projectile::delete_all();
        // The projectiles' pictures belong to the sprite list.
        delete_all_sprites();
        data_set_test::TearDown();
    }
    // Steps the pack until every projectile is released, recording each
    // one's release and launch steps.
    void run(missile_pack& p, std::array<int32_t, 12>& released_at, std::array<int32_t, 12>& fired_at) {
        released_at.fill(-1);
        fired_at.fill(-1);
        for (int32_t step = 0; step < 40; ++step) {
            p.update();
            for (int32_t i = 0; i < p.count; ++i) {
                const auto k = static_cast<size_t>(i);
                if (released_at[k] < 0 && p.released[k] != 0) released_at[k] = step;
                if (fired_at[k] < 0 && p.missiles[k]->launched != 0) fired_at[k] = step;
            }
        }
    }
};

TEST_F(missile_pack_test, fire_delay_0_never_fires_and_1_fires_in_the_release_step) {
    const std::array<vec3, 4> origins{{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}}};
    const struct {
        float delay;
        int32_t fires_after;
    } rows[] = {{0.0f, -1}, {0.01f, 0}, {0.03f, 2}};
    for (const auto& r : rows) {
        missile_pack p("bolt.PRJ", 4, 0, 1.0f, r.delay, 0.0f, 1.0f);
        std::array<int32_t, 12> released{}, fired{};
        run(p, released, fired);
        for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(released[static_cast<size_t>(i)], -1) << "an unarmed pack waits";
        p.arm(origins.data(), script_position({0.0f, 0.0f, 500.0f}, -1));
        run(p, released, fired);
        for (int32_t i = 0; i < 4; ++i) {
            const auto k = static_cast<size_t>(i);
            EXPECT_GE(released[k], 0) << i;
            EXPECT_LE(released[k], 10) << i;
            EXPECT_EQ(fired[k], r.fires_after < 0 ? -1 : released[k] + r.fires_after) << r.delay << " " << i;
            EXPECT_EQ(p.missiles[k]->position, origins[k]);
        }
    }
}

// The first projectile aims true; the others land within -20 to 19 times
// the spread of the target on each axis. The lifetime is scaled.
TEST_F(missile_pack_test, only_the_first_projectile_aims_true) {
    missile_pack p("bolt.PRJ", 12, 0, 2.0f, 0.01f, 0.0f, 1.5f);
    EXPECT_EQ(p.missiles[0]->lifetime_frames, 27);
    std::array<vec3, 12> origins{};
    p.arm(origins.data(), script_position({0.0f, 0.0f, 500.0f}, -1));
    EXPECT_EQ(p.jitter[0], vec3{});
    bool any = false;
    for (size_t k = 1; k < 12; ++k) {
        for (float v : {p.jitter[k].x, p.jitter[k].y, p.jitter[k].z}) {
            EXPECT_GE(v, -40.0f);
            EXPECT_LE(v, 38.0f);
            EXPECT_EQ(std::fmod(v, 2.0f), 0.0f);
            any = any || v != 0.0f;
        }
    }
    EXPECT_TRUE(any);
}

// Six packs at most; the list closes its gaps; a pack of more than 12
// projectiles holds 12; a bad file leaves no pack listed.
TEST_F(missile_pack_test, the_lists_never_overrun) {
    std::vector<std::unique_ptr<missile_pack>> packs;
    // 12 + 5 x 8 projectiles: the projectile list of 64 has room for them.
    for (int32_t i = 0; i < missile_pack::list_capacity; ++i)
        packs.push_back(std::make_unique<missile_pack>("bolt.PRJ", i == 0 ? 20 : 8, 0, 0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(packs[0]->count, 12);
    EXPECT_EQ(g_projectiles.count, 52);
    EXPECT_THROW(missile_pack("bolt.PRJ", 1, 0, 0.0f, 0.0f, 0.0f, 1.0f), std::runtime_error);
    EXPECT_EQ(g_projectiles.count, 52) << "a refused pack makes no projectiles";
    packs[2].reset();
    EXPECT_EQ(g_missile_packs.count, 5);
    EXPECT_EQ(g_missile_packs.entries[2], packs[3].get());
    EXPECT_THROW(missile_pack("none.PRJ", 1, 0, 0.0f, 0.0f, 0.0f, 1.0f), std::runtime_error);
    EXPECT_EQ(g_missile_packs.count, 5);
}

// A fighter's pack aims from points around its limbs; a fixed row whose
// limb is gone falls back to random rows instead of searching for ever; the
// pack's projectiles never strike the fighter that carries it.
TEST_F(missile_pack_test, a_fighter_fires_its_pack_from_around_its_limbs) {
    reset_polygonal_body_registry();
    test_support::write_box_fighter(data_, "box");
    auto f = test_support::load_box_fighter("box");
    f->pose_limbs();
    f->update_limb_transforms();
    f->add_missile_pack("bolt.PRJ", 3, 0, 0.0f, 0.01f, 0.0f, 1.0f);
    ASSERT_NE(f->missile_pack, nullptr);
    EXPECT_EQ(f->missile_pack->missiles[0]->ignores_actor(f.get()), 1);
    f->limb_table[limb_row::abdomen] = nullptr;
    f->launch_missile_pack(script_position({0.0f, 0.0f, 500.0f}, -1), limb_row::abdomen);
    // Each origin lies within -5 to 4 on each axis of a limb from TORSO to HEAD.
    for (int32_t i = 0; i < 3; ++i) {
        const vec3 o = f->missile_pack->origin[static_cast<size_t>(i)];
        bool near_a_limb = false;
        for (int32_t r = limb_row::torso; r <= limb_row::head; ++r) {
            const limb* l = f->limb_table[static_cast<size_t>(r)];
            if (l == nullptr) continue;
            const vec3 d = o - l->body->position;
            near_a_limb = near_a_limb || (d.x >= -5.0f && d.x <= 4.0f && d.y >= -5.0f && d.y <= 4.0f &&
                                          d.z >= -5.0f && d.z <= 4.0f);
        }
        EXPECT_TRUE(near_a_limb) << i;
        EXPECT_LT(f->missile_pack->countdown[static_cast<size_t>(i)], missile_pack::unarmed);
    }
    f.reset();
    reset_polygonal_body_registry();
}

}  // namespace
