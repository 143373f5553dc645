// Breakables on the sample level's crate: its pieces thrown from where it
// stood, falling and going at the floor, one burst of a set at a time, the
// big boxes and their lids, the broken version shown in its place, bad shard
// lists; fixture boxes; and what the collision step lets a blade break or
// bounce off.
#include "world/breakable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/arm_control.h"
#include "actors/attributes.h"
#include "actors/cast.h"
#include "actors/fighter.h"
#include "actors/weapon.h"
#include "base/errors.h"
#include "base/global.h"
#include "base/math/so3.h"
#include "tests/support/data_fixture.h"
#include "tests/support/fighter_fixture.h"
#include "tests/support/level_fixture.h"
#include "tools/writers/off_writer.h"
#include "tools/writers/ter_writer.h"
#include "world/blade_contact.h"
#include "world/collision_step.h"
#include "world/fixture.h"
#include "world/floor.h"
#include "world/level_env.h"
#include "world/room.h"

namespace {

namespace level = writers::sample_level;

// Looks for the body by address, not by name or place, so two fixtures of the same model are told
// apart. A null room holds nothing and gives false, which lets a caller pass the room of something
// already taken out.
bool in_room(const room* r, const polygonal_body* body) {
    if (r == nullptr) return false;
    for (const polygonal_body* f : r->fixtures)
        if (f == body) return true;
    return false;
}

// Stands on the sample level, whose one breakable is the crate. The shard models belong to the set
// and not to the breakable, so the helpers reach the pieces through the crate's set number;
// another breakable of the same set throws the very same models.
class breakable_test : public test_support::sample_level_test {
protected:
    void SetUp() override {
        sample_level_test::SetUp();
        // A fatal failure here keeps the test body from running, and the next line from reading a
        // breakable that is not there.
        ASSERT_EQ(world.breakable_count(), 1);
        crate_ = world.breakables[0].get();
        // The throws are random; a fixed seed gives each test the same ones on every run.
        seed_runtime_rand(1);
    }
    shard_set& pieces() { return shard_sets::at(crate_->set); }
    fixture& piece(int32_t k) { return *pieces().models[static_cast<size_t>(k)]; }
    // Steps until the burst ends; -1 when it runs past the limit.
    int32_t steps_until_still(breakable& b, int32_t limit = 200) {
        for (int32_t n = 1; n <= limit; ++n) {
            b.update();
            for (int32_t k = 0; k < b.shard_count; ++k) {
                const fixture& p = piece(k);
                const bool flying = b.active[static_cast<size_t>(k)] != 0;
                // A piece is listed in the room exactly while it is active. One that landed but
                // stayed listed, or one that flies unlisted, fails here at the step where it
                // happens.
                EXPECT_EQ(in_room(arena(), &p), flying) << "piece " << k << " at step " << n;
                if (!flying) {
                    // A piece that has gone keeps the position it had when it fell through its
                    // level, so the height can still be checked in later steps.
                    EXPECT_LT(p.polygonal_body::position.y, b.drop_levels[static_cast<size_t>(k)]);
                }
            }
            if (b.bursting == 0) return n;
        }
        return -1;
    }
    // A box fixture of the given name standing in the courtyard.
    fixture* add_box(const char* name, const vec3& at) {
        writers::typed_off box;
        box.surfaces.emplace_back();
        box.surfaces.back().name = "s";
        box.types.push_back(writers::off_standard_type("solid"));
        std::vector<int32_t> v;
        // The bits of i choose the corner: bit 0 is x, bit 1 is y, bit 2 is z. For i = 5 that is
        // (40, 0, 40). The base lies at y = 0, so the box stands on the height it is given.
        for (int32_t i = 0; i < 8; ++i)
            v.push_back(box.add_world_vertex({(i & 1) ? 40.0f : -40.0f, (i & 2) ? 80.0f : 0.0f, (i & 4) ? 40.0f : -40.0f}));
        // Just the side at z = -40 gets a face; corners 3 and 2 are swapped so that the outline
        // runs round the square instead of crossing itself.
        box.add_world_face("solid", "s", {v[0], v[1], v[3], v[2]});
        write_data(std::string("courtyard/") + name, box.text());
        world.register_fixture_name(name);
        fixture* f = world.add_fixture((std::string("courtyard\\") + name).c_str(), "courtyard\\", "courtyard\\", at.x,
                                       at.y, at.z);
        arena()->add_fixture_public(f);
        return f;
    }

    breakable* crate_ = nullptr;
};

// Follows one burst from the throw to the floor: the state right after the break, then one step
// compared with the arithmetic, then the remaining steps until the set is free again.
TEST_F(breakable_test, the_crate_breaks_into_its_pieces_which_fall_and_go_at_the_floor) {
    fixture& crate = *crate_->body;
    const shard_set& set = pieces();
    EXPECT_EQ(set.shard_count, 8);
    EXPECT_STREQ(set.sound.data(), level::crash_sound);
    EXPECT_FLOAT_EQ(set.half_size, level::crate_half);
    EXPECT_FLOAT_EQ(crate_->radius, level::crate_half);
    const vec3 centre = crate.polygonal_body::position;
    EXPECT_EQ(crate_->centre(), centre) << "a crate breaks about its own origin";

    crate_->shatter();
    EXPECT_FALSE(in_room(arena(), &crate));
    EXPECT_EQ(crate.body_room, nullptr);
    EXPECT_EQ(crate_->room(), nullptr) << "a broken crate stands in no room";
    EXPECT_EQ(crate_->intact, 0);
    EXPECT_EQ(crate_->bursting, 1);
    // The set is marked taken for as long as the burst lasts, because its models can fly for one
    // breakable at a time.
    EXPECT_EQ(set.in_use, 1);
    for (int32_t k = 0; k < crate_->shard_count; ++k) {
        SCOPED_TRACE(k);
        const auto i = static_cast<size_t>(k);
        fixture& p = piece(k);
        EXPECT_TRUE(in_room(arena(), &p));
        // Every piece starts with its origin at the crate's origin; its own place within the crate
        // comes from the model, as its local centre.
        EXPECT_EQ(p.polygonal_body::position, centre);
        // The set's half size equals the crate's radius: the pieces keep
        // their size.
        EXPECT_EQ(p.scale, (vec3{1.0f, 1.0f, 1.0f}));
        // The level is for the piece's origin, while it is the piece's centre that should reach
        // the floor. With the local centre 10 above the origin, the origin must sink 10 further,
        // so the level is 10 lower.
        EXPECT_FLOAT_EQ(crate_->drop_levels[i], centre.y - crate_->radius - p.local_centre.y);
        // Up at 150 to 449 a second, and away from the middle.
        const vec3 away = crate_->velocities[i] - p.local_centre * 2.0f;
        // Each velocity is a random throw plus twice the piece's offset from the middle. With that
        // offset taken off, what is left must lie within the random ranges.
        EXPECT_GE(away.y, 150.0f);
        EXPECT_LT(away.y, 450.0f);
        EXPECT_GE(away.x, -250.0f);
        EXPECT_LT(away.x, 250.0f);
    }
    // One step: the throw at the scaled rate, gravity taken off after it;
    // each piece spins about its own centre, which goes the throw's way.
    std::vector<vec3> v0, c0;
    for (int32_t k = 0; k < crate_->shard_count; ++k) {
        v0.push_back(crate_->velocities[static_cast<size_t>(k)]);
        c0.emplace_back();
        // The centre is followed and not the position, since a spin about the centre also swings
        // the origin around it.
        piece(k).world_centre_of(c0.back());
    }
    crate_->update();
    for (int32_t k = 0; k < crate_->shard_count; ++k) {
        SCOPED_TRACE(k);
        const auto i = static_cast<size_t>(k);
        // Gravity takes 1014 / 23.4, about 43.3, off the upward speed in a step. A piece thrown up
        // at 150 thus rises for four steps before it starts to fall.
        EXPECT_NEAR(crate_->velocities[i].y, v0[i].y - 1014.0f / 23.4f, 1e-3f);
        vec3 c1{};
        piece(k).world_centre_of(c1);
        // The move uses the speed from before gravity was taken off. Were the order reversed, each
        // centre would end about 1.85 lower (43.3 / 23.4), far outside the tolerance.
        const vec3 moved = c1 - c0[i] - v0[i] / 23.4f;
        EXPECT_LT(vec3::length(moved), 1e-3f);
    }
    const int32_t steps = steps_until_still(*crate_);
    EXPECT_GT(steps, 5);
    EXPECT_LT(steps, 60);
    // The set is given back when the last piece is gone, without a call to stop the burst.
    EXPECT_EQ(set.in_use, 0);
    crate_->shatter();
    EXPECT_EQ(crate_->bursting, 0) << "a broken crate stays broken";
}

// A refused break must change nothing: the pillar stays whole and in its room, and the same call
// works once the crate's pieces have landed.
TEST_F(breakable_test, a_second_breakable_of_the_set_waits_while_the_first_bursts) {
    fixture* pillar = world.get_fixture("pillar_a.off", 0);
    breakable* other = world.add_breakable(level::shard_set);
    EXPECT_EQ(other->set, crate_->set) << "the set is loaded once";
    other->make(pillar);
    crate_->shatter();
    other->shatter();
    EXPECT_EQ(other->intact, 1);
    EXPECT_TRUE(in_room(arena(), pillar));
    // Runs the crate's burst to its end, which frees the set; a result of -1 would mean it is
    // still taken.
    ASSERT_GT(steps_until_still(*crate_), 0);
    other->shatter();
    EXPECT_EQ(other->intact, 0);
    EXPECT_FALSE(in_room(arena(), pillar));
}

// Both boxes stand on one spot and both lids on another, so place alone cannot tell the lids
// apart: each box has to find its own by name.
TEST_F(breakable_test, breaking_a_big_box_takes_its_lid_and_throws_from_its_middle) {
    struct row {
        const char* box;
        const char* lid;
    };
    const row rows[] = {{"184bgbox.off", "183boxdr.off"}, {"94bigbox.off", "93boxdor.off"}};
    std::vector<fixture*> boxes, lids;
    for (const row& r : rows) {
        boxes.push_back(add_box(r.box, {-200, 0, -200}));
        lids.push_back(add_box(r.lid, {-200, 80, -200}));
    }
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(rows[i].box);
        fixture& box = *boxes[i];
        // Turned a quarter about the vertical.
        box.polygonal_body::orientation.set(64, 0, 0);
        box.transform();
        breakable* b = world.add_breakable(level::shard_set);
        b->make(&box);
        vec3 offset{};
        // The middle of these boxes is not their origin but an offset in their own axes. A quarter
        // turn carries the 52.5 along x over to z and leaves the height at 52.5.
        box.polygonal_body::orientation.transform_vec({-52.5f, 52.5f, 0.0f}, offset);
        const vec3 centre = b->centre();
        EXPECT_NEAR(centre.x, -200.0f + offset.x, 1e-3f);
        EXPECT_NEAR(centre.y, 52.5f, 1e-3f);
        EXPECT_NEAR(centre.z, -200.0f + offset.z, 1e-3f);
        EXPECT_NEAR(std::fabs(offset.z), 52.5f, 1e-3f) << "the offset turns with the box";
        b->shatter();
        EXPECT_FALSE(in_room(arena(), lids[i])) << "its lid goes with it";
        // Tells something in the first round only; in the second the other lid has already gone
        // with its box.
        EXPECT_TRUE(in_room(arena(), lids[1 - i]) || i == 1) << "the other box's lid stays";
        EXPECT_EQ(piece(0).polygonal_body::position, centre);
        // Both boxes use the crate's set, so the second could not break while the first still
        // burst.
        b->stop_burst();
    }
}

TEST_F(breakable_test, a_pair_waits_out_of_sight_and_stands_where_the_fixture_stood) {
    fixture& crate = *crate_->body;
    // A turned crate makes the copied orientation differ from the one a fixture starts with.
    crate.polygonal_body::orientation.set(32, 0, 0);
    crate.transform();
    fixture* broken = world.get_fixture("pillar_b.off", 0);
    // The pair takes the crate's orientation at once but is parked far outside the level; the
    // break only has to move it into place.
    crate_->make_pair(&crate, broken);
    EXPECT_EQ(broken->polygonal_body::position, (vec3{-10000.0f, -10000.0f, -10000.0f}));
    EXPECT_EQ(broken->polygonal_body::orientation.m, crate.polygonal_body::orientation.m);
    crate_->shatter();
    EXPECT_EQ(broken->polygonal_body::position, crate.polygonal_body::position);
    EXPECT_EQ(broken->polygonal_body::orientation.m, crate.polygonal_body::orientation.m);
    // The turn is about the vertical, so heights do not change and the world height is just the
    // position plus the model height. A position set without a transform would leave the vertices
    // at the parking place.
    EXPECT_EQ(broken->vertices[0].world.y, crate.polygonal_body::position.y + broken->vertices[0].model.y)
        << "moved there with its world data";
}

TEST_F(breakable_test, stopping_a_burst_takes_the_flying_pieces_away) {
    crate_->shatter();
    crate_->update();
    crate_->update();
    crate_->stop_burst();
    EXPECT_EQ(crate_->bursting, 0);
    EXPECT_EQ(pieces().in_use, 0);
    // Two steps after the throw the pieces are still in the air, so it is the stop that takes them
    // out of the room and not the floor.
    for (int32_t k = 0; k < crate_->shard_count; ++k) EXPECT_FALSE(in_room(arena(), &piece(k))) << k;
    // Resetting settles bursts but does not mend anything; whether a breakable stands again is
    // decided by its fixture, as the next test shows.
    world.reset_breakables();
    EXPECT_EQ(crate_->intact, 0) << "a settled crate is still broken";
}

TEST_F(breakable_test, a_restore_stands_a_breakable_again_when_its_fixture_is_back_in_a_room) {
    fixture& crate = *crate_->body;
    crate_->shatter();
    world.reset_breakables();
    // Matching reads the state from the fixture: in no room the crate counts as broken, and once
    // it is back in one it counts as whole.
    world.match_breakables_to_fixtures();
    EXPECT_EQ(crate_->intact, 0);
    arena()->add_fixture_public(&crate);
    world.match_breakables_to_fixtures();
    EXPECT_EQ(crate_->intact, 1);
    EXPECT_EQ(crate_->room(), arena());
}

// A list holds a heading line, the sound name, the number of pieces and then one model name for
// each, in a folder and file both named after the set.
TEST_F(breakable_test, bad_shard_lists_are_refused_naming_the_list) {
    writers::typed_off bare;
    bare.surfaces.emplace_back();
    bare.surfaces.back().name = "s";
    bare.types.push_back(writers::off_standard_type("solid"));
    bare.add_world_face("solid", "s",
                        {bare.add_world_vertex({0, 0, 0}), bare.add_world_vertex({0, 5, 0}), bare.add_world_vertex({5, 0, 0})});
    // The first model of this list is a real one, so the error has to name the second, which does
    // not exist.
    write_data("SHARDS/gap/one.off", bare.text());
    write_data("SHARDS/gap/gap.LST", "lst 1\nz_crash.wav\n2\none.off\nnope.off\n");
    write_data("SHARDS/many/many.LST", "lst 1\nz_crash.wav\n129\n");
    write_data("SHARDS/less/less.LST", "lst 1\nz_crash.wav\n-1\n");
    write_data("SHARDS/loud/loud.LST", "lst 1\n" + std::string(300, 's') + "\n0\n");
    struct row {
        const char* set;
        const char* text;
    };
    const row rows[] = {
        {"gap", "Missing shard model SHARDS\\gap\\nope.off in SHARDS\\gap\\gap.LST"},
        {"many", "Bad shard count in SHARDS\\many\\many.LST"},
        {"less", "Bad shard count in SHARDS\\less\\less.LST"},
        {"loud", "Sound name too long in SHARDS\\loud\\loud.LST"},
        {"nowhere", "nowhere.LST"},
    };
    for (const row& r : rows) {
        try {
            shard_sets::find_or_load(r.set);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << r.set << " was read";
        } catch (const file_error& e) {
            EXPECT_NE(std::string(e.what()).find(r.text), std::string::npos) << r.set << ": " << e.what();
        }
    }
    // 32 sets fill the table; the 33rd is refused.
    for (int32_t i = shard_sets::count(); i < shard_sets::capacity; ++i) {
        const std::string name = "s" + std::to_string(i);
        write_data("SHARDS/" + name + "/" + name + ".LST", "lst 1\nz_crash.wav\n0\n");
        EXPECT_EQ(shard_sets::find_or_load(name.c_str()), i);
    }
    write_data("SHARDS/last/last.LST", "lst 1\nz_crash.wav\n0\n");
    EXPECT_THROW(shard_sets::find_or_load("last"), file_error);
}

// The box is measured in the crate's own axes, while blades come and contacts go back in the
// world's. The eighth of a turn makes a mix-up of the two show.
TEST_F(breakable_test, a_fixture_box_meets_only_blades_that_cross_it) {
    fixture& crate = *crate_->body;
    crate.polygonal_body::orientation.set(32, 0, 0);
    crate.transform();
    fixture_box box;
    box.set(&crate);
    // The crate's own extent, in its own axes, whatever its heading.
    EXPECT_NEAR(box.low.x, -level::crate_half, 1e-3f);
    EXPECT_NEAR(box.high.y, level::crate_half, 1e-3f);
    EXPECT_NEAR(box.high.z, level::crate_half, 1e-3f);
    EXPECT_EQ(box.room(), arena());
    const vec3 c = crate.polygonal_body::position;
    struct row {
        const char* what;
        vec3 a, b, d;
        bool contact;
    };
    const row rows[] = {
        {"through the middle", c + vec3{-10, 0, -60}, c + vec3{10, 0, -60}, c + vec3{0, 0, 60}, true},
        {"beside it", c + vec3{-10, 0, 70}, c + vec3{10, 0, 70}, c + vec3{0, 0, 190}, false},
        {"above its reach", c + vec3{-10, 60, -60}, c + vec3{10, 60, -60}, c + vec3{0, 60, 60}, false},
    };
    for (const row& r : rows) {
        weapon blade;
        // The swept triangle is given straight in world coordinates, and its plane must be
        // computed after the corners are set, before the box is asked.
        blade.sweep.vertices[0].model = r.a;
        blade.sweep.vertices[1].model = r.b;
        blade.sweep.vertices[2].model = r.d;
        blade.sweep.compute_plane();
        vec3 at{};
        EXPECT_EQ(box.blade_contact(at, blade.sweep.face), r.contact ? 1 : 0) << r.what;
        // Where the blade crosses it, in the world's axes though the crate
        // is turned.
        if (r.contact) {
            // The expected point is the mean of the three corners: for the blade through the
            // middle, z is (-60 - 60 + 60) / 3 = -20 from the crate's centre.
            EXPECT_LT(vec3::length(at - (r.a + r.b + r.d) / 3.0f), 1e-3f) << r.what;
        }
    }
}

// --- In the collision step ---------------------------------------------------

class breaking_blow_test : public breakable_test {
protected:
    void SetUp() override {
        breakable_test::SetUp();
        // The fighter's files must be written before the two fighters are loaded from them below.
        test_support::write_box_fighter(data_, "box");
        reference_.world = &world;
        reference_.cast = &cast_;
        // The collision step finds the world and the cast through this global; the old value is
        // kept so that later tests do not see a pointer into this one.
        saved_ = g_environment_reference;
        g_environment_reference = &reference_;
        g_blade_contacts.touching = {};
        g_blade_contacts.touched_by_hand = {};
        const vec3 c = crate_->body->polygonal_body::position;
        for (int32_t i = 0; i < 2; ++i) {
            auto f = test_support::stand_box_fighter("box", i, c + vec3{-80.0f, -30.0f, 0.0f});
            f->set_room(arena());
            cast_.actors[static_cast<size_t>(i)] = std::move(f);
        }
        cast_.count_actors();
    }
    void TearDown() override {
        // Undone in reverse: the global is put back, the fighters leave their room while the level
        // still stands, and only then do the cast and the level go.
        g_environment_reference = saved_;
        for (auto& f : cast_.actors)
            if (f != nullptr) f->set_room(nullptr);
        cast_.clear();
        breakable_test::TearDown();
    }
    // One step of the collision step for the one fighter swinging its sword
    // through the crate from the side, at the given speed.
    void swing(fighter& f, float speed) {
        weapon& w = *f.arm_controls[0].current_weapon;
        const vec3 c = crate_->body->polygonal_body::position;
        w.sweep.vertices[0].model = c + vec3{-60, 0, -10};
        w.sweep.vertices[1].model = c + vec3{-60, 0, 10};
        w.sweep.vertices[2].model = c + vec3{10, 0, 0};
        w.sweep.compute_plane();
        w.tip_motion = {speed, 0.0f, 0.0f};
        // Clears the hold left by an earlier bounce, so that the hand is free and any delay seen
        // afterwards is from this step.
        f.hand_contact_delay = {};
        actor* one[] = {&f};
        // Only the swinging fighter is passed in; the other stands on the same spot and would
        // otherwise be in the way of the blade.
        collision_step(one, 1);
    }

    environment_reference reference_{0, nullptr};
    environment_reference* saved_ = nullptr;
    cast cast_;
};

TEST_F(breaking_blow_test, a_blade_breaks_a_crate_only_hard_and_only_as_its_kind_allows) {
    fighter& hero = *cast_.actors[0];
    fighter& other = *cast_.actors[1];
    weapon& sword = *hero.arm_controls[0].current_weapon;
    sword.tip_motion = {2000.0f, 0.0f, 0.0f};
    // Makes sure the hard blow really is hard with this sword, so a crate that holds in the rows
    // below held because of its kind or the fighter.
    ASSERT_GT(sword.hit_damage(0, 0, 0, nullptr), 50.0f);
    struct row {
        const char* what;
        int32_t kind;
        bool by_hero;
        float breaks_things;
        float speed;
        bool broken;
    };
    const row rows[] = {
        {"anyone's hard blow", breakable::anyone, false, 1.0f, 2000.0f, true},
        {"a soft blow", breakable::anyone, true, 1.0f, 0.5f, false},
        {"a fighter too light to break things", breakable::anyone, true, 0.0f, 2000.0f, false},
        {"the hero, on a hero's crate", breakable::hero_only, true, 1.0f, 2000.0f, true},
        {"another, on a hero's crate", breakable::hero_only, false, 1.0f, 2000.0f, false},
        {"the hero, on a crate for others", breakable::not_the_hero, true, 1.0f, 2000.0f, false},
        {"another, on a crate for others", breakable::not_the_hero, false, 1.0f, 2000.0f, true},
        {"the hero, on a crate nobody breaks", breakable::nobody, true, 1.0f, 2000.0f, false},
        {"another, on a crate nobody breaks", breakable::nobody, false, 1.0f, 2000.0f, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The order matters: a row that broke the crate left the set taken, and a new break would
        // wait for it. The burst is stopped first, then the crate is made whole, and put back in
        // the room only if the break took it out.
        crate_->stop_burst();
        crate_->make(crate_->body);
        if (crate_->body->body_room == nullptr) arena()->add_fixture_public(crate_->body);
        crate_->kind = r.kind;
        fighter& f = r.by_hero ? hero : other;
        f.attributes->value(BREAKS_THINGS) = r.breaks_things;
        swing(f, r.speed);
        EXPECT_EQ(crate_->intact == 0, r.broken);
    }
}

TEST_F(breaking_blow_test, a_blade_moving_into_a_fixture_box_bounces_off_it) {
    fighter& f = *cast_.actors[0];
    ASSERT_EQ(world.add_fixture_box_for(crate_->body), 1);
    // With a crate nobody can break, the box stays in place for all the rows and a blow can only
    // bounce.
    crate_->kind = breakable::nobody;
    struct row {
        const char* what;
        float speed;
        int32_t seen_ago;
        bool bounced;
    };
    const row rows[] = {
        {"moving into it", 200.0f, 0, true},
        {"moving away", -200.0f, 0, false},
        {"in a room drawn the frame before", 200.0f, 1, true},
        {"in a room not drawn lately", 200.0f, 2, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Sets how many frames ago the room was last drawn. A difference of 0 or 1 still lets the
        // blade bounce, and 2 no longer does, though the blade and its speed are the same.
        arena()->frame_stamp = frame_stamp - r.seen_ago;
        swing(f, r.speed);
        // A bounce holds the hand for four steps.
        EXPECT_EQ(f.hand_contact_delay[0] == 4, r.bounced);
    }
}

}  // namespace
