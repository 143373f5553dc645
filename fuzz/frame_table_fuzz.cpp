// The frame-table reader (DRAWBACK.FRM, _arcstage.FRM) on any bytes after an
// "FRM " header tag. A broken file may only throw file_error.
#include <array>
#include <cstdint>

#include "actors/fighter.h"
#include "base/errors.h"
#include "fuzz/fighter_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::prepare_fighter_files();
    fuzz::write_scratch_file("fuzz.FRM", data, size, "FRM ");
    std::array<int32_t, 12> frames{};
    try {
        read_frame_table("fuzz.FRM", frames.data(), frames.size());
    } catch (const file_error&) {
    } catch (const fuzz::fatal_stop_reached&) {
    }
    return 0;
}
