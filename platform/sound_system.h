#pragma once
// The sound system: 32 channels, samples held by counted reference, a cache
// that bounds the memory of loaded effects, and the streaming thread that
// refills the rings of streamed sounds.
//
// Volumes are on the scale 0..32767, pans integers with 0x8000 the centre
// (smaller to the left), rates factors of the file's own rate.
#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "base/static_array.h"
#include "host/audio.h"
#include "platform/sound_source.h"

inline constexpr int sound_channel_count = 32;
inline constexpr int sample_list_capacity = 256;
inline constexpr int max_variants = 4;
// A sample is not restarted within this many milliseconds unless forced.
inline constexpr int32_t repeat_interval_ms = 333;

// Flags of start_sound_system.
inline constexpr int32_t sound_flag_off = 1;
inline constexpr int32_t sound_flag_no_cache_limit = 2;

struct sound_profile {
    uint32_t mixing_rate = 22050;
    int32_t cache_limit = 3145728;
    int32_t stream_threshold = 143000;
    int32_t max_variants = 4;
    int32_t half_rate = 0;
    int32_t load_at_once = 0;
};

class sound_sample;

class sound_handle {
public:
    void clear() { channel = -1, serial = 0; }
    void set(int32_t c, int32_t s) { channel = c, serial = s; }
    void stop() const;
    int32_t is_playing() const;
    int32_t loops() const;
    void adjust(int32_t volume, int32_t pan) const;
    bool empty() const { return channel < 0; }

    int32_t channel = -1;
    int32_t serial = 0;
};

class sample_ref {
public:
    sample_ref() = default;
    // Takes one more reference on the sample.
    explicit sample_ref(sound_sample* sample);
    sample_ref(const sample_ref& other);
    sample_ref& operator=(const sample_ref& other);
    ~sample_ref() { release(); }

    // A new unnamed sample of one variant on the source (options 1: streamed).
    static sample_ref from_source(const sound_source_ref& source, int32_t options);

    void release();
    sound_sample* get() const { return sample_; }
    explicit operator bool() const { return sample_ != nullptr; }

    // Plays through the reference: an empty one still draws from stream 0.
    sound_handle play(float volume, int32_t loop, int32_t pan, int32_t absolute, float rate, int32_t force) const;

    // Takes over a reference the caller already counted.
    static sample_ref adopt(sound_sample* sample);

private:
    sound_sample* sample_ = nullptr;
};


struct sound_variant {
    sound_variant() = default;
    ~sound_variant();
    sound_variant(const sound_variant&) = delete;
    sound_variant& operator=(const sound_variant&) = delete;

    void open(const sound_source_ref& source, int32_t options);
    void load_buffer();

    // Where it sits in the cache while it holds a static buffer.
    std::list<sound_variant*>::iterator cache_position{};
    bool cached = false;
    std::unique_ptr<host::audio_buffer> static_buffer;
    int32_t data_size = 0;
    host::wave_format format{};
    sound_source_ref source;
    int32_t stream_buffer_size = 0;
    int32_t play_requests = 0;
    // Lowered by the streaming thread when it frees a channel.
    std::atomic<int32_t> busy_count{0};
    int32_t streamed = 0;
};

// Load options of sound_sample::load.
inline constexpr int32_t load_streamed = 1;
inline constexpr int32_t load_never_streamed = 2;

class sound_sample {
public:
    // Registers itself at the end of the sample list (count 1).
    sound_sample();
    ~sound_sample();
    sound_sample(const sound_sample&) = delete;
    sound_sample& operator=(const sound_sample&) = delete;

    void load(const char* file_name, int32_t load_options);
    sound_handle play(float volume, int32_t loop, int32_t pan, int32_t absolute, float rate, int32_t force);

    std::array<char, 256> name{};
    float volume_factor = 1.0f;
    float pitch_spread = 0.0f;
    int32_t variant_count = 1;
    std::array<sound_variant, max_variants> variants{};
    int32_t reference_count = 1;
    int32_t last_play_time = 0;
    // False when the sample list was full: it plays but is never found.
    bool listed = false;
};

struct sound_channel {
    int32_t start(const sample_ref& sample, int32_t variant_index, int32_t loop, float volume, float rate, int32_t pan,
                  int32_t absolute);
    void stop(int32_t serial);
    void adjust(int32_t serial, int32_t volume, int32_t pan);
    int32_t is_playing(int32_t serial) const;
    int32_t loops(int32_t serial) const;
    // Releases the buffer and frees the channel (holding the mutex).
    void free_channel();

    std::unique_ptr<host::audio_buffer> buffer;
    sample_ref sample;
    sound_variant* variant = nullptr;
    std::atomic<int32_t> in_use{0};
    std::atomic<int32_t> serial{0};
    int32_t delivered = 0;
    int32_t fill_position = 0;
    int32_t ring_size = 0;
    int32_t played = 0;
    std::atomic<int32_t> loop{0};
    int32_t absolute = 0;
    int32_t volume = 0;
    int32_t pan = 0;
};

struct sound_info {
    float pitch_spread = 0.0f;
    float volume_factor = 1.0f;
    int32_t variant_count = 1;
};

void start_sound_system(int32_t flags);
void stop_sound_system();
void read_sound_info();
void set_sound_root(const char* path);
sample_ref find_or_load_sample(const char* name, int32_t stream, int32_t options);
void stop_all_sounds();
void dump_sound_memory();
[[noreturn]] void report_sound_error(const char* context, host::audio_result code);
// The name of a result in the stop's text.
const char* sound_error_name(host::audio_result code);

// One pass of the streaming thread (waits up to 64 ms for the mutex).
void sound_stream_pass();

// The master volume 0..1 (the settings' index times 0.125).
extern float g_sound_volume;
// Plays asked for on non-empty references; the frame render shows and resets it.
extern int32_t g_play_requests;
extern int32_t g_channel_serial;
extern std::array<char, 256> g_sound_root;
// 0: start_sound_system starts no streaming thread; tests then run the
// passes themselves with sound_stream_pass.
extern int32_t g_sound_stream_thread;

// Inspection, for diagnostics and tests.
bool sound_is_on();
const sound_profile& current_sound_profile();
static_array<sound_sample*>& sample_list();
std::list<sound_variant*>& sound_cache();
int32_t sound_cache_bytes();
std::map<std::string, sound_info>& sound_info_map();
std::array<sound_channel, sound_channel_count>& sound_channels();
host::audio_device* sound_device();
