#pragma once
// The chosen language: its name (the game configuration's, "English" unless
// the options or the machine key say otherwise) and the folder named after it
// that the cut scenes and the speech sounds look in.
#include <cstdint>

struct language_list {
    // Sets the game configuration's language index. The table of language
    // names it searches is empty, so the index is always 0.
    static void read();
    // The name followed by one backslash ("English\"), in one static buffer.
    static const char* subdirectory();
    static const char* language_name();
};
