// The sample level's props in play, as golden strips of frames every 6
// steps (each also written as an animated GIF): the crate broken by the
// hero's sword and its pieces falling, and the hero stepping on the hall's
// pressure plate, whose event raises the gate's portcullis.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

#include "actors/arm_control.h"
#include "actors/cast.h"
#include "actors/fighter.h"
#include "actors/weapon.h"
#include "base/global.h"
#include "events/event.h"
#include "events/event_script.h"
#include "events/event_thread.h"
#include "tests/support/courtyard_view.h"
#include "tests/support/golden_frame.h"
#include "tests/support/strip_movie.h"
#include "tools/writers/ter_writer.h"
#include "world/blade_contact.h"
#include "world/breakable.h"
#include "world/collision_step.h"
#include "world/fixture.h"
#include "world/level_env.h"
#include "world/lock.h"
#include "world/trigger.h"

namespace {

namespace level = writers::sample_level;

// The gate's lock for the script below, as a door event would have made it.
lock* g_gate_lock = nullptr;

// "open_gate_lock()": what the plate's event does here, until the level's
// own door events can say it.
class open_gate_lock_event : public registered_event<open_gate_lock_event> {
public:
    using registered_event::registered_event;
    open_gate_lock_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters&)
        : registered_event(event_id, next_event, event_flags) {}
    void run() override {
        if (g_gate_lock != nullptr && g_gate_lock->flags.test_bit(lock::flag_opened) == 0) g_gate_lock->open();
        finish(false);
    }
};
const open_gate_lock_event open_gate_lock_prototype("open_gate_lock");

class props_golden : public test_support::courtyard_cast_test {
protected:
    void SetUp() override {
        courtyard_cast_test::SetUp();
        colour_the_level();
        use_as_the_game_reference();
        g_blade_contacts.touching = {};
        g_blade_contacts.touched_by_hand = {};
        seed_runtime_rand(20261227u);
    }
    void TearDown() override {
        g_gate_lock = nullptr;
        kill_all_event_threads();
        delete_all_events();
        courtyard_cast_test::TearDown();
    }
    fighter* hero_at(float x, float z) {
        cast_placement p;
        p.flags.set_bit(cast_placement::at_start_position, 1);
        fighter* f = cast_.load("the_hero", 3, &reference_, p);
        // On the floor, which lies at 0 in the courtyard and in the hall
        // (the hall's roof is a floor too, higher up).
        f->teleport(x, f->stand_height, z);
        f->update_state();
        f->pose_limbs();
        f->update_limb_transforms();
        return f;
    }
    // Panel k of a strip of n, from the frame drawn.
    static void put_panel(std::vector<uint8_t>& strip, const std::vector<uint8_t>& panel, int32_t k, int32_t n,
                          int32_t w, int32_t h) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                strip[static_cast<size_t>(y * w * n + k * w + x)] = panel[static_cast<size_t>(y * w + x)];
    }
};

TEST_F(props_golden, golden_strip_of_the_crate_broken_by_a_sword_blow) {
    ASSERT_EQ(world.breakable_count(), 1);
    breakable& crate = *world.breakables[0];
    const vec3 at = crate.body->polygonal_body::position;
    fighter* hero = hero_at(at.x - 90.0f, at.z - 20.0f);
    // Facing the crate.
    hero->travel_heading = 192.0f;
    hero->orientation_.set(192, 0, 0);
    hero->teleport(hero->position_.x, hero->position_.y, hero->position_.z);
    hero->pose_limbs();
    hero->update_limb_transforms();
    weapon& sword = *hero->arm_controls[0].current_weapon;
    constexpr int32_t w = 160, h = 160, panels = 8;
    std::vector<uint8_t> strip(static_cast<size_t>(w * panels * h));
    int32_t step = 0;
    for (int32_t k = 0; k < panels; ++k) {
        for (; step < 6 * k; ++step) {
            if (step == 3) {
                // A hard chop sweeping through the crate.
                sword.sweep.vertices[0].model = at + vec3{-70, 10, -10};
                sword.sweep.vertices[1].model = at + vec3{-70, 10, 10};
                sword.sweep.vertices[2].model = at + vec3{10, 0, 0};
                sword.sweep.compute_plane();
                sword.tip_motion = {900.0f, -300.0f, 0.0f};
                actor* one[] = {hero};
                collision_step(one, 1);
                EXPECT_EQ(crate.intact, 0) << "the blow broke it";
            }
            world.update_fixtures();
            world.refresh_fixtures();
        }
        const std::vector<uint8_t> panel = draw({at.x - 40.0f, 120.0f, at.z - 380.0f}, {128, 0, 8}, {hero}, w, h);
        ASSERT_EQ(panel.size(), static_cast<size_t>(w * h));
        put_panel(strip, panel, k, panels, w, h);
    }
    EXPECT_EQ(crate.bursting, 0) << "every piece has landed";
    test_support::write_strip_gif("golden_crate_breaking", strip, w, h, panels, palette, 33);
    EXPECT_TRUE(test_support::matches_golden_frame("golden_crate_breaking", strip, w * panels, h, palette,
                                                   0x3ac13f5d98a5e900ull));
}

TEST_F(props_golden, golden_strip_of_the_plate_raising_the_gate) {
    // The props as the level's script places them.
    for (const auto& [name, room_name] : level::prop_rooms())
        world.find_or_add_room(room_name.c_str())->add_fixture_public(world.get_fixture(name.c_str(), 0));
    world.prepare_rooms();
    fixture* gate = world.get_fixture("gate.off", 0);
    lock gate_lock = lock::lock_with(gate->id, -1, 0, 3.0f);
    gate_lock.target = gate->polygonal_body::position + vec3{0.0f, level::gate_lift, 0.0f};
    g_gate_lock = &gate_lock;
    parse_event_script("gate_plate { open_gate_lock(); }", "plate.evt");
    trigger* found[4]{};
    trigger_list plates{4, 0, found};
    world.get_trigger("gate_plate", plates);
    ASSERT_EQ(plates.count, 1);
    found[0]->set_event(intern_event_name("gate_plate"));

    // The hero walks from the hall's middle towards the gate, over the plate.
    fighter* hero = hero_at(0.0f, 880.0f);
    hero->travel_heading = 128.0f;
    hero->orientation_.set(128, 0, 0);
    constexpr int32_t w = 160, h = 160, panels = 12;
    std::vector<uint8_t> strip(static_cast<size_t>(w * panels * h));
    int32_t step = 0;
    int32_t opened_at = -1;
    for (int32_t k = 0; k < panels; ++k) {
        for (; step < 6 * k; ++step) {
            const float z = std::max(level::plate_z, 880.0f - 8.0f * static_cast<float>(step));
            hero->previous_position = hero->position_;
            hero->teleport(0.0f, hero->position_.y, z);
            hero->pose_limbs();
            hero->update_limb_transforms();
            run_event_threads();
            world.update_fixtures();
            world.refresh_fixtures();
            for (auto& set : world.trigger_sets) set->update();
            if (opened_at < 0 && gate_lock.flags.test_bit(lock::flag_opened) != 0) opened_at = step;
        }
        const std::vector<uint8_t> panel = draw({40.0f, 110.0f, 1150.0f}, {4, 0, 6}, {hero}, w, h);
        put_panel(strip, panel, k, panels, w, h);
    }
    EXPECT_GE(opened_at, 0) << "the plate opened the gate";
    EXPECT_NEAR(gate->polygonal_body::position.y, level::gate_lift, 0.01f) << "raised all the way in 3 seconds";
    test_support::write_strip_gif("golden_plate_raises_gate", strip, w, h, panels, palette, 33);
    EXPECT_TRUE(test_support::matches_golden_frame("golden_plate_raises_gate", strip, w * panels, h, palette,
                                                   0x03205339261494cbull));
}

}  // namespace
