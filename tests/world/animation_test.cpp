// The .vue reader and its tracks, and the animation list: keys and frames as
// read, the axis change, evaluation, sharing, looping and the refused files.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "base/data_file.h"
#include "base/errors.h"
#include "base/math/so3.h"
#include "tests/support/data_fixture.h"
#include "tools/writers/vue_writer.h"
#include "world/animation.h"

namespace {

// Writes small .vue texts into the test data set, loads them and compares the resulting objects,
// keys and frames with what was written. Evaluating an object leaves the pose in its current key,
// and the tests read it from there; channels[1][0] is the height. Playback goes through play and
// update, either on one animation or on the whole list. That list is global, so it is emptied
// before and after each test, and the trig table is built once, by whichever test comes first.
class animation_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        if (!so3_trig_table_built()) build_so3_trig_table();
        the_animation_list().clear();
    }
    void TearDown() override {
        the_animation_list().clear();
        data_set_test::TearDown();
    }
    // The animation is loaded on its own and never enters the list, so the caller owns it and no
    // other load can share its keys.
    std::unique_ptr<animation> read(const std::string& file, const std::string& text) {
        write_data(file, text);
        auto a = std::make_unique<animation>();
        a->load(file.c_str(), "a", 0);
        return a;
    }
    // A lever rising by 10 a frame over frames 0 to n - 1.
    static std::string rising(int n, const char* object = "lever.off") {
        std::vector<writers::vue_frame> frames;
        // Frame i stands at y = 10 * i without any turn, so evaluating at frame 2 should give 20.
        for (int i = 0; i < n; ++i)
            frames.push_back({i, {{object, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.0f, 10.0f * i, 0.0f}}}});
        return writers::vue_text(frames);
    }
};

TEST_F(animation_test, keys_keep_file_order_and_names_are_completed) {
    const auto a = read("t.vue",
                        "VERSION 1\n"
                        "transform door 1 0 0 0 1 0 0 0 1 0 0 0\n"
                        "obtiv 5\n"
                        "transform \"c:\\models\\door\" 1 0 0 0 1 0 0 0 1 0 0 0\n"
                        "unknown line\n"
                        "obtiv 2\n"
                        "transform DOOR 1 0 0 0 1 0 0 0 1 0 0 0\n"
                        "transform crate.box 1 0 0 0 1 0 0 0 1 0 0 0\n");
    EXPECT_EQ(a->kind, 1);
    // One more than the highest frame, 5, although the last obtiv in the file is 2.
    EXPECT_EQ(a->frame_count, 6);
    // The plain name, the quoted path and the capitals all mean one object: the folder is dropped
    // and case ignored. A name without an extension gets .OFF, while crate.box keeps its own.
    ASSERT_EQ(a->objects.size(), 2u);
    EXPECT_STREQ(a->objects[0]->name.data(), "door.OFF");
    EXPECT_STREQ(a->objects[1]->name.data(), "crate.box");
    const auto& keys = a->objects[0]->keys;
    ASSERT_EQ(a->objects[0]->key_count, 3);
    // A transform ahead of the first obtiv gets frame -9999, and 5 stays before 2 because keys are
    // not sorted.
    const int expected[] = {-9999, 5, 2};
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(keys[i]->frame, expected[i]) << i;
}

TEST_F(animation_test, a_pose_comes_back_in_world_axes) {
    // The pose is given in world axes. The writer turns it into the file's axes and load turns it
    // back, so the key must equal the pose that went in.
    const writers::vue_pose pose{"door.off", writers::vue_rotation(1, 0.5f), {60.0f, 120.0f, -30.0f}};
    const auto a = read("p.vue", writers::vue_text({{0, {pose}}}));
    const animation_key& k = *a->objects.at(0)->keys.at(0);
    for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(k.orientation.m[i], pose.rotation[i], 1e-5f) << i;
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(k.channels[i][0], pose.position[i], 1e-3f) << i;
}

TEST_F(animation_test, the_side_corrections_wrap_the_matrix) {
    // A left correction of a quarter turn about the file's z turns the key.
    const auto a = read("c.vue",
                        "VERSION 1\nobtiv 0\n"
                        "leftxform 0 1 0 -1 0 0 0 0 1 0 0 0\n"
                        "transform door 1 0 0 0 1 0 0 0 1 0 0 0\n");
    // The transform itself is the identity, so the key shows the correction alone.
    const animation_key& k = *a->objects.at(0)->keys.at(0);
    // S L S: the file's z is the world's y, and x is negated on both sides.
    const float expected[] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(k.orientation.m[i], expected[i], 1e-6f) << i;
}

TEST_F(animation_test, tracks_evaluate_at_and_between_their_keys) {
    const auto a = read("r.vue", rising(4));
    animation_object& o = *a->objects.at(0);
    // Keys lie at frames 0 to 3. A frame before the first key holds the first pose and one past
    // the last holds the last, so -3 gives 0 and 9 gives 30.
    const struct {
        float frame, y;
    } at_keys[] = {{-3.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 10.0f}, {3.0f, 30.0f}, {9.0f, 30.0f}};
    for (const auto& c : at_keys) {
        o.evaluate(c.frame);
        EXPECT_NEAR(o.current.channels[1][0], c.y, 1e-3f) << c.frame;
    }
    // Starts below the first height, 0. Between keys the curve need not be straight, so the test
    // asks only that the height never falls.
    float last = -1.0f;
    for (float f = 0.0f; f <= 3.0f; f += 0.25f) {
        o.evaluate(f);
        const float y = o.current.channels[1][0];
        EXPECT_GE(y, last) << f;
        EXPECT_TRUE(std::isfinite(y));
        last = y;
    }
}

TEST_F(animation_test, a_single_key_or_equal_frames_hold_still) {
    const auto one = read("one.vue", rising(1));
    // Both keys lie at frame 3, so the time between them is 0, and dividing by it would give a
    // value that is not finite.
    const auto same = read("same.vue",
                           "VERSION 1\nobtiv 3\ntransform d 1 0 0 0 1 0 0 0 1 0 0 1\n"
                           "transform d 1 0 0 0 1 0 0 0 1 0 0 2\n");
    for (float f : {-5.0f, 0.0f, 3.0f, 100.0f}) {
        one->objects[0]->evaluate(f);
        EXPECT_FLOAT_EQ(one->objects[0]->current.channels[1][0], 0.0f) << f;
        same->objects[0]->evaluate(f);
        EXPECT_TRUE(std::isfinite(same->objects[0]->current.channels[1][0])) << f;
    }
}

TEST_F(animation_test, refused_files_name_themselves) {
    std::string many = "VERSION 1\nobtiv 0\n";
    // The loop runs key_capacity + 1 times, one key more than an object can hold.
    for (int i = 0; i <= animation_object::key_capacity; ++i) many += "transform d 1 0 0 0 1 0 0 0 1 0 0 0\n";
    const struct {
        const char* file;
        std::string text;
        const char* error;
    } cases[] = {
        {"bad.vue", "VERSON 1\n", "bad.vue is not a valid format."},
        {"bad.abc", "VERSION 1\n", "bad.abc is not a valid animation file."},
        {"many.vue", many, "many.vue has too many keys."},
        {"cut.vue", "VERSION\n", "Premature end of file: cut.vue"},
    };
    for (const auto& c : cases) {
        write_data(c.file, c.text);
        animation a;
        try {
            a.load(c.file, "x", 0);
            // Reached only if load accepted the file. The failure is noted and the remaining cases
            // still run.
            ADD_FAILURE() << c.file;
        } catch (const file_error& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST_F(animation_test, a_scene_file_gives_no_objects) {
    animation a;
    // This test writes no such file: the name alone must give kind 0, with no objects and no
    // error.
    a.load("scene.lws", "s", 0);
    EXPECT_EQ(a.kind, 0);
    EXPECT_TRUE(a.objects.empty());
}

TEST_F(animation_test, a_file_loaded_twice_shares_its_keys_while_either_lives) {
    animation_list& list = the_animation_list();
    write_data("s.vue", rising(3));
    auto first = std::make_unique<animation>();
    first->load("s.vue", "first", 0);
    animation* a = list.add(std::move(first), 0);
    auto second = std::make_unique<animation>();
    second->load("S.VUE", "second", 0);
    // The second argument decides who survives purge_unowned: 0 goes, 1 stays.
    animation* b = list.add(std::move(second), 1);
    EXPECT_EQ(a->owns_data, 1);
    EXPECT_EQ(b->owns_data, 0);
    EXPECT_EQ(b->source, a);
    ASSERT_EQ(b->objects.size(), 1u);
    // The keys are held by pointer, so equality here means the very same keys and not copies with
    // equal values.
    EXPECT_EQ(b->objects[0]->keys, a->objects[0]->keys);
    EXPECT_EQ(list.find("SECOND"), b);
    EXPECT_EQ(list.find_file("s.vue"), a);
    // The script's animation goes with the level; the sharer keeps the keys.
    list.purge_unowned();
    ASSERT_EQ(list.count(), 1);
    // The source has been destroyed, so the link to it must be cleared. From here on a may not be
    // used.
    EXPECT_EQ(b->source, nullptr);
    b->objects[0]->evaluate(2.0f);
    EXPECT_NEAR(b->objects[0]->current.channels[1][0], 20.0f, 1e-3f);
}

TEST_F(animation_test, a_looping_animation_ends_only_after_stop_loop) {
    write_data("l.vue", rising(6));
    animation* a = the_animation_list().add(std::make_unique<animation>(), 0);
    a->load("l.vue", "loop", 0);
    // The file has frames 0 to 5, so the loop leaves out both ends and a frame outside 1 to 4
    // would show.
    a->set_loop(1, 4);
    a->play();
    for (int i = 0; i < 40; ++i) {
        the_animation_list().update_all();
        ASSERT_EQ(a->playing, 1) << i;
        ASSERT_GE(a->current_frame, 1);
        ASSERT_LE(a->current_frame, 4);
    }
    a->stop_loop();
    int steps = 0;
    // The limit of 100 keeps the test from hanging should the animation never end.
    while (a->playing != 0 && steps < 100) {
        a->update();
        ++steps;
    }
    EXPECT_EQ(a->playing, 0);
    // Playback ends on frame_count, 6 here, one past the last key at frame 5.
    EXPECT_EQ(a->current_frame, a->frame_count);
    EXPECT_LE(steps, a->frame_count);
}

TEST_F(animation_test, a_held_end_stops_three_frames_early) {
    write_data("h.vue", rising(10));
    animation a;
    a.load("h.vue", "held", 0);
    a.hold_end = 1;
    a.play();
    while (a.playing != 0) a.update();
    // Ten frames give a frame_count of 10, so the animation stops at 7.
    EXPECT_EQ(a.current_frame, a.frame_count - 3);
}

}  // namespace
