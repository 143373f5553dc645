#pragma once
// Each feature that needs sample data adds one generator here and in main.cpp.
#include <filesystem>

struct sample_paths {
    std::filesystem::path text;  // hand-written text files of the sample set
    std::filesystem::path data;  // the data folder being written
};

using sample_generator = void (*)(const sample_paths&);
