// The credits reader on any bytes, as "misc\credits.lst": no line it gives
// holds a line feed or a carriage return, a heading holds no colon, there
// are no more lines than line feeds within the part that fits the page's
// buffer, and every text is shorter than that buffer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/data_file.h"
#include "base/errors.h"
#include "frontend/credits_page.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static bool ready = false;
    if (!ready) {
        g_packs_on = 0;
        std::filesystem::create_directories(std::filesystem::path(fuzz::scratch_folder()) / "data" / "misc");
        set_data_root_only((fuzz::scratch_folder() + "/data/").c_str());
        ready = true;
    }
    fuzz::write_scratch_file("data/misc/credits.lst", data, size);
    std::vector<credit_line> lines;
    try {
        lines = read_credits("misc\\credits.lst");
    } catch (const file_error&) {
        return 0;
    }
    const std::size_t kept = std::min(size, credits_page::buffer_size - 1);
    const std::size_t feeds = static_cast<std::size_t>(std::count(data, data + kept, '\n'));
    if (lines.size() > feeds) std::abort();
    for (const credit_line& l : lines) {
        if (l.text.find_first_of("\r\n") != std::string::npos) std::abort();
        if (l.heading && l.text.find(':') != std::string::npos) std::abort();
        if (l.text.size() >= credits_page::buffer_size) std::abort();
    }
    return 0;
}
