#pragma once
// Files and folders by OS path, and the mapping of a data name such as
// "misc\ACTORS.LST" to an OS path under a root.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// A buffered file stream opened by OS path. Closed on destruction.
class file_stream {
public:
    file_stream() = default;
    ~file_stream();
    file_stream(const file_stream&) = delete;
    file_stream& operator=(const file_stream&) = delete;
    file_stream(file_stream&& other) noexcept;
    file_stream& operator=(file_stream&& other) noexcept;

    // Modes as fopen takes them ("rb", "wb", "at", ...).
    bool open(const std::string& os_path, const char* mode);
    void close();
    bool is_open() const { return file_ != nullptr; }

    size_t read(void* buffer, size_t size);
    size_t write(const void* buffer, size_t size);
    int getc();
    int ungetc(int c);
    // fgets: at most size - 1 characters, stopping after a line feed; null at the end.
    char* gets(char* buffer, int size);
    bool seek(int64_t position);
    bool skip(int64_t offset);
    int64_t tell();
    bool at_eof();
    // Size in bytes from the file system; -1 when unknown.
    int64_t size();

    // Formatted read. With limit >= 0 the read sees the end of the file at
    // that stream position, so it cannot run on into bytes past it.
    int vscan(const char* format, va_list args, int64_t limit);
    int vprint(const char* format, va_list args);
    // The text as it is, no line end added.
    int puts(const char* text);
    bool flush();

private:
    std::FILE* file_ = nullptr;
};

bool file_exists(const std::string& os_path);
bool folder_exists(const std::string& os_path);
// -1 when the file does not exist.
int64_t file_size(const std::string& os_path);
// Last write time in seconds since 1970; -1 when the file does not exist.
int64_t file_time(const std::string& os_path);
bool make_folder(const std::string& os_path);
bool remove_folder(const std::string& os_path);
bool remove_file(const std::string& os_path);
// Replaces the target when it exists (atomic on one file system).
bool rename_file(const std::string& from, const std::string& to);

// The OS path of a data name under a root. Backslashes become slashes; each
// component of the name is matched exactly first and then without regard to
// case (the folder scans are cached). Components that do not exist are kept
// as written, so a file can be created. Under a non-empty root a name that
// would leave it (a ".." component, an absolute path, a drive letter) is
// refused; with an empty root the name is itself an OS path.
std::optional<std::string> resolve_data_path(std::string_view root, std::string_view name);
// Forgets the cached folder scans.
void clear_path_cache();

}  // namespace host
