/*
 * Checks the reading of txm files by writing small ones with txm_writer and opening them again
 * through txm_file and read_txm_level. The texels encode their own frame, level and index, so the
 * expected bytes can be computed instead of stored. Good files are checked for their description,
 * level offsets and frame order; damaged ones, made by patching header words of a good file, must
 * raise a file_error.
 */
#include "render/txm_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/data_file.h"
#include "base/errors.h"
#include "tests/support/data_fixture.h"
#include "tools/writers/le_writer.h"
#include "tools/writers/txm_writer.h"

namespace {

using bytes = std::vector<uint8_t>;

// Every texel of frame f, level k holds 4 f + k in its high bits and its
// index in the low ones, so a wrong offset shows.
writers::txm_texture texture(int32_t w, int32_t h, int32_t frames, bool levels) {
    // The mark fits a byte for up to 4 frames: frame 3, level 3 gives 15 in the high four bits. A
    // fifth frame would wrap round to the marks of the first.
    writers::txm_texture t;
    t.width = w;
    t.height = h;
    t.levels = levels;
    t.animation_kind = 3;
    t.transparent = 1;
    for (int32_t f = 0; f < frames; ++f) {
        bytes frame;
        // Levels follow one another from the largest down, halving both sides: 16 by 8 gives 128,
        // 32, 8 and 2 texels.
        for (int32_t k = 0; k < (levels ? 4 : 1); ++k)
            for (int32_t i = 0; i < (w >> k) * (h >> k); ++i) frame.push_back(static_cast<uint8_t>(((4 * f + k) << 4) | (i & 15)));
        t.frames.push_back(frame);
    }
    return t;
}

class txm_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
    }
    // The string is built from a range, so zero bytes in the file do not end it early.
    void write(const char* name, const bytes& b) { write_data(name, std::string(b.begin(), b.end())); }
};

TEST_F(txm_test, frames_read_into_the_four_level_block_in_order) {
    writers::txm_texture t = texture(16, 8, 2, true);
    bytes file = writers::txm_bytes(t);
    file[20] = 99;  // the written halvings are recomputed
    write("anim.txm", file);
    txm_file txm;
    txm.open("anim.txm");
    const texture_description& d = txm.description;
    EXPECT_EQ(d.width, 16);
    EXPECT_EQ(d.height, 8);
    EXPECT_EQ(d.half_width, 8);
    EXPECT_EQ(d.half_height, 4);
    EXPECT_EQ(d.transparent, 1);
    EXPECT_EQ(d.levels, 1);
    EXPECT_EQ(d.frame_count, 2);
    EXPECT_EQ(d.animation_kind, 3);
    // 128 + 32 + 8 + 2 bytes for the four levels.
    ASSERT_EQ(texture_block_bytes(16, 8, 1), 170u);
    for (int32_t f = 0; f < 2; ++f) {
        bytes block(texture_block_bytes(16, 8, 1));
        // No frame number is passed: successive calls give successive frames, so the loop has to
        // read them in order.
        txm.read_frame(block.data());
        for (int32_t k = 0; k < 4; ++k) {
            const size_t at = texture_level_offset(16, 8, k);
            EXPECT_EQ(block[at], ((4 * f + k) << 4)) << f << " " << k;
            // The first and last bytes together pin both ends of a level. For frame 1, level 2
            // they are 96 and 103: mark 6 in the high bits, then indexes 0 and 7.
            EXPECT_EQ(block[at + d.level_bytes(k) - 1], ((4 * f + k) << 4) | ((d.level_bytes(k) - 1) & 15));
        }
    }
}

TEST_F(txm_test, a_level_of_the_first_frame_for_a_mip_level) {
    write("wide.txm", writers::txm_bytes(texture(64, 32, 1, true)));
    int32_t w = 0, h = 0;
    // Level 2 of 64 by 32 is 16 by 8, and starts 2048 + 512 bytes into the frame. The sizes come
    // back through w and h.
    const bytes level = read_txm_level("wide.txm", 2, w, h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    ASSERT_EQ(level.size(), 128u);
    EXPECT_EQ(level[0], 2 << 4);
    EXPECT_EQ(level[127], (2 << 4) | 15);

    // Without reduced levels in the file the bytes after level 0 are the next
    // frame's: only level 0 can be read.
    write("flat.txm", writers::txm_bytes(texture(16, 16, 2, false)));
    const bytes flat = read_txm_level("flat.txm", 0, w, h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(flat[255], 15);
    try {
        read_txm_level("flat.txm", 1, w, h);
        // Reached when nothing was thrown, which would otherwise let the test pass.
        ADD_FAILURE() << "accepted";
    } catch (const file_error& e) {
        EXPECT_STREQ(e.what(), "txm_file::open(): no reduced levels in flat.txm");
    }
}

TEST_F(txm_test, bad_headers_are_refused_naming_the_file) {
    struct patch {
        size_t at;  // a header word to overwrite
        uint32_t value;
    };
    struct bad {
        const char* what;
        std::vector<patch> patches;
    };
    // Rows start from the same valid file of two 16 by 16 frames with levels, 340 bytes a frame,
    // so a refusal comes from the patched words. Three frames would need 1020 bytes where 680 are
    // present. The height 0x80000000 has a single bit set, so a power-of-two test alone could let
    // it through. The last row also clears the word at 16, leaving a frame as just its width times
    // height.
    const std::vector<bad> cases = {
        {"a header longer than 32 bytes", {{0, 36}}},
        {"a header too short for the sizes", {{0, 4}}},
        {"a negative header length", {{0, 0xFFFFFFFF}}},
        {"a width that is not a power of two", {{4, 24}}},
        {"a width below 8", {{4, 4}}},
        {"a height of 0", {{8, 0}}},
        {"a negative height", {{8, 0x80000000}}},
        {"33 frames", {{28, 33}}},
        {"no frames", {{28, 0}}},
        {"a huge size the file does not hold", {{4, 1u << 30}}},
        {"more frames than the file holds", {{28, 3}}},
        // 16 frames of 2^60 texels are 2^64 bytes: a 64-bit product wraps to 0.
        {"frames whose size wraps a 64-bit count", {{4, 1u << 30}, {8, 1u << 30}, {16, 0}, {28, 16}}},
    };
    for (const bad& c : cases) {
        SCOPED_TRACE(c.what);
        // A new file for each row, so that patches do not pile up.
        writers::le_writer file;
        file.bytes(writers::txm_bytes(texture(16, 16, 2, true)));
        for (const patch& p : c.patches) file.patch_u32(p.at, p.value);
        write("bad.txm", file.data());
        txm_file txm;
        try {
            txm.open("bad.txm");
            ADD_FAILURE() << "accepted";
        } catch (const file_error& e) {
            // The wording of the message is left free as long as it names the file.
            EXPECT_NE(std::string(e.what()).find("bad.txm"), std::string::npos) << e.what();
        }
    }
    // Three bytes end the file inside its first header word, so not even the header length can be
    // read whole.
    write("cut.txm", bytes{32, 0, 0});
    txm_file txm;
    EXPECT_THROW(txm.open("cut.txm"), file_error);
}

}  // namespace
