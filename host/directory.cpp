/*
 * Lists a folder one entry at a time through a common interface, with either the file system or an
 * in-memory table behind it. The choice is made when the listing is opened, so switching back ends
 * later leaves open listings as they are. One mutex guards the switch and the table.
 */
#include "host/directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <map>
#include <mutex>

namespace host {
namespace {

std::mutex g_lock;
bool g_memory = false;
std::map<std::string, std::vector<directory_entry>> g_memory_table;

std::string os_path(const std::string& path) {
    std::string out = path;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

struct dir_closer {
    void operator()(DIR* d) const {
        if (d != nullptr) closedir(d);
    }
};

class posix_listing : public directory_listing {
public:
    posix_listing(DIR* d, std::string folder) : dir_(d), folder_(std::move(folder)) {}

    // Each call reads one name and then looks up its details. A null from readdir ends the
    // listing, whether the entries ran out or the read failed.
    bool next(directory_entry& out) override {
        dirent* e = readdir(dir_.get());
        if (e == nullptr) return false;
        out = directory_entry{};
        out.name = e->d_name;
        struct stat st {};
        std::string full = folder_ + "/" + out.name;
        // lstat: a link to a folder is not a folder, so walkers never leave the tree.
        if (lstat(full.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) out.attributes |= attribute_directory;
            // Only regular files report a size; folders, links and devices give 0.
            out.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
            out.creation_time = st.st_ctime;
            out.access_time = st.st_atime;
            out.write_time = st.st_mtime;
        } else if (e->d_type == DT_DIR) {
            // Without lstat's answer the type from readdir still marks a folder, while the times
            // and the size stay 0.
            out.attributes |= attribute_directory;
        }
        return true;
    }

private:
    std::unique_ptr<DIR, dir_closer> dir_;
    std::string folder_;
};

class memory_listing : public directory_listing {
public:
    explicit memory_listing(std::vector<directory_entry> entries) : entries_(std::move(entries)) {}
    bool next(directory_entry& out) override {
        if (index_ >= entries_.size()) return false;
        out = entries_[index_++];
        return true;
    }

private:
    std::vector<directory_entry> entries_;
    size_t index_ = 0;
};

}  // namespace

std::unique_ptr<directory_listing> open_directory_listing(const std::string& path) {
    {
        // The lock covers the table lookup only and is released before the file system is touched.
        std::lock_guard<std::mutex> hold(g_lock);
        if (g_memory) {
            // The key is compared as given, with no slash conversion: an entry set as "a\b" is not
            // found as "a/b".
            auto found = g_memory_table.find(path);
            if (found == g_memory_table.end()) return nullptr;
            // The listing gets its own copy of the entries, so changing or clearing the table does
            // not disturb it.
            return std::make_unique<memory_listing>(found->second);
        }
    }
    std::string folder = os_path(path);
    if (folder.empty()) return nullptr;
    DIR* d = opendir(folder.c_str());
    if (d == nullptr) return nullptr;
    // The listing takes over the open handle and closes it when destroyed.
    return std::make_unique<posix_listing>(d, folder);
}

void use_memory_directories(bool on) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_memory = on;
}

void memory_directory_set(const std::string& path, std::vector<directory_entry> entries) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_memory_table[path] = std::move(entries);
}

void memory_directories_clear() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_memory_table.clear();
}

}  // namespace host
