// Sound events on the memory sound device: what plays after the statement,
// whether its thread waits, and what killing the thread does to the sound;
// the regions of a regional sound; a looping sound relative to "$trigger"
// after its thread is gone; and the faults of the statements.
#include <gtest/gtest.h>

#include <string>

#include "platform/positional_sound.h"
#include "platform/sound_system.h"
#include "tests/events/script_fixture.h"
#include "tests/support/sound_fixture.h"
#include "world/moving_object.h"

namespace {

using sound_script_test = test_support::script_test_on<test_support::sound_test>;

class sound_events_test : public sound_script_test {
protected:
    void SetUp() override {
        sound_script_test::SetUp();
        // Two seconds of sound, and a short one of a tenth of a second.
        write_wav("sounds/long.wav", test_support::ramp(44100));
        write_wav("sounds/blip.wav", test_support::ramp(2205));
        start();
    }
    static int32_t threads() { return event_threads.count; }
    // 1 while the block's thread waits in its first statement, the sound.
    static int32_t in_sound_event() { return event_threads.records[0].current == event_table[0] ? 1 : 0; }
    static int32_t channels_playing() {
        int32_t n = 0;
        for (const sound_channel& c : sound_channels()) n += c.in_use.load() != 0 ? 1 : 0;
        return n;
    }
};

struct sound_case {
    const char* what;
    const char* statement;
    int32_t thread_after_one_step;    // the thread waits in the sound after one step
    int32_t playing_after_kill;        // channels playing once the thread is killed
    int32_t thread_after_sound_ends;  // after the sound would have ended (-1: not looked at)
};

TEST_F(sound_events_test, each_sound_statement_plays_and_holds_or_frees_its_thread) {
    const sound_case cases[] = {
        {"an instant sound plays on after its thread is killed", "instant_sound(\"long\", <0,0,0>, 32767, 0, 0)", 0,
         1, -1},
        {"a continuous sound holds its thread and stops with it", "continuous_sound(\"long\", <0,0,0>, 32767, 0, 0)",
         1, 0, -1},
        {"a continuous sound lets its thread go when it has ended",
         "continuous_sound(\"blip\", <0,0,0>, 32767, 0, 0)", 1, 0, 0},
        {"a looping continuous sound holds its thread until it is killed",
         "continuous_sound(\"blip\", <0,0,0>, 32767, 1, 0, [001])", 1, 0, 1},
        {"a regional sound holds its thread and stops with it",
         "regional_sound_event(\"long\", <0,0,0>, 32767, 1, 0, <0,0,0>, 500)", 1, 0, 1},
    };
    for (const sound_case& c : cases) {
        SCOPED_TRACE(c.what);
        delete_all_events();
        stop_all_sounds();
        log.clear();
        load(std::string("s { ") + c.statement + "; delay(60.0); }");
        launch("s");
        steps(1);
        EXPECT_EQ(channels_playing(), 1);
        ASSERT_EQ(threads(), 1) << "the block goes on to its delay or waits in the sound";
        EXPECT_EQ(in_sound_event(), c.thread_after_one_step);
        if (c.thread_after_sound_ends >= 0) {
            play_for(22050 / 2);
            steps(1);
            EXPECT_EQ(in_sound_event(), c.thread_after_sound_ends);
        }
        kill_event_thread(intern_event_name("s"));
        steps(1);
        EXPECT_EQ(threads(), 0);
        EXPECT_EQ(channels_playing(), c.playing_after_kill);
        const std::string keyword(c.statement, std::string(c.statement).find('('));
        EXPECT_EQ(log.rfind(keyword + ": ", 0), 0u) << log;
    }
}

// The regions from parameter 5 on, two places each; the sixteenth place has
// no radius after it, so a centre there ends the list.
TEST_F(sound_events_test, a_regional_sound_is_heard_inside_its_regions_only) {
    struct region_case {
        const char* regions;
        int32_t count;
    };
    const region_case cases[] = {
        {"", 0},
        {", <0,0,0>, 100", 1},
        {", <0,0,0>, 100, <0,0,1000>, 50, 7", 2},
        {", <0,0,0>,1, <0,0,0>,1, <0,0,0>,1, <0,0,0>,1, <0,0,0>,1, <0,0,0>", 5},
    };
    for (const region_case& c : cases) {
        delete_all_events();
        positional_sound::clear_all();
        stop_all_sounds();
        load(std::string("s { regional_sound_event(\"long\", <0,0,0>, 32767, 1, 0") + c.regions + "); }");
        launch("s");
        steps(1);
        ASSERT_EQ(live_sound_count(), 1) << c.regions;
        int32_t found = 0;
        for (const sound_region_node* n = live_sound(0).shapes.get(); n != nullptr; n = n->next.get()) ++found;
        EXPECT_EQ(found, c.count) << c.regions;
    }
    // A sound inside one of its regions is heard at full volume; one far
    // outside them is not heard.
    delete_all_events();
    positional_sound::clear_all();
    stop_all_sounds();
    load("s { regional_sound_event(\"long\", <0,0,0>, 32767, 1, 0, <50,0,0>, 100); }");
    launch("s");
    steps(1);
    ASSERT_EQ(live_sound_count(), 1);
    positional_sound inside = live_sound(0);
    int32_t heard = 0, pan = 0;
    inside.listen(heard, pan);
    EXPECT_EQ(heard, 32767);
    delete_all_events();
    positional_sound::clear_all();
    load("s { regional_sound_event(\"long\", <0,0,0>, 32767, 1, 0, <5000,0,0>, 100); }");
    launch("s");
    steps(1);
    ASSERT_EQ(live_sound_count(), 1);
    positional_sound outside = live_sound(0);
    outside.listen(heard, pan);
    EXPECT_EQ(heard, 0);
}

// The sound system re-aims a looping sound every frame, when no thread is
// current any more: a place relative to "$trigger" stays the activator's.
TEST_F(sound_events_test, a_looping_sound_at_the_trigger_follows_the_thread_s_activator) {
    moving_object bearer("torch_bearer");
    bearer.set_position(vec3{300.0f, 0.0f, 0.0f});
    moving_object other("bystander");
    other.set_position(vec3{-900.0f, 0.0f, 0.0f});
    load("s { instant_sound(\"long\", <0,0,10,$trigger>, 32767, 1, 0); }\n"
         "t { delay(0.0); }");
    launch("s", &bearer);
    launch("t", &other);
    steps(1);
    ASSERT_EQ(live_sound_count(), 1);
    EXPECT_EQ(live_sound(0).position.entity, bearer.id);
    bearer.set_position(vec3{400.0f, 0.0f, 0.0f});
    const vec3 heard_from = resolve_sound_position(live_sound(0).position);
    EXPECT_FLOAT_EQ(heard_from.x, 400.0f);
    EXPECT_FLOAT_EQ(heard_from.z, 10.0f);

    // An activator without a name is taken where it stood.
    delete_all_events();
    positional_sound::clear_all();
    moving_object nameless(vec3{50.0f, 0.0f, 0.0f}, vec3{}, 0, 1.0f, 0, -1);
    load("s { instant_sound(\"long\", <0,0,0,$trigger>, 32767, 1, 0); }");
    launch("s", &nameless);
    steps(1);
    ASSERT_EQ(live_sound_count(), 1);
    EXPECT_EQ(live_sound(0).position.entity, -1);
    EXPECT_FLOAT_EQ(live_sound(0).position.point.x, 50.0f);
}

TEST_F(sound_events_test, faults_of_the_statements_name_their_place) {
    const std::pair<const char*, const char*> cases[] = {
        {"instant_sound(\"nosuch\", <0,0,0>, 1, 0, 0)", "Event parsing error: instant_sound: no sound nosuch"},
        {"continuous_sound(\"long\", 5, 1, 0, 0)", "Expected position[] in parameter 1"},
        {"regional_sound_event(\"long\", <0,0,0>, 1, 0, 0, <0,0,0>, \"far\")", "Expected float in parameter 6"},
        {"instant_sound(\"long\", <0,0,0>)", "Expected float in parameter -1"},
    };
    for (const auto& [statement, error] : cases) {
        const std::string text = load_error(statement);
        EXPECT_EQ(text.rfind("test.evt (line 2):  ", 0), 0u) << text;
        EXPECT_NE(text.find(error), std::string::npos) << text;
    }
}

}  // namespace
