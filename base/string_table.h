#pragma once
// The translated texts of a language file ("%s.txt"): pairs of lines, the
// English text and its translation, looked up without regard to case.
#include <array>
#include <cstdint>
#include <vector>

#include "base/token_file.h"

struct string_node {
    int32_t key = 0;
    // Keys ordering after or equal, and before.
    int32_t after = -1;
    int32_t before = -1;
};

class string_table : public token_file {
public:
    static constexpr size_t slot_size = 128;
    // Work areas of translate.
    static constexpr size_t max_pieces = 32;
    static constexpr size_t max_markup = 29;
    static constexpr size_t result_size = 256;

    string_table() : token_file(-1) {}
    ~string_table() override;

    // Returns 1; a missing file throws the data file's error.
    int32_t load(const char* file_name);
    void unload();
    // Index of the pair or -1.
    int32_t find(const char* text) const;
    // The translation in a buffer valid until the next call; null for an empty text.
    const char* translate(const char* text);

    int32_t loaded = 0;
    int32_t count = 0;
    std::vector<std::array<char, slot_size>> keys;
    std::vector<std::array<char, slot_size>> values;
    std::vector<string_node> nodes;
    int32_t root = -1;

private:
    std::array<char, result_size> result_{};
};

extern string_table g_string_table;
