#pragma once
// The debugger output: stderr in the program, a string in tests.
#include <string>

namespace host {

void debug_output(const char* text);
// Tests: send the output into the string (appended) instead of stderr;
// a null pointer restores stderr.
void capture_debug_output(std::string* sink);

}  // namespace host
