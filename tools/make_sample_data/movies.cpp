// The sample movies. The intro and an animation lie in "cuts" (and so in
// cuts.atd); every movie, the AVI ones among them, also lies in "cuts" of the
// second root, the folder "source/data" beside the data folder, which the
// registry value "SrcPath" names as "<build>/source" and where the movie list
// looks.
#include <filesystem>
#include <stdexcept>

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
}

}  // namespace

TALVANE_SAMPLE_GENERATOR(700, write_sample_movies);
