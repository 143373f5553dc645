// Generates the sample data set: make_sample_data <hand-written text folder> <data folder>.
#include <cstdio>
#include <exception>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "host/registry_store.h"
#include "tools/make_sample_data/generators.h"

// The build must not touch the user's settings: the game configuration reads
// the user key while static objects are built, so a memory store comes first.
extern "C" host::registry_store* talvane_first_registry_store() { return new host::memory_registry_store(); }

namespace {

struct registered_generator {
    int order = 0;
    const char* name = nullptr;
    sample_generator generator = nullptr;
};

std::vector<registered_generator>& registry() {
    static std::vector<registered_generator> generators;
    return generators;
}

}  // namespace

sample_generator_registration::sample_generator_registration(int order, const char* name,
                                                             sample_generator generator) {
    registry().push_back({order, name, generator});
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_sample_data <sample text folder> <data folder>\n");
        return 2;
    }
    sample_paths paths{argv[1], argv[2]};
    try {
        std::filesystem::create_directories(paths.data);
        std::vector<registered_generator> generators = registry();
        std::stable_sort(generators.begin(), generators.end(),
                         [](const registered_generator& a, const registered_generator& b) {
                             return a.order < b.order;
                         });
        for (const registered_generator& g : generators) g.generator(paths);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_sample_data: %s\n", e.what());
        return 1;
    }
    return 0;
}
