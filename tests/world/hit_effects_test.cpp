// What a hit brings besides the damage: the gore spray's size and the gore
// texture, the striker's damage factor, the hero's force-feedback jolt, the
// hero's spoken lines, a level animation's say over severing, and the fire
// of a body standing in lava.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/blood_spray.h"
#include "actors/cast.h"
#include "actors/fighter.h"
#include "actors/weapon.h"
#include "base/config/game_config.h"
#include "base/config/run_flags.h"
#include "events/palette_effects.h"
#include "game/game.h"
#include "platform/force_feedback.h"
#include "platform/speech.h"
#include "render/palette_manager.h"
#include "render/sprite.h"
#include "tests/support/fighter_fixture.h"
#include "tools/writers/txm_writer.h"
#include "world/actor_hits.h"
#include "world/animation.h"
#include "world/blade_contact.h"
#include "world/floor.h"
#include "world/polygonal_body.h"
#include "world/rigid_body.h"
#include "world/room.h"

namespace {

// Slots in a fighter's limb table. The same number also indexes limb_hit_points, limb_armour and
// limb_bytes, so one constant picks a limb and its figures.
constexpr int32_t torso = 7;
constexpr int32_t left_hand = 13;
constexpr int32_t head = 15;

// Stands two box fighters in reach of each other and puts the global fight state to a known start
// before and after each test. The tests strike either through hit_actor, which takes the damage as
// a number, or through apply_blade_hit, which works it out from a contact record made by blow().
class hit_effects_test : public test_support::body_data_test {
protected:
    void SetUp() override {
        body_data_test::SetUp();
        test_support::write_box_fighter(data_, "box");
        // Not numbered 0: the hero's number keeps its limbs against blades.
        victim_ = test_support::stand_box_fighter("box", 2, {0.0f, 0.0f, 0.0f});
        striker_ = test_support::stand_box_fighter("box", 1, {0.0f, 0.0f, 80.0f});
        // Ample figures, so that an ordinary blow neither kills nor severs: with no armour and
        // 1000 points a limb outlasts the blows of 60 used below. A test that wants a limb cut
        // lowers that limb to 10 first, and the one that wants the damage cap to bite lowers
        // MAX_DAMAGE.
        for (fighter* f : {victim_.get(), striker_.get()}) {
            f->attributes->hit_points = 5000.0f;
            for (int32_t slot = 0; slot < 16; ++slot) {
                f->attributes->limb_armour[static_cast<size_t>(slot)] = 0.0f;
                f->attributes->limb_hit_points[static_cast<size_t>(slot)] = 1000.0f;
            }
            f->attributes->value(MAX_DAMAGE) = 100000.0f;
            f->attributes->max_damage_takeable = -1;
        }
        // The configuration is a global that other suites read too. It is copied whole here and
        // put back in TearDown, so a test may change its fields freely.
        saved_config_ = game_config_object;
        game_config_object.gore_level = 0;
        game_config_object.gore_effects_level = 0;
        g_fight_rules = {};
        g_sever_list.count = 0;
        g_blood_sprays.clear();
        set_force_block_field(force_field::hit_pending, 0);
        blade_contact_state& s = g_blade_contacts;
        // The contact records name fighters by index into this array, so its order must agree with
        // blow(): the victim at 0, the striker at 1. The pointers are borrowed from the two owners
        // below.
        s.actors = {};
        s.actors[0] = victim_.get();
        s.actors[1] = striker_.get();
        s.actor_count = 2;
        s.query = {};
    }
    void TearDown() override {
        while (!speech_set::speakers().empty()) speech_set::speakers().back()->destroy();
        // The loop above ends the registered speech sets, so the global must not go on pointing to
        // one of them.
        g_hero_speaker = nullptr;
        game_config_object = saved_config_;
        g_fight_rules = {};
        g_sever_list.count = 0;
        g_blood_sprays.clear();
        set_force_block_field(force_field::hit_pending, 0);
        // The fighters end before the base fixture takes down the data they were built from, the
        // reverse of the order in SetUp.
        victim_.reset();
        striker_.reset();
        body_data_test::TearDown();
    }
    // A borrowed pointer into the fighter's table, without a range check: the slot must be one the
    // box fighter has.
    limb* at(fighter& f, int32_t slot) { return f.limb_table[static_cast<size_t>(slot)]; }
    // The striker's sword swept through the victim's torso with its edge.
    blade_contact blow(const vec3& motion) {
        // The motion is written into the striker's weapon, not into the record, so it stays there
        // until the next call. Apply each contact before making another, or both would use the
        // later motion.
        striker_->arm_controls[0].current_weapon->tip_motion = motion;
        blade_contact r;
        r.point = at(*victim_, torso)->body->world_centre;
        r.target = at(*victim_, torso);
        r.striker_index = 1;
        r.target_index = 0;
        r.priority = 1;
        r.valid = 1;
        return r;
    }
    // Loads the hero's speech set from a silent list written for the test. queued() and
    // clear_queue() read the global without a null check, so a test must call this before either
    // of them.
    void make_hero_speaker() {
        write_data("misc/speech.lst", test_support::silent_speech_list());
        g_hero_speaker = load_speech("hero", "misc\\speech.lst", nullptr, 0);
    }
    // The lines now waiting to be said, with who says each.
    std::vector<std::pair<int32_t, const actor*>> queued() const {
        std::vector<std::pair<int32_t, const actor*>> out;
        for (size_t i = 0; i < g_hero_speaker->lines.size(); ++i) {
            const speech_line& l = g_hero_speaker->lines[i];
            // A line counts as waiting while its countdown is above zero, and its index is its
            // number in the speech list. The speaker stored in an idle line may be left from an
            // earlier blow and is ignored.
            if (l.countdown > 0) out.emplace_back(static_cast<int32_t>(i), l.speaking_actor);
        }
        return out;
    }
    void clear_queue() {
        for (speech_line& l : g_hero_speaker->lines) l.countdown = 0;
    }
    // The tests hand out raw pointers to these two. The lava test moves victim_ into a game's cast
    // for a while, and the member is null until it is moved back.
    std::unique_ptr<fighter> victim_, striker_;
    game_config saved_config_{};
};

// The counts in the rows follow 24 + 6 * (damage / 4) in whole numbers: 3 gives 24, 4 gives 30, 30
// and 31 both give 24 + 6 * 7 = 66, and 32 gives 72. The 25 of the title fits the particle count
// and not the damage, since 4 points with their 30 particles already gore while 3 points with 24
// do not.
TEST_F(hit_effects_test, the_gore_spray_grows_by_six_for_every_four_points_and_gores_the_face_past_25) {
    room r;
    // The room lives on this test's stack and the victim only borrows it, so the pointer is
    // cleared again at the end, before the room goes.
    victim_->room_ = &r;
    victim_->attributes->value(BLEEDS) = 1.0f;
    at(*victim_, torso)->severable = 0;
    struct row {
        int32_t damage, particles;
        bool gored;
    };
    for (const row& w : {row{3, 24, false}, row{4, 30, true}, row{30, 66, true}, row{31, 66, true}, row{32, 72, true}}) {
        polygon& p = at(*victim_, torso)->body->polygons[0];
        p.flags |= polygon::flag_marked;
        // Cleared for each row, so that a gore mark left by the row before cannot pass for this
        // one's.
        victim_->attributes->limb_bytes[torso][0] = 0;
        // Taken before the hit, because the new spray goes into the slot the index points to and
        // the index then moves on. Read afterwards, it would name a different slot.
        const int32_t ring = g_blood_sprays.ring_index;
        hit_actor(*victim_, at(*victim_, torso), w.damage, 1, nullptr);
        ASSERT_NE(g_blood_sprays.ring_index, ring) << w.damage;
        const auto& particles = g_blood_sprays.sprays[static_cast<size_t>(ring)].particles;
        const auto alive = std::count_if(particles.begin(), particles.end(),
                                         [](const blood_spray::particle& q) { return (q.flags & blood_spray::alive) != 0; });
        EXPECT_EQ(alive, w.particles) << w.damage;
        EXPECT_EQ(victim_->attributes->limb_byte(torso, 0) != 0, w.gored) << w.damage;
    }
    // Other damage sprays but never gores.
    polygon& p = at(*victim_, torso)->body->polygons[0];
    p.flags |= polygon::flag_marked;
    victim_->attributes->limb_bytes[torso][0] = 0;
    // The same 30 points gored in the loop above, where the fourth argument was 1. With 0 there
    // the limb's byte must stay clear.
    hit_actor(*victim_, at(*victim_, torso), 30, 0, nullptr);
    EXPECT_EQ(victim_->attributes->limb_byte(torso, 0), 0);
    g_blood_sprays.clear();
    victim_->room_ = nullptr;
}

// Each blow has the same motion and starts from the same hit points, so the three losses can be
// compared directly.
TEST_F(hit_effects_test, a_blade_hit_is_multiplied_by_the_striker_s_damage_factor) {
    const float start = victim_->hit_points();
    apply_blade_hit(blow({0.0f, -300.0f, 0.0f}));
    const float plain = start - victim_->hit_points();
    // Guards the comparison below: if the plain blow did nothing, ten times nothing would match as
    // well.
    ASSERT_GT(plain, 4.0f);
    victim_->attributes->hit_points = start;
    striker_->attributes->damage_factor = 10.0f;
    apply_blade_hit(blow({0.0f, -300.0f, 0.0f}));
    // The margin is one point of plain damage times the factor of 10, which leaves room for
    // rounding to whole points on either side of the multiplication.
    EXPECT_NEAR(start - victim_->hit_points(), 10.0f * plain, 10.0f);
    // The cap comes before the factor.
    victim_->attributes->hit_points = start;
    // The factor of 10 is still set from above, so a cap of 2 must give 2 * 10 = 20. Were the cap
    // applied after the factor, the loss would be 2.
    striker_->attributes->value(MAX_DAMAGE) = 2.0f;
    apply_blade_hit(blow({0.0f, -300.0f, 0.0f}));
    EXPECT_FLOAT_EQ(start - victim_->hit_points(), 20.0f);
}

// Who the hero is comes from the cast's override here, reached through the striker's environment,
// and not from the fighters' own hero flag.
TEST_F(hit_effects_test, the_hero_s_own_blows_jolt_its_stick_once_until_the_pump_takes_it) {
    environment_reference env{0, nullptr};
    cast c;
    env.cast = &c;
    striker_->environment = &env;
    struct row {
        const char* what;
        bool striker_is_hero, pending;
        vec3 motion;
        int32_t magnitude;
    };
    const row rows[] = {
        {"the hero strikes", true, false, {0.0f, -30.0f, 0.0f}, 70},
        {"a hard blow is held to 100", true, false, {0.0f, -300.0f, 0.0f}, 100},
        {"a jolt still pending stays", true, true, {0.0f, -30.0f, 0.0f}, 5},
        {"another's blow", false, false, {0.0f, -30.0f, 0.0f}, 5},
    };
    for (const row& r : rows) {
        c.hero_override = r.striker_is_hero ? striker_.get() : victim_.get();
        set_force_block_field(force_field::hit_pending, r.pending ? 1 : 0);
        // A starting value that none of the fresh jolts equals. Finding 5 afterwards means that
        // the blow left the magnitude alone.
        set_force_block_field(force_field::hit_magnitude, 5);
        apply_blade_hit(blow(r.motion));
        EXPECT_EQ(force_block_field(force_field::hit_magnitude), r.magnitude) << r.what;
        // The condition groups as (hero strikes or already pending), so the flag stays clear in
        // the last row only.
        EXPECT_EQ(force_block_field(force_field::hit_pending), r.striker_is_hero || r.pending ? 1 : 0) << r.what;
    }
    c.hero_override = nullptr;
    // Both env and the cast are locals, while the striker lives on until TearDown. It must not
    // keep a pointer to them.
    striker_->environment = nullptr;
}

TEST_F(hit_effects_test, the_hero_speaks_of_the_blows_it_takes_and_deals) {
    make_hero_speaker();
    // Both fighters carry the hero's directory in all the rows, so what changes from row to row is
    // the hero flag. The row of two others shows that the directory alone brings no word.
    std::strcpy(victim_->directory.data(), "the_hero\\");
    std::strcpy(striker_->directory.data(), "the_hero\\");
    // A line of -1 stands for silence, and cut says whether the limb is weak enough for the blow
    // to take it off.
    struct row {
        const char* what;
        bool victim_hero, striker_hero, on_rope;
        int32_t slot;
        bool cut;
        int32_t line;
        bool victim_speaks;
    };
    const row rows[] = {
        {"the hero loses a hand", true, false, false, left_hand, true, 9, true},
        {"the hero's head goes: no word of its own", true, false, false, head, true, -1, false},
        {"the hero takes a head", false, true, false, head, true, 12, false},
        {"the hero takes a hand", false, true, false, left_hand, true, 13, false},
        {"the hero is struck", true, false, false, torso, false, 10, true},
        {"the hero is struck on a rope", true, false, true, torso, false, 14, true},
        {"the hero lands a blow", false, true, false, torso, false, 11, false},
        {"two others", false, false, false, torso, false, -1, false},
    };
    for (const row& r : rows) {
        clear_queue();
        g_sever_list.count = 0;
        victim_->hero = r.victim_hero ? 1 : 0;
        striker_->hero = r.striker_hero ? 1 : 0;
        victim_->on_rope = r.on_rope ? 1 : 0;
        // The blow is 60 in each row: 10 points do not survive it, 1000 do.
        victim_->attributes->limb_hit_points[static_cast<size_t>(r.slot)] = r.cut ? 10.0f : 1000.0f;
        // Set again each time, because the head and the left hand are both cut in two rows and the
        // earlier cut may have changed the limb.
        at(*victim_, r.slot)->severable = 1;
        hit_actor(*victim_, at(*victim_, r.slot), 60, 1, striker_.get());
        const auto said = queued();
        if (r.line < 0) {
            EXPECT_TRUE(said.empty()) << r.what;
            continue;
        }
        ASSERT_EQ(said.size(), 1u) << r.what;
        EXPECT_EQ(said[0].first, r.line) << r.what;
        EXPECT_EQ(said[0].second, r.victim_speaks ? victim_.get() : striker_.get()) << r.what;
    }
    // Blows of no one (a fall, a script) bring no word.
    clear_queue();
    victim_->hero = 1;
    hit_actor(*victim_, at(*victim_, torso), 60, 1, nullptr);
    EXPECT_TRUE(queued().empty());
}

// The limb has 10 points and takes 60. When severing is allowed it ends at 0, and when it is
// refused the loss stops at 1, so the limb stays on.
TEST_F(hit_effects_test, under_a_level_animation_only_its_own_flag_lets_a_limb_go) {
    victim_->external_animation = 1;
    auto owned = std::make_unique<animation>();
    // The list takes over the animation, and the raw pointer serves to change its flags between
    // rows. It must not be used after the remove() at the end.
    animation* a = the_animation_list().add(std::move(owned), 0);
    a->bind_to_actor(victim_.get());
    struct row {
        const char* what;
        bool playing;
        int32_t allow;
        float left;
    };
    for (const row& r : {row{"it allows", true, 1, 0.0f}, row{"it forbids", true, 0, 1.0f},
                         row{"none plays", false, 1, 1.0f}}) {
        g_sever_list.count = 0;
        a->playing = r.playing ? 1 : 0;
        a->allow_severing = r.allow;
        victim_->attributes->limb_hit_points[left_hand] = 10.0f;
        at(*victim_, left_hand)->severable = 1;
        hit_actor(*victim_, at(*victim_, left_hand), 60, 1, striker_.get());
        EXPECT_FLOAT_EQ(victim_->limb_hp(left_hand), r.left) << r.what;
    }
    // The list is global, so the animation has to leave it before the victim it is bound to is
    // destroyed.
    the_animation_list().remove(a);
    victim_->external_animation = 0;
}

// A body in the game's cast standing in lava: its fire is made on the first
// step, follows it at the height of the lava bed, and goes out when it steps
// off; the hero says so.
TEST_F(hit_effects_test, a_body_in_lava_takes_fire_that_follows_it_and_goes_out_off_the_lava) {
    writers::txm_texture flames;
    flames.width = flames.height = 8;
    flames.levels = false;
    flames.frames.push_back(std::vector<uint8_t>(64, 40));
    writers::write_txm_file(data_ / "LVAFIRE.TXM", flames);
    game* saved = game_object;
    auto g = std::make_unique<game>();
    game_object = g.get();
    make_hero_speaker();
    // Taken before the move on the next line, which leaves victim_ null. The rest of the test
    // reaches the fighter through f.
    fighter* f = victim_.get();
    // The cast slot and the fire slot share their number: the fire of actor 3 is read from
    // lava_fire[3] below.
    g->cast.actors[3] = std::move(victim_);
    std::strcpy(f->directory.data(), "the_hero\\");
    f->hero = 1;
    f->attributes->value(RACE) = 0.0f;
    // Bare polygons without vertices. The contact is told which one the body stands on, so no
    // floor search is involved.
    polygon lava, rock;
    lava.flags |= body_flags::lava;
    struct row {
        const char* what;
        vec3 at;
        bool on_lava;
        float fire_y;
        int32_t line;
    };
    const row rows[] = {
        {"first step in", {10.0f, 30.0f, 20.0f}, true, 30.0f + 54.0f, 18},
        {"it follows", {40.0f, 35.0f, -5.0f}, true, 35.0f + 54.0f, -1},
        {"out of the lava", {90.0f, 35.0f, -5.0f}, false, 0.0f, 16},
    };
    for (const row& r : rows) {
        for (speech_line& l : g_hero_speaker->lines) l.countdown = 0;
        f->position_ = r.at;
        f->floor_height_ = r.at.y;
        lava_contact(*f, r.on_lava ? &lava : &rock, r.on_lava ? &lava : &rock);
        sprite* fire = g->lava_fire[3];
        ASSERT_EQ(fire != nullptr, r.on_lava) << r.what;
        if (fire != nullptr) {
            EXPECT_FLOAT_EQ(fire->position.x, r.at.x) << r.what;
            EXPECT_FLOAT_EQ(fire->position.y, r.fire_y) << r.what;
            EXPECT_FLOAT_EQ(fire->position.z, r.at.z) << r.what;
            EXPECT_FLOAT_EQ(fire->height, 108.0f) << r.what;
        }
        int32_t said = -1;
        for (size_t i = 0; i < g_hero_speaker->lines.size(); ++i)
            if (g_hero_speaker->lines[i].countdown > 0) said = static_cast<int32_t>(i);
        EXPECT_EQ(said, r.line) << r.what;
    }
    // A lava bed's own height holds the fire, raised by the floor for a
    // relative bed.
    lava.flags |= body_flags::lava_bed;
    // The body's floor is still at 35 from the last row. A fixed bed ignores it and gives 0 + 54,
    // while the relative bed below adds it and gives 89.
    lava_contact(*f, &lava, &lava);
    EXPECT_FLOAT_EQ(g->lava_fire[3]->position.y, 0.0f + 54.0f);
    lava.flags |= body_flags::lava_bed_relative;
    lava_contact(*f, &lava, &lava);
    EXPECT_FLOAT_EQ(g->lava_fire[3]->position.y, 35.0f + 54.0f);
    // A body of race 1 never catches fire.
    lava_contact(*f, &rock, &rock);
    f->attributes->value(RACE) = 1.0f;
    lava_contact(*f, &lava, &lava);
    EXPECT_EQ(g->lava_fire[3], nullptr);
    // Taken back before the game ends, since the game would destroy the actors left in its cast.
    victim_ = std::move(g->cast.actors[3]);
    g.reset();
    game_object = saved;
}

// The glow of an earth actor follows its heat over the range from resting
// to burning heat.
TEST_F(hit_effects_test, an_earth_actor_s_glow_quickens_and_brightens_with_its_heat) {
    auto glow = std::make_unique<color_oscillator>(palette_manager_object, 248, 251, 0, 2.0f, 1.0f, 0.1f, 1.0f, 0.0f);
    glow->wave->append_child(std::make_unique<oscillator_free>(1.0f, 0.1f, -0.1f, 0.0f));
    // Borrowed before the oscillator moves into the effects list, which owns it from then on.
    victim_->glow = glow.get();
    palette_effects.push_back(std::move(glow));
    victim_->attributes->value(RACE) = 1.0f;
    victim_->body_heat = 0.0f;
    polygon lava;
    lava.flags |= body_flags::lava;
    // Each contact adds 10 to the heat, so 25 of them bring it from 0 to 250.
    for (int32_t i = 0; i < 25; ++i) lava_contact(*victim_, &lava, &lava);
    // 250 of 500: half way.
    const oscillator& first = *victim_->glow->wave;
    // At half heat the frequency is half of the 2.0 given above, and the child's three values are
    // halved too. The first wave's amplitude and offset do not simply halve: 0.1 becomes 0.075 and
    // 1.0 becomes 0.525, which fits a low end of 0.05 instead of zero.
    EXPECT_FLOAT_EQ(first.frequency, 1.0f);
    EXPECT_FLOAT_EQ(first.amplitude, 0.075f);
    EXPECT_FLOAT_EQ(first.offset, 0.525f);
    const oscillator& second = *first.child;
    EXPECT_FLOAT_EQ(second.frequency, 0.5f);
    EXPECT_FLOAT_EQ(second.amplitude, 0.05f);
    EXPECT_FLOAT_EQ(second.offset, -0.05f);
    // A glow the level has let go of is left alone.
    free_palette_effects();
    lava_contact(*victim_, &lava, &lava);
    victim_->glow = nullptr;
}

}  // namespace
