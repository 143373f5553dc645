// The sound device on SDL audio: one output device whose callback runs our
// mixer. The callback never waits for a lock (the mixer gives silence for a
// piece when the main thread holds it).
#include <SDL.h>

#include "host/audio.h"

namespace host {

namespace {

// Small pieces, so that the play cursors move several times between two
// passes of the streaming thread.
constexpr Uint16 callback_frames = 512;

class sdl_audio_device final : public audio_device {
public:
    ~sdl_audio_device() override { close(); }

    audio_result open(uint32_t rate, uint8_t channels) {
        close();
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(rate);
        want.format = AUDIO_S16SYS;
        want.channels = channels;
        want.samples = callback_frames;
        want.callback = &sdl_audio_device::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts our format to the hardware's.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) return audio_result::no_driver;
        mixer().set_output(rate, channels);
        if (playing_) SDL_PauseAudioDevice(device_, 0);
        return audio_result::ok;
    }

    device_caps caps() override { return device_caps{true, true}; }

    audio_result set_primary_format(const wave_format& format) override {
        if (format.channels != 1 && format.channels != 2) return audio_result::bad_format;
        if (format.samples_per_sec == mixer().output_rate() && format.channels == mixer().output_channels())
            return audio_result::ok;
        return open(format.samples_per_sec, static_cast<uint8_t>(format.channels));
    }

    audio_result play_primary() override {
        playing_ = true;
        SDL_PauseAudioDevice(device_, 0);
        return audio_result::ok;
    }

private:
    static void callback(void* self, Uint8* stream, int length) {
        auto* device = static_cast<sdl_audio_device*>(self);
        const uint32_t frame_bytes = 2u * device->mixer().output_channels();
        device->mixer().mix(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(length) / frame_bytes);
    }

    void close() {
        if (device_ != 0) {
            SDL_CloseAudioDevice(device_);
            device_ = 0;
        }
    }

    SDL_AudioDeviceID device_ = 0;
    bool playing_ = false;
};

class sdl_audio final : public audio_service {
public:
    // The audio subsystem stays up to the end: a device may still be
    // closing while static objects go.
    audio_result create_device(std::unique_ptr<audio_device>& out) override {
        out.reset();
        if (!initialised_) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return audio_result::no_driver;
            initialised_ = true;
        }
        auto device = std::make_unique<sdl_audio_device>();
        const audio_result result = device->open(22050, 2);
        if (result != audio_result::ok) return result;
        out = std::move(device);
        return audio_result::ok;
    }

private:
    bool initialised_ = false;
};

}  // namespace

std::unique_ptr<audio_service> make_sdl_audio() { return std::make_unique<sdl_audio>(); }

}  // namespace host
