#pragma once
// The whole of a picture's data file, read through the data layer.
#include <cstdint>
#include <vector>

std::vector<uint8_t> read_bitmap_file(const char* name);
