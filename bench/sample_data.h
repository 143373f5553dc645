#pragma once
// The generated sample data set beside the build's programs
// (build/<config>/data next to build/<config>/bench/).
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/data_file.h"

namespace bench_support {

// The models every sample-model benchmark loads.
inline const std::vector<std::string> sample_model_names{"crate",  "pillar",      "door",        "sword",
                                                         "shield", "court_floor", "court_walls", "court_stairs"};

inline std::filesystem::path sample_data_folder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : exe.parent_path().parent_path() / "data";
}

// Makes the sample set the only data root; false when `marker` (a file or
// folder the benchmark needs) is not in it.
inline bool use_sample_data(const char* marker) {
    const std::filesystem::path data = sample_data_folder();
    if (data.empty()) return false;
    set_data_root_only((data.string() + "/").c_str());
    take_pack_roots();
    return std::filesystem::exists(data / marker);
}

}  // namespace bench_support
