// The mixer at full load: 32 looping voices at mixed rates, 8- and 16-bit,
// mono and stereo, mixed into one second of 22050 Hz stereo output in the
// pieces the SDL callback asks for. The game's budget is 10 ms a second of
// output (1% of one core).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "host/audio.h"

namespace {

std::unique_ptr<host::audio_buffer> make_voice(host::audio_device& device, uint32_t rate, uint16_t channels,
                                               uint16_t bits, int index) {
    host::buffer_desc desc{};
    desc.flags = host::buffer_ctrl_frequency | host::buffer_ctrl_pan | host::buffer_ctrl_volume;
    desc.format.channels = channels;
    desc.format.bits_per_sample = bits;
    desc.format.samples_per_sec = rate;
    desc.format.block_align = static_cast<uint16_t>(channels * bits / 8);
    desc.bytes = rate * desc.format.block_align;  // one second
    std::unique_ptr<host::audio_buffer> buffer;
    device.create_buffer(desc, buffer);
    uint8_t* p1 = nullptr;
    uint8_t* p2 = nullptr;
    uint32_t n1 = 0;
    uint32_t n2 = 0;
    buffer->lock(0, desc.bytes, p1, n1, p2, n2);
    for (uint32_t i = 0; i < n1; ++i) p1[i] = static_cast<uint8_t>((i * 37 + static_cast<uint32_t>(index)) & 0xFF);
    buffer->unlock();
    buffer->set_volume(-300 * (index % 4));
    buffer->set_pan((index % 5 - 2) * 2000);
    buffer->play(true);
    return buffer;
}

void mix_32_voices_one_second(benchmark::State& state) {
    host::memory_audio audio;
    std::unique_ptr<host::audio_device> device;
    audio.create_device(device);
    host::wave_format primary{};
    primary.channels = 2;
    primary.samples_per_sec = 22050;
    device->set_primary_format(primary);
    static const uint32_t rates[] = {11025, 22050, 44100, 8000, 16000, 32000, 12000, 24000};
    std::vector<std::unique_ptr<host::audio_buffer>> voices;
    for (int i = 0; i < 32; ++i) {
        voices.push_back(make_voice(*device, rates[i % 8], static_cast<uint16_t>(i % 3 == 0 ? 2 : 1),
                                    static_cast<uint16_t>(i % 4 == 3 ? 8 : 16), i));
    }
    constexpr uint32_t piece = 512;
    std::vector<int16_t> out(piece * 2);
    for (auto _ : state) {
        for (uint32_t done = 0; done < 22050; done += piece) {
            device->mixer().mix(out.data(), piece);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["voices"] = device->mixer().playing_voices();
}

}  // namespace

BENCHMARK(mix_32_voices_one_second)->Unit(benchmark::kMillisecond);
