#pragma once
// Background music: a numbered list of songs from "misc\songs.lst", each a
// wave file of the "music" folder streamed on a channel of its own volume,
// apart from the master sound volume. The CD-audio device is opened, stopped
// and closed, but no CD track is ever played.
#include <array>
#include <cstdint>
#include <string>

#include "platform/sound_system.h"

inline constexpr int32_t song_list_capacity = 32;

struct music_state {
    std::array<std::string, song_list_capacity> songs{};
    int32_t song_count = 0;
    int32_t current_song = -1;
    int32_t playing = 0;
    sound_handle handle{};
    float volume = 1.0f;
    int32_t cd_device = -1;
    int32_t cd_found = 0;
    int32_t cd_track = 0;
};
extern music_state g_music;

void open_music();
void close_music();
// number is 1-based; a number outside the list is ignored.
void play_music_track(int32_t number, int32_t loop);
void stop_music();
void restart_music();
void set_music_volume(float volume);
void cd_audio_play_from();

// The value index of the "Music Volume" setting (0 = no music). The settings
// table sits above this layer; its owner fills this.
// TODO: the settings (game/) fill it with setting_value::from_row(1); until
// then music counts as on.
using music_setting_source = int32_t (*)();
void set_music_setting_source(music_setting_source source);
