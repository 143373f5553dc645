#pragma once
// The sound output service: a device with a primary format and secondary
// buffers that play from memory, each with a play cursor, looping, a volume
// in hundredths of a decibel, a pan (negative to the left) and a playback
// frequency. Our own mixer adds the playing buffers into the output.
//
// The real back end mixes in the SDL audio callback; the memory back end
// mixes only when a test moves its virtual cursors, so every cursor position
// and every output sample is known.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host {

// The answers of the device and buffer calls; the names follow the failure
// texts the sound system reports.
enum class audio_result : int32_t {
    ok,
    generic,
    unsupported,
    no_aggregation,
    out_of_memory,
    invalid_param,
    allocated,
    control_unavailable,
    invalid_call,
    priority_level_needed,
    bad_format,
    no_driver,
    already_initialized,
    buffer_lost,
    other_app_has_priority,
    uninitialized,
};

// A PCM wave format block, as a RIFF file's format chunk holds it.
struct wave_format {
    uint16_t format_tag = 1;
    uint16_t channels = 1;
    uint32_t samples_per_sec = 22050;
    uint32_t avg_bytes_per_sec = 44100;
    uint16_t block_align = 2;
    uint16_t bits_per_sample = 16;
    uint16_t extra_size = 0;
};

// Buffer description flags.
inline constexpr uint32_t buffer_primary = 0x1;
inline constexpr uint32_t buffer_static = 0x2;
inline constexpr uint32_t buffer_software = 0x8;
inline constexpr uint32_t buffer_ctrl_frequency = 0x20;
inline constexpr uint32_t buffer_ctrl_pan = 0x40;
inline constexpr uint32_t buffer_ctrl_volume = 0x80;

// Status bits.
inline constexpr uint32_t status_playing = 0x1;
inline constexpr uint32_t status_looping = 0x4;

inline constexpr int32_t volume_silent = -10000;  // hundredths of a decibel
inline constexpr int32_t pan_full_left = -10000;
inline constexpr int32_t pan_full_right = 10000;
inline constexpr uint32_t frequency_min = 100;
inline constexpr uint32_t frequency_max = 100000;
// Buffers that play at once; the mixer has room for no more.
inline constexpr int mixer_voice_capacity = 32;

struct buffer_desc {
    uint32_t flags = 0;
    uint32_t bytes = 0;
    wave_format format{};
};

struct device_caps {
    bool primary_stereo = true;
    bool primary_16bit = true;
};

class audio_mixer;

// A secondary buffer. Its bytes are shared with its duplicates; cursors,
// volume, pan and frequency are its own.
class audio_buffer {
public:
    ~audio_buffer();
    audio_buffer(const audio_buffer&) = delete;
    audio_buffer& operator=(const audio_buffer&) = delete;

    // The region of bytes from offset, in two parts when it wraps past the
    // end (part 2 then starts at offset 0).
    audio_result lock(uint32_t offset, uint32_t bytes, uint8_t*& part1, uint32_t& size1, uint8_t*& part2,
                      uint32_t& size2);
    audio_result unlock();
    audio_result play(bool looping);
    audio_result stop();
    audio_result status(uint32_t& out);
    // Byte offsets; the write cursor is where it is safe to write up to
    // (the mixer reads the bytes at mixing time, so it equals the play cursor).
    audio_result current_position(uint32_t& play, uint32_t& write);
    audio_result set_current_position(uint32_t play);
    audio_result set_volume(int32_t hundredths_db);
    audio_result set_pan(int32_t pan);
    audio_result frequency(uint32_t& hz);
    // 0 restores the format's own rate; others are held to 100..100000.
    audio_result set_frequency(uint32_t hz);
    audio_result caps(uint32_t& flags, uint32_t& bytes);

    int32_t volume() const;
    int32_t pan() const;
    uint32_t size() const { return static_cast<uint32_t>(data_->size()); }
    const wave_format& format() const { return format_; }

private:
    friend class audio_mixer;
    friend class audio_device;
    audio_buffer(std::shared_ptr<audio_mixer> mixer, std::shared_ptr<std::vector<uint8_t>> data,
                 const wave_format& format, uint32_t flags);
    void update_gains();

    std::shared_ptr<audio_mixer> mixer_;
    std::shared_ptr<std::vector<uint8_t>> data_;
    wave_format format_{};
    uint32_t flags_ = 0;
    uint32_t frames_ = 0;
    // Guarded by the mixer's lock.
    bool playing_ = false;
    bool looping_ = false;
    uint64_t position_ = 0;  // frames, 32.32 fixed point
    uint32_t frequency_ = 0;
    int32_t volume_ = 0;
    int32_t pan_ = 0;
    int32_t gain_left_ = 32768;  // Q15
    int32_t gain_right_ = 32768;
    int voice_ = -1;
};

// Adds the playing buffers into 16-bit output with linear interpolation
// between source frames. Many loud voices together would pass full scale:
// a limiter keeps the mix under it, its gain falling at once for a piece of
// output that would be too loud and coming back with a time constant of a
// tenth of a second, so no sample is ever clipped. A mix below the limit
// passes unchanged. mix() never waits: when the main thread holds the lock
// it writes silence for that piece.
class audio_mixer {
public:
    void set_output(uint32_t rate, uint16_t channels);
    uint32_t output_rate() const { return out_rate_; }
    uint16_t output_channels() const { return out_channels_; }
    // frames of output (each of output_channels samples).
    void mix(int16_t* out, uint32_t frames);
    int playing_voices();

private:
    friend class audio_buffer;
    bool add_voice(audio_buffer* buffer);
    void remove_voice(audio_buffer* buffer);
    void mix_voice(audio_buffer& voice, int32_t* acc, uint32_t frames);

    std::mutex lock_;
    audio_buffer* voices_[mixer_voice_capacity]{};
    uint32_t out_rate_ = 22050;
    uint16_t out_channels_ = 2;
    float limiter_gain_ = 1.0f;
};

// The mix's headroom: the limiter holds the output's peaks to this (half a
// decibel under full scale).
inline constexpr int32_t mixer_limit = 31000;

// The sound device: its primary format is the output format of the mixer.
class audio_device {
public:
    virtual ~audio_device() = default;
    virtual device_caps caps() = 0;
    virtual audio_result set_primary_format(const wave_format& format) = 0;
    // The primary buffer only plays: its play call starts the output.
    virtual audio_result play_primary() = 0;

    audio_result create_buffer(const buffer_desc& desc, std::unique_ptr<audio_buffer>& out);
    audio_result duplicate_buffer(const audio_buffer& source, std::unique_ptr<audio_buffer>& out);
    audio_mixer& mixer() { return *mixer_; }

    // Tests: the next call of that kind answers this instead (then ok again).
    audio_result fail_create = audio_result::ok;
    audio_result fail_duplicate = audio_result::ok;

protected:
    std::shared_ptr<audio_mixer> mixer_ = std::make_shared<audio_mixer>();
};

class audio_service {
public:
    virtual ~audio_service() = default;
    virtual audio_result create_device(std::unique_ptr<audio_device>& out) = 0;
};

// The service in use: the SDL one unless a test chose the memory one.
audio_service& audio();

// The deterministic device: the cursors move only with advance_frames,
// which mixes that many output frames and keeps them when capture is on.
class memory_audio;
class memory_audio_device final : public audio_device {
public:
    ~memory_audio_device() override;
    device_caps caps() override { return caps_; }
    audio_result set_primary_format(const wave_format& format) override;
    audio_result play_primary() override;

    void advance_frames(uint32_t frames);
    void advance_ms(uint32_t ms) { advance_frames(static_cast<uint32_t>(uint64_t{mixer().output_rate()} * ms / 1000)); }

    device_caps caps_{};
    bool capture = false;
    std::vector<int16_t> output;
    bool primary_playing = false;
    wave_format primary{};
    memory_audio* owner = nullptr;
};

class memory_audio final : public audio_service {
public:
    ~memory_audio() override {
        if (device != nullptr) device->owner = nullptr;
    }
    audio_result create_device(std::unique_ptr<audio_device>& out) override;
    // What create_device answers (ok, allocated, no_driver, generic, ...).
    audio_result create_result = audio_result::ok;
    // The last device made, while it lives.
    memory_audio_device* device = nullptr;
    int devices_made = 0;
};

// Tests: switch to a fresh memory back end and get it; use_sdl_audio goes
// back to the real one.
memory_audio& use_memory_audio();
void use_sdl_audio();

std::unique_ptr<audio_service> make_sdl_audio();

}  // namespace host
