/*
 * Assembles RIFF/WAVE files in memory from a layout that can vary the format chunk, add chunks
 * before the data or leave the data out. The simpler helpers make 16-bit samples and tones and
 * wrap them through the same builder.
 */
#include "tools/writers/wav_writer.h"

#include <cmath>

#include "tools/writers/le_writer.h"

namespace writers {

namespace {

void chunk_id(le_writer& out, const std::string& id) {
    // Ids take exactly four bytes: shorter ones are padded with spaces, longer ones cut.
    std::string four = id;
    four.resize(4, ' ');
    out.bytes(four.data(), 4);
}

}  // namespace

std::vector<uint8_t> build_wav(const wav_layout& layout) {
    le_writer out;
    out.bytes("RIFF", 4);
    out.u32(0);  // patched below
    out.bytes("WAVE", 4);
    out.bytes("fmt ", 4);
    out.u32(layout.format_size);
    // Bytes per sample frame: 2 channels of 16 bits give 4, so a rate of 22050 gives 88200 bytes
    // per second.
    const auto align = static_cast<uint16_t>(layout.channels * layout.bits / 8);
    out.u16(layout.format_tag).u16(layout.channels).u32(layout.rate).u32(layout.rate * align).u16(align).u16(layout.bits);
    if (layout.format_size > 16) out.zeros(layout.format_size - 16);
    for (const auto& [id, body] : layout.chunks_before_data) {
        chunk_id(out, id);
        out.u32(static_cast<uint32_t>(body.size()));
        out.bytes(body);
    }
    if (layout.with_data) {
        chunk_id(out, layout.data_id);
        // A value of zero or more replaces only the size field; the data bytes are written in full
        // either way.
        out.u32(layout.data_size_field >= 0 ? static_cast<uint32_t>(layout.data_size_field)
                                            : static_cast<uint32_t>(layout.data.size()));
        out.bytes(layout.data);
    }
    // The RIFF size leaves out its own id and size field: a 144-byte file stores 136.
    out.patch_u32(4, static_cast<uint32_t>(out.size() - 8));
    return out.take();
}

bool save_wav(const std::filesystem::path& path, const wav_layout& layout) {
    const std::vector<uint8_t> bytes = build_wav(layout);
    return save_bytes(path, bytes.data(), bytes.size());
}

std::vector<uint8_t> pcm16_bytes(const std::vector<int16_t>& samples) {
    le_writer out;
    for (const int16_t s : samples) out.i16(s);
    return out.take();
}

std::vector<uint8_t> wav16(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate) {
    wav_layout layout;
    layout.channels = channels;
    layout.rate = rate;
    layout.data = pcm16_bytes(samples);
    return build_wav(layout);
}

std::vector<int16_t> sine_tone(double frequency, double seconds, uint32_t rate, double amplitude) {
    // The count is truncated, so a partial last sample is dropped.
    const auto count = static_cast<std::size_t>(seconds * rate);
    const double pi = std::acos(-1.0);
    std::vector<int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * pi * frequency * i / rate)));
    return samples;
}

// Returns only the chunk's body; its outer id and size are the caller's to add, as build_wav does
// for chunks_before_data.
std::vector<uint8_t> list_info_chunk(const std::string& field, const std::string& text) {
    le_writer out;
    out.bytes("INFO", 4);
    chunk_id(out, field);
    std::string body = text;
    body.push_back('\0');
    // The size counts the terminator and padding: "abc" takes 4 bytes, "abcd" 6.
    if (body.size() % 2 != 0) body.push_back('\0');
    out.u32(static_cast<uint32_t>(body.size()));
    out.bytes(body.data(), body.size());
    return out.take();
}

}  // namespace writers
