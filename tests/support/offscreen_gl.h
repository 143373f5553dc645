#pragma once
// GL without a display for one test program: SDL's offscreen driver (EGL on
// Mesa's llvmpipe), chosen before SDL starts.

namespace test_support {

// Call before anything starts SDL's video (a static initialiser will do).
// The video stays started to the end of the program.
bool use_offscreen_gl();

}  // namespace test_support
