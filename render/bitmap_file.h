#pragma once
// The whole of a picture's data file, read through the data layer, and the
// error texts of the picture readers.
#include <cstdint>
#include <string>
#include <vector>

#include "base/errors.h"

std::vector<uint8_t> read_bitmap_file(const char* name);

// The text with its "%s" replaced by the name.
std::string picture_text(const char* pattern, const char* name);
// A file_error whose text names the file: "<reader>: <reason> in <name>".
file_error picture_error(const char* reader, const char* reason, const char* name);

// "diagfiles": every picture and texture file opened is listed in
// "bitmaps.txt", made anew by the first name of the run and appended to
// afterwards.
void list_opened_bitmap(const char* name);
