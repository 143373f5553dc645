// The cast of a level: slots and numbers of loaded fighters, the hero, the
// nearest enemy, the safest start position, respawning, removing a player
// and swapping bodies.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "base/errors.h"
#include "host/registry_store.h"
#include "render/actor_meter.h"
#include "tests/support/fighter_fixture.h"
#include "tests/support/level_fixture.h"
#include "world/entity_names.h"
#include "world/floor.h"
#include "world/polygonal_body.h"
#include "events/palette_effects.h"
#include "render/palette_manager.h"
#include "world/room.h"

namespace {

// Runs the cast on the sample level with a small box fighter written to disk for each test, so
// loading goes through real files. The environment reference ties world and cast together, and the
// tests pass it to every load.
class cast_test : public test_support::sample_level_test {
protected:
    void SetUp() override {
        sample_level_test::SetUp();
        // The body registry outlives a single test, so it is reset on both sides of each one;
        // bodies left by an earlier test would otherwise still be registered here.
        reset_polygonal_body_registry();
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
        test_support::write_box_fighter(data_, "box");
        // The hero's custom moves.
        for (int32_t i = 0; i < 4; ++i) test_support::write_short_move(data_ / ("moves/box_default" + std::to_string(i) + ".dmv"));
        reference_.world = &world;
        reference_.cast = &cast_;
    }
    void TearDown() override {
        // The fighters stand in rooms of the level, so they go while it is still up. Left to the
        // destructor of cast_, they would go only after TearDown had taken the level down.
        cast_.clear();
        reset_polygonal_body_registry();
        sample_level_test::TearDown();
    }
    // Asks for neither a slot nor a number, so the cast picks both. The kind is the brain's: 1
    // makes the fighter the hero, while 3 leaves the hero as it was.
    fighter* load(int32_t kind, int32_t start) {
        cast_placement p;
        p.flags.set_bit(cast_placement::at_start_position, 1);
        p.start_index = start;
        return cast_.load("box", kind, &reference_, p);
    }

    environment_reference reference_{0, nullptr};
    cast cast_;
};

TEST_F(cast_test, fighters_fill_the_slots_in_order_named_after_their_numbers) {
    fighter* first = load(3, 0);
    load(3, 1);
    fighter* third = load(3, 2);
    EXPECT_EQ(cast_.actors[2].get(), third);
    EXPECT_EQ(third->number, 2);
    EXPECT_STREQ(name_id::text(third->id), "actor2");
    EXPECT_EQ(cast_.actor_count, 3);
    EXPECT_EQ(cast_.hero(), first) << "slot 0 until a hero is named";
    EXPECT_EQ(cast_.find_actor(2), third);
    EXPECT_EQ(cast_.find_actor(7), nullptr);
    // At its start position, standing on the courtyard's floor, in its room.
    vec3 start{};
    world.get_start_position(start, 2);
    EXPECT_FLOAT_EQ(third->position_.x, start.x);
    EXPECT_FLOAT_EQ(third->position_.z, start.z);
    // A fighter's position is not at its feet: it lies body_height above the floor.
    EXPECT_FLOAT_EQ(third->position_.y, third->floor_height() + third->body_height);
    EXPECT_NE(third->ground_polygon, nullptr);
    ASSERT_NE(cast_.meters[2], nullptr);
    EXPECT_EQ(cast_.meters[2]->target_actor, third);

    cast_placement p;
    // Slot and number are independent: this fighter sits in slot 5 and answers to number 9. Each
    // value counts only when its flag is set.
    p.flags.set_bit(cast_placement::use_slot, 1);
    p.flags.set_bit(cast_placement::use_number, 1);
    p.slot = 5;
    p.number = 9;
    fighter* hero = cast_.load("box\\box", 1, &reference_, p);
    EXPECT_EQ(cast_.actors[5].get(), hero);
    EXPECT_EQ(hero->number, 9);
    // Slot 0 is still occupied by the first fighter, so this shows that a named hero takes
    // precedence over the slot 0 fallback.
    EXPECT_EQ(cast_.hero(), hero) << "brain kind 1 names the hero";
    EXPECT_EQ(reference_.get_hero(), hero);
}

// Earth actors: the first of a level glows with the level's palette; each
// later one gets a glow of its own on entries 248 to 251, which it keeps.
TEST_F(cast_test, every_earth_actor_after_the_first_gets_a_glow_of_its_own) {
    test_support::write_box_fighter(data_, "earth");
    free_palette_effects();
    cast_placement p;
    p.flags.set_bit(cast_placement::at_start_position, 1);
    fighter* first = cast_.load("earth", 3, &reference_, p);
    // A box fighter between the two earth actors shows that the glow depends on the kind of actor,
    // not on coming later in the cast.
    fighter* box = load(3, 0);
    fighter* second = cast_.load("earth", 3, &reference_, p);
    EXPECT_EQ(first->glow, nullptr);
    EXPECT_EQ(box->glow, nullptr);
    ASSERT_NE(second->glow, nullptr);
    ASSERT_EQ(palette_effects.size(), 1u);
    const color_oscillator& glow = *palette_effects[0];
    // The fighter points at the entry in the list and has no copy, so palette_effects must outlive
    // its use of the glow.
    EXPECT_EQ(second->glow, &glow);
    EXPECT_EQ(glow.low, 248);
    EXPECT_EQ(glow.high, 251);
    ASSERT_NE(glow.wave, nullptr);
    EXPECT_FLOAT_EQ(glow.wave->frequency, 2.0f);
    ASSERT_NE(glow.wave->child, nullptr);
    EXPECT_FLOAT_EQ(glow.wave->child->frequency, 1.0f);
    EXPECT_FLOAT_EQ(glow.wave->child->amplitude, 0.1f);
    EXPECT_FLOAT_EQ(glow.wave->child->offset, -0.1f);
    // The cast goes first because the second earth actor still points into the list that is freed
    // next.
    cast_.clear();
    free_palette_effects();
}

TEST_F(cast_test, a_slot_or_number_outside_the_cast_or_a_full_cast_is_refused) {
    const struct {
        int32_t slot, number;
        bool use_slot, use_number;
    } cases[] = {{40, 0, true, false}, {-1, 0, true, false}, {0, 40, false, true}, {0, -3, false, true}};
    // Each case sets the flag for its bad value only, so the other value is not asked for and
    // cannot be the cause of the throw.
    for (const auto& c : cases) {
        cast_placement p;
        p.flags.set_bit(cast_placement::use_slot, c.use_slot ? 1 : 0);
        p.flags.set_bit(cast_placement::use_number, c.use_number ? 1 : 0);
        p.slot = c.slot;
        p.number = c.number;
        EXPECT_THROW(cast_.load("box", 3, &reference_, p), std::runtime_error) << c.slot << " " << c.number;
    }
    EXPECT_EQ(cast_.actor_count, 0);
    // Filling the slots directly leaves none free. The load below names no slot, so it has to look
    // for one and must throw when the search finds nothing.
    for (auto& a : cast_.actors) a = std::make_unique<fighter>();
    EXPECT_THROW(load(3, 0), std::runtime_error);
}

TEST_F(cast_test, a_fighter_that_fails_to_load_leaves_its_slot_empty) {
    // SetUp has already written the complete fighter, so taking one file away makes the load fail
    // partway. Slot, meter and count must then look as if it had never been tried.
    std::filesystem::remove(data_ / "box" / "box.sta");
    EXPECT_THROW(load(3, 0), file_error);
    EXPECT_EQ(cast_.actors[0], nullptr);
    EXPECT_EQ(cast_.meters[0], nullptr);
    EXPECT_EQ(cast_.actor_count, 0);
}

// Fighters put straight into the slots, standing in one room.
class cast_search_test : public ::testing::Test {
protected:
    // Puts a fighter in a slot without load. An old occupant leaves its room before the assignment
    // destroys it, or the room would be left with a dead fighter. Since load is bypassed, the
    // actors have to be recounted here.
    fighter* place(int32_t slot, int32_t number, float x, float z) {
        auto& f = cast_.actors[static_cast<size_t>(slot)];
        if (f != nullptr) f->set_room(nullptr);
        f = std::make_unique<fighter>(x, 0.0f, z, nullptr, number, -1);
        f->set_room(&room_);
        cast_.count_actors();
        return f.get();
    }
    void TearDown() override { cast_.clear(); }
    room room_;
    cast cast_;
};

TEST_F(cast_search_test, the_nearest_enemy_is_strictly_nearer_than_5000_and_the_lower_slot_wins_a_tie) {
    fighter* hero = place(0, 0, 0.0f, 0.0f);
    fighter* a = place(1, 1, 3000.0f, 0.0f);
    fighter* b = place(2, 2, 0.0f, 3000.0f);
    // Both candidates are 3000 away, so only the slot order decides.
    EXPECT_EQ(cast_.nearest_enemy(hero), a);
    EXPECT_EQ(cast_.nearest_enemy_nearby(hero), a);
    const struct {
        const char* what;
        void (*change)(fighter&);
    } excluded[] = {
        {"paralysed", [](fighter& f) { f.set_paralyzed(1); }},
        {"dead", [](fighter& f) { f.attributes->alive = 0; }},
        {"in no room", [](fighter& f) { f.set_room(nullptr); }},
        {"a team-mate", [](fighter& f) { f.team = 0; }},
        {"inactive", [](fighter& f) { f.active = 0; }},
    };
    for (const auto& e : excluded) {
        // Every case starts from a fresh fighter in slot 1, so one exclusion does not carry over
        // to the next. With it ruled out, b at the same distance is the answer.
        e.change(*place(1, 1, 3000.0f, 0.0f));
        EXPECT_EQ(cast_.nearest_enemy(hero), b) << e.what;
    }
    a = place(1, 1, 3000.0f, 0.0f);
    EXPECT_EQ(cast_.nearest_enemy(a), hero) << "never itself, nor its own team";
    // As in place, the fighter leaves its room before it is destroyed. That leaves b as the only
    // candidate for the distance checks.
    cast_.actors[1]->set_room(nullptr);
    cast_.actors[1].reset();
    b->position_ = {5000.0f, 0.0f, 0.0f};
    EXPECT_EQ(cast_.nearest_enemy(hero), nullptr) << "exactly 5000 away";
    EXPECT_EQ(cast_.nearest_enemy_nearby(hero), nullptr);
    b->position_ = {4999.0f, 0.0f, 0.0f};
    // Depth matters only to the nearby search, and only at a full 1.0: at 0.99 the fighter is
    // found again.
    b->submersion = 1.0f;
    EXPECT_EQ(cast_.nearest_enemy(hero), b);
    EXPECT_EQ(cast_.nearest_enemy_nearby(hero), nullptr) << "fully under water";
    b->submersion = 0.99f;
    EXPECT_EQ(cast_.nearest_enemy_nearby(hero), b);
    room elsewhere;
    b->set_room(&elsewhere);
    EXPECT_EQ(cast_.nearest_enemy_nearby(hero), nullptr) << "not in the seeker's rooms";
    // The local room is gone before TearDown clears the cast, so b has to leave it here.
    b->set_room(nullptr);
}

TEST_F(cast_search_test, a_leaving_player_s_slot_closes_up_and_bodies_swap_with_the_hero) {
    fighter* p0 = place(0, 0, 0.0f, 0.0f);
    fighter* p1 = place(1, 1, 10.0f, 0.0f);
    fighter* p2 = place(2, 2, 20.0f, 0.0f);
    // Distinct ids make the exchange visible: the swap must carry the id along with the position.
    p0->id = intern_entity_name("swap_a", 1).index;
    p2->id = intern_entity_name("swap_b", 1).index;
    const int32_t id0 = p0->id, id2 = p2->id;
    cast_.swap_bodies(p0, p2);
    EXPECT_EQ(cast_.hero(), p2) << "the hero's body moved";
    EXPECT_FLOAT_EQ(p0->position_.x, 20.0f);
    EXPECT_FLOAT_EQ(p2->position_.x, 0.0f);
    EXPECT_EQ(p0->id, id2);
    EXPECT_EQ(p2->id, id0);
    EXPECT_EQ(cast_.remove_actor(p1), 2);
    // The swap moved the hero but not the slots: p2 was still in slot 2 and comes down to 1 when
    // p1 leaves. The 2 returned matches the fighters that remain.
    EXPECT_EQ(cast_.actors[1].get(), p2);
    EXPECT_EQ(cast_.actors[2], nullptr);
    EXPECT_EQ(cast_.actors[3], nullptr);
}

TEST_F(cast_test, the_safest_start_is_the_first_over_a_floor_without_enemies_and_the_farthest_with_them) {
    fighter* hero = load(3, 0);
    EXPECT_EQ(cast_.safest_start_position(hero, &reference_), 0);
    fighter* enemy = load(3, 1);
    // A team of its own makes this fighter an enemy of the hero, whatever team it was loaded with.
    // It is then moved from start 1 onto start 0, the one chosen a moment ago.
    enemy->team = 5;
    vec3 s0{};
    world.get_start_position(s0, 0);
    enemy->position_ = s0;
    const int32_t safest = cast_.safest_start_position(hero, &reference_);
    EXPECT_NE(safest, 0) << "an enemy stands on it";
    EXPECT_GE(safest, 0);
    // Respawned there, on the floor.
    hero->position_ = {0.0f, 500.0f, 0.0f};
    // The hero was first moved away to height 500, so the matching x and z below show that the
    // respawn placed it. The start is not passed in: respawn_actor works it out and must agree
    // with the earlier answer.
    cast_.respawn_actor(hero, 1);
    vec3 s{};
    world.get_start_position(s, safest);
    EXPECT_FLOAT_EQ(hero->position_.x, s.x);
    EXPECT_FLOAT_EQ(hero->position_.z, s.z);
    EXPECT_NE(hero->room(), nullptr);
}

TEST_F(cast_test, a_respawn_with_no_start_position_to_take_leaves_the_actor_where_it_is) {
    fighter* f = load(3, 0);
    envir empty;
    environment_reference nowhere(0, nullptr);
    nowhere.world = &empty;
    // respawn_actor is given no environment, so the fighter's own pointer has to lead to the empty
    // world as well. Without this it could still find the courtyard's starts.
    f->environment = &nowhere;
    f->position_ = {12.0f, 0.0f, -7.0f};
    EXPECT_EQ(cast_.safest_start_position(f, &nowhere), -1);
    cast_.respawn_actor(f, 1);
    EXPECT_FLOAT_EQ(f->position_.x, 12.0f);
    EXPECT_FLOAT_EQ(f->position_.z, -7.0f);
    EXPECT_EQ(f->is_alive(), 1);
}

}  // namespace
