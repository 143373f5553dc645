#include "tests/support/start_up_data.h"

#include <stdexcept>
#include <string>

#include "tests/support/data_fixture.h"
#include "tests/support/menu_data.h"
#include "tools/writers/atd_writer.h"

namespace test_support {

void write_start_up_lists(const std::filesystem::path& data_folder) {
    const std::string terrains = "yard Castle Yard\n";
    const std::string actors = "kara\\kara.act Kara\n";
    write_file(data_folder / "misc" / "terrains.lst", terrains);
    write_file(data_folder / "misc" / "ACTORS.LST", actors);
    const std::string system_font = test_system_font_bytes();
    write_file(data_folder / "misc" / "system.fnt", system_font);
    // With packs on the lists are read from the pack only.
    writers::atd_writer pack;
    pack.add_text("terrains.lst", terrains);
    pack.add_text("ACTORS.LST", actors);
    pack.add_text("system.fnt", system_font);
    if (!pack.save(data_folder / "misc.atd")) throw std::runtime_error("cannot write misc.atd");
    // The first page opened loads the menu font and the arrow.
    write_menu_files(data_folder);
}

}  // namespace test_support
