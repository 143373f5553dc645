#pragma once
// Process-wide services: the fatal stop, the deterministic random streams and
// the small shared constants.
#include <cstdint>

// Writes the text to the mono monitor, closes input, display, sound and
// network, waits four seconds and ends the process with status -1 (255).
[[noreturn]] void fatal_error(const char* text);
// The same without the mono line; for out of memory and math errors.
[[noreturn]] void fatal_stop(const char* text);

// Four deterministic streams (0..3) that every network peer draws from in step.
int32_t safe_random(int stream);
void seed_safe_random(int32_t seed, int stream);

const char* article_for(const char* word);
void init_math_constants();
