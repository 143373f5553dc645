/*
 * Supplies sound data behind reference-counted handles, with a source that reads from a wave file.
 * Opening a wave file checks its header, looks for the data chunk and, when half rate is asked
 * for, rewrites the header's rates and the data size so that they describe what read will deliver.
 * Opening ends in a fatal stop or a null pointer on failure, depending on the entry used. A handle
 * always refers to some source, an empty one if need be, and the last handle to leave a source
 * deletes it.
 */
#include "platform/sound_source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/global.h"

void sound_source::read(void*, int32_t) {}

// Fills the format fields of the wave header, low byte first. The byte rate is derived, not
// passed: an align of 4 at 22050 gives 88200.
void sound_source::set_format(uint16_t tag, uint16_t channel_count, uint32_t rate, uint16_t align, uint16_t bits) {
    header[20] = static_cast<uint8_t>(tag);
    header[21] = static_cast<uint8_t>(tag >> 8);
    header[22] = static_cast<uint8_t>(channel_count);
    header[23] = static_cast<uint8_t>(channel_count >> 8);
    put32(24, rate);
    put32(28, uint32_t{align} * rate);
    header[32] = static_cast<uint8_t>(align);
    header[33] = static_cast<uint8_t>(align >> 8);
    header[34] = static_cast<uint8_t>(bits);
    header[35] = static_cast<uint8_t>(bits >> 8);
}

void sound_source::compute_half_second() {
    // Rounded down to a multiple of 4, so that it holds whole 16-bit stereo frames: 22050 bytes
    // per second give 11025, stored as 11024.
    half_second_size = static_cast<int32_t>((bytes_per_second() / 2) & ~3u);
}

// ---------------------------------------------------------------- wave files

wave_file::wave_file(const char* name, int32_t options) : wave_file(name, options, no_stop{}) {
    if (data_size < 0) {
        std::string text(name);
        text += " is unknown format";
        fatal_error(text.c_str());
    }
}

wave_file::wave_file(const char* name, int32_t options, no_stop) {
    file.open(name, 0);
    // A negative data size is the mark of failure that the other constructor and try_open look
    // for.
    if (!parse(options)) data_size = -1;
}

std::unique_ptr<wave_file> wave_file::try_open(const char* name, int32_t options) {
    std::unique_ptr<wave_file> wave(new wave_file(name, options, no_stop{}));
    if (wave->data_size < 0) return nullptr;
    return wave;
}

bool wave_file::parse(int32_t wanted) {
    // Positions are those of the underlying stream: a pack entry starts at
    // its offset in the pack.
    const int64_t base = file.tell();
    const int64_t end = base + file.size();
    if (file.read(header.data(), header.size()) != header.size()) return false;
    if (std::memcmp(header.data(), "RIFF", 4) != 0 || std::memcmp(header.data() + 8, "WAVE", 4) != 0) return false;
    for (;;) {
        std::array<uint8_t, 8> chunk{};
        if (file.read(chunk.data(), chunk.size()) != chunk.size()) return false;
        std::memcpy(chunk_id.data(), chunk.data(), 4);
        chunk_size = uint32_t{chunk[4]} | uint32_t{chunk[5]} << 8 | uint32_t{chunk[6]} << 16 | uint32_t{chunk[7]} << 24;
        bool is_data = true;
        // Clearing bit 0x20 turns lower case into upper case, so "data" and "DATA" both match.
        for (std::size_t i = 0; i < 4; ++i) is_data = is_data && (chunk_id[i] & ~0x20) == "DATA"[i];
        if (is_data) break;
        // A chunk that claims to run past the end ends the search.
        if (int64_t{file.tell()} + chunk_size >= end) return false;
        if (file.skip(static_cast<int32_t>(chunk_size)) != 0) return false;
    }
    data_start = file.tell();
    // A data chunk longer than the file is cut to what the file holds.
    data_size = static_cast<int32_t>(std::min<int64_t>(chunk_size, std::max<int64_t>(end - data_start, 0)));
    // At least 1, since a header with no channels or bits would otherwise cause a division by zero
    // below.
    const uint32_t frame = std::max<uint32_t>(uint32_t{channels()} * bits_per_sample() / 8, 1);
    if ((wanted & wave_half_rate) != 0 && sample_rate() >= 22050) {
        options = wanted;
        // Half the data, cut to whole frames: 1002 bytes with 4-byte frames give 501, then 500.
        // Rates under 22050 are never halved, and options is then 0 so that read copies straight
        // through.
        data_size = static_cast<int32_t>((static_cast<uint32_t>(data_size) / 2) / frame * frame);
        set_sample_rate(sample_rate() / 2);
        set_bytes_per_second(bytes_per_second() / 2);
    } else {
        options = 0;
    }
    // Comes after the halving because it works from the final byte rate.
    compute_half_second();
    return true;
}

void wave_file::read(void* destination, int32_t count) {
    if (count <= 0 || destination == nullptr) return;
    auto* out = static_cast<uint8_t*>(destination);
    // The caller must keep its total within data_size: neither path stops there, and reading would
    // run on into whatever follows the sound.
    if ((options & wave_half_rate) == 0) {
        file.read(out, static_cast<size_t>(count));
        return;
    }
    // Keeps the first frame of every pair.
    const std::size_t frame = std::max<std::size_t>(std::size_t{channels()} * bits_per_sample() / 8, 1);
    const std::size_t pair = 2 * frame;
    const std::size_t pairs_per_piece = pairs_.size() / pair;
    std::size_t wanted = static_cast<std::size_t>(count) / frame;
    while (wanted > 0) {
        const std::size_t take = std::min(wanted, pairs_per_piece);
        // Twice the output is read: 1024 frames out take 2048 from the file. A last pair cut short
        // is dropped, and the rest of the destination stays untouched.
        const std::size_t got = file.read(pairs_.data(), take * pair) / pair;
        for (std::size_t i = 0; i < got; ++i) std::memcpy(out + i * frame, pairs_.data() + i * pair, frame);
        out += got * frame;
        if (got < take) return;
        wanted -= take;
    }
}

void wave_file::rewind() { file.seek(data_start); }

// ---------------------------------------------------------------- handles

sound_source_ref::sound_source_ref() : source_(new sound_source) { source_->reference_count = 1; }

// The handle takes over deletion, so the source must come from new. Null gets an empty source,
// which keeps source_ usable without checks.
sound_source_ref::sound_source_ref(sound_source* source) : source_(source != nullptr ? source : new sound_source) {
    ++source_->reference_count;
}

sound_source_ref::sound_source_ref(const sound_source_ref& other) : source_(other.source_) {
    ++source_->reference_count;
}

sound_source_ref& sound_source_ref::operator=(const sound_source_ref& other) {
    if (other.source_ == source_) return *this;
    // The new source is counted before the old one is let go, since deleting the old one might
    // destroy other as well.
    ++other.source_->reference_count;
    sound_source* old = source_;
    source_ = other.source_;
    if (--old->reference_count <= 0) delete old;
    return *this;
}

sound_source_ref::~sound_source_ref() {
    if (source_ != nullptr && --source_->reference_count <= 0) delete source_;
}

sound_source_ref sound_source_ref::make_wave_file(const char* name, int32_t options) {
    return sound_source_ref(new wave_file(name, options));
}

// The temporary's empty source starts at 1, rises to 2 on assignment and falls back to 1 when the
// temporary dies.
void sound_source_ref::release() { *this = sound_source_ref(); }
