#pragma once
// RIFF WAVE files: the "fmt " chunk, any chunks before "data", then the data.
// Layouts that a reader must refuse (a long format chunk, a missing data
// chunk, sizes past the end) are built from the same description.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace writers {

struct wav_layout {
    uint16_t format_tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    // 16 for plain PCM; 18 adds an extra-size field of 0.
    uint32_t format_size = 16;
    // Chunks between the format chunk and the data chunk (id, body).
    std::vector<std::pair<std::string, std::vector<uint8_t>>> chunks_before_data;
    std::string data_id = "data";
    std::vector<uint8_t> data;
    // The size written in the data chunk's header; -1 for the real one.
    int64_t data_size_field = -1;
    // false: the file ends after the chunks before data.
    bool with_data = true;
};

std::vector<uint8_t> build_wav(const wav_layout& layout);
bool save_wav(const std::filesystem::path& path, const wav_layout& layout);

// 16-bit samples (interleaved when stereo) as little-endian bytes.
std::vector<uint8_t> pcm16_bytes(const std::vector<int16_t>& samples);
// A plain 16-bit file of the samples.
std::vector<uint8_t> wav16(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate);

// A sine tone: amplitude on the 16-bit scale, mono.
std::vector<int16_t> sine_tone(double frequency, double seconds, uint32_t rate, double amplitude);
// A LIST chunk body of one INFO text field.
std::vector<uint8_t> list_info_chunk(const std::string& field, const std::string& text);

}  // namespace writers
