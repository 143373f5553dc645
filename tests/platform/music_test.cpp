/*
 * Plays songs from a list file through the sound layer and checks how track number, volume and the
 * music setting change the global g_music. SetUp resets that state and writes the files before
 * open_music() reads the list. Track numbers start at 1, while current_song is an index from 0,
 * with -1 for none.
 */
#include "platform/music.h"

#include <gtest/gtest.h>

#include <string>

#include "host/mci.h"
#include "tests/support/sound_fixture.h"

namespace {

using test_support::ramp;

int32_t g_setting = 1;
int32_t setting() { return g_setting; }

class music_test : public test_support::sound_test {
protected:
    void SetUp() override {
        sound_test::SetUp();
        g_setting = 1;
        set_music_setting_source(&setting);
        g_music = music_state{};
        write_wav("music/one.wav", ramp(40000));
        write_wav("music/two.wav", ramp(40000));
        write_data("misc/songs.lst", "one.wav\ntwo.wav\n");
        start();
        open_music();
    }
    void TearDown() override {
        close_music();
        set_music_setting_source(nullptr);
        sound_test::TearDown();
    }
    // Looked up anew at each call, so after a restart it yields the channel of the new handle.
    sound_channel& channel() { return sound_channels()[static_cast<std::size_t>(g_music.handle.channel)]; }
};

TEST_F(music_test, the_song_list_is_bounded_and_cuts_long_names) {
    close_music();
    std::string list = std::string(300, 'x') + "\n";
    for (int i = 0; i < 40; ++i) list += "song" + std::to_string(i) + ".wav\n";
    write_data("misc/songs.lst", list);
    open_music();
    EXPECT_EQ(g_music.song_count, song_list_capacity);
    EXPECT_EQ(g_music.songs[0], std::string(256, 'x'));
    // The 300-character line fills two entries, 256 and then the remaining 44, which moves
    // song0.wav to index 2.
    EXPECT_EQ(g_music.songs[1], std::string(44, 'x'));
    EXPECT_EQ(g_music.songs[2], "song0.wav");
    EXPECT_EQ(g_music.current_song, -1);
}

TEST_F(music_test, a_song_streams_on_its_own_volume_and_numbers_outside_the_list_are_ignored) {
    g_sound_volume = 0.25f;
    set_music_volume(0.5f);
    play_music_track(2, 0);
    ASSERT_EQ(g_music.handle.is_playing(), 1);
    EXPECT_EQ(g_music.current_song, 1);
    EXPECT_EQ(channel().absolute, 1);
    // 0.5 * 32767 = 16383.5, truncated.
    EXPECT_EQ(channel().volume, 16383);
    EXPECT_EQ(channel().buffer->volume(), -1000) << "the master volume does not apply";
    EXPECT_EQ(channel().variant->streamed, 1);
    for (const int32_t number : {0, 3, -1}) {
        play_music_track(number, 1);
        EXPECT_EQ(g_music.current_song, 1);
        EXPECT_EQ(g_music.handle.is_playing(), 1);
    }
    const std::vector<std::string>& log = host::mci_command_log();
    // Guards the index below, because size() - 2 would wrap around on a shorter log.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "open cdaudio shareable");
    EXPECT_EQ(log.back(), "stop cdaudio");
}

TEST_F(music_test, a_song_silenced_by_the_volume_restarts_from_the_beginning_looping_when_raised) {
    play_music_track(1, 0);
    play_for(3000);
    // A copy, because the restart replaces g_music.handle and the old playback must still be
    // checked.
    const sound_handle first = g_music.handle;
    set_music_volume(0.0f);
    EXPECT_EQ(first.is_playing(), 1) << "silenced, not stopped";
    EXPECT_EQ(channel().buffer->volume(), -10000);
    set_music_volume(0.8f);
    EXPECT_EQ(first.is_playing(), 0);
    ASSERT_EQ(g_music.handle.is_playing(), 1);
    EXPECT_EQ(g_music.handle.loops(), 1);
    EXPECT_EQ(channel().volume, 26213);
    // Zero despite the earlier play_for(3000): raising the volume from 0 starts a new playback
    // instead of resuming the silenced one.
    EXPECT_EQ(channel().played, 0);
    EXPECT_EQ(g_music.current_song, 0);
}

TEST_F(music_test, with_music_off_in_the_settings_the_song_is_only_remembered) {
    g_setting = 0;
    set_music_volume(0.0f);
    play_music_track(2, 0);
    EXPECT_TRUE(g_music.handle.empty());
    EXPECT_EQ(g_music.current_song, 1);
    g_setting = 3;
    // Changing g_setting calls nothing by itself; this volume change is what starts the remembered
    // song, and a setting of 3 counts as on just as 1 does.
    set_music_volume(0.375f);
    EXPECT_EQ(g_music.handle.is_playing(), 1);
    stop_music();
    EXPECT_EQ(g_music.playing, 0);
    EXPECT_EQ(g_music.handle.is_playing(), 0);
}

}  // namespace
