#pragma once
// Sound sources: raw PCM data for the sound system, with its format and
// size, read in pieces and from the start again whenever asked. The wave file
// reader is one; the AVI player derives its own.
#include <array>
#include <cstdint>
#include <memory>

#include "base/data_file.h"

// The first 36 bytes of a RIFF WAVE file; the format fields sit where the
// file has them.
inline constexpr std::size_t wave_header_size = 36;

class sound_source {
public:
    sound_source() = default;
    virtual ~sound_source() = default;
    sound_source(const sound_source&) = delete;
    sound_source& operator=(const sound_source&) = delete;

    // Copies the next count bytes of data; the base delivers nothing.
    virtual void read(void* destination, int32_t count);
    // Back to the first data byte.
    virtual void rewind() {}

    uint16_t format_tag() const { return get16(20); }
    uint16_t channels() const { return get16(22); }
    uint32_t sample_rate() const { return get32(24); }
    uint32_t bytes_per_second() const { return get32(28); }
    uint16_t block_align() const { return get16(32); }
    uint16_t bits_per_sample() const { return get16(34); }
    void set_sample_rate(uint32_t rate) { put32(24, rate); }
    void set_bytes_per_second(uint32_t rate) { put32(28, rate); }
    // Sets the format fields of the header (for sources that are no file).
    void set_format(uint16_t tag, uint16_t channel_count, uint32_t rate, uint16_t align, uint16_t bits);
    // Half a second of data, cut down to a multiple of 4 bytes.
    void compute_half_second();

    std::array<uint8_t, wave_header_size> header{};
    std::array<char, 4> chunk_id{};
    uint32_t chunk_size = 0;
    int32_t data_size = 0;
    int32_t reference_count = 0;
    int32_t half_second_size = 0;
    // Bit 0: half-rate reading is in effect.
    int32_t options = 0;

private:
    uint16_t get16(std::size_t at) const { return static_cast<uint16_t>(header[at] | header[at + 1] << 8); }
    uint32_t get32(std::size_t at) const {
        return uint32_t{header[at]} | uint32_t{header[at + 1]} << 8 | uint32_t{header[at + 2]} << 16 |
               uint32_t{header[at + 3]} << 24;
    }
    void put32(std::size_t at, uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i) header[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
};

inline constexpr int32_t wave_half_rate = 1;

// A RIFF WAVE file of the data files. The format chunk comes first and is
// taken as 16 bytes; the chunks after it are skipped up to the data chunk.
class wave_file final : public sound_source {
public:
    // Opens and parses; a file that is not a RIFF WAVE file, or that ends
    // before its data chunk, stops the program with "%s is unknown format".
    wave_file(const char* name, int32_t options);
    // The same without the stop: null for a file of unknown format (a
    // missing file still throws file_error).
    static std::unique_ptr<wave_file> try_open(const char* name, int32_t options);

    // Past the data chunk the file's following bytes are read; a short read
    // at the end leaves the rest of the destination as it was.
    void read(void* destination, int32_t count) override;
    void rewind() override;

    data_file_ref file;
    int32_t data_start = 0;

private:
    struct no_stop {};
    wave_file(const char* name, int32_t options, no_stop);
    bool parse(int32_t options);
    // Scratch room of the half-rate read.
    std::array<uint8_t, 4096> pairs_{};
};

// A counted handle that always holds a source (an empty base source when
// nothing else).
class sound_source_ref {
public:
    sound_source_ref();
    // Takes a source made with new (count + 1).
    explicit sound_source_ref(sound_source* source);
    sound_source_ref(const sound_source_ref& other);
    sound_source_ref& operator=(const sound_source_ref& other);
    ~sound_source_ref();

    static sound_source_ref make_wave_file(const char* name, int32_t options);

    void release();
    void read(void* destination, int32_t count) { source_->read(destination, count); }
    void rewind() { source_->rewind(); }
    int32_t size() const { return source_->data_size; }
    const sound_source& format() const { return *source_; }
    sound_source* get() const { return source_; }

private:
    sound_source* source_ = nullptr;
};
