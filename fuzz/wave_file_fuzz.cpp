// The wave reader on any bytes: a file it cannot use is of unknown format
// (null from try_open); one it opens reads, rewinds and reads again at full
// and half rate without leaving its buffers.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "base/data_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/sound_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::write_scratch_file("w.wav", data, size);
    static const bool rooted = [] {
        set_data_root_only((fuzz::scratch_folder() + "/").c_str());
        g_packs_on = 0;
        return true;
    }();
    (void)rooted;
    for (const int32_t options : {0, wave_half_rate}) {
        try {
            std::unique_ptr<wave_file> wave = wave_file::try_open("w.wav", options);
            if (!wave) continue;
            std::vector<uint8_t> buffer(1000);
            for (int pass = 0; pass < 2; ++pass) {
                wave->rewind();
                int32_t left = std::min<int32_t>(wave->data_size, 1 << 20);
                while (left > 0) {
                    const int32_t n = std::min<int32_t>(left, static_cast<int32_t>(buffer.size()));
                    wave->read(buffer.data(), n);
                    left -= n;
                }
            }
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
