// The .ban reader on any text, with frames it can find beside it: "f" (a
// BMP with its reduced levels), "t" (a .txm) and "w" (a BMP of another
// size). Whatever opens is then run on the virtual clock, copied and drawn,
// and loaded as an animated texture.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "fuzz/picture_fuzz.h"
#include "render/animbmp.h"
#include "tools/writers/bmp_writer.h"
#include "tools/writers/txm_writer.h"

namespace {

void write_frames() {
    static const bool done = [] {
        for (int32_t level = 0; level < 4; ++level) {
            writers::bmp_picture p;
            p.width = p.height = 16 >> level;
            p.pixels.assign(static_cast<std::size_t>(p.width * p.height), static_cast<uint8_t>(level + 1));
            const std::vector<uint8_t> b = writers::bmp_bytes(p);
            const char* name[] = {"f.bmp", "f.bm2", "f.bm3", "f.bm4"};
            fuzz::write_scratch_file(name[level], b.data(), b.size());
        }
        writers::bmp_picture wide;
        wide.width = 24;
        wide.height = 16;
        wide.pixels.assign(24 * 16, 9);
        const std::vector<uint8_t> w = writers::bmp_bytes(wide);
        fuzz::write_scratch_file("w.bmp", w.data(), w.size());
        writers::txm_texture t;
        t.width = t.height = 16;
        t.frames = {std::vector<uint8_t>(16 * 16 + 8 * 8 + 4 * 4 + 2 * 2, 5)};
        const std::vector<uint8_t> txm = writers::txm_bytes(t);
        fuzz::write_scratch_file("t.txm", txm.data(), txm.size());
        return true;
    }();
    (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::use_scratch_data_root();
    write_frames();
    fuzz::write_scratch_file("fuzz.ban", data, size);
    const int32_t mip = size > 0 ? data[0] % 4 : 0;
    try {
        animbmp a("fuzz.ban", -1, mip);
        bitmap_imp target(32, 32, -1, 1);
        for (int32_t i = 0; i < 6; ++i) {
            host::advance_virtual_clock(static_cast<uint32_t>(97 * i * (size % 13 + 1)));
            if (a.advance() != 0) target.draw(a, 0, 0, 0, 0);
        }
        a.restart(-1);
        a.step_frame();
        animbmp copy(a);
        copy.step_frame();
        target.draw(copy, 0, 0, 0, 0);
        a = copy;
        (void)a.is_finished();
    } catch (const std::runtime_error&) {
    }
    // As an animated texture, with the frames' reduced levels when they open.
    fuzz::load_as_texture("fuzz.bmp", (size & 1) != 0);
    return 0;
}
