#pragma once
// .ban animated bitmap descriptions: the four keys in their order, then one
// frame name per line (no extension, relative to the .ban file's folder).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace writers {

struct ban_description {
    std::string comment;  // a '/' line before the keys when not empty
    int32_t transparent = -1;
    int32_t rate = 10;
    bool repeat = true;
    std::vector<std::string> frames;
};

std::string ban_text(const ban_description& description);
bool write_ban_file(const std::filesystem::path& path, const ban_description& description);

}  // namespace writers
