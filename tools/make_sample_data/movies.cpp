// The sample movies. The intro and an animation lie in "cuts" (and so in
// cuts.atd); every movie, the AVI ones among them, also lies in "cuts" of the
// second root, the folder "source/data" beside the data folder, where the AVI
// player and the movie list look. The registry value "SrcPath" names that
// root as "<build>/source": the generator writes it into a settings file of
// the build's own, "<build>/config/talvane/registry.txt", which the sample
// run uses by pointing XDG_CONFIG_HOME at "<build>/config".
#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/registry_key.h"
#include "host/registry_store.h"
#include "tools/make_sample_data/generators.h"
#include "tools/writers/avi_writer.h"
#include "tools/writers/flc_writer.h"
#include "tools/writers/le_writer.h"
#include "tools/writers/rhx_writer.h"

namespace {

void save(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    if (!writers::save_bytes(path, bytes.data(), bytes.size()))
        throw std::runtime_error("cannot write " + path.string());
}

// A second root already named in the build's settings stays as it is, so
// that a run's own choice survives the next build.
void name_the_second_root(const std::filesystem::path& build) {
    host::file_registry_store settings(build / "config" / "talvane" / "registry.txt");
    host::registry_value value;
    const auto root = host::registry_root::local_machine;
    if (settings.query(root, g_machine_key_path, "SrcPath", value) == host::registry_ok && value.data.size() > 1)
        return;
    const std::string source = (std::filesystem::absolute(build) / "source").string();
    value.type = host::registry_string;
    value.data.assign(source.begin(), source.end());
    value.data.push_back(0);
    if (settings.create_key(root, g_machine_key_path) != host::registry_ok ||
        settings.set(root, g_machine_key_path, "SrcPath", value) != host::registry_ok)
        throw std::runtime_error("cannot write the settings of the sample run");
}

void write_sample_movies(const sample_paths& paths) {
    namespace fs = std::filesystem;
    const fs::path cuts = paths.data / "cuts";
    const fs::path second_cuts = paths.data.parent_path() / "source" / "data" / "cuts";
    const writers::rhx_encoded_movie rhx = writers::rhx_sample_movie();
    const writers::flc_encoded_movie flc = writers::flc_sample_movie();
    for (const fs::path& folder : {cuts, second_cuts}) {
        save(folder / "intro4x.rhx", rhx.bytes);
        save(folder / "shapes.flc", flc.bytes);
    }
    using writers::avi_plan;
    using writers::avi_video_codec;
    writers::write_avi(second_cuts / "cinepak.avi", avi_plan{avi_video_codec::cinepak, 320, 240, 24, 12, true, 22050});
    writers::write_avi(second_cuts / "raw8.avi", avi_plan{avi_video_codec::raw8, 320, 240, 24, 12, true, 22050});
    writers::write_avi(second_cuts / "silent.avi", avi_plan{avi_video_codec::raw8, 160, 120, 12, 12, false, 22050});
    // One column too wide: the player refuses it.
    writers::write_avi(second_cuts / "wide.avi", avi_plan{avi_video_codec::raw8, 321, 240, 6, 12, true, 22050});
    name_the_second_root(paths.data.parent_path());
}

}  // namespace

TALVANE_SAMPLE_GENERATOR(700, write_sample_movies);
