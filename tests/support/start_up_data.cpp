#include "tests/support/start_up_data.h"

#include <stdexcept>
#include <string>

#include "tests/support/data_fixture.h"
#include "tools/writers/atd_writer.h"

namespace test_support {

void write_start_up_lists(const std::filesystem::path& data_folder) {
    const std::string terrains = "yard Castle Yard\n";
    const std::string actors = "kara\\kara.act Kara\n";
    write_file(data_folder / "misc" / "terrains.lst", terrains);
    write_file(data_folder / "misc" / "ACTORS.LST", actors);
    // With packs on the lists are read from the pack only.
    writers::atd_writer pack;
    pack.add_text("terrains.lst", terrains);
    pack.add_text("ACTORS.LST", actors);
    if (!pack.save(data_folder / "misc.atd")) throw std::runtime_error("cannot write misc.atd");
}

}  // namespace test_support
