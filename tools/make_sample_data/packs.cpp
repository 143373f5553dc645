// The hand-written texts of the sample set, and the packs: every folder of the
// data set also goes into "<folder>.atd", since with packs on (the default) a
// name such as "misc\ACTORS.LST" is read from its pack only. Runs after the
// generators that write the folders.
#include <filesystem>
#include <stdexcept>

#include "tools/make_sample_data/generators.h"
#include "tools/writers/atd_writer.h"

void write_sample_packs(const sample_paths& paths) {
    namespace fs = std::filesystem;
    if (fs::is_directory(paths.text)) {
        for (const auto& item : fs::recursive_directory_iterator(paths.text)) {
            if (!item.is_regular_file()) continue;
            const fs::path target = paths.data / fs::relative(item.path(), paths.text);
            fs::create_directories(target.parent_path());
            fs::copy_file(item.path(), target, fs::copy_options::overwrite_existing);
        }
    }
    for (const auto& item : fs::directory_iterator(paths.data)) {
        if (!item.is_directory()) continue;
        const fs::path pack = paths.data / (item.path().filename().string() + ".atd");
        if (!writers::pack_folder(item.path()).save(pack))
            throw std::runtime_error("cannot write " + pack.string());
    }
}

TALVANE_SAMPLE_GENERATOR(9999, write_sample_packs);
