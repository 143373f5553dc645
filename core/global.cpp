/*
 * Ends the process on a fatal error and keeps four separate random streams, each repeating its
 * sequence for the same seed.
 */
#include "core/global.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// TODO: the whole closing order (mono line, keyboard, screen, 4 s wait, sound,
// network) once those services exist.
void fatal_stop(const char* text) {
    std::fprintf(stderr, "%s", text);
    std::exit(-1);
}

void fatal_error(const char* text) {
    fatal_stop(text);
}

namespace {
struct random_stream {
    int32_t seed = 0;
    bool seeded = false;
};
random_stream g_streams[4]{};
}  // namespace

// The low two bits pick the stream, so 4 means 0. Unseeded, it starts from 1763: times 131 is
// 230953, modulo 32761 is 1626, and the first result is 1625.
int32_t safe_random(int stream) {
    random_stream& s = g_streams[stream & 3];
    if (!s.seeded) {
        s.seed = 1763;
        s.seeded = true;
    }
    s.seed = (s.seed * 131) % 32761;
    return (s.seed - 1) % 16834;
}

void seed_safe_random(int32_t seed, int stream) {
    random_stream& s = g_streams[stream & 3];
    s.seed = seed;
    s.seeded = true;
}

// Null and empty text get "an".
const char* article_for(const char* word) {
    if (word == nullptr || word[0] == '\0' || std::strchr("aeiouAEIOU", word[0]) != nullptr) return "an";
    return "a";
}

void init_math_constants() {}
