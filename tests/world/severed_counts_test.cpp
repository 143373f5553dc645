// Limbs cut in a fight reach the battle statistics: the collision step's
// blows that take a forearm and a head off are counted for the one who struck,
// and the statistics page tells them apart.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "actors/arm_control.h"
#include "actors/fighter.h"
#include "actors/free_weapon.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "actors/weapon.h"
#include "base/config/game_config.h"
#include "frontend/melee_setup.h"
#include "frontend/tourney_pages.h"
#include "tests/support/fighter_fixture.h"
#include "world/actor_hits.h"
#include "world/blade_contact.h"
#include "world/collision_step.h"
#include "world/polygonal_body.h"

namespace {

class severed_counts_test : public test_support::body_data_test {
protected:
    void SetUp() override {
        body_data_test::SetUp();
        test_support::write_box_fighter(data_, "box");
        for (int32_t i = 0; i < 2; ++i) {
            fighters_[static_cast<size_t>(i)] =
                test_support::stand_box_fighter("box", i, {0.0f, 0.0f, 80.0f * static_cast<float>(i)});
            actors_[static_cast<size_t>(i)] = fighters_[static_cast<size_t>(i)].get();
        }
        saved_config_ = game_config_object;
        game_config_object.gore_level = 0;
        g_fight_rules = {};
        g_sever_list.count = 0;
        melee_setup_object = melee_setup("Striker");
        // Only the forearm and the head can come off, at the first blow.
        fighter& victim = *fighters_[1];
        for (limb* l : victim.limb_table)
            if (l != nullptr) l->severable = 0;
        for (const int32_t slot : {limb_row::left_forearm, limb_row::head}) {
            victim.limb_table[static_cast<size_t>(slot)]->severable = 1;
            victim.attributes->limb_hit_points[static_cast<size_t>(slot)] = 1.0f;
        }
        victim.attributes->hit_points = 1000.0f;
        // The victim's own blade far above, out of the way.
        sweep(1, {0, 5000, 0}, 10.0f);
    }
    void TearDown() override {
        melee_setup_object = melee_setup("");
        game_config_object = saved_config_;
        g_fight_rules = {};
        g_sever_list.count = 0;
        free_weapon::delete_all();
        for (auto& f : fighters_) f.reset();
        body_data_test::TearDown();
    }
    // The fighter's blade swept flat through a square of that half size
    // around the point, moving forward.
    void sweep(int32_t i, const vec3& c, float half) {
        weapon& w = *fighters_[static_cast<size_t>(i)]->arm_controls[0].current_weapon;
        for (blade_triangle* t : {&w.sweep, &w.edge_sweep}) {
            t->vertices[0].model = c + vec3{-half, 0, -half};
            t->vertices[1].model = c + vec3{half, 0, -half};
            t->vertices[2].model = c + vec3{0, 0, half};
            t->compute_plane();
        }
        w.tip_motion = {0.0f, 0.0f, 80.0f};
    }
    // One step of the fight with the striker's blade flat through the
    // middle of the victim's limb of that row.
    void strike(int32_t row, float half) {
        limb* l = fighters_[1]->limb_table[static_cast<size_t>(row)];
        ASSERT_NE(l, nullptr) << limb_name(row);
        vec3 middle{};
        l->body->world_centre_of(middle);
        sweep(0, middle, half);
        for (auto& f : fighters_) f->hand_contact_delay = {};
        g_blade_contacts.touching = {};
        g_blade_contacts.touched_by_hand = {};
        collision_step(actors_.data(), 2);
    }
    std::array<std::unique_ptr<fighter>, 2> fighters_;
    std::array<actor*, 2> actors_{};
    game_config saved_config_{};
};

TEST_F(severed_counts_test, a_forearm_and_a_head_cut_in_a_fight_read_one_limb_and_one_head) {
    strike(limb_row::left_forearm, 6.0f);
    EXPECT_EQ(fighters_[1]->limb_table[limb_row::left_forearm], nullptr) << "the forearm came off";
    strike(limb_row::head, 12.0f);
    EXPECT_EQ(fighters_[1]->limb_table[limb_row::head], nullptr) << "the head came off";
    EXPECT_EQ(melee_setup_object.stats.severed_limb_count[0], 2);
    EXPECT_EQ(melee_setup_object.stats.severed_head_count[0], 1);
    const std::string striker = battle_stats_text(0);
    EXPECT_NE(striker.find("Severed\n<D=1> limb\nSevered\n<D=1> head\n"), std::string::npos) << striker;
    const std::string victim = battle_stats_text(1);
    EXPECT_NE(victim.find("Severed\n<D=0> limbs\nSevered\n<D=0> heads\n"), std::string::npos) << victim;
}

}  // namespace
