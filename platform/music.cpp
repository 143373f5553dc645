/*
 * Reads the song list, streams one song at a time and keeps all its state in g_music. open_music
 * fills the list that play_music_track indexes, and stop_music ends the sound but leaves
 * current_song, which is what lets restart_music take up the same song.
 */
#include "platform/music.h"

#include "base/data_file.h"
#include "host/mci.h"

music_state g_music;

namespace {

music_setting_source g_setting_source = nullptr;

// Without a source the answer is 1, which counts as music on.
int32_t music_setting_index() { return g_setting_source != nullptr ? g_setting_source() : 1; }

}  // namespace

void set_music_setting_source(music_setting_source source) { g_setting_source = source; }

void open_music() {
    g_music.cd_device = host::cd_audio_aux_device();
    g_music.cd_found = g_music.cd_device >= 0 ? 1 : 0;
    host::mci_send_string("open cdaudio shareable");
    data_file_ref file;
    file.open("misc\\songs.lst", 0);
    for (;;) {
        // Names of up to 256 characters and their end; a longer name goes on
        // as the next one.
        std::array<char, 257> name{};
        if (file.scanf("%256s", name.data()) != 1) break;
        if (g_music.song_count >= song_list_capacity) break;
        g_music.songs[static_cast<std::size_t>(g_music.song_count++)] = name.data();
    }
    g_music.current_song = -1;
}

void close_music() {
    stop_music();
    host::mci_send_string("close cdaudio");
    for (std::string& song : g_music.songs) std::string().swap(song);
    g_music.song_count = 0;
}

void play_music_track(int32_t number, int32_t loop) {
    if (number < 1 || number > g_music.song_count) return;
    // Set before the setting is checked, so a song asked for while music is off is still
    // remembered; playing then stays 0.
    g_music.current_song = number - 1;
    stop_music();
    const std::string name = "music\\" + g_music.songs[static_cast<std::size_t>(g_music.current_song)];
    sound_source_ref source = sound_source_ref::make_wave_file(name.c_str(), 0);
    if (music_setting_index() > 0) {
        const sample_ref sample = sample_ref::from_source(source, load_streamed);
        g_music.handle = sample.play(g_music.volume * 32767.0f, loop, 0, 1, 1.0f, 0);
        g_music.playing = 1;
    }
}

void stop_music() {
    host::mci_send_string("stop cdaudio");
    g_music.handle.stop();
    g_music.playing = 0;
    g_music.cd_track = 0;
}

void restart_music() {
    // current_song counts from 0 and play_music_track from 1, hence the added 1.
    if (g_music.playing != 0 && g_music.current_song >= 0) play_music_track(g_music.current_song + 1, 1);
}

void set_music_volume(float volume) {
    const float old = g_music.volume;
    g_music.volume = volume;
    g_music.handle.adjust(static_cast<int32_t>(volume * 32767.0f), 0);
    if (old == 0.0f && volume > 0.0f) {
        // restart_music does nothing while playing is 0, so the flag is raised first. With no song
        // chosen yet, current_song is -1 and nothing starts.
        g_music.playing = 1;
        restart_music();
    }
}

// Songs never make a CD track current, so there is nothing to go on with.
void cd_audio_play_from() {}
