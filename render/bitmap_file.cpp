/*
 * Small helpers for the picture readers: loading a whole file, building message texts and logging
 * opened names.
 */
#include "render/bitmap_file.h"

#include <cstdio>

#include "base/data_file.h"

std::vector<uint8_t> read_bitmap_file(const char* name) {
    data_file_ref file;
    file.open(name, 0);
    const int32_t size = file.size();
    std::vector<uint8_t> bytes(static_cast<size_t>(size > 0 ? size : 0));
    // Shrinks to the bytes really read, so a short read leaves no zero tail.
    bytes.resize(file.read(bytes.data(), bytes.size()));
    return bytes;
}

std::string picture_text(const char* pattern, const char* name) {
    std::string text(pattern != nullptr ? pattern : "");
    const auto at = text.find("%s");
    // Only the first "%s" is replaced; a null name becomes empty text.
    if (at != std::string::npos) text.replace(at, 2, name != nullptr ? name : "");
    return text;
}

file_error picture_error(const char* reader, const char* reason, const char* name) {
    return file_error(std::string(reader) + ": " + reason + " in " + (name != nullptr ? name : ""));
}

void list_opened_bitmap(const char* name) {
    static bool first_of_run = true;
    std::FILE* file = std::fopen("bitmaps.txt", first_of_run ? "w" : "a");
    // Cleared even when the open failed, so later calls append.
    first_of_run = false;
    if (file == nullptr) return;
    std::fprintf(file, "%s\n", name != nullptr ? name : "");
    std::fclose(file);
}
