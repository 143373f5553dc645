/*
 * Keeps registry-style keys and values in memory, and in the file store also in a text file. The
 * file store reads its file once, at the first operation that needs it, and then answers from
 * keys_; each successful change through set rewrites the whole file. Operations take lock_ before
 * they touch keys_, while load_once, save and report_unsaved count on the caller holding it.
 * registry() hands out the one store of the program and creates it on first use, unless
 * set_registry_store has put one in place.
 */
#include "host/registry_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace host {

namespace {

// Folds ASCII letters only, so the result does not depend on the locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

const char* root_name(registry_root root) {
    return root == registry_root::local_machine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// Escapes line breaks, quotes, backslashes and other control bytes, so a name or text stays on one
// line and read_quoted can restore it. Byte 0x1b becomes \x1b; bytes from 0x80 up go out
// unchanged.
void write_escaped(std::string& out, const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < size; ++i) {
        uint8_t c = data[i];
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\x";
                    out += digits[c >> 4];
                    out += digits[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
}

// Takes both cases: 'b' and 'B' give 11. A character that is no hex digit gives -1, which callers
// must test before they combine two digits.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads a quoted text starting at text[pos] == '"'; pos ends after the closing
// quote. False when the quote is not closed.
bool read_quoted(const std::string& text, size_t& pos, std::string& out) {
    if (pos >= text.size() || text[pos] != '"') return false;
    ++pos;
    while (pos < text.size()) {
        char c = text[pos++];
        if (c == '"') return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last character has nothing to escape, so the text counts as unclosed.
        if (pos >= text.size()) return false;
        char e = text[pos++];
        switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'x': {
                // Both digits must lie inside the text: \x4 at its end is refused, while \x41
                // gives 'A'.
                if (pos + 2 > text.size()) return false;
                int hi = hex_digit(text[pos]);
                int lo = hex_digit(text[pos + 1]);
                if (hi < 0 || lo < 0) return false;
                out += static_cast<char>(hi * 16 + lo);
                pos += 2;
                break;
            }
            // Covers the escaped quote and backslash, and takes any other escaped character as
            // itself.
            default: out += e;
        }
    }
    return false;
}

}  // namespace

// Orders names without regard to ASCII case: "Sound" and "sound" are equal because neither is less
// than the other. When one name is the start of the other, the shorter comes first, so "ab"
// precedes "ABC".
bool memory_registry_store::key_less::operator()(const std::string& a, const std::string& b) const {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(lower(a[i]));
        unsigned char cb = static_cast<unsigned char>(lower(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

// Joins root and path into one text, such as HKEY_CURRENT_USER\Software. The file store writes the
// same text between the brackets of a section, so changing this form would orphan settings already
// saved.
std::string memory_registry_store::key_id(registry_root root, const std::string& path) {
    return std::string(root_name(root)) + "\\" + path;
}

int32_t memory_registry_store::create_key(registry_root root, const std::string& path) {
    std::lock_guard<std::mutex> lock(lock_);
    if (failing_) return registry_access_denied;
    // Indexing adds an empty key when there is none and leaves the values of an existing one
    // alone.
    keys_[key_id(root, path)];
    return registry_ok;
}

// A missing key and a missing value give the same result, and out is written only on success.
int32_t memory_registry_store::query(registry_root root, const std::string& path, const std::string& name,
                                     registry_value& out) {
    std::lock_guard<std::mutex> lock(lock_);
    if (failing_) return registry_access_denied;
    auto key = keys_.find(key_id(root, path));
    if (key == keys_.end()) return registry_file_not_found;
    auto value = key->second.find(name);
    if (value == key->second.end()) return registry_file_not_found;
    out = value->second;
    return registry_ok;
}

int32_t memory_registry_store::set(registry_root root, const std::string& path, const std::string& name,
                                   const registry_value& value) {
    std::lock_guard<std::mutex> lock(lock_);
    if (failing_) return registry_access_denied;
    auto key = keys_.find(key_id(root, path));
    // A value can be set only under a key that exists; create_key has to come first.
    if (key == keys_.end()) return registry_file_not_found;
    key->second[name] = value;
    return registry_ok;
}

file_registry_store::file_registry_store(std::filesystem::path file) : file_(std::move(file)) {}

// The caller holds lock_. A change made to the file by hand after the first load is not seen by
// this store.
void file_registry_store::load_once() {
    if (loaded_) return;
    // Set before the file is opened, so a missing file is not tried again on each call and the
    // store simply starts empty.
    loaded_ = true;
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;
    // The file may have been edited by hand or damaged: lines that cannot be
    // read are skipped, and their values take their defaults.
    std::string line;
    key_values* current = nullptr;
    int unread = 0;
    const auto skip = [&unread] { ++unread; };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            // Cleared first, so the values below an unreadable header are skipped instead of
            // landing in the section before it.
            current = nullptr;
            // The size test refuses "[]", which names no key; "[a]" is the shortest header
            // accepted.
            if (line.back() != ']' || line.size() < 3) {
                skip();
                continue;
            }
            current = &keys_[line.substr(1, line.size() - 2)];
            continue;
        }
        if (current == nullptr || line[0] != '"') {
            skip();
            continue;
        }
        size_t pos = 0;
        std::string name;
        if (!read_quoted(line, pos, name) || pos >= line.size() || line[pos] != '=') {
            skip();
            continue;
        }
        ++pos;
        registry_value value;
        if (pos < line.size() && line[pos] == '"') {
            std::string text;
            if (!read_quoted(line, pos, text)) {
                skip();
                continue;
            }
            value.type = registry_string;
            value.data.assign(text.begin(), text.end());
            // The file leaves out the closing zero of a string value, so it is put back here; save
            // drops it again.
            value.data.push_back(0);
        } else if (line.compare(pos, 4, "hex:") == 0) {
            pos += 4;
            value.type = registry_binary;
            // Reads pairs of digits split by commas: hex:0a,ff gives the bytes 10 and 255. Nothing
            // after the colon gives an empty value, and a comma after the last pair is accepted.
            bool good = true;
            while (pos < line.size()) {
                if (pos + 2 > line.size()) { good = false; break; }
                int hi = hex_digit(line[pos]);
                int lo = hex_digit(line[pos + 1]);
                if (hi < 0 || lo < 0) { good = false; break; }
                value.data.push_back(static_cast<uint8_t>(hi * 16 + lo));
                pos += 2;
                if (pos < line.size()) {
                    if (line[pos] != ',') { good = false; break; }
                    ++pos;
                }
            }
            // One bad digit drops the whole value, not just the byte it belongs to.
            if (!good) {
                skip();
                continue;
            }
        } else {
            skip();
            continue;
        }
        (*current)[name] = std::move(value);
    }
    if (unread > 0) {
        std::fprintf(stderr, "Talvane could not read %d line%s of its settings in %s: %s their defaults.\n", unread,
                     unread == 1 ? "" : "s", file_.c_str(), unread == 1 ? "that setting takes its" : "those settings take");
        std::fflush(stderr);
    }
}

// The caller holds lock_ and has called load_once. The text is built from keys_ alone, so remarks
// a user added to the file are not carried over.
bool file_registry_store::save() {
    std::string text = "# Talvane settings, one [key] per section; \"name\"=\"text\" or \"name\"=hex:bytes\n";
    static const char digits[] = "0123456789abcdef";
    for (const auto& [key, values] : keys_) {
        text += "[" + key + "]\n";
        for (const auto& [name, value] : values) {
            text += '"';
            write_escaped(text, reinterpret_cast<const uint8_t*>(name.data()), name.size());
            text += "\"=";
            if (value.type == registry_string) {
                size_t size = value.data.size();
                // Drops one closing zero at most: the bytes 'a', 'b', 0 are written as "ab". Zeros
                // further inside go out as \x00.
                if (size > 0 && value.data[size - 1] == 0) --size;
                text += '"';
                write_escaped(text, value.data.data(), size);
                text += '"';
            } else {
                text += "hex:";
                for (size_t i = 0; i < value.data.size(); ++i) {
                    if (i > 0) text += ',';
                    text += digits[value.data[i] >> 4];
                    text += digits[value.data[i] & 15];
                }
            }
            text += '\n';
        }
    }
    std::error_code ec;
    const std::filesystem::path folder = file_.parent_path();
    // The error is not looked at here: if the folder is still missing, the open below fails and
    // reports it.
    std::filesystem::create_directories(folder, ec);
    // Placed beside the real file because rename can replace a file only within one file system.
    // The process id keeps two running copies from writing to the same temporary.
    std::filesystem::path temporary = file_;
    temporary += ".tmp" + std::to_string(static_cast<long>(::getpid()));
    // The new text is on the disk before it takes the old one's name, and the
    // name is on the disk before the call returns: after a power loss the
    // file holds either the old settings or the new ones, never a torn mix.
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) return report_unsaved(errno);
    int error = 0;
    for (size_t written = 0; written < text.size();) {
        const ssize_t n = ::write(out, text.data() + written, text.size() - written);
        // A signal can interrupt the write before a byte is taken; that is no failure, so it is
        // tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so EIO stands in for it; without the break the
            // loop could spin forever.
            error = n < 0 ? errno : EIO;
            break;
        }
        written += static_cast<size_t>(n);
    }
    if (error == 0 && ::fsync(out) != 0) error = errno;
    // Closes after a failed write too, but keeps the first error, which says more about the cause.
    if (::close(out) != 0 && error == 0) error = errno;
    if (error != 0) {
        std::filesystem::remove(temporary, ec);
        return report_unsaved(error);
    }
    if (::rename(temporary.c_str(), file_.c_str()) != 0) {
        // Saved first because removing the temporary may change errno.
        const int rename_error = errno;
        std::filesystem::remove(temporary, ec);
        return report_unsaved(rename_error);
    }
    // By now the new file has its name, so a folder that cannot be opened or synced does not turn
    // the save into a failure. An empty folder means file_ is a bare name in the working folder.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Returns false in every case, so save can report and fail in one statement.
bool file_registry_store::report_unsaved(int error) {
    // Once a run: the store goes on in memory, so every later change would
    // say the same.
    if (!unsaved_reported_) {
        unsaved_reported_ = true;
        std::fprintf(stderr, "Talvane cannot save its settings in %s (%s): it goes on without saving them.\n",
                     file_.c_str(), std::strerror(error));
        std::fflush(stderr);
    }
    return false;
}

int32_t file_registry_store::create_key(registry_root root, const std::string& path) {
    std::lock_guard<std::mutex> lock(lock_);
    if (failing_) return registry_access_denied;
    load_once();
    // The key is written with the first value stored in it.
    keys_[key_id(root, path)];
    return registry_ok;
}

int32_t file_registry_store::query(registry_root root, const std::string& path, const std::string& name,
                                   registry_value& out) {
    {
        // The lock is let go at the end of this block because the base query takes the same mutex,
        // which one thread must not lock twice.
        std::lock_guard<std::mutex> lock(lock_);
        load_once();
    }
    return memory_registry_store::query(root, path, name, out);
}

int32_t file_registry_store::set(registry_root root, const std::string& path, const std::string& name,
                                 const registry_value& value) {
    std::lock_guard<std::mutex> lock(lock_);
    if (failing_) return registry_access_denied;
    // Loading comes before the change: save replaces the whole file, and settings not yet read
    // from it would be lost.
    load_once();
    auto key = keys_.find(key_id(root, path));
    if (key == keys_.end()) return registry_file_not_found;
    key->second[name] = value;
    // When the save fails the caller is told so, yet the new value stays in keys_ and later
    // queries return it.
    return save() ? registry_ok : registry_access_denied;
}

// A relative XDG_CONFIG_HOME is ignored. With HOME=/home/user the result is
// /home/user/.config/talvane/registry.txt; with HOME unset or empty the .config folder is looked
// for in the working folder.
std::filesystem::path default_registry_file() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home != nullptr && home[0] != '\0' ? home : ".") / ".config";
    }
    return base / "talvane" / "registry.txt";
}

namespace {
std::mutex g_store_lock;
// The program's first store is only ever the one it asked for at its start;
// a store set back to none later means the settings file again.
bool g_first_store_chosen = false;
// The static lives inside the function so that it is built at first use. Callers hold
// g_store_lock.
std::unique_ptr<registry_store>& store_slot() {
    static std::unique_ptr<registry_store> store;
    return store;
}
}  // namespace

// The lock guards only the choice of the store, not the use of it. The reference stays good until
// set_registry_store replaces the store, which destroys the old one.
registry_store& registry() {
    std::lock_guard<std::mutex> lock(g_store_lock);
    auto& store = store_slot();
    if (!store) {
        const bool first = !g_first_store_chosen;
        g_first_store_chosen = true;
        if (first && talvane_first_registry_store != nullptr)
            store.reset(talvane_first_registry_store());
        else
            store = std::make_unique<file_registry_store>(default_registry_file());
    }
    return *store;
}

void set_registry_store(std::unique_ptr<registry_store> store) {
    std::lock_guard<std::mutex> lock(g_store_lock);
    // Counts as the first choice even when store is null, so the next registry() call opens the
    // settings file and does not ask talvane_first_registry_store.
    g_first_store_chosen = true;
    store_slot() = std::move(store);
}

}  // namespace host
