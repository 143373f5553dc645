// Loading every model of the generated sample set, through its pack as the
// game loads it: the typed layout with off_file and the plain layout with
// plain_off_model.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/sample_data.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "base/token_file.h"
#include "world/off_file.h"

namespace {

const std::vector<std::string>& model_names = bench_support::sample_model_names;

bool point_at_sample_data() {
    // The lookup runs once, and both benchmarks use its stored answer.
    static const bool found = bench_support::use_sample_data("models.atd");
    return found;
}

void load_typed_sample_models(benchmark::State& state) {
    if (!point_at_sample_data()) {
        state.SkipWithError("no sample data beside the benchmark");
        // SkipWithError only marks the run as failed; it does not leave the function.
        return;
    }
    int64_t faces = 0;
    for (auto _ : state) {
        for (const std::string& name : model_names) {
            // A new object for each model, so no vertices or faces carry over from the last one;
            // its construction and destruction are part of the time.
            off_file off;
            off.read(("models\\" + name + ".off").c_str());
            // The total runs over all iterations, which is what the rate counter below needs.
            faces += off.face_count();
            benchmark::DoNotOptimize(off.vertices.data());
        }
    }
    // An item is one model, while the faces counter shows the rate by model size.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(model_names.size()));
    state.counters["faces"] = benchmark::Counter(static_cast<double>(faces), benchmark::Counter::kIsRate);
}
BENCHMARK(load_typed_sample_models)->Unit(benchmark::kMicrosecond);

void load_plain_sample_models(benchmark::State& state) {
    if (!point_at_sample_data()) {
        state.SkipWithError("no sample data beside the benchmark");
        return;
    }
    int64_t faces = 0;
    for (auto _ : state) {
        for (const std::string& name : model_names) {
            // The plain layout takes two steps: the reader opens the file, then the model reads
            // from it, so the reader must stay open until read returns.
            token_file reader(-1);
            // Each name needs a second file with the _plain suffix, so the two benchmarks read
            // different files for the same list of models.
            reader.open(("models\\" + name + "_plain.off").c_str());
            plain_off_model model;
            model.read(reader);
            // Counts polygons as the typed benchmark counts faces, which puts the two rates side
            // by side.
            faces += static_cast<int64_t>(model.polygons.size());
            benchmark::DoNotOptimize(model.vertices.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(model_names.size()));
    state.counters["faces"] = benchmark::Counter(static_cast<double>(faces), benchmark::Counter::kIsRate);
}
BENCHMARK(load_plain_sample_models)->Unit(benchmark::kMicrosecond);

}  // namespace
