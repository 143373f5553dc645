/*
 * Reading the languages resets a stale index to 0, and the folder name follows the configured
 * language at each call, with no new read; the global configuration is saved first and put back at
 * the end.
 */
#include "ui/language_list.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/config/game_config.h"

namespace {

TEST(language_list, names_the_language_and_its_folder) {
    const game_config saved = game_config_object;
    game_config_object.language_index = 3;
    language_list::read();
    EXPECT_EQ(game_config_object.language_index, 0);
    EXPECT_STREQ(language_list::language_name(), "English");
    EXPECT_STREQ(language_list::subdirectory(), "English\\");

    std::strcpy(game_config_object.language.data(), "Testish");
    EXPECT_STREQ(language_list::subdirectory(), "Testish\\");
    // The longest name the configuration holds still ends in its backslash.
    game_config_object.language.fill('w');
    // The terminator takes the last byte, so the name has size() - 1 letters and the backslash
    // makes size().
    game_config_object.language.back() = '\0';
    const char* folder = language_list::subdirectory();
    EXPECT_EQ(std::strlen(folder), game_config_object.language.size());
    EXPECT_EQ(folder[std::strlen(folder) - 1], '\\');
    game_config_object = saved;
}

}  // namespace
