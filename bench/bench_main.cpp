// The benchmarks' main: runs them as Google Benchmark's own main does, and
// ends with status 1 when one of them failed (an error it reported, or an
// exception), so that a script that runs them sees the failure.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <vector>

namespace {

bool g_failed = false;

class failure_noting_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.error_occurred) g_failed = true;
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    failure_noting_reporter reporter;
    try {
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        g_failed = true;
    }
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
