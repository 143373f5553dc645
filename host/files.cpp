/*
 * Wraps a C stream in an owning object, adds checks and small operations on paths, and turns data
 * names into real paths on a case-sensitive file system. Stream calls on a closed object return a
 * failure value instead of reaching the C library. Name resolution walks the components from left
 * to right and, where the exact name is missing, consults a cache of folder scans keyed by folder
 * path. That cache is shared by all callers under one mutex and is refreshed when a folder's
 * modification time changes.
 */
#include "host/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace host {

file_stream::~file_stream() { close(); }

file_stream::file_stream(file_stream&& other) noexcept : file_(other.file_) { other.file_ = nullptr; }

file_stream& file_stream::operator=(file_stream&& other) noexcept {
    // Without this test, assigning a stream to itself would close its own file.
    if (this != &other) {
        close();
        file_ = other.file_;
        other.file_ = nullptr;
    }
    return *this;
}

bool file_stream::open(const std::string& os_path, const char* mode) {
    close();
    // fopen's "t" is a Windows text-mode flag; glibc ignores unknown letters
    // but strip it so the mode stays portable.
    char clean_mode[8]{};
    // Copies at most 7 letters, leaving room for the terminating zero: "rt" becomes "r" and "at"
    // becomes "a".
    size_t n = 0;
    for (const char* m = mode; *m != '\0' && n + 1 < sizeof clean_mode; ++m)
        if (*m != 't') clean_mode[n++] = *m;
    file_ = std::fopen(os_path.c_str(), clean_mode);
    if (file_ == nullptr) return false;
    // On Linux fopen can open a folder for reading, and only later reads fail, so a folder is
    // turned away here.
    struct stat st {};
    if (::fstat(fileno(file_), &st) == 0 && S_ISDIR(st.st_mode)) {
        close();
        return false;
    }
    return true;
}

void file_stream::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

size_t file_stream::read(void* buffer, size_t size) {
    if (file_ == nullptr || size == 0) return 0;
    return std::fread(buffer, 1, size, file_);
}

size_t file_stream::write(const void* buffer, size_t size) {
    if (file_ == nullptr || size == 0) return 0;
    return std::fwrite(buffer, 1, size, file_);
}

int file_stream::getc() { return file_ == nullptr ? EOF : std::fgetc(file_); }

int file_stream::ungetc(int c) { return file_ == nullptr ? EOF : std::ungetc(c, file_); }

char* file_stream::gets(char* buffer, int size) {
    // A size of 1 leaves room for the terminating zero only, so it is refused along with 0 and
    // negative sizes.
    if (file_ == nullptr || size <= 1) return nullptr;
    return std::fgets(buffer, size, file_);
}

bool file_stream::seek(int64_t position) {
    return file_ != nullptr && position >= 0 && ::fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool file_stream::skip(int64_t offset) {
    return file_ != nullptr && ::fseeko(file_, static_cast<off_t>(offset), SEEK_CUR) == 0;
}

int64_t file_stream::tell() { return file_ == nullptr ? -1 : static_cast<int64_t>(::ftello(file_)); }

bool file_stream::at_eof() { return file_ == nullptr || std::feof(file_) != 0; }

int64_t file_stream::size() {
    if (file_ == nullptr) return -1;
    // Bytes still in the stream's buffer are not in the file system's size until they are flushed.
    std::fflush(file_);
    struct stat st {};
    if (::fstat(fileno(file_), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

namespace {
// A read-only view of a stream that ends at a given position; the scan runs
// on it unbuffered so that its position afterwards is exactly what it used.
struct bounded_view {
    std::FILE* source = nullptr;
    int64_t start = 0;
    int64_t position = 0;
    int64_t limit = 0;
};

ssize_t bounded_read(void* cookie, char* buffer, size_t size) {
    auto* view = static_cast<bounded_view*>(cookie);
    int64_t left = view->limit - view->position;
    // Returning 0 is how the scan's stream learns of the end. With limit 100 and position 90, a
    // request for 64 bytes gets 10, and the next one gets 0.
    if (left <= 0) return 0;
    size_t want = size < static_cast<size_t>(left) ? size : static_cast<size_t>(left);
    size_t got = std::fread(buffer, 1, want, view->source);
    view->position += static_cast<int64_t>(got);
    return static_cast<ssize_t>(got);
}

// Positions are relative to the view's start. The scan's stream asks for its
// position through this, which lets it discount what it pushed back.
int bounded_seek(void* cookie, off64_t* offset, int whence) {
    auto* view = static_cast<bounded_view*>(cookie);
    int64_t target = 0;
    switch (whence) {
        case SEEK_SET: target = view->start + *offset; break;
        case SEEK_CUR: target = view->position + *offset; break;
        case SEEK_END: target = view->limit + *offset; break;
        default: return -1;
    }
    // Targets outside the view are refused, so position stays between start and limit.
    if (target < view->start || target > view->limit) return -1;
    // A mere position query has its target equal to position and leaves the source stream alone.
    if (target != view->position && ::fseeko(view->source, target, SEEK_SET) != 0) return -1;
    view->position = target;
    *offset = target - view->start;
    return 0;
}
}  // namespace

// A negative limit scans the file directly. Otherwise the scan runs on a temporary stream over a
// bounded_view, and the file is then placed just after the last character used.
int file_stream::vscan(const char* format, va_list args, int64_t limit) {
    if (file_ == nullptr) return EOF;
    if (limit < 0) return std::vfscanf(file_, format, args);
    int64_t start = tell();
    if (start < 0) return EOF;
    // The view lives on the stack and the temporary stream points to it, so that stream must be
    // closed before this function returns.
    bounded_view view{file_, start, start, limit};
    cookie_io_functions_t io{};
    io.read = bounded_read;
    io.seek = bounded_seek;
    std::FILE* f = ::fopencookie(&view, "r", io);
    if (f == nullptr) return EOF;
    std::setvbuf(f, nullptr, _IONBF, 0);
    int result = std::vfscanf(f, format, args);
    // Whatever the scan pushed back was read from the source but not used.
    int64_t used = static_cast<int64_t>(::ftello(f));
    std::fclose(f);
    // If the position cannot be had, all bytes read count as used, pushed-back ones included.
    if (used < 0) used = view.position - start;
    // With start 40, 6 bytes read and 1 pushed back, used is 5 and the file continues at 45. A
    // successful seek also clears the end-of-file mark.
    seek(start + used);
    return result;
}

int file_stream::vprint(const char* format, va_list args) {
    if (file_ == nullptr) return -1;
    return std::vfprintf(file_, format, args);
}

int file_stream::puts(const char* text) {
    if (file_ == nullptr || text == nullptr) return EOF;
    return std::fputs(text, file_);
}

bool file_stream::flush() { return file_ != nullptr && std::fflush(file_) == 0; }

bool file_exists(const std::string& os_path) {
    struct stat st {};
    return ::stat(os_path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool folder_exists(const std::string& os_path) {
    struct stat st {};
    return ::stat(os_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t file_size(const std::string& os_path) {
    struct stat st {};
    if (::stat(os_path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

int64_t file_time(const std::string& os_path) {
    struct stat st {};
    if (::stat(os_path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_mtime);
}

bool make_folder(const std::string& os_path) {
    // A folder that is already there counts as success, but a file of that name does not. Missing
    // parent folders are not created.
    return ::mkdir(os_path.c_str(), 0777) == 0 || (errno == EEXIST && folder_exists(os_path));
}

bool remove_folder(const std::string& os_path) { return ::rmdir(os_path.c_str()) == 0; }

bool remove_file(const std::string& os_path) { return ::unlink(os_path.c_str()) == 0; }

bool rename_file(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

namespace {

// Longer names than this are refused rather than cut.
constexpr size_t max_path_length = 4095;

// Folds ASCII letters only; other bytes, such as those of UTF-8 letters, must match exactly.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lower(c);
    return out;
}

// One folder's names, from lower case to the real spelling. The initial -1 means not scanned yet;
// folder_mtime_ns gives a negative value for a missing folder, and find_without_case returns
// before comparing it.
struct folder_scan {
    int64_t mtime_ns = -1;
    std::unordered_map<std::string, std::string> by_lower_name;
};

std::mutex g_cache_lock;
std::unordered_map<std::string, folder_scan> g_cache;

int64_t folder_mtime_ns(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The real name of the entry of the folder that matches the name without
// regard to case; the first match of the scan wins.
std::optional<std::string> find_without_case(const std::string& folder, std::string_view name) {
    const std::string key = lowered(name);
    const int64_t mtime = folder_mtime_ns(folder.empty() ? "." : folder);
    if (mtime < 0) return std::nullopt;
    std::lock_guard<std::mutex> lock(g_cache_lock);
    // Creates an empty scan on first use, whose -1 differs from the folder's time and so forces a
    // read.
    folder_scan& scan = g_cache[folder];
    if (scan.mtime_ns != mtime) {
        scan.by_lower_name.clear();
        // This time was taken before the folder is read, so a change made during the reading can
        // show up as a new time and cause another scan at the next lookup.
        scan.mtime_ns = mtime;
        if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                std::string real = entry->d_name;
                if (real == "." || real == "..") continue;
                scan.by_lower_name.emplace(lowered(real), real);
            }
            ::closedir(dir);
        }
    }
    auto it = scan.by_lower_name.find(key);
    if (it == scan.by_lower_name.end()) return std::nullopt;
    return it->second;
}

// Looks at the link itself, so a link whose target is gone still counts as an existing name.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

// With root "data", name "misc\ACTORS.LST" and a folder on disk called "Misc", the path grows from
// "data/" to "data/Misc/", and then the file is looked for there in the same way.
std::optional<std::string> resolve_data_path(std::string_view root, std::string_view name) {
    if (root.size() + name.size() > max_path_length) return std::nullopt;
    // A zero byte would end the path early at the system call, which would then act on a different
    // name.
    if (name.find('\0') != std::string_view::npos || root.find('\0') != std::string_view::npos) return std::nullopt;

    std::string base(root);
    for (char& c : base)
        if (c == '\\') c = '/';
    std::string rel(name);
    for (char& c : rel)
        if (c == '\\') c = '/';

    const bool rooted = !base.empty();
    if (rooted) {
        if (!rel.empty() && rel[0] == '/') return std::nullopt;
        if (rel.size() >= 2 && rel[1] == ':') return std::nullopt;
        if (base.back() != '/') base += '/';
    } else if (!rel.empty() && rel[0] == '/') {
        base.assign(1, '/');
    }

    std::string path = base;
    bool searching = true;
    size_t start = 0;
    // The bound includes rel.size() so that an empty name or a trailing slash yields one last
    // empty part, which ends the loop. After a normal last part, start is size + 1.
    while (start <= rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string::npos) end = rel.size();
        std::string_view part(rel.data() + start, end - start);
        const bool last = end == rel.size();
        start = end + 1;
        if (part.empty() || part == ".") {
            if (last) break;
            continue;
        }
        if (part == "..") {
            // Refused even where the result would stay inside the root, as in "a/../b".
            if (rooted) return std::nullopt;
            path += "../";
            continue;
        }
        std::string candidate = path;
        candidate.append(part);
        // Once a part is not found, nothing below it can exist, so the remaining parts are
        // appended as written without further lookups.
        if (searching && !exists(candidate)) {
            std::string folder = path;
            // Drops the trailing slash but keeps a lone "/". An empty path stays empty, and the
            // lookup reads it as the current folder.
            if (folder.size() > 1) folder.pop_back();
            if (auto real = find_without_case(folder, part)) {
                candidate = path;
                candidate += *real;
            } else {
                searching = false;
            }
        }
        path = candidate;
        if (!last) path += '/';
    }
    return path;
}

void clear_path_cache() {
    std::lock_guard<std::mutex> lock(g_cache_lock);
    g_cache.clear();
}

}  // namespace host
