#pragma once
// The sound system on the memory audio back end, in a data set of its own:
// the virtual clock, no streaming thread (tests run its passes), plain files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/audio.h"
#include "tests/support/data_fixture.h"
#include "tools/writers/wav_writer.h"

namespace test_support {

class sound_test : public data_set_test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the sound system; the full profile unless `reduced`.
    void start(int32_t flags = 0, bool reduced = false);

    // A file under the data root, such as "sounds/hit.wav".
    void write_wav(const std::string& relative, const writers::wav_layout& layout);
    void write_wav(const std::string& relative, const std::vector<int16_t>& mono, uint32_t rate = 22050);
    host::memory_audio_device& device() { return *audio_->device; }
    // Mixes frames of output, running a streaming pass after every piece of
    // `piece` frames, as the thread does.
    void play_for(uint32_t frames, uint32_t piece = 1024);
    // The left channel of what was mixed.
    std::vector<int16_t> left() const;

    host::memory_audio* audio_ = nullptr;
};

// A 16-bit ramp whose every sample is different, so that a stream can be
// checked sample by sample.
std::vector<int16_t> ramp(std::size_t count);

}  // namespace test_support
