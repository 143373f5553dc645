// The camera attribute reader on any bytes after a valid header: a broken
// file may only throw file_error, and no attribute becomes infinite or NaN.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "base/data_file.h"
#include "base/errors.h"
#include "base/global.h"
#include "behaviour/camera/camera.h"
#include "fuzz/fuzz_support.h"

namespace {

struct fatal_stop_reached {};

void throw_instead_of_stopping() { throw fatal_stop_reached{}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        set_data_root_only((fuzz::scratch_folder() + "/").c_str());
        g_packs_on = 0;
        set_fatal_closing_hook(fatal_closing_step::release_keyboard, throw_instead_of_stopping);
        return true;
    }();
    (void)ready;
    fuzz::write_scratch_file("camera.att", data, size, "att 1\n");
    try {
        camera_object.read_attributes("camera.att");
    } catch (const file_error&) {
    } catch (const fatal_stop_reached&) {
        std::abort();
    }
    for (const camera_attribute& a : camera_object.attributes)
        if (!std::isfinite(a.current) || !std::isfinite(a.default_value)) std::abort();
    return 0;
}
