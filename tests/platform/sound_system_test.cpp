#include "platform/sound_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <vector>

#include "base/global.h"
#include "host/clock.h"
#include "host/message_box.h"
#include "tests/support/sound_fixture.h"

namespace {

using test_support::ramp;

class sound_system_test : public test_support::sound_test {};

// The values stream 0 gives from its start: the k-th tells how many draws
// came before it.
std::vector<int32_t> stream0_start(int count) {
    reset_safe_random();
    std::vector<int32_t> values;
    for (int i = 0; i < count; ++i) values.push_back(safe_random(0));
    reset_safe_random();
    return values;
}

TEST_F(sound_system_test, killaudio_with_nosoundcache_leaves_sound_off_and_lookups_empty) {
    start(sound_flag_off | sound_flag_no_cache_limit);
    EXPECT_FALSE(sound_is_on());
    EXPECT_EQ(audio_->devices_made, 0);
    EXPECT_EQ(current_sound_profile().cache_limit, 0x7FFFFFFF);
    EXPECT_FALSE(find_or_load_sample("anything.wav", 0, 0));
}

TEST_F(sound_system_test, a_device_in_use_elsewhere_tells_the_user_and_leaves_sound_off) {
    host::use_memory_message_boxes(true);
    host::memory_message_box_state() = host::memory_message_boxes{};
    audio_->create_result = host::audio_result::allocated;
    start();
    EXPECT_FALSE(sound_is_on());
    ASSERT_EQ(host::memory_message_box_state().boxes.size(), 1u);
    EXPECT_EQ(host::memory_message_box_state().boxes[0].text,
              "The sound driver is already in use by another program.  Sounds will not play.");
    EXPECT_EQ(host::memory_message_box_state().boxes[0].caption, "Talvane");
    EXPECT_EQ(host::memory_message_box_state().boxes[0].icon, host::message_icon::exclamation);
    audio_->create_result = host::audio_result::no_driver;
    start();
    EXPECT_FALSE(sound_is_on());
    EXPECT_EQ(host::memory_message_box_state().boxes.size(), 1u);
    host::use_memory_message_boxes(false);
}

TEST_F(sound_system_test, the_profile_follows_layout_and_memory) {
    start(0, true);
    EXPECT_EQ(current_sound_profile().mixing_rate, 11025u);
    EXPECT_EQ(current_sound_profile().stream_threshold, 71500);
    EXPECT_EQ(device().primary.samples_per_sec, 11025u);
    stop_sound_system();
    start(0, false);
    EXPECT_EQ(current_sound_profile().mixing_rate, 22050u);
    EXPECT_EQ(current_sound_profile().cache_limit, 3145728);
    EXPECT_EQ(device().primary.channels, 2);
    EXPECT_EQ(device().primary.bits_per_sample, 16);
}

TEST_F(sound_system_test, names_match_whole_without_case_or_extension) {
    write_wav("sounds/hit.wav", ramp(100));
    write_wav("sounds/hit2.wav", ramp(200));
    start();
    const sample_ref hit2 = find_or_load_sample("hit2.wav", 0, 0);
    const sample_ref same = find_or_load_sample("HIT2", 0, 0);
    const sample_ref hit = find_or_load_sample("hit", 0, 0);
    EXPECT_EQ(same.get(), hit2.get());
    EXPECT_EQ(hit2.get()->reference_count, 2);
    ASSERT_TRUE(hit);
    EXPECT_NE(hit.get(), hit2.get());
    EXPECT_EQ(hit.get()->variants[0].data_size, 200);
    EXPECT_EQ(sample_list().count(), 2);
}

TEST_F(sound_system_test, the_sound_information_list_gives_spread_volume_and_variants) {
    write_data("sounds/soundinf.lst", "swing 0.5 0.25 3\nswing 1.0 1.0 1\nbroken x\nlast 0.1 0.1 2");
    write_wav("sounds/swing.wav", ramp(10));
    write_wav("sounds/swing-a.wav", ramp(20));
    write_wav("sounds/swing-b.wav", ramp(30));
    start();
    read_sound_info();
    // The first record wins, a broken one is skipped, and a last line without
    // a line end is not used.
    ASSERT_EQ(sound_info_map().count("swing"), 1u);
    EXPECT_EQ(sound_info_map().count("last"), 0u);
    EXPECT_FLOAT_EQ(sound_info_map()["swing"].volume_factor, 0.25f);
    const sample_ref swing = find_or_load_sample("swing", 0, 0);
    EXPECT_EQ(swing.get()->variant_count, 3);
    EXPECT_EQ(swing.get()->variants[2].data_size, 60);
}

TEST_F(sound_system_test, a_sample_is_not_restarted_within_333_ms_unless_forced) {
    write_wav("sounds/tick.wav", ramp(50));
    host::use_virtual_clock(200);
    start();
    const sample_ref tick = find_or_load_sample("tick", 0, 0);
    // The last play time starts at 0: the first third of a second refuses.
    EXPECT_TRUE(tick.play(32767, 0, 0x8000, 0, 1.0f, 0).empty());
    EXPECT_FALSE(tick.play(32767, 0, 0x8000, 0, 1.0f, 1).empty());
    host::advance_virtual_clock(300);
    EXPECT_TRUE(tick.play(32767, 0, 0x8000, 0, 1.0f, 0).empty());
    host::advance_virtual_clock(33);
    EXPECT_TRUE(tick.play(32767, 0, 0x8000, 0, 1.0f, 0).empty()) << "exactly 333 ms later";
    host::advance_virtual_clock(1);
    EXPECT_FALSE(tick.play(32767, 0, 0x8000, 0, 1.0f, 0).empty());
}

// The rule runs on the program's own clock: however long the system has been
// up when the program starts, the first third of a second refuses and then
// sounds play; and a program up for weeks, past the clock's sign bit and its
// wrap, still plays.
TEST_F(sound_system_test, the_repeat_rule_counts_from_the_program_start_at_any_uptime) {
    write_wav("sounds/tick.wav", ramp(50));
    struct clock_case {
        uint32_t program_ms;  // the program's clock when the sample is loaded
        uint64_t uptime_ms;   // the system's uptime when the program started
    };
    const clock_case cases[] = {
        {0, 0}, {0, (uint64_t{1} << 31) - 1000}, {0, (uint64_t{1} << 31) + 1000}, {0, 3000000000u},
        {0, (uint64_t{1} << 32) - 5000}, {(1u << 31) - 1000, 0}, {(1u << 31) + 1000, 0}, {3000000000u, 0},
        {0xFFFFFFFFu - 4999, 0},
    };
    for (const clock_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.program_ms << " ms after a start at uptime " << c.uptime_ms);
        host::use_virtual_clock(c.program_ms, c.uptime_ms);
        start();
        const sample_ref tick = find_or_load_sample("tick", 0, 0);
        const bool just_started = c.program_ms == 0;
        EXPECT_EQ(tick.play(32767, 0, 0x8000, 0, 1.0f, 0).empty(), just_started);
        if (just_started) {
            host::advance_virtual_clock(333);
            EXPECT_TRUE(tick.play(32767, 0, 0x8000, 0, 1.0f, 0).empty());
            host::advance_virtual_clock(1);
            EXPECT_FALSE(tick.play(32767, 0, 0x8000, 0, 1.0f, 0).empty());
        }
        host::advance_virtual_clock(333);
        EXPECT_TRUE(tick.play(32767, 0, 0x8000, 0, 1.0f, 0).empty());
        // Across the clock's wrap for the last one.
        host::advance_virtual_clock(5000);
        EXPECT_FALSE(tick.play(32767, 0, 0x8000, 0, 1.0f, 0).empty());
        stop_all_sounds();
        stop_sound_system();
    }
}

TEST_F(sound_system_test, the_33rd_sound_finds_no_channel) {
    write_wav("sounds/hum.wav", ramp(5000));
    start();
    const sample_ref hum = find_or_load_sample("hum", 0, 0);
    std::vector<sound_handle> handles;
    for (int i = 0; i < sound_channel_count; ++i) handles.push_back(hum.play(20000, 1, 0x8000, 0, 1.0f, 1));
    for (const sound_handle& h : handles) EXPECT_EQ(h.is_playing(), 1);
    const sound_handle extra = hum.play(20000, 1, 0x8000, 0, 1.0f, 1);
    EXPECT_TRUE(extra.empty());
    EXPECT_EQ(extra.is_playing(), 0);
    // A stale handle on a reused channel touches nothing.
    handles[3].stop();
    const sound_handle reused = hum.play(20000, 1, 0x8000, 0, 1.0f, 1);
    EXPECT_EQ(reused.channel, 3);
    handles[3].stop();
    EXPECT_EQ(reused.is_playing(), 1);
    EXPECT_EQ(hum.get()->variants[0].busy_count.load(), sound_channel_count);
}

TEST_F(sound_system_test, stream_0_moves_once_for_an_empty_reference_and_twice_for_a_sample_even_with_sound_off) {
    write_wav("sounds/tick.wav", ramp(50));
    const std::vector<int32_t> values = stream0_start(8);
    start();
    sample_ref tick = find_or_load_sample("tick", 0, 0);
    sample_ref().play(32767, 0, 0x8000, 0, 1.0f, 0);
    EXPECT_EQ(safe_random(0), values[1]);
    tick.play(32767, 0, 0x8000, 0, 1.0f, 0);
    EXPECT_EQ(safe_random(0), values[4]);
    stop_sound_system();
    tick.play(32767, 0, 0x8000, 0, 1.0f, 0);
    EXPECT_EQ(safe_random(0), values[7]);
}

TEST_F(sound_system_test, volume_pan_and_rate_reach_the_channel_buffer) {
    write_wav("sounds/tone.wav", ramp(1000), 11025);
    start();
    g_sound_volume = 0.5f;
    const sample_ref tone = find_or_load_sample("tone", 0, 0);
    struct expected {
        float volume;
        int32_t pan;
        int32_t absolute;
        float rate;
        int32_t db;
        int32_t device_pan;
        uint32_t hz;
    };
    // 1000 per halving; pans in the same measure; a rate of 0 is the file's.
    const expected cases[] = {
        {32767.0f, 0x8000, 1, 1.0f, 0, 0, 11025},
        {32767.0f, 0x8000, 0, 2.0f, -1000, 0, 22050},
        {8192.0f, 0x4000, 1, 0.0f, -2000, -1000, 11025},
        {65534.0f, 0xC000, 1, 1.0f, 0, 1000, 11025},
        {0.0f, -5, 1, 1.0f, -10000, -10000, 11025},
        {32767.0f, 0x10000, 1, 0.5f, 0, 0, 5512},
        // Rates that are no frequency: the file's own, or the device's top.
        {32767.0f, 0x8000, 1, -2.0f, 0, 0, 11025},
        {32767.0f, 0x8000, 1, std::numeric_limits<float>::quiet_NaN(), 0, 0, 11025},
        {32767.0f, 0x8000, 1, 1e12f, 0, 0, 100000},
    };
    for (const expected& c : cases) {
        const sound_handle h = tone.play(c.volume, 0, c.pan, c.absolute, c.rate, 1);
        ASSERT_FALSE(h.empty());
        host::audio_buffer& buffer = *sound_channels()[static_cast<std::size_t>(h.channel)].buffer;
        uint32_t hz = 0;
        buffer.frequency(hz);
        EXPECT_EQ(buffer.volume(), c.db) << c.volume;
        EXPECT_EQ(buffer.pan(), c.device_pan) << c.pan;
        EXPECT_EQ(hz, c.hz) << c.rate;
        h.stop();
    }
}

struct stream_case {
    const char* label;
    int32_t loop;
    std::size_t data_frames;
    uint32_t play_frames;
    // Passes of the thread between two pieces of output: a second one finds
    // the cursors where the first left them.
    int passes = 1;
};

class streamed_sound_test : public test_support::sound_test, public testing::WithParamInterface<stream_case> {};

// A streamed sound delivers its data exactly: once and then silence, or over
// and over when it loops (also when the whole sound is shorter than a refill).
TEST_P(streamed_sound_test, refills_deliver_the_data_in_order_and_end_or_loop) {
    const stream_case& c = GetParam();
    const std::vector<int16_t> data = ramp(c.data_frames);
    write_wav("sounds/long.wav", data);
    start();
    const sample_ref sound = find_or_load_sample("long", 1, 0);
    ASSERT_EQ(sound.get()->variants[0].streamed, 1);
    // Half a second of 22050 Hz 16-bit mono, cut to a multiple of 4.
    EXPECT_EQ(sound.get()->variants[0].stream_buffer_size, 22048);
    const sound_handle h = sound.play(32767, c.loop, 0x8000, 0, 1.0f, 0);
    ASSERT_FALSE(h.empty());
    // A streamed variant plays on one channel at a time.
    EXPECT_TRUE(sound.play(32767, c.loop, 0x8000, 0, 1.0f, 1).empty());
    for (uint32_t done = 0; done < c.play_frames; done += 1024) {
        device().advance_frames(std::min<uint32_t>(1024, c.play_frames - done));
        for (int i = 0; i < c.passes; ++i) sound_stream_pass();
    }
    const std::vector<int16_t> heard = left();
    ASSERT_EQ(heard.size(), c.play_frames);
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const int16_t want = c.loop != 0 || i < data.size() ? data[i % data.size()] : int16_t{0};
        ASSERT_EQ(heard[i], want) << c.label << " at frame " << i;
    }
    EXPECT_EQ(h.is_playing(), c.loop != 0 ? 1 : 0) << c.label;
}

INSTANTIATE_TEST_SUITE_P(streams, streamed_sound_test,
                         testing::Values(stream_case{"once", 0, 30000, 50000}, stream_case{"looping", 1, 30000, 80000},
                                         stream_case{"short_loop", 1, 3000, 30000},
                                         stream_case{"ring_sized_loop", 1, 11024, 40000},
                                         stream_case{"stalled_passes", 1, 30000, 70000, 2},
                                         stream_case{"stalled_once", 0, 30000, 40000, 3}),
                         [](const testing::TestParamInfo<stream_case>& info) { return info.param.label; });

TEST_F(sound_system_test, eviction_drops_the_least_recently_used_and_stops_at_a_playing_one) {
    // The reduced profile: 1 MB of cache, 11025 Hz files are read as they are.
    const std::size_t frames = 200000;  // 400,000 bytes each
    for (const char* name : {"a", "b", "c", "d"}) write_wav(std::string("sounds/") + name + ".wav", ramp(frames), 11025);
    write_wav("sounds/huge.wav", ramp(600000), 11025);
    start(0, true);
    // Alone in an empty cache and over the limit: loaded all the same.
    const sample_ref huge = find_or_load_sample("huge", 0, 1);
    huge.play(32767, 0, 0x8000, 0, 1.0f, 1).stop();
    EXPECT_TRUE(huge.get()->variants[0].static_buffer);
    sample_ref a = find_or_load_sample("a", 0, 1);
    const sample_ref b = find_or_load_sample("b", 0, 1);
    const sample_ref c = find_or_load_sample("c", 0, 1);
    const sample_ref d = find_or_load_sample("d", 0, 1);
    const sound_handle playing_a = a.play(32767, 1, 0x8000, 0, 1.0f, 1);
    EXPECT_FALSE(huge.get()->variants[0].static_buffer) << "the huge one was the oldest";
    b.play(32767, 1, 0x8000, 0, 1.0f, 1).stop();
    // a is the oldest and still playing: it moves to the front, nothing goes.
    c.play(32767, 0, 0x8000, 0, 1.0f, 1).stop();
    EXPECT_TRUE(a.get()->variants[0].static_buffer);
    EXPECT_TRUE(b.get()->variants[0].static_buffer);
    EXPECT_EQ(sound_cache_bytes(), 1200000);
    EXPECT_EQ(sound_cache().front(), &c.get()->variants[0]);
    // Now nothing plays: b and then a go.
    playing_a.stop();
    d.play(32767, 0, 0x8000, 0, 1.0f, 1).stop();
    EXPECT_FALSE(b.get()->variants[0].static_buffer);
    EXPECT_FALSE(a.get()->variants[0].static_buffer);
    EXPECT_TRUE(c.get()->variants[0].static_buffer);
    EXPECT_EQ(sound_cache_bytes(), 800000);
    // A released sample leaves the list and the cache.
    a.release();
    EXPECT_EQ(sample_list().count(), 4);
}

TEST_F(sound_system_test, a_sample_plays_to_its_end_after_its_last_holder_let_go) {
    write_wav("sounds/blip.wav", ramp(3000));
    start();
    sample_ref blip = find_or_load_sample("blip", 0, 0);
    const sound_handle h = blip.play(32767, 0, 0x8000, 0, 1.0f, 1);
    blip.release();
    EXPECT_EQ(sample_list().count(), 1);
    play_for(2000);
    EXPECT_EQ(h.is_playing(), 1);
    play_for(2000);
    EXPECT_EQ(h.is_playing(), 0);
    // The channel's reference goes with the main thread's next call.
    stop_all_sounds();
    EXPECT_EQ(sample_list().count(), 0);
    const std::vector<int16_t> heard = left();
    EXPECT_EQ(heard[2999], ramp(3000)[2999]);
    EXPECT_EQ(heard[3000], 0);
}

TEST_F(sound_system_test, the_257th_sample_is_refused) {
    write_wav("sounds/one.wav", ramp(10));
    start();
    std::vector<sample_ref> held;
    for (int i = 0; i < sample_list_capacity; ++i) held.push_back(sample_ref::from_source(sound_source_ref(), 0));
    EXPECT_EQ(sample_list().count(), sample_list_capacity);
    EXPECT_FALSE(find_or_load_sample("one", 0, 0));
    held.pop_back();
    EXPECT_TRUE(find_or_load_sample("one", 0, 0));
}

using sound_system_death_test = sound_system_test;

TEST_F(sound_system_death_test, a_failing_buffer_call_stops_the_program_with_its_name) {
    write_wav("sounds/tick.wav", ramp(50));
    start();
    const sample_ref tick = find_or_load_sample("tick", 0, 0);
    device().fail_create = host::audio_result::out_of_memory;
    EXPECT_EXIT(tick.play(32767, 0, 0x8000, 0, 1.0f, 1), testing::ExitedWithCode(255), "CreateSoundBuffer:Out of memory");
}

}  // namespace

namespace {

// The fatal stop ends the streaming thread before the static objects go: a
// thread still refilling a ring then would read freed memory or hang exit.
TEST_F(sound_system_death_test, the_fatal_stop_ends_the_streaming_thread_first) {
    write_wav("sounds/long.wav", ramp(60000));
    EXPECT_EXIT(
        {
            g_sound_stream_thread = 1;
            start();
            find_or_load_sample("long", 1, 0).play(32767, 1, 0x8000, 0, 1.0f, 1);
            sound_stream_pass();
            fatal_error("Stopped while streaming");
        },
        testing::ExitedWithCode(255), "Stopped while streaming");
}

}  // namespace

namespace {

// Diagnostic files go to the working folder: the test works in its own.
class in_folder {
public:
    explicit in_folder(const std::filesystem::path& path) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~in_folder() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

TEST_F(sound_system_test, without_a_cache_limit_effects_load_at_once_and_sndmem_lists_them) {
    write_data("sounds/soundinf.lst", "big 0.0 1.0 2\n");
    write_wav("sounds/big.wav", ramp(100000));
    write_wav("sounds/big-a.wav", ramp(10), 11025);
    write_wav("sounds/long.wav", ramp(100000));
    start(sound_flag_no_cache_limit);
    read_sound_info();
    const sample_ref big = find_or_load_sample("big", 0, 0);
    const sample_ref streamed = find_or_load_sample("long", 1, 0);
    EXPECT_EQ(big.get()->variants[0].streamed, 0) << "no streaming by size";
    EXPECT_TRUE(big.get()->variants[0].static_buffer) << "loaded with the sample";
    EXPECT_EQ(sound_cache_bytes(), 200020);
    // The first draws of stream 0 pick the second file.
    big.play(32767, 0, 0x8000, 0, 1.0f, 1);
    in_folder here(folder_.path());
    dump_sound_memory();
    EXPECT_EQ(test_support::read_file(folder_.path() / "sndmem.txt"),
              "sound size rate play_requests\n"
              "big-a 200000 44100 0\n"
              "big-b 20 22050 1\n");
}

}  // namespace
