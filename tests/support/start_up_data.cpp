/*
 * Writes the same small data set twice, as loose files and inside packs, so start-up can be tested
 * with packs on or off. The text of each list is held once and given to both, which keeps the two
 * forms equal. Anything added to one form must be added to the other.
 */
#include "tests/support/start_up_data.h"

#include <stdexcept>
#include <string>

#include "tests/support/data_fixture.h"
#include "tests/support/menu_data.h"
#include "tools/writers/atd_writer.h"
#include "tools/writers/wav_writer.h"

namespace test_support {

void write_start_up_lists(const std::filesystem::path& data_folder) {
    const std::string terrains = "yard Castle Yard\n";
    const std::string actors = "kara\\kara.act Kara\n";
    const std::string songs = "song1.wav\n";
    const std::string melees = "Quest Quest_game 0 999999 9999 0 0 x\nDuel One_on_one 1 300 3 0 1 i\n";
    const std::string tourney = "0 1 0 0 x x 0\n";
    write_file(data_folder / "misc" / "terrains.lst", terrains);
    write_file(data_folder / "misc" / "ACTORS.LST", actors);
    write_file(data_folder / "misc" / "songs.lst", songs);
    write_file(data_folder / "misc" / "melees.lst", melees);
    write_file(data_folder / "misc" / "tourney.lst", tourney);
    const std::string system_font = test_system_font_bytes();
    write_file(data_folder / "misc" / "system.fnt", system_font);
    // With packs on the lists are read from the pack only.
    writers::atd_writer pack;
    pack.add_text("terrains.lst", terrains);
    pack.add_text("ACTORS.LST", actors);
    pack.add_text("songs.lst", songs);
    pack.add_text("melees.lst", melees);
    pack.add_text("tourney.lst", tourney);
    pack.add_text("system.fnt", system_font);
    // Throws so that a test stops here with a clear reason, and not later on a missing list.
    if (!pack.save(data_folder / "misc.atd")) throw std::runtime_error("cannot write misc.atd");
    // The first page opened loads the menu font and the arrow.
    write_menu_files(data_folder);

    // The sound list and the shared sounds: a few milliseconds of a tone each.
    const std::vector<uint8_t> wav = writers::wav16(writers::sine_tone(440.0, 0.01, 22050, 8000.0), 1, 22050);
    // All the shared sounds use one buffer: 0.01 seconds at 22050 Hz, about 220 samples.
    writers::atd_writer sounds;
    // The list is present but empty in both forms.
    sounds.add_text("soundinf.lst", "");
    write_file(data_folder / "sounds" / "soundinf.lst", "");
    // The pack entry and the loose file get the same name and bytes.
    for (const char* name : {"z_limb0", "z_limb1", "z_limb2", "z_limb3", "z_limb4", "z_limb5", "s_snikt", "s_blades",
                             "z_ropcut"}) {
        sounds.add(std::string(name) + ".wav", wav);
        write_file(data_folder / "sounds" / (std::string(name) + ".wav"), std::string(wav.begin(), wav.end()));
    }
    // Saved after the loop, when every sound has been added.
    if (!sounds.save(data_folder / "sounds.atd")) throw std::runtime_error("cannot write sounds.atd");
}

}  // namespace test_support
