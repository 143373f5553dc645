// Token reading speed over a 10 MB file of mixed integers, floats and quoted
// strings, and the cost of opening pack entries.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/data_file.h"
#include "base/errors.h"
#include "base/token_file.h"
#include "tools/writers/atd_writer.h"

namespace {

struct bench_data {
    std::filesystem::path folder;
    size_t token_bytes = 0;

    bench_data() {
        // A folder of this run's own: two runs at once never share it.
        std::string pattern = (std::filesystem::temp_directory_path() / "talvane-data-bench-XXXXXX").string();
        // mkdtemp writes the folder's name over the six X's in place, so it needs the string's own
        // writable buffer.
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        folder = pattern;
        std::string text = "att 1\n";
        text.reserve(10u << 20);
        char line[160];
        // Lines are added until the text reaches 10485760 bytes, so it ends less than one line
        // above that.
        for (int i = 0; text.size() < (10u << 20); ++i) {
            std::snprintf(line, sizeof line, "%d %f \"name %d\" %d %f\n", i * 37 - 5000, i * 0.125 - 7.5, i, i & 255,
                          i * 3.0e-3);
            text += line;
        }
        token_bytes = text.size();
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before a benchmark opens it.
        std::ofstream(folder / "mixed.att", std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));

        writers::atd_writer pack;
        for (int i = 0; i < 100; ++i) pack.add_text("entry" + std::to_string(i) + ".txt", "lst 1\n" + std::to_string(i) + "\n");
        pack.save(folder / "misc.atd");

        set_data_root_only((folder.string() + "/").c_str());
        take_pack_roots();
    }
    // Runs at program exit, as the object is a static. The error code overload reports a failed
    // removal in ec instead of throwing from a destructor.
    ~bench_data() {
        pack_map().clear();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// The first call writes the files and later calls share them. Both benchmarks call it before their
// loops, which keeps that work out of the timing.
bench_data& data() {
    static bench_data d;
    return d;
}

void token_reader_10mb(benchmark::State& state) {
    bench_data& d = data();
    for (auto _ : state) {
        token_file file(1);
        file.open("mixed.att");
        int32_t i = 0;
        float f = 0;
        char text[64];
        int64_t sum = 0;
        // There is no test for the end: the loop runs until a read throws. The open stands outside
        // the try, so its failure isn't taken for the end of the file.
        try {
            for (;;) {
                file.read_int(i);
                file.read_float(f);
                file.read_quoted(text);
                file.read_int(i);
                file.read_float(f);
                // By now i holds the line's second integer, 0 to 255, as the first was
                // overwritten.
                sum += i;
            }
        } catch (const file_error&) {
            // The end of the file.
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(d.token_bytes));
}
BENCHMARK(token_reader_10mb)->Unit(benchmark::kMillisecond);

void pack_entry_opens_10000(benchmark::State& state) {
    data();
    std::string names[100];
    // The names are made ahead so that the loop doesn't time string building.
    for (int i = 0; i < 100; ++i) names[i] = "misc\\entry" + std::to_string(i) + ".txt";
    for (auto _ : state) {
        // Each of the 100 entries is opened 100 times per iteration, through a new data_file_ref
        // each time.
        for (int n = 0; n < 10000; ++n) {
            data_file_ref file;
            file.open(names[n % 100].c_str(), 0);
            benchmark::DoNotOptimize(file.getc());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}
BENCHMARK(pack_entry_opens_10000)->Unit(benchmark::kMillisecond);

}  // namespace
