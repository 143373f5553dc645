/*
 * Opens a token file for writing, heads it if asked, and closes it on destruction.
 */
#include "tools/writers/token_writer.h"

namespace writers {

token_writer::token_writer(const std::filesystem::path& path, const char* tag, int version) : file_(version) {
    std::error_code ec;
    // The error code is not examined; a missing folder surfaces at the open.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    file_.open_path(path.string().c_str(), "w");
    if (tag != nullptr) {
        file_.write_token(tag);
        file_.write_int(version);
        file_.end_line();
    }
}

token_writer::~token_writer() { file_.close(); }

}  // namespace writers
