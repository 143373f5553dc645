// Drawing a 640x480 page full of formatted text: 26 lines of about 90
// characters with colour, tab and digit markup, in the menu font (colour
// pictures, keyed) and in the plain font (recoloured), from the sample set
// beside the program.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/sample_data.h"
#include "base/data_file.h"
#include "render/bitmap.h"
#include "render/font.h"
#include "render/palette_manager.h"
#include "tools/writers/menu_palette.h"

namespace {

struct text_page {
    std::unique_ptr<color_font> menu;
    std::unique_ptr<plain_font> plain;
    std::vector<std::string> lines;
    bitmap_imp target{640, 480, -1, 1};

    // While this is false the fonts are null and there are no lines, so check it before using the
    // rest.
    bool found = false;

    text_page() {
        found = bench_support::use_sample_data("mainmenu");
        if (!found) return;
        g_packs_on = 0;
        g_key_colour = writers::menu_colour::key;
        colour_white = writers::menu_colour::white;
        colour_yellow = writers::menu_colour::yellow;
        menu = std::make_unique<color_font>("mainmenu\\alphabe", 6, 2);
        plain = std::make_unique<plain_font>("stencils\\velbonl", 6, 2);
        // Adds lines until they fill 480 rows at the menu font's height: a height of 19 gives 26
        // lines, since 25 reach only 475.
        for (int i = 0; lines.size() * static_cast<size_t>(menu->line_height()) < 480; ++i)
            lines.push_back("Line " + std::to_string(i) +
                            "<TAB=40>The quick brown fox <COLOR=230>jumps<COLOR=1> over <D=12345> lazy dogs, "
                            "<TAB=250>42");
    }
};

// Built on the first call and shared by the benchmarks, so the data root and colours are set once
// and font loading stays out of the timed loops.
text_page& page() {
    static text_page p;
    return p;
}

// On false the benchmark is already marked as skipped, and the caller must return without touching
// the page.
bool sample_data_found(benchmark::State& state) {
    if (page().found) return true;
    state.SkipWithError("no sample data beside the benchmark");
    return false;
}

// Both fonts draw the same lines, each at its own line height, so the plain font's page need not
// end at the same row.
void draw_page(benchmark::State& state, const glyph_set& font, int32_t colour) {
    text_page& p = page();
    int64_t characters = 0;
    // Counts the bytes of the source strings, tags included, so the item rate is not one of glyphs
    // drawn.
    for (const std::string& line : p.lines) characters += static_cast<int64_t>(line.size());
    for (auto _ : state) {
        int32_t y = 0;
        for (const std::string& line : p.lines) {
            font.draw(p.target, 0, y, line.c_str(), colour, 0);
            y += font.line_height();
        }
        benchmark::DoNotOptimize(p.target.pixels);
        // Makes the compiler treat the pixels as read, so the drawing of an iteration cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    state.counters["lines"] = static_cast<double>(p.lines.size());
    state.SetItemsProcessed(state.iterations() * characters);
}

void menu_font_page_640x480(benchmark::State& state) {
    if (sample_data_found(state)) draw_page(state, *page().menu, colour_yellow);
}
void plain_font_page_640x480(benchmark::State& state) {
    if (sample_data_found(state)) draw_page(state, *page().plain, colour_white);
}

// The first line exists whenever the data was found, as the loop in text_page starts from an empty
// page.
void text_width_of_a_line(benchmark::State& state) {
    if (!sample_data_found(state)) return;
    text_page& p = page();
    for (auto _ : state) benchmark::DoNotOptimize(p.menu->text_width(p.lines[0].c_str(), 0));
}

}  // namespace

BENCHMARK(menu_font_page_640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(plain_font_page_640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(text_width_of_a_line)->Unit(benchmark::kNanosecond);
