#pragma once
// Writes a token file at an OS path through the token file's own writers.
#include <filesystem>
#include <string>

#include "base/token_file.h"

namespace writers {

class token_writer {
public:
    // Creates the folders and the file; with a tag, writes the header line
    // "tag version". Throws file_error when the file cannot be created.
    token_writer(const std::filesystem::path& path, const char* tag, int version);
    ~token_writer();
    token_writer(const token_writer&) = delete;
    token_writer& operator=(const token_writer&) = delete;

    token_file& file() { return file_; }
    token_writer& line(const char* text) {
        file_.write_line(text);
        return *this;
    }
    void close() { file_.close(); }

private:
    token_file file_;
};

}  // namespace writers
