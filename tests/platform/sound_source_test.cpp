/*
 * Builds small WAV files from a layout description and checks how they are parsed, resampled and
 * read. Most tests put a layout through write(), which replaces the same file each time, then open
 * it as a wave_file and fetch its bytes with read_all(), whose 0xEE filling shows where a read
 * stopped. One test places the file between two others in a pack to check that positions stay
 * inside the entry. Failures come out in three ways: try_open() returns null for malformed files,
 * the constructor ends the program for an unknown format, and a missing file throws.
 */
#include "platform/sound_source.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/errors.h"
#include "host/clock.h"
#include "tests/support/sound_fixture.h"

namespace {

using writers::wav_layout;

class wave_file_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        // The flag is global and the pack test sets it to 1 without setting it back itself, so
        // each test starts again from loose files.
        g_packs_on = 0;
        host::use_virtual_clock(0);
    }
    void TearDown() override {
        host::use_real_clock();
        data_set_test::TearDown();
    }
    void write(const wav_layout& layout) {
        const std::vector<uint8_t> bytes = writers::build_wav(layout);
        write_data("sounds/w.wav", std::string(bytes.begin(), bytes.end()));
    }
    // Rewinds first, so repeated calls on one source must give the same bytes. A count larger than
    // the data is allowed: what the read does not deliver stays 0xEE.
    std::vector<uint8_t> read_all(sound_source& source, int32_t count) {
        std::vector<uint8_t> out(static_cast<std::size_t>(count), 0xEE);
        source.rewind();
        source.read(out.data(), count);
        return out;
    }
};

// The step of 7 is odd, so 256 consecutive bytes all differ (1, 8, 15, ...) and a read that is
// shifted or skips bytes shows up in a comparison.
std::vector<uint8_t> counting(std::size_t n) {
    std::vector<uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

TEST_F(wave_file_test, reads_the_format_and_finds_data_after_other_chunks_in_either_case) {
    for (const char* id : {"data", "DATA", "DaTa"}) {
        wav_layout layout;
        layout.channels = 2;
        layout.rate = 11025;
        layout.chunks_before_data.emplace_back("LIST", writers::list_info_chunk("INAM", "odd"));
        // The next chunk header starts right after the third byte. A reader that rounded chunk
        // sizes up to even would miss it by one byte.
        layout.chunks_before_data.emplace_back("fact", std::vector<uint8_t>(3, 9));  // odd size, no pad byte
        layout.data_id = id;
        layout.data = counting(400);
        write(layout);
        wave_file wave("sounds\\w.wav", 0);
        EXPECT_EQ(wave.channels(), 2);
        EXPECT_EQ(wave.sample_rate(), 11025u);
        EXPECT_EQ(wave.bytes_per_second(), 44100u);
        EXPECT_EQ(wave.data_size, 400);
        // Two channels of 2 bytes at 11025 Hz make 44100 bytes a second. Half of that is 22050,
        // cut down to a multiple of 4: 22048.
        EXPECT_EQ(wave.half_second_size, 22048);
        EXPECT_EQ(read_all(wave, 400), layout.data) << id;
        EXPECT_EQ(read_all(wave, 400), layout.data) << "after a rewind";
    }
}

TEST_F(wave_file_test, half_rate_keeps_every_other_frame_of_a_22050_hz_file_only) {
    wav_layout layout;
    layout.channels = 2;
    layout.data = counting(1002);  // 250.5 frames of 4 bytes
    write(layout);
    wave_file half("sounds\\w.wav", wave_half_rate);
    EXPECT_EQ(half.sample_rate(), 11025u);
    EXPECT_EQ(half.bytes_per_second(), 44100u);
    EXPECT_EQ(half.block_align(), 4);
    // Half of 1002 is 501, and only whole 4-byte frames count, so 125 frames remain. Output frame
    // 1 starts at byte 4 and must equal the file's bytes from 8 on.
    EXPECT_EQ(half.data_size, 500);
    const std::vector<uint8_t> got = read_all(half, 500);
    for (std::size_t frame = 0; frame < 125; ++frame)
        for (std::size_t b = 0; b < 4; ++b) ASSERT_EQ(got[frame * 4 + b], layout.data[frame * 8 + b]) << frame;

    layout.rate = 11025;
    write(layout);
    wave_file same("sounds\\w.wav", wave_half_rate);
    // At 11025 Hz there is nothing to halve: the option is cleared and the data keeps its full
    // size.
    EXPECT_EQ(same.options, 0);
    EXPECT_EQ(same.data_size, 1002);
    EXPECT_EQ(same.sample_rate(), 11025u);
}

// Inside a pack the file's positions are the pack's: a rewind goes back to
// this entry's data, and a read stops at the entry's end.
TEST_F(wave_file_test, a_packed_wave_reads_and_rewinds_inside_its_entry) {
    wav_layout layout;
    layout.chunks_before_data.emplace_back("LIST", writers::list_info_chunk("INAM", "packed"));
    layout.data = counting(300);
    writers::atd_writer pack;
    pack.add_text("before.txt", std::string(77, 'b'));
    pack.add("w.wav", writers::build_wav(layout));
    pack.add_text("after.txt", std::string(50, 'a'));
    write_pack("sounds.atd", pack);
    take_pack_roots();
    g_packs_on = 1;
    for (const int32_t options : {0, wave_half_rate}) {
        wave_file wave("sounds\\w.wav", options);
        const int32_t size = options == 0 ? 300 : 150;
        ASSERT_EQ(wave.data_size, size);
        const std::vector<uint8_t> first = read_all(wave, size + 20);
        EXPECT_EQ(read_all(wave, size + 20), first) << "after a rewind";
        for (int32_t i = 0; i < size; ++i) {
            // Maps an output byte back to the file for 2-byte mono frames at half rate. For i = 5
            // that is 5 / 2 * 4 + 1 = 9, the second byte of the file's frame 4.
            const std::size_t from = options == 0 ? static_cast<std::size_t>(i) : static_cast<std::size_t>(i / 2 * 4 + i % 2);
            ASSERT_EQ(first[static_cast<std::size_t>(i)], layout.data[from]) << options << " at " << i;
        }
        EXPECT_EQ(first[static_cast<std::size_t>(size) + 19], 0xEE) << "nothing of the next entry";
    }
}

TEST_F(wave_file_test, the_half_second_of_22050_hz_mono_is_22048_bytes) {
    wav_layout layout;
    layout.data = counting(10);
    write(layout);
    EXPECT_EQ(wave_file("sounds\\w.wav", 0).half_second_size, 22048);
}

TEST_F(wave_file_test, a_data_chunk_longer_than_the_file_is_cut_to_it) {
    wav_layout layout;
    layout.data = counting(100);
    layout.data_size_field = 0x7FFFFFF0;
    write(layout);
    wave_file wave("sounds\\w.wav", 0);
    EXPECT_EQ(wave.data_size, 100);
    // A short read leaves the rest of the destination alone.
    std::vector<uint8_t> got = read_all(wave, 120);
    EXPECT_EQ(got[99], layout.data[99]);
    EXPECT_EQ(got[100], 0xEE);
}

struct bad_case {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* label;
    wav_layout layout;
    std::size_t cut = 0;  // bytes dropped from the end
};

class wave_file_bad_test : public wave_file_test, public testing::WithParamInterface<bad_case> {};

TEST_P(wave_file_bad_test, is_of_unknown_format) {
    const bad_case& c = GetParam();
    std::vector<uint8_t> bytes = writers::build_wav(c.layout);
    bytes.resize(bytes.size() - c.cut);
    write_data("sounds/w.wav", std::string(bytes.begin(), bytes.end()));
    // try_open() reports a malformed file by returning null, so these cases can run in the test
    // process itself, unlike the constructor's exit below.
    EXPECT_EQ(wave_file::try_open("sounds\\w.wav", 0), nullptr) << c.label;
}

wav_layout no_data() {
    wav_layout l;
    l.with_data = false;
    l.chunks_before_data.emplace_back("LIST", std::vector<uint8_t>(10, 1));
    return l;
}
wav_layout long_format() {
    wav_layout l;
    l.format_size = 18;
    l.data = counting(8);
    return l;
}
// The last chunk takes 16 bytes, 8 of header and 8 of data. The cut of 14 leaves 2 bytes of its
// header, after a complete junk chunk.
wav_layout chunk_past_end() {
    wav_layout l;
    l.chunks_before_data.emplace_back("junk", std::vector<uint8_t>(4, 1));
    l.data = counting(8);
    return l;
}

INSTANTIATE_TEST_SUITE_P(files, wave_file_bad_test,
                         testing::Values(bad_case{"ends_before_data", no_data()},
                                         // The format chunk is taken as 16 bytes: the extra
                                         // size field is read as a chunk header that runs past the end.
                                         bad_case{"format_of_18_bytes", long_format()},
                                         bad_case{"truncated_header", wav_layout{}, 20},
                                         bad_case{"cut_inside_a_chunk", chunk_past_end(), 14}),
                         [](const testing::TestParamInfo<bad_case>& info) { return info.param.label; });

using wave_file_death_test = wave_file_test;

TEST_F(wave_file_death_test, a_file_that_is_not_riff_wave_stops_the_program) {
    write_data("sounds/w.wav", "RIFF\x10\0\0\0WAVX" + std::string(40, '\0'));
    // The text is a regular expression: its dots match any character, including the path's
    // separator.
    EXPECT_EXIT(wave_file("sounds\\w.wav", 0), testing::ExitedWithCode(255), "sounds.w.wav is unknown format");
}

TEST_F(wave_file_test, a_missing_file_is_a_file_error) {
    EXPECT_THROW(wave_file("sounds\\none.wav", 0), file_error);
}

TEST_F(wave_file_test, source_handles_count_and_share) {
    sound_source_ref empty;
    EXPECT_EQ(empty.size(), 0);
    auto* raw = new sound_source;
    raw->data_size = 5;
    {
        sound_source_ref a(raw);
        sound_source_ref b = a;
        EXPECT_EQ(raw->reference_count, 2);
        // Assigning a handle to itself must leave the count alone. The three holders counted below
        // are a, b and empty.
        b = b;
        empty = a;
        EXPECT_EQ(raw->reference_count, 3);
    }
    // The block's end released a and b. The object is still there to be looked at because empty
    // holds it.
    EXPECT_EQ(raw->reference_count, 1);
    EXPECT_EQ(empty.size(), 5);
}

}  // namespace
