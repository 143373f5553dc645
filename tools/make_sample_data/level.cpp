// "courtyard\": the sample level, a walled courtyard joined through a gate
// to a hall (tools/writers/ter_writer.h), as a version 1 terrain file with
// a version 2 copy and the models it names.
#include <stdexcept>

#include "tools/make_sample_data/generators.h"
#include "tools/writers/ter_writer.h"

void write_sample_level(const sample_paths& paths) {
    if (!writers::sample_level::write(paths.data)) throw std::runtime_error("cannot write the sample level");
}

TALVANE_SAMPLE_GENERATOR(420, write_sample_level);
