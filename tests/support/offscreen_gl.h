#pragma once
// GL without a display for one test program: SDL's offscreen driver (EGL on
// Mesa's llvmpipe), chosen before SDL starts.

namespace test_support {

// Call before anything starts SDL's video (a static initialiser will do).
// The video stays started to the end of the program: Mesa's driver, once
// unloaded, would leave its own allocations looking leaked.
bool use_offscreen_gl();
// After a GL context was made: Mesa's modules stay loaded to the end, so
// that the leak check can tell their blocks (kept by LLVM) from ours.
void keep_gl_driver_loaded();

}  // namespace test_support
