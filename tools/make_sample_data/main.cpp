// Generates the sample data set: make_sample_data <hand-written text folder> <data folder>.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "tools/make_sample_data/generators.h"

void write_sample_logos(const sample_paths& paths);
void write_sample_tables(const sample_paths& paths);  // after the logos: reads a logo's palette
void write_sample_packs(const sample_paths& paths);  // keep last in the table: packs the folders

namespace {
// One entry per feature; each writes its own files under the data folder.
const sample_generator g_generators[] = {
    nullptr,
    write_sample_logos,
    write_sample_tables,
    write_sample_packs,
};
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_sample_data <sample text folder> <data folder>\n");
        return 2;
    }
    sample_paths paths{argv[1], argv[2]};
    try {
        std::filesystem::create_directories(paths.data);
        for (sample_generator g : g_generators)
            if (g != nullptr) g(paths);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_sample_data: %s\n", e.what());
        return 1;
    }
    return 0;
}
