// The tentacle: its chain is built from its files with the shares of length
// the servos take, it weakens under hits and recovers, and in the courtyard's
// pit it reaches for a quarry near enough, pulls one closer than 70, grabs
// one closer than 30, carries it and flings it off; a blade that meets it
// hurts it, except the blade of the fighter it has just grabbed.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "actors/tentacle.h"
#include "actors/weapon.h"
#include "base/errors.h"
#include "base/global.h"
#include "game/ingame_keys.h"
#include "tests/support/courtyard_view.h"
#include "tests/support/data_fixture.h"
#include "tests/support/fighter_fixture.h"
#include "tools/writers/hazard_models.h"
#include "tools/writers/ter_writer.h"
#include "world/actor_hits.h"
#include "world/blade_contact.h"
#include "world/collision_step.h"
#include "world/polygonal_body.h"
#include "world/room.h"

namespace {

namespace hz = writers::hazards;

const std::array<std::string, 7> quiet{"cry1", "hurt1", "die1", "grunt1", "step1", "splash1", "swim1"};

// --- The chain, from its files ---------------------------------------------

class tentacle_file_test : public test_support::body_data_test {
protected:
    void SetUp() override {
        body_data_test::SetUp();
        // The shared files a body load reads, and the gore texture beside it.
        test_support::write_box_fighter(data_, "box");
    }
    // Writes a tentacle's files into a folder of its own, adds the gore texture its load needs,
    // and loads it without a room. A file_error from the load passes through to the caller, and
    // the unique_ptr frees the half-loaded tentacle.
    std::unique_ptr<tentacle> load(const std::string& name, const std::vector<hz::segment_shape>& shapes,
                                   float stiffness = 100.0f) {
        hz::tentacle_stats stats;
        stats.stiffness = stiffness;
        stats.mass = 60.0f;
        stats.armour = 3.0f;
        EXPECT_TRUE(hz::write_tentacle(data_, name, "", stats, quiet, shapes));
        std::filesystem::copy_file(data_ / "box" / "GORE.TXM", data_ / name / "GORE.TXM",
                                   std::filesystem::copy_options::overwrite_existing);
        auto t = std::make_unique<tentacle>(0.0f, 0.0f, 0.0f, nullptr, 0, -1);
        t->load(name.c_str());
        return t;
    }
    // Collects the segments from the root to the tip by following next, so that the tests can
    // index them.
    static std::vector<tentacle_segment*> chain(const tentacle& t) {
        std::vector<tentacle_segment*> out;
        for (tentacle_segment* s = t.first_segment; s != nullptr; s = s->next) out.push_back(s);
        return out;
    }
};

const std::vector<hz::segment_shape> three{{"SEG_00", 10.0f, 8.0f, 7.0f}, {"SEG_01", 20.0f, 7.0f, 5.0f},
                                           {"SEG_02", 30.0f, 5.0f, 0.0f}};

TEST_F(tentacle_file_test, a_chain_of_10_20_and_30_shares_its_length_reach_and_servo_ranges_out) {
    std::unique_ptr<tentacle> t = load("three", three);
    const std::vector<tentacle_segment*> segments = chain(*t);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_FLOAT_EQ(t->total_length, 60.0f);
    // A segment's reach is its own length and all beyond it: 10 + 20 + 30, then 20 + 30, then 30.
    const float reaches[] = {60.0f, 50.0f, 30.0f};
    // The share is twice the length up to the segment's far end plus the total, over three times
    // the total. The ends lie at 10, 30 and 60, giving 0.44, 0.67 and 1: the root bends least, to
    // 17.8 degrees of servo range against 40 at the tip.
    const float f[] = {(20.0f + 60.0f) / 180.0f, (60.0f + 60.0f) / 180.0f, (120.0f + 60.0f) / 180.0f};
    for (size_t k = 0; k < 3; ++k) {
        const tentacle_segment& s = *segments[k];
        EXPECT_EQ(s.index, static_cast<int32_t>(k));
        EXPECT_FLOAT_EQ(s.reach, reaches[k]) << k;
        // The mass of 60 is shared out by length, so here each segment weighs as much as it is
        // long: 10, 20 and 30.
        EXPECT_FLOAT_EQ(s.mass, s.length / 60.0f * 60.0f) << k;
        EXPECT_EQ(s.tension, 100.0f);
        EXPECT_EQ(s.armour, 3.0f);
        for (const joint* j : {&s.bend, &s.lift}) {
            EXPECT_FLOAT_EQ(j->servo.soft_high, 40.0f * f[k]) << k;
            EXPECT_FLOAT_EQ(j->servo.soft_low, -40.0f * f[k]) << k;
            EXPECT_FLOAT_EQ(j->servo.high, 46.0f * f[k]) << k;
            // Both joints of a segment hang from the lift of the segment before it, not from each
            // other; the root's have nothing before them.
            EXPECT_EQ(j->next, k == 0 ? nullptr : &segments[k - 1]->lift) << k;
        }
        EXPECT_EQ(s.limb->severable, 0);
    }
    // No clutch: it reaches but never grabs.
    EXPECT_EQ(t->clutch_segment, nullptr);
    EXPECT_EQ(t->can_grab, 0);
    EXPECT_EQ(t->team, -2);
    EXPECT_NE(t->blood_color(), 0);
}

TEST_F(tentacle_file_test, a_segment_below_zero_tension_is_destroyed_and_the_rest_answer_its_numbers) {
    std::unique_ptr<tentacle> t = load("three", three);
    const int32_t middle = find_limb_name("SEG_01");
    // A segment's hit points are its tension, so setting them to -1 breaks that segment alone. Its
    // maximum stays at the stiffness of 100.
    t->set_limb_hp(middle, -1.0f);
    EXPECT_EQ(t->limb_destroyed(middle), 1);
    EXPECT_EQ(t->limb_destroyed(find_limb_name("SEG_00")), 0);
    EXPECT_EQ(t->limb_max_hp(middle), 100.0f);
    EXPECT_EQ(t->limb_armour(middle), 3.0f);
    // A slot the chain does not hold answers nothing.
    EXPECT_EQ(t->limb_hp(find_limb_name("HEAD")), 0.0f);
}

TEST_F(tentacle_file_test, the_default_state_takes_it_back_to_scale_one_and_firms_every_segment) {
    std::unique_ptr<tentacle> t = load("three", three);
    // Scale and strength are both put off their rest values first, so the checks fail if the reset
    // leaves either alone.
    t->rescale(2.0f);
    t->strength = 5.0f;
    t->set_default_state();
    EXPECT_EQ(t->scale, 1.0f);
    EXPECT_EQ(t->strength, 100.0f);
    // 100.2 is the stiffness plus 0.2, the amount that one frame of recovery adds at this
    // stiffness.
    for (const tentacle_segment* s : chain(*t)) EXPECT_FLOAT_EQ(s->tension, 100.2f);
}

TEST_F(tentacle_file_test, a_limp_tentacle_of_stiffness_100_recovers_in_500_frames_unless_furled) {
    std::unique_ptr<tentacle> t = load("three", three);
    for (const int32_t furled : {0, 1}) {
        t->strength = 0.0f;
        t->limp = 1;
        t->furled = furled;
        int32_t frames = 0;
        // A frame gives back 0.002 of the stiffness, 0.2 here, so 100 takes 500 frames. The bound
        // of 1000 is needed for the furled case, which stays limp and would loop for ever.
        while (t->limp != 0 && frames < 1000) {
            t->recover();
            ++frames;
        }
        if (furled == 0) {
            // 500 steps of 0.2 in single precision fall a rounding short of
            // 100: the cap at the stiffness ends it one frame later.
            EXPECT_NEAR(frames, 500, 1);
        } else {
            EXPECT_EQ(t->limp, 1);
        }
        // This holds in both cases. The furled one has had 1000 frames, enough for 200, so the cap
        // at the stiffness is what keeps it at 100.
        EXPECT_EQ(t->strength, 100.0f);
    }
}

TEST_F(tentacle_file_test, a_hit_over_3_percent_keeps_a_free_tentacle_from_grabbing_for_30_frames) {
    std::unique_ptr<tentacle> t = load("three", three);
    struct row {
        float share;
        int32_t cooldown;
    };
    // With a stiffness of 100 the limit is a hit of 3: one of 3.1 starts the cooldown and one of
    // 2.9 does not.
    for (const row& r : {row{0.031f, 30}, row{0.029f, 0}}) {
        t->grab_cooldown = 0;
        t->hit_reaction({}, {}, 0, r.share * t->stiffness);
        EXPECT_EQ(t->grab_cooldown, r.cooldown) << r.share;
    }
    // With no strength left, even a hit of 1, far under the 3 percent, makes it go limp.
    t->strength = 0.0f;
    t->hit_reaction({}, {}, 0, 1.0f);
    EXPECT_EQ(t->limp, 1);
}

TEST_F(tentacle_file_test, a_chain_too_long_or_of_no_length_is_refused_naming_its_file) {
    std::vector<hz::segment_shape> long_chain;
    // The shapes keep only the character pointers of their names, so the strings must outlive
    // them; the static vector sees to that.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        // 15 plain segments and 7 of the clutch make 22, one more than the 21 allowed.
        for (int32_t i = 0; i < 15; ++i) out.push_back("SEG_" + std::string(i < 10 ? "0" : "") + std::to_string(i));
        for (int32_t i = 0; i < 7; ++i) out.push_back("CLUTCH_SEG_0" + std::to_string(i));
        return out;
    }();
    for (const std::string& n : names) long_chain.push_back({n.c_str(), 5.0f, 3.0f, 3.0f});
    // Mass and servo ranges are shares of the total length, so a total of 0 would be divided by.
    const std::vector<hz::segment_shape> flat{{"SEG_00", 0.0f, 5.0f, 5.0f}, {"SEG_01", 0.0f, 5.0f, 5.0f}};
    const struct {
        const char* name;
        const std::vector<hz::segment_shape>* shapes;
        const char* text;
    } rows[] = {{"long", &long_chain, "More than 21 tentacle segments in long\\long.act"},
                {"flat", &flat, "A tentacle of no length in flat\\flat.act"}};
    for (const auto& r : rows) {
        try {
            load(r.name, *r.shapes);
            ADD_FAILURE() << r.name << " was accepted";
        } catch (const file_error& e) {
            EXPECT_NE(std::string(e.what()).find(r.text), std::string::npos) << e.what();
        }
    }
}

// --- In the courtyard's pit -------------------------------------------------

class tentacle_pit_test : public test_support::courtyard_cast_test {
protected:
    // The globals are put back to known values because other tests may have changed them, and the
    // fixed seed makes the random choices repeat from run to run. The cast owns both the tentacle
    // and the orc; t_ and orc_ only point at them.
    void SetUp() override {
        courtyard_cast_test::SetUp();
        use_as_the_game_reference();
        g_fight_rules = {};
        g_tentacles_frozen = g_tentacle_keep_target = 0;
        seed_runtime_rand(4711u);
        namespace level = writers::sample_level;
        t_ = cast_.add_tentacle("tent", level::tentacle_x, level::pit_bottom, level::tentacle_z, &reference_);
        ASSERT_NE(t_, nullptr);
        ASSERT_EQ(t_->room(), arena());
        cast_placement p;
        p.flags.set_bit(cast_placement::at_start_position, 1);
        orc_ = cast_.load("orc", 3, &reference_, p);
        ASSERT_NE(orc_, nullptr);
    }
    void TearDown() override {
        g_fight_rules = {};
        courtyard_cast_test::TearDown();
    }
    // The orc standing at rest at that point.
    void stand_orc(const vec3& at) {
        // The previous place is set along with the new one, so that the jump does not count as a
        // movement of the orc.
        orc_->position_ = at;
        orc_->previous_position = at;
        orc_->velocity = {};
        orc_->airborne = 0;
        orc_->leg_stance = 1;
        orc_->set_room(arena());
    }
    // The point comes from the limb's body, so it is current only after update and
    // update_limb_transforms have posed the chain.
    vec3 clutch_point() const { return t_->clutch_segment->limb->body->position; }
    tentacle* t_ = nullptr;
    fighter* orc_ = nullptr;
};

TEST_F(tentacle_pit_test, it_reaches_for_a_quarry_within_four_fifths_of_its_length_and_sways_beyond) {
    const float reach = 0.8f * t_->total_length;
    // One unit inside the limit and one outside it, measured along x from the tentacle's root.
    for (const float extra : {-1.0f, 1.0f}) {
        stand_orc(t_->position_ + vec3{reach + extra, 0.0f, 0.0f});
        t_->grab_cooldown = 0;
        t_->control();
        const tentacle_segment* tip = t_->first_segment;
        while (tip->next != nullptr) tip = tip->next;
        // Read after control, so that it is the same offset the target was made from even if that
        // call chose a new one.
        const vec3 wander = t_->position_ + t_->wander_offset;
        if (extra < 0.0f)
            EXPECT_EQ(tip->target, orc_->position_);
        else
            EXPECT_EQ(tip->target, wander);
    }
}

TEST_F(tentacle_pit_test, a_quarry_69_from_the_clutch_is_pulled_at_100_one_at_71_is_not_and_one_at_25_is_grabbed) {
    t_->update();
    t_->update_limb_transforms();
    const vec3 c = clutch_point();
    struct row {
        float distance;
        float pull;
        bool grabbed;
    };
    // The grab comes last because it leaves the tentacle holding the orc, and the two rows without
    // one need it free. At 25 the orc is both pulled and grabbed.
    for (const row& r : {row{69.0f, 100.0f, false}, row{71.0f, 0.0f, false}, row{25.0f, 100.0f, true}}) {
        stand_orc(c + vec3{r.distance, 0.0f, 0.0f});
        t_->grab_cooldown = 0;
        t_->grab_test();
        // stand_orc has zeroed the velocity, so what is read is this one pull. The orc stands on
        // the +x side, so a pull toward the clutch is negative.
        EXPECT_NEAR(orc_->velocity.x, -r.pull, 0.001f) << r.distance;
        EXPECT_EQ(orc_->velocity.y, 0.0f) << r.distance;
        EXPECT_EQ(t_->held_actor == orc_, r.grabbed) << r.distance;
        EXPECT_EQ(orc_->holder == t_, r.grabbed) << r.distance;
        EXPECT_EQ(orc_->on_rope, r.grabbed ? 1 : 0) << r.distance;
    }
    // The fresh hold keeps the victim's blade off the clutch for five frames.
    for (int32_t frame = 0; frame < 5; ++frame) {
        EXPECT_EQ(t_->is_holding(orc_), 1) << frame;
        t_->hold_step();
    }
    // Only the freshness of the hold has run out: is_holding stops answering 1 after five hold
    // steps, which is a different matter from held_actor.
    EXPECT_EQ(t_->is_holding(orc_), 0);
}

TEST_F(tentacle_pit_test, the_held_fighter_rides_the_clutch_burns_and_is_flung_off_with_its_motion) {
    t_->update();
    t_->update_limb_transforms();
    // 20 from the clutch is inside the grabbing distance of 30, so a single grab_test takes hold.
    stand_orc(clutch_point() + vec3{20.0f, 0.0f, 0.0f});
    t_->grab_test();
    ASSERT_EQ(t_->held_actor, orc_);
    const vec3 grip = t_->grip_offset;
    EXPECT_NEAR(vec3::length(grip), orc_->body_radius + 10.0f, 0.01f);
    std::array<actor*, 1> actors{orc_};
    // Its own blade stays off the tentacle while the hold is watched.
    orc_->hand_hits_bodies = {0, 0};
    const float hp = orc_->attributes->hit_points;
    // The hold lock keeps the chance release off while the hold is watched.
    g_tentacle_keep_target = 1;
    // The tentacle moves and poses its limbs before the fighter updates, so that the fighter is
    // placed by the clutch of this step and not of the one before. Contacts are tested last, on
    // the final places.
    for (int32_t step = 0; step < 6; ++step) {
        t_->update();
        t_->update_limb_transforms();
        orc_->pre_control();
        orc_->update();
        collision_step(actors.data(), 1);
    }
    EXPECT_EQ(t_->held_actor, orc_);
    // Its root sits at the grip point of the clutch.
    vec3 g{};
    // The grip is kept in the clutch's own axes, so it must be turned by the clutch's orientation
    // before it is added to the clutch's world position.
    t_->clutch_segment->limb->body->orientation.transform_vec(grip, g);
    EXPECT_LT(vec3::length(orc_->limb_tree->body->position - (clutch_point() + g)), 40.0f);
    // Each of the six steps in the grip burns 10.5 hit points, 63 in all.
    EXPECT_FLOAT_EQ(orc_->attributes->hit_points, hp - 6 * 10.5f);
    g_tentacle_keep_target = 0;
    // Hits of more than 5% of its stiffness make it let go.
    t_->hit_reaction({}, {}, 0, 0.03f * t_->stiffness);
    EXPECT_EQ(t_->held_actor, orc_);
    t_->hit_reaction({}, {}, 0, 0.03f * t_->stiffness);
    EXPECT_EQ(t_->held_actor, nullptr);
    EXPECT_EQ(orc_->holder, nullptr);
    EXPECT_EQ(orc_->on_rope, 0);
    EXPECT_EQ(orc_->airborne, 1);
    // The cooldown starts with the release, so the tentacle cannot snatch the same victim back at
    // once.
    EXPECT_EQ(t_->grab_cooldown, tentacle::release_cooldown);
}

// The cast's forty slots fill and a forty-first tentacle is refused,
// leaving the others as they were.
TEST_F(tentacle_pit_test, a_forty_first_tentacle_is_refused_and_the_forty_keep_their_slots) {
    namespace level = writers::sample_level;
    // SetUp's tentacle already fills slot 0, so the loop adds 39 more.
    while (cast_.tentacle_count < cast::capacity)
        cast_.add_tentacle("tent", level::tentacle_x, level::pit_bottom, level::tentacle_z, &reference_);
    EXPECT_THROW(cast_.add_tentacle("tent", level::tentacle_x, level::pit_bottom, level::tentacle_z, &reference_),
                 std::runtime_error);
    EXPECT_EQ(cast_.tentacle_count, cast::capacity);
    EXPECT_EQ(cast_.tentacles[0].get(), t_);
    EXPECT_NE(cast_.tentacles[cast::capacity - 1], nullptr);
}

// The rest state lets go of its victim without telling it: on its next step
// the fighter finds the clutch empty and falls rather than hang in the air.
TEST_F(tentacle_pit_test, a_fighter_the_rest_state_let_go_of_falls_on_its_next_step) {
    t_->update();
    t_->update_limb_transforms();
    stand_orc(clutch_point() + vec3{20.0f, 0.0f, 0.0f});
    t_->grab_test();
    ASSERT_EQ(t_->held_actor, orc_);
    // Clears the tentacle's side of the hold only; the fighter's holder still points at it until
    // the fighter checks for itself.
    t_->set_default_state();
    EXPECT_EQ(t_->held_actor, nullptr);
    EXPECT_EQ(orc_->holder, t_) << "not told";
    orc_->pre_control();
    orc_->update();
    EXPECT_EQ(orc_->holder, nullptr);
    EXPECT_EQ(orc_->on_rope, 0);
    EXPECT_EQ(orc_->airborne, 1);
}

TEST_F(tentacle_pit_test, out_of_sight_it_holds_still_but_a_limp_one_still_recovers) {
    // Ten steps in sight first move the chain out of its rest pose, so the bend compared below is
    // that of a tentacle in motion.
    for (int32_t step = 0; step < 10; ++step) t_->update();
    room& pit_room = *t_->room();
    // The room's stamp of 0 lies behind the global 10, which makes the room count as out of sight
    // for the updates that follow.
    pit_room.frame_stamp = 0;
    frame_stamp = 10;
    const float bend = t_->first_segment->next->bend.servo.position;
    t_->limp = 1;
    t_->strength = 0.0f;
    for (int32_t step = 0; step < 10; ++step) t_->update();
    EXPECT_EQ(t_->first_segment->next->bend.servo.position, bend);
    // Ten frames at 0.002 of the stiffness each bring back 2% of it: recovery runs on although the
    // servos stand still.
    EXPECT_FLOAT_EQ(t_->strength, 10.0f * 0.002f * t_->stiffness);
    // The stamp is global, so it is set back for the tests that follow.
    frame_stamp = 0;
}

TEST_F(tentacle_pit_test, a_blade_through_a_segment_hurts_the_tentacle_and_its_fresh_victim_cannot_strike_it) {
    t_->update();
    t_->update_limb_transforms();
    // The third segment from the root; its world centre is where the blade will be swept.
    const limb& segment = *t_->first_segment->next->next->limb;
    const vec3 c = segment.body->world_centre;
    stand_orc(t_->position_ + vec3{60.0f, 0.0f, 0.0f});
    // The orc was moved by hand, so its limbs must be posed again before its weapon and contacts
    // are used.
    orc_->pose_limbs();
    orc_->update_limb_transforms();
    orc_->arm_controls[0].mode = 0;
    orc_->hand_contact_delay = {};
    weapon& w = *orc_->arm_controls[0].current_weapon;
    std::array<actor*, 1> actors{orc_};
    // The same blow is struck twice, first by a free orc and then by one just grabbed, so the hold
    // is the only difference between the results.
    for (const bool held : {false, true}) {
        // Filled up again each time, so that a loss of strength can only come from this blow.
        t_->strength = t_->stiffness;
        if (held) {
            // be_grabbed sets the fighter's side of the hold and the next two lines the
            // tentacle's. A hold_frames of 0 makes it a fresh hold, in which the victim's blade
            // does not count.
            ASSERT_EQ(orc_->be_grabbed(t_), 1);
            t_->held_actor = orc_;
            t_->hold_frames = 0;
        }
        // The three points form a triangle in the plane z = c.z with the segment's centre inside
        // it, and the tip moves at 120 straight through that plane, so the blade is sure to meet
        // the segment.
        test_support::set_blade_sweep(w, c + vec3{-40, -40, 0}, c + vec3{40, -40, 0}, c + vec3{0, 40, 0});
        w.tip_motion = {0.0f, 0.0f, 120.0f};
        // Cleared again for each pass, since a delay left by the first blow would keep the second
        // from landing and hide what the hold does.
        orc_->hand_contact_delay = {};
        collision_step(actors.data(), 1);
        EXPECT_EQ(t_->strength < t_->stiffness, !held) << held;
        // Ends the hold of the second pass; after the first there is none, and the call must do no
        // harm then either.
        t_->release();
    }
}

}  // namespace
