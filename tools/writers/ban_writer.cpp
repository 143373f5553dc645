/*
 * Builds the whole text in memory, then hands it over in a single save. The nframes value is
 * counted from the frame list itself, so it matches the number of entries written after the keys.
 */
#include "tools/writers/ban_writer.h"

#include "tools/writers/le_writer.h"

namespace writers {

std::string ban_text(const ban_description& d) {
    std::string text;
    if (!d.comment.empty()) text += "// " + d.comment + "\n";
    text += "nframes = " + std::to_string(d.frames.size()) + "\n";
    text += "trcol = " + std::to_string(d.transparent) + "\n";
    text += "rate = " + std::to_string(d.rate) + "\n";
    text += std::string("repeat = ") + (d.repeat ? "true" : "false") + "\n";
    for (const std::string& frame : d.frames) text += frame + "\n";
    return text;
}

bool write_ban_file(const std::filesystem::path& path, const ban_description& description) {
    const std::string text = ban_text(description);
    return save_bytes(path, text.data(), text.size());
}

}  // namespace writers
