/*
 * Serves the configured language's name and its folder. The folder is built in one static buffer,
 * which each subdirectory call rewrites.
 */
#include "ui/language_list.h"

#include <array>
#include <cstdio>

#include "base/config/game_config.h"

void language_list::read() { game_config_object.language_index = 0; }

const char* language_list::subdirectory() {
    // The extra char makes room for the backslash.
    static std::array<char, sizeof(game_config::language) + 1> folder{};
    std::snprintf(folder.data(), folder.size(), "%s\\", language_name());
    return folder.data();
}

const char* language_list::language_name() { return game_config_object.language.data(); }
