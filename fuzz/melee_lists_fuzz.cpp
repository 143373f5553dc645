// The list readers of the melee set-up on any text: the input, split at its
// first two NUL bytes, is "misc\melees.lst", "misc\tourney.lst" and a saved
// "tourney.dbt". Reading may end in a file_error; whatever it reads stays
// within the lists, and a tournament loaded from the save stays on a row of
// its list.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/data_file.h"
#include "base/errors.h"
#include "frontend/melee_setup.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string part(const uint8_t* data, std::size_t size, std::size_t& at) {
    std::string text;
    while (at < size && data[at] != 0) text.push_back(static_cast<char>(data[at++]));
    if (at < size) ++at;
    return text;
}

void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    fuzz::write_scratch_file(std::filesystem::relative(path, fuzz::scratch_folder()).c_str(),
                             reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::filesystem::path root = std::filesystem::path(fuzz::scratch_folder()) / "data";
    static bool ready = false;
    if (!ready) {
        g_packs_on = 0;
        set_data_root_only((root.string() + "/").c_str());
        ready = true;
    }
    std::size_t at = 0;
    write(root / "misc" / "melees.lst", part(data, size, at));
    write(root / "misc" / "tourney.lst", part(data, size, at));
    write(root.parent_path() / "saves" / "Dovan" / "tourney.dbt", part(data, size, at));
    try {
        read_melee_lists();
    } catch (const file_error&) {
    }
    if (melee_list.count() > melee_list_capacity || tourney_list.count() > tourney_list_capacity) std::abort();
    for (const melee_entry& e : melee_list)
        if (e.short_name.back() != '\0' || e.long_name.back() != '\0') std::abort();
    melee_setup setup("Dovan");
    try {
        setup.load_tourney();
    } catch (const file_error&) {
    }
    if (tourney_list.count() > 0 && (setup.tourney_round < 0 || setup.tourney_round >= tourney_list.count()))
        std::abort();
    if (setup.character[0] < 0) std::abort();
    return 0;
}
