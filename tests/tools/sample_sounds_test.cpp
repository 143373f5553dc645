// Listen-free checks of the generated sample sounds: the format the game
// expects, a sensible length, a level that is heard but never clipped, no DC
// offset, and an end without a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "platform/sound_source.h"

namespace {

struct channel_figures {
    int32_t peak = 0;
    double mean = 0.0;
    int32_t last = 0;
};

std::vector<channel_figures> figures(wave_file& wave) {
    const int32_t channels = wave.channels();
    std::vector<uint8_t> bytes(static_cast<std::size_t>(wave.data_size));
    wave.rewind();
    wave.read(bytes.data(), wave.data_size);
    std::vector<channel_figures> out(static_cast<std::size_t>(channels));
    const std::size_t frames = bytes.size() / (2u * static_cast<std::size_t>(channels));
    for (std::size_t f = 0; f < frames; ++f) {
        for (int32_t c = 0; c < channels; ++c) {
            const std::size_t at = 2 * (f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c));
            const auto v = static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8);
            channel_figures& fig = out[static_cast<std::size_t>(c)];
            fig.peak = std::max(fig.peak, std::abs(int32_t{v}));
            fig.mean += v;
            fig.last = v;
        }
    }
    for (channel_figures& fig : out) fig.mean /= static_cast<double>(std::max<std::size_t>(frames, 1));
    return out;
}

TEST(sample_sounds_test, every_sound_is_heard_unclipped_without_offset_or_end_click) {
    const std::filesystem::path data = std::filesystem::path(TALVANE_BINARY_DIR) / "data";
    set_data_root_only((data.string() + "/").c_str());
    g_packs_on = 0;
    int checked = 0;
    int streamed = 0;
    for (const char* folder : {"sounds", "music"}) {
        for (const auto& entry : std::filesystem::directory_iterator(data / folder)) {
            if (entry.path().extension() != ".wav") continue;
            const std::string name = std::string(folder) + "\\" + entry.path().filename().string();
            SCOPED_TRACE(name);
            wave_file wave(name.c_str(), 0);
            EXPECT_EQ(wave.format_tag(), 1);
            EXPECT_EQ(wave.bits_per_sample(), 16);
            EXPECT_EQ(wave.sample_rate(), 22050u);
            // Stereo only for the long ones, which take the streamed path;
            // the spoken lines (the narrator's "n_", the trainer's "t_") are
            // mono however long.
            const bool long_one = wave.data_size > 143000;
            const std::string file = entry.path().filename().string();
            const bool spoken = file.rfind("n_", 0) == 0 || file.rfind("t_", 0) == 0;
            EXPECT_EQ(wave.channels(), long_one && !spoken ? 2 : 1);
            // Every song is streamed; of the other sounds, only the wind.
            if (std::string(folder) == "music")
                EXPECT_TRUE(long_one);
            else
                streamed += long_one && !spoken ? 1 : 0;
            const double seconds = static_cast<double>(wave.data_size) / wave.bytes_per_second();
            EXPECT_GT(seconds, 0.01);
            // Sounds are short; songs are pieces of music of half a minute
            // and more.
            if (std::string(folder) == "music") {
                EXPECT_GE(seconds, 25.0);
                EXPECT_LE(seconds, 120.0);
            } else {
                EXPECT_LE(seconds, 6.0);
            }
            for (const channel_figures& fig : figures(wave)) {
                EXPECT_GE(fig.peak, 8192) << "quieter than -12 dB";
                EXPECT_LT(fig.peak, 32767) << "clipped";
                EXPECT_LT(std::abs(fig.mean), 33.0) << "DC offset";
                EXPECT_LT(std::abs(fig.last), 328) << "ends with a click";
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(streamed, 1);
}

// The song list names a song for each of its nine tracks, and track 9, the
// title music of the first logo, lasts a minute or more.
TEST(sample_sounds_test, the_song_list_names_nine_songs_and_the_title_music_lasts_a_minute) {
    const std::filesystem::path data = std::filesystem::path(TALVANE_BINARY_DIR) / "data";
    set_data_root_only((data.string() + "/").c_str());
    g_packs_on = 0;
    std::ifstream list(data / "misc" / "songs.lst");
    std::vector<std::string> songs;
    for (std::string line; std::getline(list, line);)
        if (!line.empty()) songs.push_back(line);
    ASSERT_GE(songs.size(), 9u);
    for (const std::string& song : songs) EXPECT_TRUE(std::filesystem::exists(data / "music" / song)) << song;
    wave_file title(("music\\" + songs[8]).c_str(), 0);
    EXPECT_GE(static_cast<double>(title.data_size) / title.bytes_per_second(), 60.0) << songs[8];
}

}  // namespace
