// Loose objects: a severed limb flies off tumbling, streams blood until it
// rests on the floor, and goes with its actor; the list of 1024 never
// overruns.
#include "actors/free_weapon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "actors/blood_spray.h"
#include "actors/fighter.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "base/errors.h"
#include "base/global.h"
#include "host/files.h"
#include "render/polygon.h"
#include "tests/actors/flat_ground.h"
#include "tests/support/courtyard_view.h"
#include "tests/support/data_fixture.h"
#include "tests/support/golden_frame.h"
#include "tests/support/fighter_fixture.h"
#include "world/polygonal_body.h"
#include "world/room.h"

namespace {

using test_support::ground_world;

class free_weapon_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        reset_polygonal_body_registry();
        test_support::write_box_fighter(data_, "box");
        f_ = test_support::load_box_fighter("box");
        f_->position_ = {0.0f, 100.0f, 0.0f};
        f_->pose_limbs();
        f_->update_limb_transforms();
        seed_runtime_rand(7);
    }
    void TearDown() override {
        f_.reset();
        free_weapon::delete_all();
        g_blood_sprays.clear();
        reset_polygonal_body_registry();
        data_set_test::TearDown();
    }
    limb* row(int32_t r) { return f_->limb_table[static_cast<size_t>(r)]; }
    // Particles a spray took in since the last call (the ring holds 150).
    int32_t added(const blood_spray& s) {
        const int32_t n = (s.next_particle - last_next_ + blood_spray::capacity) % blood_spray::capacity;
        last_next_ = s.next_particle;
        return n;
    }
    ground_world world_;
    std::unique_ptr<fighter> f_;
    int32_t last_next_ = 0;
};

// A cut-off forearm flies off with half the cut's velocity in the actor's
// room, tumbles, streams 10 to 30 particles a step from its stump while it
// flies, and lies still on the floor once it comes to rest.
TEST_F(free_weapon_test, a_severed_limb_flies_streams_blood_and_comes_to_rest) {
    limb* forearm = row(limb_row::right_forearm);
    ASSERT_NE(forearm, nullptr);
    blood_spray* spray = g_blood_sprays.spawn(&world_.hall, forearm->body->position, {}, 1, 40, 0xffff, -1.0e6f,
                                              g_frames_per_second * 10, blood_spray::fading);
    ASSERT_NE(spray, nullptr);
    last_next_ = spray->next_particle;
    f_->sever_limb(forearm, 200.0f, 300.0f, 0.0f, spray, 40);
    EXPECT_EQ(row(limb_row::right_forearm), nullptr);
    ASSERT_EQ(g_free_weapons.count, 1);
    free_weapon& w = *g_free_weapons.entries[0];
    EXPECT_EQ(w.model_limb, forearm);
    EXPECT_EQ(w.velocity, (vec3{100.0f, 150.0f, 0.0f}));
    EXPECT_EQ(w.motion.test_bit(free_weapon::flag_loose_limb), 1);
    EXPECT_TRUE(w.kind == 4 || w.kind == 5);
    EXPECT_EQ(w.spray, spray);

    int32_t steps = 0, bounces = 0;
    for (; steps < 400 && w.motion.test_bit(moving_object::flag_moving) != 0; ++steps) {
        const int32_t contact = w.update();
        bounces += contact & 1;
        if (w.motion.test_bit(moving_object::flag_moving) != 0) {
            const int32_t n = added(*spray);
            EXPECT_TRUE(n >= 10 && n <= 30 && n % 5 == 0) << n << " at step " << steps;
        }
    }
    ASSERT_LT(steps, 400) << "the limb never came to rest";
    EXPECT_GT(bounces, 0);
    EXPECT_EQ(w.spray, nullptr);
    added(*spray);
    w.update();
    EXPECT_EQ(added(*spray), 0) << "a limb at rest streams nothing";
    // The limb is posed where the object lies, near the floor.
    EXPECT_EQ(forearm->body->position, w.position_);
    EXPECT_GE(w.position_.y, 0.0f);
    EXPECT_LT(w.position_.y, 20.0f);
    EXPECT_TRUE(std::isfinite(forearm->body->position.x));
}

// The tumble: whole 256ths only, so a rate whose step is below 1 never
// turns; a bounce keeps 60 % of the rates; below 0.1 of speed they stop.
TEST_F(free_weapon_test, spin_steps_in_whole_256ths_and_slows_on_bounces) {
    free_weapon* w = free_weapon::from_limb(row(limb_row::left_hand), 0u, {}, &world_.hall, -1);
    ASSERT_NE(w, nullptr);
    w->spin_rates = {1.0f, 1.2f, -20.0f};
    w->velocity = {5.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < 10; ++i) w->update();
    EXPECT_EQ(w->spin_angles.x, 0.0f) << "1 x 18 / 23.4 is below a whole step";
    EXPECT_EQ(w->spin_angles.y, 0.0f) << "and so is 1.2 x 18 / 23.4";
    // -20 x 18 / 23.4 = -15.38: -15 wraps to 241, then 241 - 15.38 truncates
    // to 225, a whole 16 less, and so on.
    EXPECT_EQ(w->spin_angles.z, 241.0f - 9.0f * 16.0f);
    w->velocity = {0.05f, 0.0f, 0.0f};
    w->update();
    EXPECT_EQ(w->spin_rates, vec3{});
}

// Rooms not drawn in the last frame keep their objects still; an object
// without a room always steps; a held one never.
TEST_F(free_weapon_test, only_objects_of_rooms_drawn_last_frame_step) {
    free_weapon* seen = free_weapon::make_loose_limb(row(limb_row::left_hand), 0.0f, 0.0f, 0.0f, &world_.hall);
    free_weapon* held = free_weapon::make_loose_limb(row(limb_row::right_hand), 0.0f, 0.0f, 0.0f, &world_.hall);
    ASSERT_NE(seen, nullptr);
    ASSERT_NE(held, nullptr);
    held->held = 1;
    const vec3 a = seen->position_, b = held->position_;
    const int32_t stamp = frame_stamp;
    frame_stamp = 10;
    world_.hall.frame_stamp = 8;
    free_weapon::update_all();
    EXPECT_EQ(seen->position_, a) << "its room was not drawn";
    world_.hall.frame_stamp = 9;
    free_weapon::update_all();
    EXPECT_LT(seen->position_.y, a.y);
    EXPECT_EQ(held->position_, b);
    frame_stamp = stamp;
}

// The 1025th object is refused and nothing overruns; deleting one closes
// the gap in order; an actor's end takes its severed limbs' objects along.
TEST_F(free_weapon_test, the_list_holds_1024_and_objects_go_with_their_limbs) {
    limb* hand = row(limb_row::left_hand);
    std::vector<free_weapon*> made;
    for (int32_t i = 0; i < free_weapon::list_capacity; ++i) made.push_back(free_weapon::from_limb(hand, 0u, {}, nullptr, -1));
    EXPECT_EQ(g_free_weapons.count, free_weapon::list_capacity);
    EXPECT_EQ(free_weapon::from_limb(hand, 0u, {}, nullptr, -1), nullptr);
    EXPECT_THROW(free_weapon{}, std::length_error);
    delete made[1];
    EXPECT_EQ(g_free_weapons.entries[1], made[2]);
    EXPECT_EQ(g_free_weapons.count, free_weapon::list_capacity - 1);
    free_weapon::delete_made_from(hand);
    EXPECT_EQ(g_free_weapons.count, 0);

    f_->sever_limb(row(limb_row::head), 0.0f, 0.0f, 0.0f, nullptr, 0);
    ASSERT_EQ(g_free_weapons.count, 1);
    f_.reset();
    EXPECT_EQ(g_free_weapons.count, 0);
}

// The stream leaves the limb at its joint end: the axis on which the
// bounds' centre lies farthest out, pointing back toward the joint.
TEST_F(free_weapon_test, the_stream_points_back_toward_the_joint) {
    for (int32_t r : {limb_row::right_forearm, limb_row::head, limb_row::left_thigh}) {
        limb* l = row(r);
        ASSERT_NE(l, nullptr);
        vec3 lo{}, hi{};
        l->body->local_min(lo);
        l->body->local_max(hi);
        const vec3 c = lo + hi;
        free_weapon* w = free_weapon::from_limb(l, 0u, {}, nullptr, -1);
        ASSERT_NE(w, nullptr);
        w->attach_spray(nullptr, 3);
        EXPECT_FLOAT_EQ(vec3::length(w->spray_dir), 1.0f) << r;
        EXPECT_LE(vec3::dot(w->spray_dir, c), 0.0f) << r;
    }
}

// --- The save record ----------------------------------------------------------

class free_weapon_record_test : public free_weapon_test {
protected:
    // A cut-off forearm in flight, a few steps on, pinned by a script.
    free_weapon& flying_forearm() {
        f_->sever_limb(row(limb_row::right_forearm), 200.0f, 300.0f, 50.0f, nullptr, 0);
        free_weapon& w = *g_free_weapons.entries[0];
        for (int32_t i = 0; i < 3; ++i) w.update();
        w.script_at = {1.5f, -2.0f, 3.25f};
        w.ref_entity_id = 77;
        return w;
    }
    std::string path(const char* name) const { return (folder_.path() / name).string(); }
    std::array<uint8_t, free_weapon::record_size> own_record(const free_weapon& w) const {
        std::array<uint8_t, free_weapon::record_size> bytes{};
        w.save_record(bytes);
        return bytes;
    }
    std::array<class room*, 2> rooms_{nullptr, &world_.hall};
};

// What the save writes comes back whole: the moving object, the rebuilt
// model from its file with the limb's material and id, the script place;
// saved again it gives the same bytes.
TEST_F(free_weapon_record_test, a_saved_free_weapon_restores_whole) {
    free_weapon& w = flying_forearm();
    ASSERT_TRUE(w.is_saved());
    const std::string model = w.model_limb->body->name.data();
    const int32_t material = w.model_limb->material.index;
    const auto first = own_record(w);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.data())), model);
    EXPECT_STREQ(reinterpret_cast<const char*>(first.data() + 32), "RIGHT_FOREARM");
    EXPECT_EQ(first[64], material);
    for (size_t i = 68; i < 76; ++i) EXPECT_EQ(first[i], 0) << i;
    EXPECT_EQ(first[92], 77) << "the entity id closes the record";
    {
        host::file_stream out;
        ASSERT_TRUE(out.open(path("save"), "wb"));
        w.save(out, rooms_);
    }
    const vec3 at = w.position_, v = w.velocity, spin = w.spin_rates;
    const uint32_t flags = w.motion.bits();
    free_weapon::delete_all();

    auto* back = new free_weapon();
    host::file_stream in;
    ASSERT_TRUE(in.open(path("save"), "rb"));
    back->restore(in, rooms_);
    EXPECT_EQ(in.getc(), EOF) << "164 + 96 bytes, no more";
    ASSERT_NE(back->model_limb, nullptr);
    ASSERT_NE(back->model_limb->body, nullptr);
    EXPECT_EQ(std::string(back->model_limb->body->name.data()), model);
    EXPECT_EQ(back->model_limb->material.index, material);
    EXPECT_EQ(back->model_limb->id, limb_row::right_forearm);
    EXPECT_EQ(back->model_limb->body->position, at);
    EXPECT_EQ(back->position_, at);
    EXPECT_EQ(back->velocity, v);
    EXPECT_EQ(back->spin_rates, spin);
    EXPECT_EQ(back->motion.bits(), flags);
    EXPECT_EQ(back->room(), &world_.hall);
    EXPECT_EQ(back->script_at, (vec3{1.5f, -2.0f, 3.25f}));
    EXPECT_EQ(back->ref_entity_id, 77);
    EXPECT_EQ(back->is_attached(), 0);
    EXPECT_EQ(back->spray, nullptr);
    EXPECT_EQ(own_record(*back), first);
    // It flies on from where it was.
    back->update();
    EXPECT_NE(back->position_, at);
    EXPECT_TRUE(std::isfinite(back->model_limb->body->position.y));
}

// Every field the reader trusts is checked; a bad record changes nothing.
TEST_F(free_weapon_record_test, a_bad_record_is_refused_before_anything_changes) {
    const auto good = own_record(flying_forearm());
    using bytes = std::array<uint8_t, free_weapon::record_size>;
    const auto put = [](bytes& b, size_t at, uint32_t v) {
        for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    const struct {
        const char* what;
        void (*spoil)(bytes&, decltype(put)&);
    } cases[] = {
        {"a model name without its zero", [](bytes& b, decltype(put)&) { std::memset(b.data(), 'a', 32); }},
        {"a limb name without its zero", [](bytes& b, decltype(put)&) { std::memset(b.data() + 32, 'a', 32); }},
        {"no model name", [](bytes& b, decltype(put)&) { b[0] = 0; }},
        {"a model file that is not there", [](bytes& b, decltype(put)&) { std::memcpy(b.data(), "box\\gone.off", 13); }},
        {"a name climbing out of the data", [](bytes& b, decltype(put)&) { std::memcpy(b.data(), "..\\x.off", 9); }},
        {"material 9", [](bytes& b, decltype(put)& p) { p(b, 64, 9); }},
        {"material -1", [](bytes& b, decltype(put)& p) { p(b, 64, 0xffffffffu); }},
        {"a relative flag of 2", [](bytes& b, decltype(put)& p) { p(b, 88, 2); }},
        {"a place that is no number", [](bytes& b, decltype(put)& p) { p(b, 80, 0x7fc00000u); }},
    };
    free_weapon::delete_all();
    for (const auto& c : cases) {
        bytes bad = good;
        c.spoil(bad, put);
        free_weapon blank;
        try {
            blank.restore_record(bad);
            ADD_FAILURE() << c.what << " was taken";
        } catch (const file_error& e) {
            EXPECT_STREQ(e.what(), "Save game corrupt.") << c.what;
        }
        EXPECT_EQ(blank.model_limb, nullptr) << c.what;
        EXPECT_EQ(blank.ref_entity_id, -1) << c.what;
    }
    // A file that ends inside the free weapon's own bytes.
    {
        host::file_stream out;
        ASSERT_TRUE(out.open(path("short"), "wb"));
        const std::array<uint8_t, moving_object::record_size + 50> cut{};
        out.write(cut.data(), cut.size());
    }
    free_weapon blank;
    host::file_stream in;
    ASSERT_TRUE(in.open(path("short"), "rb"));
    EXPECT_THROW(blank.restore(in, rooms_), file_error);
    EXPECT_EQ(blank.model_limb, nullptr);
}

// The section of the saved game: a count and the records of the objects the
// save keeps, read back into as many new objects; a count the list cannot
// hold, or none at all, is refused.
TEST_F(free_weapon_record_test, the_section_keeps_what_the_save_keeps_and_refuses_a_bad_count) {
    flying_forearm();
    f_->sever_limb(row(limb_row::left_forearm), 0.0f, 0.0f, 0.0f, nullptr, 0);
    g_free_weapons.entries[1]->held = 1;
    {
        host::file_stream out;
        ASSERT_TRUE(out.open(path("section"), "wb"));
        free_weapon::save_all(out, rooms_);
    }
    EXPECT_EQ(std::filesystem::file_size(path("section")), 4u + 164u + 96u) << "the held one is left out";
    free_weapon::delete_all();
    {
        host::file_stream in;
        ASSERT_TRUE(in.open(path("section"), "rb"));
        free_weapon::restore_all(in, rooms_);
    }
    ASSERT_EQ(g_free_weapons.count, 1);
    EXPECT_EQ(g_free_weapons.entries[0]->model_limb->id, limb_row::right_forearm);
    free_weapon::delete_all();

    for (const std::string& bytes : {std::string("\x01\x04", 2), std::string("\x01\x04\x00\x00", 4),
                                     std::string("\xff\xff\xff\xff", 4)}) {
        {
            host::file_stream out;
            ASSERT_TRUE(out.open(path("bad"), "wb"));
            out.write(bytes.data(), bytes.size());
        }
        host::file_stream in;
        ASSERT_TRUE(in.open(path("bad"), "rb"));
        try {
            free_weapon::restore_all(in, rooms_);
            ADD_FAILURE() << bytes.size();
        } catch (const file_error& e) {
            EXPECT_STREQ(e.what(), "Restore file corrupt.");
        }
        EXPECT_EQ(g_free_weapons.count, 0);
    }
}

// Held objects and objects whose names would not fit stay out of the save.
TEST_F(free_weapon_record_test, held_objects_and_long_names_are_not_saved) {
    free_weapon& w = flying_forearm();
    w.held = 1;
    EXPECT_FALSE(w.is_saved());
    std::array<uint8_t, free_weapon::record_size> out{};
    EXPECT_THROW(w.save_record(out), file_error);
    w.held = 0;
    ASSERT_TRUE(w.is_saved());
    std::memset(w.model_limb->body->name.data(), 'a', 32);
    w.model_limb->body->name[32] = 0;
    EXPECT_FALSE(w.is_saved()) << "32 characters leave no room for the zero";
    EXPECT_FALSE(free_weapon{}.is_saved()) << "nothing to save without a model";
}

// The orc's sword arm, cut off at the shoulder, flies off bleeding, bounces
// and comes to rest on the flagstones beside the orc.
using free_weapon_golden_frame = test_support::courtyard_view_test;

TEST_F(free_weapon_golden_frame, a_cut_off_arm_lies_on_the_floor_beside_its_fighter) {
    colour_the_level();
    ground_world flagstones(arena());
    seed_runtime_rand(34);
    auto orc = test_support::load_sample_fighter("orc", 1);
    orc->position_ = {20.0f, 101.0f, 135.0f};
    orc->angles = {30, 0, 0};
    orc->orientation_.set(orc->angles[0], orc->angles[1], orc->angles[2]);
    orc->pose_limbs();
    orc->update_limb_transforms();
    limb* arm = orc->limb_table[limb_row::right_bicep];
    ASSERT_NE(arm, nullptr);
    blood_spray* wound = g_blood_sprays.spawn(arena(), arm->body->position, {0.0f, 200.0f, 0.0f}, 60,
                                              orc->blood_color(), 0xffff, 0.0f, g_frames_per_second * 10,
                                              blood_spray::fading);
    orc->sever_limb(arm, -200.0f, 200.0f, -40.0f, wound, orc->blood_color());
    ASSERT_EQ(g_free_weapons.count, 1);
    free_weapon& loose = *g_free_weapons.entries[0];
    EXPECT_EQ(loose.room(), arena());
    int32_t steps = 0;
    for (; steps < 200 && loose.motion.test_bit(moving_object::flag_moving) != 0; ++steps) {
        free_weapon::update_all();
        g_blood_sprays.update_all();
    }
    ASSERT_LT(steps, 200);
    // A few steps more: the last of the stream falls.
    for (int32_t i = 0; i < 6; ++i) g_blood_sprays.update_all();
    EXPECT_LT(loose.position_.y, 30.0f);
    EXPECT_LT(vec3::length(loose.position_ - orc->position_), 300.0f);
    const std::vector<uint8_t> pixels = draw({0.0f, 140.0f, 420.0f}, {0, 0, 8}, {orc.get()});
    EXPECT_TRUE(test_support::matches_golden_frame("golden_cut_off_arm_on_the_floor", pixels, width, height, palette,
                                                   0x1259dbda03ce361full));
    free_weapon::delete_all();
    g_blood_sprays.clear();
}

}  // namespace
