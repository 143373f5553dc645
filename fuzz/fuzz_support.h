#pragma once
// Helpers of the fuzz targets: readers that open files by name get the input
// (the folder name has no dot: readers take the extension after the first one)
// as a file in a folder of the process's own.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace fuzz {

// The process's own scratch folder, made on first use and removed at exit.
inline const std::string& scratch_folder() {
    static const std::string folder = [] {
        std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                              "/talvane_fuzz_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        static std::string kept;
        kept = pattern;
        std::atexit([] { std::system(("rm -rf '" + kept + "'").c_str()); });
        return pattern;
    }();
    return folder;
}

// Writes the bytes to <scratch>/<name> and returns the OS path.
inline std::string write_scratch_file(const char* name, const uint8_t* data, std::size_t size,
                                      const char* prefix = "") {
    const std::string path = scratch_folder() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    std::fputs(prefix, file);
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
    return path;
}

}  // namespace fuzz
