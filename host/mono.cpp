/*
 * Keeps the monochrome cells and the shown flag as plain globals; echoing checks the flag and
 * never touches the cells.
 */
#include "host/mono.h"

#include <cstdio>

namespace host {
namespace {
std::array<uint16_t, mono_cell_count> g_cells{};
bool g_shown = false;
}  // namespace

std::array<uint16_t, mono_cell_count>& mono_cells() { return g_cells; }

void show_mono(bool on) { g_shown = on; }

bool mono_shown() { return g_shown; }

void mono_echo(const char* text) {
    if (!g_shown || text == nullptr) return;
    std::fputs(text, stderr);
}

}  // namespace host
