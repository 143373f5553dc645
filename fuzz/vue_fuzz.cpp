// The .vue reader on any bytes, then every track evaluated before, at and
// after its keys and the animation played on no binding to its end. A broken
// file may only throw file_error.
#include <cstdint>

#include "base/data_file.h"
#include "base/errors.h"
#include "base/global.h"
#include "base/math/so3.h"
#include "fuzz/fuzz_support.h"
#include "world/animation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        set_data_root_only((fuzz::scratch_folder() + "/").c_str());
        g_packs_on = 0;
        build_so3_trig_table();
        return true;
    }();
    (void)ready;
    fuzz::write_scratch_file("fuzz.vue", data, size);
    try {
        animation a;
        a.load("fuzz.vue", "fuzz", 0);
        for (auto& o : a.objects)
            for (float f : {-10000.0f, -1.0f, 0.0f, 0.5f, 1.0f, 3.25f, 1e6f}) o->evaluate(f);
        a.play();
        for (int i = 0; i < 50 && a.playing != 0; ++i) a.update();
    } catch (const file_error&) {
    }
    return 0;
}
