/*
 * Runs the real sound system against a memory device whose output the tests read back. SetUp puts
 * the clock, random numbers and volume in a known state; a test then calls start(), feeds time
 * through play_for() and compares left() with what it expects.
 */
#include "tests/support/sound_fixture.h"

#include "base/config/game_config.h"
#include "base/data_file.h"
#include "base/global.h"
#include "host/clock.h"
#include "platform/positional_sound.h"
#include "platform/sound_system.h"

namespace test_support {

void sound_test::SetUp() {
    data_set_test::SetUp();
    g_packs_on = 0;
    audio_ = &host::use_memory_audio();
    host::use_virtual_clock(10000);
    reset_safe_random();
    g_sound_stream_thread = 0;
    g_sound_volume = 1.0f;
    sound_info_map().clear();
}

void sound_test::start(int32_t flags, bool reduced) {
    game_config_object.layout = 0;
    // The reduced profile is chosen by reporting 8 MB of memory instead of 64 MB.
    game_config_object.physical_memory = reduced ? 8u << 20 : 64u << 20;
    start_sound_system(flags);
    // The device may be missing after a failed start. device() and left() use it unchecked, so
    // they need a start that opened one.
    if (audio_->device != nullptr) audio_->device->capture = true;
}

void sound_test::TearDown() {
    // Sounds are stopped before the system that plays them, and the clock and audio back end are
    // switched last.
    positional_sound::clear_all();
    stop_all_sounds();
    stop_sound_system();
    sound_info_map().clear();
    g_sound_stream_thread = 1;
    game_config_object.physical_memory = 0;
    host::use_real_clock();
    host::use_sdl_audio();
    reset_safe_random();
    data_set_test::TearDown();
}

void sound_test::write_wav(const std::string& relative, const writers::wav_layout& layout) {
    const std::vector<uint8_t> bytes = writers::build_wav(layout);
    write_data(relative, std::string(bytes.begin(), bytes.end()));
}

void sound_test::write_wav(const std::string& relative, const std::vector<int16_t>& mono, uint32_t rate) {
    writers::wav_layout layout;
    layout.rate = rate;
    layout.data = writers::pcm16_bytes(mono);
    write_wav(relative, layout);
}

// 2500 frames in pieces of 1024 run as 1024, 1024 and 452. The piece must be above zero, or the
// loop never ends.
void sound_test::play_for(uint32_t frames, uint32_t piece) {
    while (frames > 0) {
        const uint32_t n = std::min(frames, piece);
        device().advance_frames(n);
        sound_stream_pass();
        frames -= n;
    }
}

std::vector<int16_t> sound_test::left() const {
    std::vector<int16_t> out;
    const std::vector<int16_t>& mixed = audio_->device->output;
    // Output is interleaved left and right, so the left samples are at even places.
    for (std::size_t i = 0; i < mixed.size(); i += 2) out.push_back(mixed[i]);
    return out;
}

// Climbs by one from -30000 to 29999 and starts over at sample 60000.
std::vector<int16_t> ramp(std::size_t count) {
    std::vector<int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(static_cast<int32_t>(i % 60000) - 30000);
    return samples;
}

}  // namespace test_support
