#pragma once
// Set-up shared by the picture readers' fuzz targets: the data root is the
// scratch folder with plain files only, the clock is virtual, and the fatal
// stops that some files rightly end in (an unsupported Targa type, an IFF
// of other than 8 planes) unwind back to the target instead of ending it.
#include <string>

#include "base/data_file.h"
#include "base/global.h"
#include "base/mono_screen.h"
#include "fuzz/fuzz_support.h"
#include "host/clock.h"

namespace fuzz {

struct fatal_stop_reached {};

inline void unwind_fatal_stop() { throw fatal_stop_reached{}; }

inline void use_scratch_data_root() {
    static const bool done = [] {
        g_mono_off = 1;
        g_packs_on = 0;
        set_data_root_only((scratch_folder() + "/").c_str());
        take_pack_roots();
        host::use_virtual_clock(0);
        set_fatal_closing_hook(fatal_closing_step::release_keyboard, unwind_fatal_stop);
        return true;
    }();
    (void)done;
}

}  // namespace fuzz
