#pragma once
// Host-internal: the OpenGL back end of the 3D rendering library.
#include <memory>

#include "host/render3d.h"

namespace host {

inline constexpr const char* gl_library_name = "OpenGL";
inline constexpr const char* gl_library_description = "OpenGL";

// Whether a GL context with what the back end needs can be made (asked once
// per process).
bool gl_render_available();
std::unique_ptr<render_library> make_gl_render_library();

}  // namespace host
