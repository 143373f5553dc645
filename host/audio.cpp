/*
 * Plays PCM buffers through a software mixer and hands the sum on as 16-bit samples. A service
 * makes devices, a device makes buffers that share its mixer, and play puts a buffer into one of
 * the mixer's voice slots. Each mix call then resamples every voice, applies its gains, adds the
 * voices up and runs the sum through a limiter. Playing state, positions, gains and voice slots
 * are shared between the buffers and the mixer and are guarded by the mixer's lock. The memory
 * service at the end drives the same mixer by explicit calls and can keep the output.
 */
#include "host/audio.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace host {

namespace {

// Being local to the function, the pointer is constructed on first use, whatever the order in
// which other files' statics start. Assigning a new service destroys the previous one, and
// references to that one end with it.
std::unique_ptr<audio_service>& current_service() {
    static std::unique_ptr<audio_service> service;
    return service;
}

// Hundredths of a decibel as a Q15 factor; at or below -100 dB nothing is heard.
int32_t gain_of(int32_t hundredths_db) {
    if (hundredths_db <= volume_silent) return 0;
    if (hundredths_db >= 0) return 32768;
    // Dividing by 2000 turns hundredths of a decibel into a power of ten for amplitude: -2000,
    // which is -20 dB, gives 3277, a tenth of 32768.
    return static_cast<int32_t>(std::lround(32768.0 * std::pow(10.0, hundredths_db / 2000.0)));
}

// Format tag 1 is plain PCM. The block_align test matters to the mixer: mix_inside derives the
// frame size from bits and channels while read_frame uses block_align, so the two must agree, as
// with 4 bytes for 16-bit stereo.
bool format_supported(const wave_format& f) {
    if (f.format_tag != 1) return false;
    if (f.channels != 1 && f.channels != 2) return false;
    if (f.bits_per_sample != 8 && f.bits_per_sample != 16) return false;
    if (f.block_align != f.channels * f.bits_per_sample / 8) return false;
    return f.samples_per_sec >= frequency_min && f.samples_per_sec <= frequency_max;
}

}  // namespace

audio_service& audio() {
    std::unique_ptr<audio_service>& service = current_service();
    // The SDL service is made only when none has been installed, so a memory service set earlier
    // stays in use.
    if (!service) service = make_sdl_audio();
    return *service;
}

memory_audio& use_memory_audio() {
    auto fresh = std::make_unique<memory_audio>();
    // The reference is taken before the move, which empties the unique_ptr but leaves the object
    // where it is.
    memory_audio& ref = *fresh;
    current_service() = std::move(fresh);
    return ref;
}

void use_sdl_audio() { current_service() = make_sdl_audio(); }

// ---------------------------------------------------------------- buffers

audio_buffer::audio_buffer(std::shared_ptr<audio_mixer> mixer, std::shared_ptr<std::vector<uint8_t>> data,
                           const wave_format& format, uint32_t flags)
    : mixer_(std::move(mixer)), data_(std::move(data)), format_(format), flags_(flags) {
    // Whole frames only: 10 bytes of 4-byte frames count as 2.
    frames_ = static_cast<uint32_t>(data_->size() / format_.block_align);
    frequency_ = format_.samples_per_sec;
}

audio_buffer::~audio_buffer() {
    // The mixer holds a plain pointer to each playing buffer, so the slot must be emptied under
    // the lock before the memory goes away.
    std::lock_guard guard(mixer_->lock_);
    mixer_->remove_voice(this);
}

// Treats the data as a ring and returns the range in up to two parts. With 1000 bytes, offset 900
// and 300 bytes asked for, part1 is the last 100 bytes and part2 the first 200. When the range
// does not wrap, part2 stays null with size 0.
audio_result audio_buffer::lock(uint32_t offset, uint32_t bytes, uint8_t*& part1, uint32_t& size1, uint8_t*& part2,
                                uint32_t& size2) {
    const uint32_t total = size();
    part1 = part2 = nullptr;
    size1 = size2 = 0;
    if (offset >= total || bytes > total) return audio_result::invalid_param;
    part1 = data_->data() + offset;
    size1 = std::min(bytes, total - offset);
    if (size1 < bytes) {
        part2 = data_->data();
        size2 = bytes - size1;
    }
    return audio_result::ok;
}

// The parts returned by lock point straight into the sample data, so there is nothing to copy
// back.
audio_result audio_buffer::unlock() { return audio_result::ok; }

audio_result audio_buffer::play(bool looping) {
    std::lock_guard guard(mixer_->lock_);
    looping_ = looping;
    // A buffer that is already playing only takes over the new looping flag; it neither restarts
    // nor takes a second slot.
    if (!playing_) {
        // An empty buffer must not become a voice, because mix_voice computes the last frame as
        // the frame count minus one.
        if (frames_ == 0) return audio_result::ok;
        if (!mixer_->add_voice(this)) return audio_result::out_of_memory;
        playing_ = true;
    }
    return audio_result::ok;
}

// The position is kept, so a later play continues from here. A voice that runs to its end is
// rewound to 0 instead.
audio_result audio_buffer::stop() {
    std::lock_guard guard(mixer_->lock_);
    playing_ = false;
    mixer_->remove_voice(this);
    return audio_result::ok;
}

audio_result audio_buffer::status(uint32_t& out) {
    std::lock_guard guard(mixer_->lock_);
    out = (playing_ ? status_playing : 0) | (playing_ && looping_ ? status_looping : 0);
    return audio_result::ok;
}

audio_result audio_buffer::current_position(uint32_t& play, uint32_t& write) {
    std::lock_guard guard(mixer_->lock_);
    // The position is a frame number with 32 fraction bits. The upper half times the frame size
    // gives bytes: frame 10.5 of 16-bit stereo reports 40.
    play = static_cast<uint32_t>(position_ >> 32) * format_.block_align;
    write = play;
    return audio_result::ok;
}

audio_result audio_buffer::set_current_position(uint32_t play) {
    if (play >= size()) return audio_result::invalid_param;
    std::lock_guard guard(mixer_->lock_);
    // Rounds down to a whole frame and clears the fraction: byte 10 with 4-byte frames becomes
    // frame 2.
    position_ = uint64_t{play / format_.block_align} << 32;
    return audio_result::ok;
}

// Callers hold the lock. A positive pan weakens the left side and a negative one the right, while
// the other side stays at the volume alone. Volume -600 with pan 2000 gives 16423 on the right and
// 16423 * 3277 >> 15 = 1642 on the left.
void audio_buffer::update_gains() {
    const int32_t volume = gain_of(volume_);
    const int32_t left = gain_of(pan_ > 0 ? -pan_ : 0);
    const int32_t right = gain_of(pan_ < 0 ? pan_ : 0);
    gain_left_ = static_cast<int32_t>((int64_t{volume} * left) >> 15);
    gain_right_ = static_cast<int32_t>((int64_t{volume} * right) >> 15);
}

audio_result audio_buffer::set_volume(int32_t hundredths_db) {
    // A control works only if its flag was given when the buffer was created; set_pan and
    // set_frequency follow the same rule.
    if (!(flags_ & buffer_ctrl_volume)) return audio_result::control_unavailable;
    if (hundredths_db > 0 || hundredths_db < volume_silent) return audio_result::invalid_param;
    std::lock_guard guard(mixer_->lock_);
    volume_ = hundredths_db;
    update_gains();
    return audio_result::ok;
}

audio_result audio_buffer::set_pan(int32_t pan) {
    if (!(flags_ & buffer_ctrl_pan)) return audio_result::control_unavailable;
    if (pan < pan_full_left || pan > pan_full_right) return audio_result::invalid_param;
    std::lock_guard guard(mixer_->lock_);
    pan_ = pan;
    update_gains();
    return audio_result::ok;
}

audio_result audio_buffer::frequency(uint32_t& hz) {
    std::lock_guard guard(mixer_->lock_);
    hz = frequency_;
    return audio_result::ok;
}

audio_result audio_buffer::set_frequency(uint32_t hz) {
    if (!(flags_ & buffer_ctrl_frequency)) return audio_result::control_unavailable;
    std::lock_guard guard(mixer_->lock_);
    // Zero means the format's own rate, and other values are clamped rather than refused. The
    // mixer derives its step from this field, so the change is heard from the next mix on.
    frequency_ = hz == 0 ? format_.samples_per_sec : std::clamp(hz, frequency_min, frequency_max);
    return audio_result::ok;
}

audio_result audio_buffer::caps(uint32_t& flags, uint32_t& bytes) {
    flags = flags_;
    bytes = size();
    return audio_result::ok;
}

int32_t audio_buffer::volume() const {
    std::lock_guard guard(mixer_->lock_);
    return volume_;
}

int32_t audio_buffer::pan() const {
    std::lock_guard guard(mixer_->lock_);
    return pan_;
}

// ---------------------------------------------------------------- mixer

void audio_mixer::set_output(uint32_t rate, uint16_t channels) {
    std::lock_guard guard(lock_);
    // The rate is a divisor in mix_voice, so it must not be 0. A channel count other than 1 is
    // taken as stereo.
    out_rate_ = std::max<uint32_t>(rate, 1);
    out_channels_ = channels == 1 ? 1 : 2;
}

int audio_mixer::playing_voices() {
    std::lock_guard guard(lock_);
    return static_cast<int>(std::count_if(std::begin(voices_), std::end(voices_), [](auto* v) { return v != nullptr; }));
}

// Takes the first free slot and records its number in the buffer, so that remove_voice needs no
// search. It does not lock by itself; play already holds the lock.
bool audio_mixer::add_voice(audio_buffer* buffer) {
    for (audio_buffer*& slot : voices_) {
        if (slot == nullptr) {
            slot = buffer;
            buffer->voice_ = static_cast<int>(&slot - voices_);
            return true;
        }
    }
    return false;
}

// Called with the lock held. A buffer without a slot is left alone, so stopping twice or
// destroying a finished buffer is harmless. Only the buffer's own slot is cleared, which lets
// mix_voice call this while mix walks the slots.
void audio_mixer::remove_voice(audio_buffer* buffer) {
    if (buffer->voice_ >= 0) {
        voices_[buffer->voice_] = nullptr;
        buffer->voice_ = -1;
    }
}

namespace {

// One frame of the source as left and right in 16-bit range.
inline void read_frame(const uint8_t* data, uint32_t frame, const wave_format& f, int32_t& left, int32_t& right) {
    const uint8_t* p = data + size_t{frame} * f.block_align;
    if (f.bits_per_sample == 16) {
        // The bytes are joined low byte first and the cast restores the sign: FF FF becomes -1.
        left = static_cast<int16_t>(p[0] | (p[1] << 8));
        right = f.channels == 2 ? static_cast<int16_t>(p[2] | (p[3] << 8)) : left;
    } else {
        // 8-bit samples are unsigned around 128, so 0 becomes -32768 and 255 becomes 32512. A mono
        // sample goes to both sides.
        left = (p[0] - 128) * 256;
        right = f.channels == 2 ? (p[1] - 128) * 256 : left;
    }
}

}  // namespace

namespace {

// Does the same conversion as read_frame, with the format fixed at compile time so that the inner
// loop has no format test.
template <int Bits, int Channels>
inline void read_fast(const uint8_t* p, int32_t& left, int32_t& right) {
    if constexpr (Bits == 16) {
        left = static_cast<int16_t>(p[0] | (p[1] << 8));
        right = Channels == 2 ? static_cast<int16_t>(p[2] | (p[3] << 8)) : left;
    } else {
        left = (p[0] - 128) * 256;
        right = Channels == 2 ? (p[1] - 128) * 256 : left;
    }
}

// The frames whose next source frame lies inside the buffer: no wrap and no
// end to look at, one loop per format.
template <int Bits, int Channels, bool StereoOut>
uint64_t mix_inside(const uint8_t* data, uint64_t pos, uint64_t step, uint32_t count, int32_t* acc, int32_t gl,
                    int32_t gr) {
    constexpr std::size_t frame = Bits / 8 * Channels;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = data + static_cast<std::size_t>(pos >> 32) * frame;
        // The top 15 bits of the fraction weigh the next frame against this one: position 2.25
        // gives 8192, a quarter of 32768.
        const auto frac = static_cast<int32_t>((pos >> 17) & 0x7FFF);
        int32_t l0 = 0, r0 = 0, l1 = 0, r1 = 0;
        read_fast<Bits, Channels>(p, l0, r0);
        read_fast<Bits, Channels>(p + frame, l1, r1);
        // Linear interpolation: from 1000 to 2000 at 8192 the result is 1250. The largest
        // difference, 65535, times 32767 still fits in 32 bits.
        const int32_t l = l0 + (((l1 - l0) * frac) >> 15);
        const int32_t r = r0 + (((r1 - r0) * frac) >> 15);
        if constexpr (StereoOut) {
            acc[2 * i] += (l * gl) >> 15;
            acc[2 * i + 1] += (r * gr) >> 15;
        } else {
            // Mono output is the mean of both sides after their gains, so panning still changes
            // the level.
            acc[i] += (((l * gl) >> 15) + ((r * gr) >> 15)) / 2;
        }
        pos += step;
    }
    return pos;
}

using inside_mixer = uint64_t (*)(const uint8_t*, uint64_t, uint64_t, uint32_t, int32_t*, int32_t, int32_t);

// Chosen once per mix_voice call instead of once per sample. Whatever is not 16-bit is taken as
// 8-bit and whatever is not stereo as mono, which holds because create_buffer refuses other
// formats.
inside_mixer inside_for(const wave_format& f, bool stereo_out) {
    const bool b16 = f.bits_per_sample == 16;
    const bool c2 = f.channels == 2;
    if (stereo_out) {
        if (b16) return c2 ? mix_inside<16, 2, true> : mix_inside<16, 1, true>;
        return c2 ? mix_inside<8, 2, true> : mix_inside<8, 1, true>;
    }
    if (b16) return c2 ? mix_inside<16, 2, false> : mix_inside<16, 1, false>;
    return c2 ? mix_inside<8, 2, false> : mix_inside<8, 1, false>;
}

}  // namespace

void audio_mixer::mix_voice(audio_buffer& v, int32_t* acc, uint32_t frames) {
    const uint8_t* data = v.data_->data();
    const uint32_t n = v.frames_;
    const uint64_t end = uint64_t{n} << 32;
    // Up to the last frame there is always a next frame to interpolate with, so the fast loop may
    // run as long as the position is below this.
    const uint64_t last = uint64_t{n - 1} << 32;
    // Source frames per output frame, with 32 fraction bits: 22050 Hz into 44100 Hz gives one
    // half. The minimum of 1 keeps the position moving and the division below defined.
    const uint64_t step = std::max<uint64_t>((uint64_t{v.frequency_} << 32) / out_rate_, 1);
    const int32_t gl = v.gain_left_;
    const int32_t gr = v.gain_right_;
    const bool stereo_out = out_channels_ == 2;
    const uint32_t out_step = stereo_out ? 2 : 1;
    const inside_mixer inside = inside_for(v.format_, stereo_out);
    uint64_t pos = v.position_;
    for (uint32_t i = 0; i < frames;) {
        if (pos < last) {
            // Rounds up to the number of output frames that start before the last source frame.
            // With last 9, position 7 and step 0.75 it is 3, for positions 7, 7.75 and 8.5; the
            // next one, 9.25, is left to the slow path.
            const uint64_t ahead = (last - pos + step - 1) / step;
            const auto count = static_cast<uint32_t>(std::min<uint64_t>(ahead, frames - i));
            pos = inside(data, pos, step, count, acc + size_t{i} * out_step, gl, gr);
            i += count;
            // A step of more than one frame can leap past the end.
            if (pos >= end) {
                if (!v.looping_) {
                    // A finished voice is rewound, marked as stopped and taken out of its slot
                    // together, so playing_ and the slot stay in step. The rest of its output is
                    // left as the other voices made it.
                    pos = 0;
                    v.playing_ = false;
                    remove_voice(&v);
                    break;
                }
                // Keeps the part that ran past the end, so a loop does not lose its pitch or
                // timing: 10.4 in a 10-frame buffer becomes 0.4.
                pos %= end;
            }
            continue;
        }
        // The last source frame: its neighbour is the first one when
        // looping, itself otherwise.
        const auto index = static_cast<uint32_t>(pos >> 32);
        const auto frac = static_cast<int32_t>((pos >> 17) & 0x7FFF);
        const uint32_t next = v.looping_ ? 0 : index;
        int32_t l0 = 0, r0 = 0, l1 = 0, r1 = 0;
        read_frame(data, index, v.format_, l0, r0);
        read_frame(data, next, v.format_, l1, r1);
        const int32_t l = l0 + (((l1 - l0) * frac) >> 15);
        const int32_t r = r0 + (((r1 - r0) * frac) >> 15);
        if (stereo_out) {
            acc[2 * i] += (l * gl) >> 15;
            acc[2 * i + 1] += (r * gr) >> 15;
        } else {
            acc[i] += (((l * gl) >> 15) + ((r * gr) >> 15)) / 2;
        }
        ++i;
        pos += step;
        if (pos >= end) {
            if (v.looping_) {
                pos %= end;
            } else {
                pos = 0;
                v.playing_ = false;
                remove_voice(&v);
                break;
            }
        }
    }
    v.position_ = pos;
}

void audio_mixer::mix(int16_t* out, uint32_t frames) {
    // The mixer does not wait for a thread that holds the lock; it returns silence for this call.
    // Positions do not move meanwhile, so the voices go on where they were.
    std::unique_lock guard(lock_, std::try_to_lock);
    const uint32_t channels = out_channels_;
    if (!guard.owns_lock()) {
        std::memset(out, 0, size_t{frames} * channels * sizeof(int16_t));
        return;
    }
    // Working in pieces of at most 256 frames lets the sums live in a fixed array on the stack and
    // gives the limiter a fresh peak for each piece.
    constexpr uint32_t piece = 256;
    std::array<int32_t, piece * 2> acc{};
    for (uint32_t done = 0; done < frames;) {
        const uint32_t count = std::min(piece, frames - done);
        std::fill(acc.begin(), acc.begin() + count * channels, 0);
        for (audio_buffer* voice : voices_) {
            if (voice != nullptr) mix_voice(*voice, acc.data(), count);
        }
        int32_t peak = 0;
        for (uint32_t i = 0; i < count * channels; ++i) peak = std::max(peak, std::abs(acc[i]));
        // A piece that would pass the limit is played at the gain that keeps
        // its peak there; otherwise the gain comes back toward 1 across the
        // piece (a time constant of 100 ms), never above what this piece allows.
        const float wanted = peak > mixer_limit ? static_cast<float>(mixer_limit) / static_cast<float>(peak) : 1.0f;
        float start = limiter_gain_;
        float end = wanted;
        if (wanted < start) {
            // A needed reduction applies from the first frame of the piece, since fading down to
            // it would let early peaks through. A peak of twice the limit plays the whole piece at
            // 0.5.
            start = wanted;
        } else {
            // The share of the missing gain regained in this piece. At 44100 Hz, 256 frames give
            // about 0.056, so a gain of 0.5 rises to about 0.528.
            const float release = 1.0f - std::exp(-static_cast<float>(count) / (0.1f * static_cast<float>(out_rate_)));
            end = std::min(wanted, start + (1.0f - start) * release);
            // The exponential approach would keep falling short of 1; snapping to it lets later
            // pieces use the plain copy below.
            if (end > 0.999f && wanted == 1.0f) end = 1.0f;
        }
        // Carried into the next piece and the next call, so the gain has no jump upward between
        // them.
        limiter_gain_ = end;
        int16_t* o = out + size_t{done} * channels;
        if (start == 1.0f && end == 1.0f) {
            for (uint32_t i = 0; i < count * channels; ++i) o[i] = static_cast<int16_t>(acc[i]);
        } else {
            for (uint32_t f = 0; f < count; ++f) {
                // The ramp reaches end exactly on the last frame, where the next piece takes over.
                // Both channels of a frame share one gain, which preserves the stereo balance.
                const float g = start + (end - start) * static_cast<float>(f + 1) / static_cast<float>(count);
                for (uint32_t c = 0; c < channels; ++c)
                    o[f * channels + c] = static_cast<int16_t>(std::lround(static_cast<float>(acc[f * channels + c]) * g));
            }
        }
        done += count;
    }
}

// ---------------------------------------------------------------- devices

audio_result audio_device::create_buffer(const buffer_desc& desc, std::unique_ptr<audio_buffer>& out) {
    out.reset();
    // A preset failure is returned once and then cleared, so the following call works normally;
    // duplicate_buffer does the same with its own field.
    if (fail_create != audio_result::ok) {
        const audio_result result = fail_create;
        fail_create = audio_result::ok;
        return result;
    }
    if (desc.flags & buffer_primary) return audio_result::invalid_param;
    if (!format_supported(desc.format)) return audio_result::bad_format;
    // At least one whole frame is required, which also keeps the frame count above zero for the
    // mixer.
    if (desc.bytes == 0 || desc.bytes > 0x0FFFFFFF || desc.bytes < desc.format.block_align)
        return audio_result::invalid_param;
    auto data = std::make_shared<std::vector<uint8_t>>(desc.bytes, uint8_t{0});
    out.reset(new audio_buffer(mixer_, std::move(data), desc.format, desc.flags));
    return audio_result::ok;
}

audio_result audio_device::duplicate_buffer(const audio_buffer& source, std::unique_ptr<audio_buffer>& out) {
    out.reset();
    if (fail_duplicate != audio_result::ok) {
        const audio_result result = fail_duplicate;
        fail_duplicate = audio_result::ok;
        return result;
    }
    // The duplicate shares the sample data, so a write through one buffer's lock is heard in both.
    // It has its own position and voice, and the source's current volume, pan and frequency are
    // not taken over.
    out.reset(new audio_buffer(mixer_, source.data_, source.format_, source.flags_ & ~buffer_static));
    return audio_result::ok;
}

memory_audio_device::~memory_audio_device() {
    // The owner may already point at a newer device, and that pointer must stay.
    if (owner != nullptr && owner->device == this) owner->device = nullptr;
}

audio_result memory_audio_device::set_primary_format(const wave_format& format) {
    if (format.channels != 1 && format.channels != 2) return audio_result::bad_format;
    primary = format;
    // Also changes how many samples each mixed frame has, which advance_frames asks for before
    // sizing its piece.
    mixer().set_output(format.samples_per_sec, format.channels);
    return audio_result::ok;
}

audio_result memory_audio_device::play_primary() {
    primary_playing = true;
    return audio_result::ok;
}

void memory_audio_device::advance_frames(uint32_t frames) {
    std::vector<int16_t> piece(size_t{frames} * mixer().output_channels());
    // Mixing runs even when nothing is captured, because it is what moves the positions and ends
    // finished voices.
    mixer().mix(piece.data(), frames);
    if (capture) output.insert(output.end(), piece.begin(), piece.end());
}

audio_result memory_audio::create_device(std::unique_ptr<audio_device>& out) {
    out.reset();
    // Unlike a device's fail_create, this result is not cleared, so device creation keeps failing
    // until the field is changed.
    if (create_result != audio_result::ok) return create_result;
    auto made = std::make_unique<memory_audio_device>();
    made->owner = this;
    // A plain pointer to the latest device, which the caller owns; the device's destructor clears
    // it.
    device = made.get();
    ++devices_made;
    out = std::move(made);
    return audio_result::ok;
}

}  // namespace host
