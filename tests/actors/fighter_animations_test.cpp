// The fighter's own animations: which files load, playing on the limbs with
// the lead keys (and not growing when played again), the release at the end,
// idle animations and the clean-up with the fighter.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "actors/fighter.h"
#include "actors/limb.h"
#include "actors/limb_names.h"
#include "base/data_file.h"
#include "host/registry_store.h"
#include "tests/support/data_fixture.h"
#include "tests/support/fighter_fixture.h"
#include "tools/writers/vue_writer.h"
#include "world/animation.h"
#include "world/polygonal_body.h"

namespace {

// Gives a box fighter two short recordings, one for death animation kind 0 and one for kind 2,
// while the files of kinds 1 and 3 stay absent. Each test loads the death animations itself.
class fighter_animations_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        reset_polygonal_body_registry();
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
        // The animation list is shared by the whole program, so it is emptied before and after
        // each test; the counts and lookups below rely on that.
        the_animation_list().clear();
        writers::att_file att;
        att.lines = {{"STANCE_DEFAULT_OFFSET_X", "=", 4.0f}};
        test_support::write_box_fighter(data_, "box", test_support::box_fighter_body(),
                                        test_support::box_fighter_stats(), att);
        // The body tips forward and rises again over eight frames.
        std::vector<writers::vue_frame> frames;
        for (int i = 0; i < 8; ++i) {
            // Gives leans of 0, 0.1, 0.2, 0.3, 0.3, 0.2, 0.1 and 0, so the recording starts and
            // ends upright.
            const float lean = 0.1f * static_cast<float>(i < 4 ? i : 7 - i);
            // The waist stays at 40 and the head at 100. The height test relies on both: on the 40
            // for a lying body and on the 60 between them for a standing one.
            frames.push_back({i,
                              {{"WAIST", writers::vue_rotation(0, lean), {0.0f, 40.0f, 0.0f}},
                               {"HEAD", writers::vue_rotation(0, lean), {0.0f, 100.0f, 10.0f * lean}}}});
        }
        // Both files hold the same frames, so any difference in how they play comes from their
        // kind and not from the recording.
        write_data("box/getup_f.vue", writers::vue_text(frames));
        write_data("box/crshdeth.vue", writers::vue_text(frames));
        f = test_support::load_box_fighter("box");
        f->load(0, 0);
        f->state_word = 1;
    }
    void TearDown() override {
        // The fighter goes before the list is cleared, because its clean-up reaches into
        // animations the list owns.
        f.reset();
        the_animation_list().clear();
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
        reset_polygonal_body_registry();
        data_set_test::TearDown();
    }
    std::unique_ptr<fighter> f;
};

TEST_F(fighter_animations_test, only_the_files_present_load_and_the_deaths_hold_their_end) {
    f->load_death_animations();
    const struct {
        int32_t kind;
        bool loaded, held;
    } cases[] = {{0, true, false}, {1, false, false}, {2, true, true}, {3, false, false}};
    for (const auto& k : cases) {
        animation* a = f->death_animations[static_cast<size_t>(k.kind)];
        EXPECT_EQ(a != nullptr, k.loaded) << k.kind;
        if (a != nullptr) {
            EXPECT_EQ(a->hold_end != 0, k.held) << k.kind;
        }
        if (!k.loaded) {
            // A kind without a file has a null entry, and playing it must report false.
            EXPECT_FALSE(f->play_death_animation(k.kind)) << k.kind;
        }
    }
    // Both limbs found their tracks.
    animation& getup = *f->death_animations[0];
    EXPECT_EQ(getup.bound_to_limbs, 1);
    for (const auto& o : getup.objects) EXPECT_NE(o->driven_limb, nullptr) << o->name.data();
}

TEST_F(fighter_animations_test, playing_again_does_not_grow_and_the_end_releases_the_fighter) {
    f->load_death_animations();
    animation& a = *f->death_animations[0];
    ASSERT_TRUE(f->play_death_animation(0));
    // Taken after the first play, which has already added the lead keys, so the second play is
    // measured against the full length.
    const int32_t frames = a.frame_count;
    const int32_t keys = a.objects[0]->key_count;
    EXPECT_EQ(f->external_animation, 1);
    // One step off frame 0, so the second play also has to rewind.
    a.update();
    ASSERT_TRUE(f->play_death_animation(0));
    EXPECT_EQ(a.frame_count, frames);
    EXPECT_EQ(a.objects[0]->key_count, keys);
    EXPECT_EQ(a.current_frame, 0);
    int32_t steps = 0;
    // The bound of 100 ends the test if the animation never stops by itself.
    while (a.playing != 0 && steps < 100) {
        the_animation_list().update_all();
        ++steps;
        for (float v : f->limb_table[limb_row::head]->body->orientation.m) ASSERT_TRUE(std::isfinite(v));
    }
    EXPECT_EQ(a.playing, 0);
    // Each update takes one frame, and the last of them also stops the animation and releases the
    // fighter.
    EXPECT_EQ(steps, frames);
    EXPECT_EQ(f->external_animation, 0);
    EXPECT_EQ(f->pose_reset, 1);
}

TEST_F(fighter_animations_test, a_get_up_ends_at_the_standing_height_and_a_death_where_it_was_recorded) {
    f->load_death_animations();
    const struct {
        int32_t kind;
        bool stands;
    } cases[] = {{0, true}, {2, false}};
    for (const auto& k : cases) {
        animation& a = *f->death_animations[static_cast<size_t>(k.kind)];
        ASSERT_TRUE(f->play_death_animation(k.kind));
        // Eight recorded frames, delayed by the four of the lead-in; the
        // lead-out three frames after the last.
        for (const auto& o : a.objects) {
            ASSERT_GE(o->keys.size(), 3u);
            // The last recorded frame is 7; the lead-in moves it to 11 and the lead-out key
            // follows at 14.
            EXPECT_EQ(o->keys.back()->frame, 7 + 4 + 3) << o->name.data();
            for (size_t i = 1; i < o->keys.size(); ++i) EXPECT_LT(o->keys[i - 1]->frame, o->keys[i]->frame) << i;
        }
        const float standing = f->floor_height() + f->stand_height;
        // The recorded waist height of 40, measured from where the animation was started.
        const float lying = a.origin.y + 40.0f;
        while (a.playing != 0 && a.current_frame < a.frame_count - 1 - 3 * a.hold_end) a.update();
        // The loop stops a held animation three frames sooner, at its last recorded pose, and the
        // other one at its last frame. Both must still be playing, since the end releases the
        // limbs and the heights would no longer be the animation's.
        ASSERT_EQ(a.playing, 1) << k.kind;
        const float waist = f->limb_table[limb_row::waist]->body->position.y;
        const float head = f->limb_table[limb_row::head]->body->position.y;
        if (k.stands) {
            // The lead-out is reached before the end; the head keeps its
            // height over the waist.
            EXPECT_NEAR(waist, standing, 0.01f);
            EXPECT_NEAR(head - waist, 60.0f, 0.01f);
        } else {
            EXPECT_NEAR(waist, lying, 0.5f);
        }
        while (a.playing != 0) a.update();
    }
}

TEST_F(fighter_animations_test, a_second_animation_on_the_fighter_stops_the_first) {
    f->load_death_animations();
    ASSERT_TRUE(f->play_death_animation(0));
    ASSERT_TRUE(f->play_death_animation(2));
    EXPECT_EQ(f->death_animations[0]->playing, 0);
    // Both animations belong to the same fighter, so the lookup has to return the one now playing,
    // not the first one loaded.
    EXPECT_EQ(the_animation_list().find_for_actor(f.get()), f->death_animations[2]);
}

TEST_F(fighter_animations_test, idle_animations_are_counted_up_to_six) {
    write_data("idle.vue", "VERSION 1\nobtiv 0\ntransform HEAD 1 0 0 0 1 0 0 0 1 0 0 0\n");
    // Seven animations are offered, idle0 to idle6. The seventh exists in the list like the
    // others, so only the limit of six can turn it down.
    for (int i = 0; i < 7; ++i) {
        auto a = std::make_unique<animation>();
        a->load("idle.vue", ("idle" + std::to_string(i)).c_str(), 1);
        the_animation_list().add(std::move(a), 0);
        EXPECT_EQ(f->add_idle_animation(("idle" + std::to_string(i)).c_str(), 1.0f), i < 6) << i;
    }
    EXPECT_EQ(f->idle_count, 6);
    EXPECT_FALSE(f->add_idle_animation("no such", 1.0f));
}

TEST_F(fighter_animations_test, a_deleted_fighter_leaves_no_animation_bound_to_it) {
    f->load_death_animations();
    write_data("idle.vue", "VERSION 1\nobtiv 0\ntransform HEAD 1 0 0 0 1 0 0 0 1 0 0 0\n");
    // The list owns the animation and add returns a plain pointer to it, which therefore stays
    // valid after the fighter is deleted.
    animation* idle = the_animation_list().add(std::make_unique<animation>(), 0);
    idle->load("idle.vue", "idle", 1);
    ASSERT_TRUE(f->add_idle_animation("idle", 1.0f));
    idle->play();
    f.reset();
    // Only the idle animation is left: the death animations went with the fighter they were loaded
    // for.
    ASSERT_EQ(the_animation_list().count(), 1);
    EXPECT_EQ(idle->actor_count, 0);
    EXPECT_EQ(idle->playing, 0);
    // One more update after the deletion, as a pointer still held to the fighter would be used
    // here.
    the_animation_list().update_all();
}

}  // namespace
