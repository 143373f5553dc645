/*
 * Plays sounds through the host audio device: find_or_load_sample gives a counted sample with one
 * or more variants, its play picks a variant and a free channel, and the returned handle names
 * that channel together with a serial number. A variant is either loaded whole into a device
 * buffer kept in a least-recently-used cache, or streamed through a ring that is refilled as it
 * plays. A second thread runs sound_stream_pass at intervals of about 64 ms to refill rings and
 * free channels whose sound has ended. Both threads share the channels under the recursive sample
 * mutex, while reference counts, the sample list and the cache are left to the main thread.
 * start_sound_system has to come first, since it sets the profile that loading reads and creates
 * the device.
 */
#include "platform/sound_system.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/config/game_config.h"
#include "base/data_file.h"
#include "base/global.h"
#include "base/name_compare.h"
#include "base/mono_screen.h"
#include "host/clock.h"
#include "host/debug_output.h"
#include "host/message_box.h"

// Factor on volumes that are not absolute. It is read when a sound starts or is adjusted, so a
// change does not reach sounds already playing until then.
float g_sound_volume = 1.0f;
// Counts calls of sound_sample::play made while sound is on, including those refused afterwards
// for want of a channel or by the repeat rule.
int32_t g_play_requests = 0;
// Shared by the channels and raised before use, so the first sound gets 1 and a channel used again
// gets a number its older handles do not match.
int32_t g_channel_serial = 0;
std::array<char, 256> g_sound_root{};
// Read when sound starts. With 0 no thread is created, and rings are refilled and ended sounds
// noticed only when the program calls sound_stream_pass itself.
int32_t g_sound_stream_thread = 1;

namespace {

using std::chrono::milliseconds;

// 20 MB in bytes; a machine reporting less gets the reduced profile.
constexpr uint32_t full_profile_memory = 20971520;
// The largest int32_t, so the test data_size > stream_threshold can never be true with it.
constexpr int32_t no_limit = 0x7FFFFFFF;
// safe_random values lie in 0..16833.
constexpr float random_range = 16834.0f;

// The mutex "sample": recursive for the thread that holds it, with timed
// waits. Built on a condition variable, whose timed wait the thread checkers
// follow; the standard timed mutexes wait in pthread_mutex_clocklock, which
// they do not see.
class recursive_timed_lock {
public:
    // False means the limit ran out and the caller holds nothing, so it must not call unlock.
    // After true, one unlock is owed for each successful call.
    bool try_lock_for(milliseconds limit) {
        const std::thread::id me = std::this_thread::get_id();
        std::unique_lock hold(lock_);
        // A nested call by the holder returns at once. play takes the lock (depth 1), start takes
        // it again (2) and gives it back (1), and the unlock in play brings it to 0 and lets the
        // other thread in.
        if (depth_ > 0 && owner_ == me) {
            ++depth_;
            return true;
        }
        if (!free_.wait_for(hold, limit, [&] { return depth_ == 0; })) return false;
        owner_ = me;
        depth_ = 1;
        return true;
    }
    // The caller must be the holder: the depth is counted down without comparing thread ids.
    void unlock() {
        std::unique_lock hold(lock_);
        if (depth_ == 0 || --depth_ > 0) return;
        // The owner is cleared while lock_ is still held; lock_ is then let go before the notify,
        // so that the woken thread does not run straight into it.
        owner_ = {};
        hold.unlock();
        free_.notify_one();
    }

private:
    std::mutex lock_;
    std::condition_variable free_;
    std::thread::id owner_{};
    int32_t depth_ = 0;
};

// Everything lives on the heap and is never destroyed: samples held by other
// static objects may still let go of their references after exit began.
struct sound_state {
    sound_profile profile{};
    bool on = false;
    std::unique_ptr<host::audio_device> device;
    recursive_timed_lock sample_mutex;
    std::thread thread;
    std::thread::id thread_id{};
    // Guards stop_thread alone; the channels are under sample_mutex.
    std::mutex wake_lock;
    std::condition_variable wake;
    bool stop_thread = false;
    bool exit_handler = false;
    // Plain pointers that own nothing: a sample enters itself in its constructor and takes itself
    // out in its destructor.
    static_array<sound_sample*> samples{sample_list_capacity};
    // Most recently used at the front. cache_bytes is the sum of data_size over these entries, so
    // the two must change together.
    std::list<sound_variant*> cache;
    int32_t cache_bytes = 0;
    std::map<std::string, sound_info> info;
    std::array<sound_channel, sound_channel_count> channels{};
};

sound_state& state() {
    // Built at the first call, so code that runs before main can already use it.
    static sound_state* s = new sound_state;
    return *s;
}

void check(const char* context, host::audio_result result) {
    if (result != host::audio_result::ok) report_sound_error(context, result);
}

// Milliseconds since the program started; the repeat rule compares its
// readings by difference, so that the wrap after 49.7 days does not count.
int32_t program_clock() { return static_cast<int32_t>(host::time_ms()); }

// The interval itself still counts as within. With last = -16 and now = 16 across the wrap, the
// unsigned difference is 32, as it should be; a last later than now gives a huge difference and so
// false.
bool played_within(int32_t now, int32_t last, int32_t interval) {
    return static_cast<uint32_t>(now) - static_cast<uint32_t>(last) <= static_cast<uint32_t>(interval);
}

// 1000 per halving of the level, in hundredths of a decibel. Volumes above
// full are held at full: the device takes no gain above 0.
int32_t attenuation_of(float volume, int32_t absolute) {
    // 32768 is full volume. 16384 gives v = 0.5 and -1000 (10 dB down), 8192 gives -2000; anything
    // below 32 is held at -10000.
    double v = volume / 32768.0;
    if (absolute == 0) v *= g_sound_volume;
    // Zero and negative levels have no logarithm, so they must leave before log10.
    if (v <= 0.0) return host::volume_silent;
    const double db = 1000.0 * 3.32193 * std::log10(v);
    return static_cast<int32_t>(std::clamp(db, -10000.0, 0.0));
}

int32_t pan_of(int32_t p) {
    if (p < 0) return host::pan_full_left;
    // 0x8000 is the centre, and both ends of the range also count as centre. 0x4000 gives -1000,
    // the right side 1000 down, and 0xC000 gives +1000, its mirror image.
    if (p == 0 || p == 0x8000 || p == 0x10000) return 0;
    double pan = 0.0;
    if (p < 0x8000) {
        pan = 1000.0 * 3.32193 * std::log10(p / 32768.0);
    } else if (p < 0x10000) {
        pan = -1000.0 * 3.32193 * std::log10((65536 - p) / 32768.0);
    } else {
        pan = host::pan_full_right;
    }
    return static_cast<int32_t>(std::clamp(pan, -10000.0, 10000.0));
}

// The buffer's frequency times the rate, truncated. A rate that is not a
// positive number (a scale of 0 read from a file, say) gives 0, the file's
// own rate, and one past the range of the frequency its top.
uint32_t frequency_of(uint32_t frequency, float rate) {
    const float hz = static_cast<float>(frequency) * rate;
    // Written as a negation so that a NaN, which fails each comparison, also ends here.
    if (!(hz > 0.0f)) return 0;
    // The constant rounds to 2^32 as a float. Converting a value that large to uint32_t is
    // undefined, so it has to be caught before the cast.
    if (hz >= 4294967295.0f) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(hz);
}

// The streaming thread frees channels but leaves their sample references:
// reference counts and the sample list belong to the main thread, which drops
// them here at its next call.
void drop_freed_samples() {
    // Main thread only. Releasing can delete a sample and so shift the sample list, which is why
    // callers do this before they walk the list or pick an entry.
    for (sound_channel& channel : state().channels) {
        if (channel.in_use.load() == 0 && channel.sample) channel.sample.release();
    }
}

void thread_loop() {
    sound_state& s = state();
    for (;;) {
        {
            std::unique_lock wait(s.wake_lock);
            // Ends after 64 ms or as soon as stop_thread is set; the predicate also catches a stop
            // that was set before the wait began. The lock is let go before the pass, so
            // stop_thread() is not held up by a running refill.
            s.wake.wait_for(wait, milliseconds(64), [&] { return s.stop_thread; });
            if (s.stop_thread) return;
        }
        sound_stream_pass();
    }
}

void stop_thread() {
    sound_state& s = state();
    // Both stop_sound_system and the exit handler come here; after a join or detach the thread is
    // no longer joinable and the second call does nothing.
    if (!s.thread.joinable()) return;
    {
        std::lock_guard guard(s.wake_lock);
        s.stop_thread = true;
    }
    s.wake.notify_all();
    // A thread cannot join itself, so a stop that comes from within a pass detaches instead, and
    // the loop ends at its next wait.
    if (std::this_thread::get_id() == s.thread_id) {
        s.thread.detach();
    } else {
        s.thread.join();
    }
}

void stop_thread_at_exit() { stop_thread(); }

// Writes n bytes of the source (or zeros without one) into the ring at the
// channel's fill position. False when the ring cannot be locked; the pass
// then leaves the channel for the next one.
bool write_ring(sound_channel& channel, int32_t n, bool from_source) {
    // Nothing to write counts as success, so callers go on with their bookkeeping.
    if (n <= 0) return true;
    uint8_t* p1 = nullptr;
    uint8_t* p2 = nullptr;
    uint32_t n1 = 0;
    uint32_t n2 = 0;
    // A stretch that crosses the end of the ring comes back in two pieces. With a ring of 1000, a
    // fill position of 900 and n = 300, p1 covers the last 100 bytes and p2 the first 200, and the
    // fill position becomes 200.
    if (channel.buffer->lock(static_cast<uint32_t>(channel.fill_position), static_cast<uint32_t>(n), p1, n1, p2, n2) !=
        host::audio_result::ok)
        return false;
    // The source is read in sequence, so p1 has to be filled before p2. It is not touched until
    // the lock has succeeded, so a failed call loses no data.
    if (from_source) {
        channel.variant->source.read(p1, static_cast<int32_t>(n1));
        if (p2 != nullptr) channel.variant->source.read(p2, static_cast<int32_t>(n2));
    } else {
        std::memset(p1, 0, n1);
        if (p2 != nullptr) std::memset(p2, 0, n2);
    }
    channel.buffer->unlock();
    channel.fill_position = (channel.fill_position + n) % channel.ring_size;
    return true;
}

// One pass over a streamed channel: measures the room the device has played free, brings the total
// played up to date, then fills the room with data, with the loop's next turns or with zeros.
// Expects the sample mutex to be held and the channel to have a buffer and a streamed variant.
void refill(sound_channel& channel) {
    uint32_t play = 0;
    uint32_t write = 0;
    check("GetCurrentPosition", channel.buffer->current_position(play, write));
    const auto p = static_cast<int32_t>(play);
    const auto w = static_cast<int32_t>(write);
    // The room runs from the fill position forward to the write cursor, around the end if need be.
    // In a ring of 1000, fill 200 and cursor 500 leave 300; fill 800 and cursor 300 leave 1000 -
    // 800 + 300 = 500.
    const int32_t ring = channel.ring_size;
    // A cursor that has not moved since the last pass means nothing played
    // (half a second cannot pass between two passes), not a whole turn.
    int32_t space = w > channel.fill_position ? w - channel.fill_position : ring - channel.fill_position + w;
    if (w == channel.fill_position) space = 0;
    // The play cursor gives a place in the ring only, so the total grows by the distance from the
    // last place. With a ring of 1000 and played = 2900, m is 900; a cursor at 100 adds 100 - 900
    // + 1000 = 200, giving 3100. This holds while less than a whole turn passes between two
    // passes.
    const int32_t m = channel.played % ring;
    if (p != m) channel.played += p > m ? p - m : p - m + ring;
    sound_variant& variant = *channel.variant;
    // Data not yet copied into the ring; delivered counts from the start of the data, or from the
    // last rewind in a loop.
    int32_t remaining = variant.data_size - channel.delivered;
    const bool looping = channel.loop.load() != 0;
    // Only a sound that ends compares its total; a loop keeps the count
    // within one turn so that hours of music never overflow it.
    if (looping) channel.played %= ring;
    // The previous pass ended exactly at the end of the data. With empty data remaining stays 0,
    // and the channel is freed below.
    if (remaining == 0 && looping) {
        variant.source.rewind();
        channel.delivered = 0;
        remaining = variant.data_size;
    }
    if (remaining == 0) {
        // Until the channel is freed, what lies ahead of the data is silence,
        // not the ring's previous turn.
        if (channel.played >= channel.delivered) {
            channel.free_channel();
        } else if (space > 0) {
            write_ring(channel, space, false);
        }
        return;
    }
    if (space == 0) return;
    const int32_t n = std::min(remaining, space);
    // When the ring cannot be locked nothing is counted, and the next pass tries the same bytes
    // again.
    if (!write_ring(channel, n, true)) return;
    channel.delivered += n;
    if (remaining >= space) return;
    // The data ended inside the space: a loop starts over (as often as a
    // short sound needs), anything else plays silence to the end.
    int32_t rest = space - remaining;
    if (looping && variant.data_size > 0) {
        // With 100 bytes of data and rest = 330, the turns write 100, 100, 100 and 30. delivered
        // ends at 30, which is also where the source stands, so the next pass goes on from there.
        while (rest > 0) {
            variant.source.rewind();
            const int32_t k = std::min(rest, variant.data_size);
            // Leaving here keeps delivered at data_size, because a turn before the last one writes
            // the whole data. The next pass then finds remaining 0 and rewinds again.
            if (!write_ring(channel, k, true)) return;
            channel.delivered = k;
            rest -= k;
        }
    } else {
        write_ring(channel, rest, false);
    }
}

}  // namespace

// ---------------------------------------------------------------- errors

const char* sound_error_name(host::audio_result code) {
    using host::audio_result;
    switch (code) {
        case audio_result::generic: return "Generic";
        case audio_result::unsupported: return "Unsupported";
        case audio_result::no_aggregation: return "No aggregation";
        case audio_result::out_of_memory: return "Out of memory";
        case audio_result::invalid_param: return "Invalid param";
        case audio_result::allocated: return "Allocated";
        case audio_result::control_unavailable: return "Control unavailable";
        case audio_result::invalid_call: return "Invalid call";
        case audio_result::priority_level_needed: return "Priority level needed";
        case audio_result::bad_format: return "Bad format";
        case audio_result::no_driver: return "No driver";
        case audio_result::already_initialized: return "Already initialized";
        case audio_result::buffer_lost: return "Buffer lost";
        case audio_result::other_app_has_priority: return "Other app has priority";
        case audio_result::uninitialized: return "Uninitialized";
        case audio_result::ok: return "Called Failure for OK!";
    }
    // Reached only by a value that is none of the enumerators.
    return "Unknown error";
}

void report_sound_error(const char* context, host::audio_result code) {
    char text[300]{};
    // Gives texts such as "Lock:Buffer lost", cut to 299 characters.
    std::snprintf(text, sizeof text, "%s:%s", context, sound_error_name(code));
    fatal_error(text);
}

// ---------------------------------------------------------------- start and stop

void start_sound_system(int32_t flags) {
    sound_state& s = state();
    sound_profile& p = s.profile;
    // The profile is set before the tests for off and already on, so a call that opens no device
    // still leaves valid limits, and a call while sound is on replaces the limits in use.
    p = sound_profile{};
    if (game_config_object.layout != 0 || game_config_object.physical_memory < full_profile_memory) {
        p.mixing_rate = 11025;
        p.cache_limit = 1048576;
        p.stream_threshold = 71500;
        p.max_variants = 1;
        p.half_rate = 1;
    }
    // Comes after the reduced profile so that it overrides the cache limit and stream threshold
    // there, while the lower mixing rate, the single variant and half-rate reading stay.
    if (flags & sound_flag_no_cache_limit) {
        p.cache_limit = no_limit;
        p.stream_threshold = no_limit;
        p.load_at_once = 1;
    }
    if (flags & sound_flag_off) return;
    if (s.on) return;

    const host::audio_result created = host::audio().create_device(s.device);
    // In this case and the next, on stays false: the program runs without sound,
    // find_or_load_sample returns empty references and play returns empty handles. Other failures
    // are fatal.
    if (created == host::audio_result::allocated) {
        host::show_message_box("Talvane",
                               "The sound driver is already in use by another program.  Sounds will not play.",
                               host::message_icon::exclamation);
        return;
    }
    if (created == host::audio_result::no_driver || created == host::audio_result::generic) {
        host::tell_player("Talvane cannot open the audio device, so it plays without sound (SDL_AUDIODRIVER "
                          "chooses the audio driver; -killaudio turns sound off without this message).");
        return;
    }
    if (created != host::audio_result::ok) report_sound_error("DirectSoundCreate", created);
    // Set before the device calls below, because stop_sound_system returns at once while on is
    // false and would then leave the device as it is.
    s.on = true;
    set_fatal_closing_hook(fatal_closing_step::stop_sound, &stop_sound_system);
    check("PriamryBuffer->play", s.device->play_primary());
    const host::device_caps caps = s.device->caps();
    host::debug_output("Duh\n");
    host::wave_format primary{};
    primary.channels = caps.primary_stereo ? 2 : 1;
    primary.bits_per_sample = caps.primary_16bit ? 16 : 8;
    primary.samples_per_sec = p.mixing_rate;
    // Bytes per frame: stereo at 16 bits gives 2 * 16 / 8 = 4, and at 11025 frames a second 44100
    // bytes a second.
    primary.block_align = static_cast<uint16_t>(primary.channels * primary.bits_per_sample / 8);
    primary.avg_bytes_per_sec = primary.block_align * primary.samples_per_sec;
    check("primary_buffer->SetFormat", s.device->set_primary_format(primary));
    if (g_sound_stream_thread != 0) {
        // An earlier stop leaves this true, and a new thread would then end at its first wait.
        s.stop_thread = false;
        // Above-normal priority needs rights an ordinary Linux user lacks; the
        // thread wakes every 64 ms and does little, so it keeps the default.
        s.thread = std::thread(thread_loop);
        s.thread_id = s.thread.get_id();
        // Sound may be started and stopped several times, but the handler is registered once.
        if (!s.exit_handler) {
            // Ends the thread before static objects go, whatever way the
            // program leaves.
            std::atexit(stop_thread_at_exit);
            s.exit_handler = true;
        }
    }
}

void stop_sound_system() {
    sound_state& s = state();
    if (!s.on) return;
    // After 5 seconds the stop goes on without the mutex; locked remembers whether it has to be
    // given back. Called from within a pass, the lock is already this thread's own and is granted
    // at once.
    const bool locked = s.sample_mutex.try_lock_for(milliseconds(5000));
    // Joining while holding the sample mutex cannot hang on it: a pass that waits for the mutex
    // gives up after 64 ms, and the loop then sees stop_thread.
    stop_thread();
    for (sound_channel& channel : s.channels) {
        // The channels' buffers come from the device, so they go before it does.
        if (channel.buffer) channel.free_channel();
    }
    s.device.reset();
    s.on = false;
    if (locked) s.sample_mutex.unlock();
    // thread_id still holds the id after a join or detach. On the streaming thread the references
    // are left alone, since counts belong to the main thread.
    if (std::this_thread::get_id() != s.thread_id) drop_freed_samples();
}

void set_sound_root(const char* path) {
    // A null path becomes an empty root, and a longer path is cut to 255 characters.
    std::snprintf(g_sound_root.data(), g_sound_root.size(), "%s", path != nullptr ? path : "");
}

void read_sound_info() {
    data_file_ref file;
    file.open("sounds\\soundinf.lst", 0);
    for (;;) {
        std::array<char, 256> name{};
        sound_info info{0.0f, 1.0f, 1};
        const int read = file.scanf("%255s %e %e %d", name.data(), &info.pitch_spread, &info.volume_factor,
                                    &info.variant_count);
        // The end is tested before the record is used, so a record whose read already sets at_end
        // is not taken.
        if (read == EOF || file.at_end() != 0) break;
        // A record that is not whole is not used; the next read goes on after it.
        if (read != 4) continue;
        // emplace keeps an existing entry: of two records with the same name the first one counts.
        state().info.emplace(name.data(), info);
    }
}

// ---------------------------------------------------------------- samples

sample_ref::sample_ref(sound_sample* sample) : sample_(sample) {
    if (sample_ != nullptr) ++sample_->reference_count;
}

sample_ref::sample_ref(const sample_ref& other) : sample_ref(other.sample_) {}

sample_ref& sample_ref::operator=(const sample_ref& other) {
    if (other.sample_ == sample_) return *this;
    // The new sample is counted before the old one is let go, so it stays alive even if the old
    // sample held the last other reference to it.
    if (other.sample_ != nullptr) ++other.sample_->reference_count;
    release();
    sample_ = other.sample_;
    return *this;
}

// Takes over the sample without adding to its count, as for one fresh from new; a sample found in
// the list goes through the counting constructor instead.
sample_ref sample_ref::adopt(sound_sample* sample) {
    sample_ref ref;
    ref.sample_ = sample;
    return ref;
}

void sample_ref::release() {
    sound_sample* old = sample_;
    // Cleared before the delete, so that the handle no longer points to the sample while its
    // destructor runs.
    sample_ = nullptr;
    if (old != nullptr && --old->reference_count <= 0) delete old;
}

sample_ref sample_ref::from_source(const sound_source_ref& source, int32_t options) {
    if (state().samples.full()) {
        g_mono.write("!!!: no room for another sample\n");
        return {};
    }
    auto* sample = new sound_sample;
    sample->variant_count = 1;
    sample->variants[0].open(source, options);
    return adopt(sample);
}

sound_handle sample_ref::play(float volume, int32_t loop, int32_t pan, int32_t absolute, float rate,
                              int32_t force) const {
    if (sample_ == nullptr) {
        safe_random(0);
        return {};
    }
    return sample_->play(volume, loop, pan, absolute, rate, force);
}

sound_sample::sound_sample() {
    sound_state& s = state();
    // When the list does not take the sample, listed stays false and the destructor has no entry
    // to look for.
    listed = s.samples.add(this);
}

sound_sample::~sound_sample() {
    if (!listed) return;
    static_array<sound_sample*>& list = state().samples;
    for (int32_t i = 0; i < list.count(); ++i) {
        if (list[i] != this) continue;
        // Later entries move down one place, which keeps the order of the list.
        for (int32_t j = i; j + 1 < list.count(); ++j) list[j] = list[j + 1];
        list.remove_last();
        break;
    }
}

sample_ref find_or_load_sample(const char* name, int32_t stream, int32_t options) {
    sound_state& s = state();
    if (!s.on || name == nullptr) return {};
    drop_freed_samples();
    // Whole names match, without regard to case or extension: "hit" never
    // finds a loaded "hit2".
    std::string wanted(name);
    // Cut at the first dot, as load does with the stored name, so "hit.wav" and "hit" find the
    // same sample.
    wanted = wanted.substr(0, wanted.find('.'));
    for (int32_t i = 0; i < s.samples.count(); ++i) {
        sound_sample* sample = s.samples[i];
        // Samples made by from_source get no name and are passed over, so an empty wanted name
        // does not match them.
        if (sample->name[0] != '\0' && equal_no_case(sample->name.data(), wanted.c_str())) return sample_ref(sample);
    }
    if (s.samples.full()) {
        g_mono.write("!!!: no room for sample ").write(wanted.c_str()).write("\n");
        return {};
    }
    auto* sample = new sound_sample;
    sample_ref ref = sample_ref::adopt(sample);
    // Both flags may be set together; open then lets load_never_streamed win.
    sample->load(name, (stream != 0 ? load_streamed : 0) | ((options & 1) != 0 ? load_never_streamed : 0));
    return ref;
}

void sound_sample::load(const char* file_name, int32_t load_options) {
    sound_state& s = state();
    // Without a device the sample stays unnamed and unloaded.
    if (!s.device) return;
    std::snprintf(name.data(), name.size(), "%s", file_name);
    if (char* dot = std::strchr(name.data(), '.')) *dot = '\0';
    const auto found = s.info.find(name.data());
    if (found != s.info.end()) {
        pitch_spread = found->second.pitch_spread;
        volume_factor = found->second.volume_factor;
        variant_count = found->second.variant_count;
    } else {
        pitch_spread = 0.0f;
        volume_factor = 1.0f;
        variant_count = 1;
    }
    // A count of 0 or less from the list becomes 1, so the plain file is still loaded; the reduced
    // profile, with a limit of 1, loads nothing else. The upper limit must not exceed the number
    // of suffixes below.
    variant_count = std::clamp(variant_count, 1, s.profile.max_variants);
    static const char* const suffixes[max_variants] = {"", "-a", "-b", "-c"};
    for (int32_t i = 0; i < variant_count; ++i) {
        // Each variant is looked up on its own, first in the language folder, then in sounds, so a
        // language may replace just some of them. For "hit" with three variants the files are
        // hit.wav, hit-a.wav and hit-b.wav.
        std::string path = std::string(game_config_object.language.data()) + "\\" + name.data() + suffixes[i] + ".wav";
        if (data_file_exists(path.c_str()) == 0) path = std::string("sounds\\") + name.data() + suffixes[i] + ".wav";
        const sound_source_ref source =
            sound_source_ref::make_wave_file(path.c_str(), s.profile.half_rate != 0 ? wave_half_rate : 0);
        variants[static_cast<std::size_t>(i)].open(source, load_options);
    }
}

// Returns an empty handle when nothing starts: sound is off, the sample played too recently and
// force is 0, a streamed variant is busy, no channel is free, or the mutex is not had within 25
// ms.
sound_handle sound_sample::play(float volume, int32_t loop, int32_t pan, int32_t absolute, float rate, int32_t force) {
    sound_state& s = state();
    // Both draws come before the tests that may refuse the sound, so a refused call uses up as
    // many random numbers as one that plays. r stays below 1, since the largest value gives 16833
    // / 16834.
    const float r = static_cast<float>(safe_random(0)) / random_range;
    const int32_t index = safe_random(0) % std::max(variant_count, 1);
    const float spread = pitch_spread;
    // The exponent runs from -spread up to just under +spread. A spread of 1 gives pitches from
    // half to nearly double, r = 0.5 gives exactly 1, and a spread of 0 leaves the pitch
    // unchanged.
    const float pitch = std::pow(2.0f, 2.0f * r * spread - spread);
    const float effective = volume * volume_factor;
    if (!s.on) return {};
    ++g_play_requests;
    drop_freed_samples();
    const int32_t now = program_clock();
    // The time is kept per sample, so two variants of one sample also hold each other back.
    if (force == 0 && played_within(now, last_play_time, repeat_interval_ms)) return {};
    sound_variant& variant = variants[static_cast<std::size_t>(index)];
    // A streamed variant has one source with one read position; a second channel reading from it
    // would take data away from the first.
    if (variant.streamed != 0 && variant.busy_count.load() != 0) return {};
    int32_t free_channel = -1;
    for (int32_t c = 0; c < sound_channel_count; ++c) {
        // The streaming thread only frees channels, so one found free here is still free when
        // start is called.
        if (s.channels[static_cast<std::size_t>(c)].in_use.load() == 0) {
            free_channel = c;
            break;
        }
    }
    if (free_channel < 0) return {};
    // Loading reads the file, so it is done before the mutex is taken and does not keep the
    // streaming pass waiting.
    if (variant.streamed == 0) {
        if (!variant.static_buffer) {
            variant.load_buffer();
        } else if (variant.cached) {
            // splice moves the node itself, so cache_position stays valid.
            s.cache.splice(s.cache.begin(), s.cache, variant.cache_position);
        }
    }
    if (!s.sample_mutex.try_lock_for(milliseconds(25))) return {};
    sound_handle handle;
    const int32_t serial = s.channels[static_cast<std::size_t>(free_channel)].start(
        sample_ref(this), index, loop, effective, rate * pitch, pan, absolute);
    handle.set(free_channel, serial);
    // Set only when a sound has started; refused calls do not lengthen the pause.
    last_play_time = now;
    s.sample_mutex.unlock();
    return handle;
}

// ---------------------------------------------------------------- variants and the cache

sound_variant::~sound_variant() {
    // The cache holds plain pointers, so the entry and its bytes must go before the variant does.
    if (cached) {
        sound_state& s = state();
        s.cache.erase(cache_position);
        s.cache_bytes -= data_size;
        cached = false;
    }
    static_buffer.reset();
}

void sound_variant::open(const sound_source_ref& from, int32_t options) {
    sound_state& s = state();
    source = from;
    const sound_source& f = source.format();
    format.format_tag = f.format_tag();
    format.channels = f.channels();
    format.samples_per_sec = f.sample_rate();
    format.block_align = f.block_align();
    format.bits_per_sample = f.bits_per_sample();
    // Worked out from frame size and rate rather than taken from the header: 2 bytes at 22050 give
    // 44100.
    format.avg_bytes_per_sec = uint32_t{format.block_align} * format.samples_per_sec;
    format.extra_size = 0;
    data_size = source.size();
    if (options & load_never_streamed) {
        streamed = 0;
    } else if (options & load_streamed) {
        streamed = 1;
    } else {
        // A sound of exactly the threshold size is still loaded whole.
        streamed = data_size > s.profile.stream_threshold ? 1 : 0;
    }
    stream_buffer_size = f.half_second_size;
    if (s.profile.load_at_once != 0 && streamed == 0 && s.device) load_buffer();
}

void sound_variant::load_buffer() {
    // Makes room in the cache, copies the whole data into a new device buffer and enters the
    // variant at the front. With a limit of 1048576, 1000000 bytes cached and 100000 to load,
    // dropping an oldest entry of 60000 leaves 1040000 in total, which fits.
    sound_state& s = state();
    if (!s.device) return;
    // Least recently used first, but never a variant that is playing: the
    // limit is exceeded rather than a sound cut off.
    while (!s.cache.empty() && int64_t{s.cache_bytes} + data_size > s.profile.cache_limit) {
        sound_variant* oldest = s.cache.back();
        if (oldest->busy_count.load() != 0) {
            // Moved to the front, so that the next load tries another variant first.
            s.cache.splice(s.cache.begin(), s.cache, oldest->cache_position);
            break;
        }
        // Only the buffer goes. The variant keeps its source, and play loads it again when it
        // finds no static_buffer.
        oldest->static_buffer.reset();
        s.cache.pop_back();
        oldest->cached = false;
        s.cache_bytes -= oldest->data_size;
    }
    host::buffer_desc desc{};
    desc.flags = host::buffer_ctrl_frequency | host::buffer_ctrl_pan | host::buffer_ctrl_volume | host::buffer_static |
                 host::buffer_software;
    // Rounded up to a multiple of 8 and never 0: 1001 bytes need 1008, and empty data still gets
    // 8.
    desc.bytes = std::max<uint32_t>((static_cast<uint32_t>(data_size) + 7) & ~7u, 8);
    desc.format = format;
    check("CreateSoundBuffer", s.device->create_buffer(desc, static_buffer));
    // An earlier load may have left the source at its end.
    source.rewind();
    uint8_t* p1 = nullptr;
    uint8_t* p2 = nullptr;
    uint32_t n1 = 0;
    uint32_t n2 = 0;
    check("Lock", static_buffer->lock(0, static_cast<uint32_t>(data_size), p1, n1, p2, n2));
    source.read(p1, static_cast<int32_t>(n1));
    if (p2 != nullptr) source.read(p2, static_cast<int32_t>(n2));
    check("Unlock", static_buffer->unlock());
    uint32_t flags = 0;
    uint32_t bytes = 0;
    check("GetCaps", static_buffer->caps(flags, bytes));
    s.cache_bytes += data_size;
    s.cache.push_front(this);
    cache_position = s.cache.begin();
    cached = true;
}

// ---------------------------------------------------------------- channels

int32_t sound_channel::start(const sample_ref& of, int32_t variant_index, int32_t looping, float vol, float rate,
                             int32_t pan_value, int32_t absolute_volume) {
    // Sets up the channel that play has chosen, starts its buffer and returns the new serial.
    // Called from play, the lock below is a nested one and is granted at once.
    sound_state& s = state();
    const bool locked = s.sample_mutex.try_lock_for(milliseconds(200));
    absolute = absolute_volume;
    loop.store(looping);
    sample = of;
    // Points into the sample, so it is valid only while the channel keeps its reference.
    variant = &sample.get()->variants[static_cast<std::size_t>(variant_index)];
    ++variant->play_requests;
    // Keeps the buffer from being dropped by the cache and a streamed variant from being started
    // twice; free_channel takes it back.
    ++variant->busy_count;
    if (variant->streamed != 0) {
        variant->source.rewind();
        host::buffer_desc desc{};
        desc.flags = host::buffer_ctrl_frequency | host::buffer_ctrl_pan | host::buffer_ctrl_volume |
                     host::buffer_software;
        desc.bytes = static_cast<uint32_t>(variant->stream_buffer_size);
        desc.format = variant->format;
        check("CreateSoundBuffer", s.device->create_buffer(desc, buffer));
        ring_size = variant->stream_buffer_size;
        fill_position = 0;
        // The ring is filled before it starts playing, with all of the data if the sound is
        // shorter. 600 bytes in a ring of 1000 put the fill position at 600, while a full ring
        // wraps it to 0.
        const int32_t first = std::min(variant->data_size, ring_size);
        uint8_t* p1 = nullptr;
        uint8_t* p2 = nullptr;
        uint32_t n1 = 0;
        uint32_t n2 = 0;
        if (first > 0) {
            check("Lock", buffer->lock(0, static_cast<uint32_t>(first), p1, n1, p2, n2));
            variant->source.read(p1, static_cast<int32_t>(n1));
            check("Unlock", buffer->unlock());
        }
        delivered = first;
        played = 0;
        fill_position = delivered % ring_size;
    } else {
        uint32_t status = 0;
        check("GetStatus", variant->static_buffer->status(status));
        // Each channel gets a buffer of its own, so one loaded variant can play on several
        // channels with different volume, pan and rate.
        check("DuplicateBuffer", s.device->duplicate_buffer(*variant->static_buffer, buffer));
    }
    check("SetVolume (play)", buffer->set_volume(attenuation_of(vol, absolute)));
    volume = static_cast<int32_t>(vol);
    pan = pan_value;
    check("SetPan (play)", buffer->set_pan(pan_of(pan_value)));
    uint32_t frequency = 0;
    check("GetFrequency", buffer->frequency(frequency));
    check("SetFrequency", buffer->set_frequency(frequency_of(frequency, rate)));
    // A ring has to go round even for a sound that plays once; refill decides when such a sound is
    // over.
    check("Play", buffer->play(looping != 0 || variant->streamed != 0));
    in_use.store(1);
    serial.store(++g_channel_serial);
    if (locked) s.sample_mutex.unlock();
    return serial.load();
}

void sound_channel::free_channel() {
    // Leaves the sample reference for stop or drop_freed_samples. The serial stays too, so the
    // sound's handle still matches and reads in_use as 0.
    buffer.reset();
    if (variant != nullptr) --variant->busy_count;
    // Last: once the main thread sees the channel free it may drop the sample
    // and with it the variant.
    in_use.store(0);
}

void sound_channel::stop(int32_t match) {
    sound_state& s = state();
    const bool locked = s.sample_mutex.try_lock_for(milliseconds(200));
    // A handle outlives its sound. If the channel has since been given to a sound with another
    // serial, an old handle must not stop that one.
    if (serial.load() == match) {
        if (buffer) {
            uint32_t status = 0;
            check("GetStatus", buffer->status(status));
            check("Stop", buffer->stop());
            free_channel();
        }
        // Also done when the sound ended by itself and the buffer is already gone.
        sample.release();
    }
    if (locked) s.sample_mutex.unlock();
}

void sound_channel::adjust(int32_t match, int32_t new_volume, int32_t new_pan) {
    sound_state& s = state();
    // If the mutex is not had in time the change is dropped, and the old volume and pan stay.
    if (!s.sample_mutex.try_lock_for(milliseconds(25))) return;
    if (serial.load() == match && buffer) {
        uint32_t status = 0;
        check("GetStatus", buffer->status(status));
        volume = new_volume;
        pan = new_pan;
        // Uses the absolute setting given at the start, so a sound keeps to it for its whole life.
        check("SetVolume (adjust)", buffer->set_volume(attenuation_of(static_cast<float>(new_volume), absolute)));
        check("SetPan (adjust)", buffer->set_pan(pan_of(new_pan)));
    }
    s.sample_mutex.unlock();
}

// Reads atomics without the mutex, so asking does not wait for a running pass.
int32_t sound_channel::is_playing(int32_t match) const { return serial.load() == match ? in_use.load() : 0; }

// The loop setting is not cleared at the end of a sound; it is reported until the channel is used
// again.
int32_t sound_channel::loops(int32_t match) const { return serial.load() == match ? loop.load() : 0; }

void sound_handle::stop() const {
    // A handle whose channel lies outside the array names no sound and is ignored.
    if (channel >= 0 && channel < sound_channel_count) state().channels[static_cast<std::size_t>(channel)].stop(serial);
}

int32_t sound_handle::is_playing() const {
    if (channel < 0 || channel >= sound_channel_count) return 0;
    return state().channels[static_cast<std::size_t>(channel)].is_playing(serial);
}

int32_t sound_handle::loops() const {
    if (channel < 0 || channel >= sound_channel_count) return 0;
    return state().channels[static_cast<std::size_t>(channel)].loops(serial);
}

void sound_handle::adjust(int32_t volume, int32_t pan) const {
    if (channel >= 0 && channel < sound_channel_count)
        state().channels[static_cast<std::size_t>(channel)].adjust(serial, volume, pan);
}

void stop_all_sounds() {
    for (sound_channel& channel : state().channels) {
        // The channel's own serial is passed back to it, so the match in stop succeeds.
        if (channel.in_use.load() != 0) channel.stop(channel.serial.load());
    }
    drop_freed_samples();
}

// ---------------------------------------------------------------- the streaming thread

void sound_stream_pass() {
    sound_state& s = state();
    // A pass that cannot have the mutex is skipped, and the thread tries again after its next
    // wait.
    if (!s.sample_mutex.try_lock_for(milliseconds(64))) return;
    for (sound_channel& channel : s.channels) {
        // The buffer first: the main thread drops the sample reference of a
        // freed channel (one without a buffer) without taking the mutex.
        if (!channel.buffer || !channel.sample) continue;
        uint32_t status = 0;
        check("GetStatus", channel.buffer->status(status));
        // A loaded sound that does not loop stops by itself at its end and is freed here. A ring
        // keeps playing round, so its end is found in refill.
        if ((status & host::status_playing) == 0) {
            channel.free_channel();
        } else if (channel.variant->streamed != 0) {
            refill(channel);
        }
    }
    s.sample_mutex.unlock();
}

// ---------------------------------------------------------------- diagnostics

void dump_sound_memory() {
    std::FILE* file = std::fopen("sndmem.txt", "w");
    if (file == nullptr) return;
    std::fputs("sound size rate play_requests\n", file);
    const static_array<sound_sample*>& list = state().samples;
    for (int32_t i = 0; i < list.count(); ++i) {
        const sound_sample& sample = *list[i];
        for (int32_t v = 0; v < sample.variant_count; ++v) {
            const sound_variant& variant = sample.variants[static_cast<std::size_t>(v)];
            if (variant.streamed != 0) continue;
            // The letter counts from the first variant: hit-a in the list is the file hit.wav, and
            // hit-b is hit-a.wav. Loaded variants and those dropped from the cache are listed
            // alike.
            std::fprintf(file, "%s-%c %d %d %d\n", sample.name.data(), 'a' + v, variant.data_size,
                         static_cast<int>(variant.format.avg_bytes_per_sec), variant.play_requests);
        }
    }
    std::fclose(file);
}

bool sound_is_on() { return state().on; }
const sound_profile& current_sound_profile() { return state().profile; }
// These accessors hand out the live state, not copies; the sample list and the cache are for the
// main thread only.
static_array<sound_sample*>& sample_list() { return state().samples; }
std::list<sound_variant*>& sound_cache() { return state().cache; }
int32_t sound_cache_bytes() { return state().cache_bytes; }
std::map<std::string, sound_info>& sound_info_map() { return state().info; }
std::array<sound_channel, sound_channel_count>& sound_channels() { return state().channels; }
// Null before a device has been created and after stop_sound_system.
host::audio_device* sound_device() { return state().device.get(); }
