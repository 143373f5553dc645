/*
 * Turns a relative data name into an open stream, either on a plain file or on one entry inside a
 * pack. data_file_ref::open_retry picks the kind, and the handle then shares the object by its
 * count, deleting it at zero. Packs stay open in pack_map once located; each keeps a list of its
 * readers, so whichever of pack and reader goes first detaches the other. Plain files follow the
 * current roots, but packs open under the copies made by take_pack_roots, so that call has to come
 * after the roots are set and before the first packed open.
 */
#include "base/data_file.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/errors.h"
#include "base/mono_screen.h"
#include "base/registry_key.h"

std::array<char, data_path_size> g_data_path{};
std::array<char, data_path_size> g_source_data_root{};
int32_t g_packs_on = 1;
int32_t g_diag_files = 0;

std::string g_data_root;
std::string g_pack_data_root;
std::string g_pack_source_root;

namespace {

// The second root in use (g_source_data_root is where it comes from).
std::string g_second_root;
bool g_file_hits_started = false;

std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats twice: the first pass only measures, the second fills the string. The first pass uses up
// args, hence the copy for the second. Room for the terminator is added before writing and trimmed
// afterwards; an empty result or a formatting error gives an empty string.
std::string format_text(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(length));
    }
    va_end(again);
    return text;
}

// Assembles the value byte by byte, so neither the alignment of p nor the machine's byte order
// matters: bytes 44, 1, 0, 0 give 44 + 256 = 300.
uint32_t read_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool open_under(host::file_stream& stream, const std::string& root, const char* name, const char* mode) {
    auto path = host::resolve_data_path(root, name);
    return path && stream.open(*path, mode);
}

// The first successful open of a run starts the list afresh and later ones append. The flag is set
// after the open, so a failed first attempt does not make the next one append to an old list.
void log_file_hit(const char* name) {
    host::file_stream log;
    if (!log.open("file_hits.txt", g_file_hits_started ? "at" : "wt")) return;
    g_file_hits_started = true;
    log.puts(name);
    log.puts("\n");
}

}  // namespace

// ---- data_file ----------------------------------------------------------

char* data_file::gets(char*, int) { return nullptr; }

size_t data_file::read(void* buffer, size_t size) {
    host::file_stream* s = stream();
    return s == nullptr ? 0 : s->read(buffer, size);
}

// ---- plain_data_file ----------------------------------------------------

plain_data_file::plain_data_file(const char* name, int32_t write) {
    const char* mode = write ? "wb" : "rb";
    if (name == nullptr) name = "";
    // An empty second root is skipped rather than tried as a path. The same order holds for
    // writing, so a file is created under the second root when the first refuses it. On success
    // count stays 0 until a handle takes the object.
    if (!open_under(file_, g_data_root, name, mode) &&
        (g_second_root.empty() || !open_under(file_, g_second_root, name, mode)))
        count = -1;
}

int32_t plain_data_file::size() { return static_cast<int32_t>(file_.size()); }

int32_t plain_data_file::remaining() { return static_cast<int32_t>(file_.size() - file_.tell()); }

int plain_data_file::getc() { return file_.getc(); }

int plain_data_file::getc2() { return file_.getc(); }

int plain_data_file::unget() {
    int64_t position = file_.tell();
    if (position <= 0) return -1;
    file_.seek(position - 1);
    return 0;
}

int plain_data_file::at_end() { return file_.at_eof() ? 1 : 0; }

char* plain_data_file::gets(char* buffer, int size) { return file_.gets(buffer, size); }

// ---- packed_data_file ---------------------------------------------------

packed_data_file::packed_data_file(const char* text) : name(text == nullptr ? "" : text) {
    atd_entry entry;
    pack = locate(name, entry);
    if (pack == nullptr) {
        count = -1;
        return;
    }
    // These must be set before add_user, which seeks the new stream to offset.
    offset = entry.offset;
    entry_size = entry.size;
    count = 0;
    if (!pack->add_user(this)) {
        // The reader was not added to the pack's list, so the link is cleared to keep the
        // destructor from removing it there.
        pack = nullptr;
        count = -1;
    }
}

packed_data_file::~packed_data_file() {
    // The pack is null here when the pack was destroyed first and detached this reader.
    if (pack != nullptr) pack->remove_user(this);
}

namespace {
// The pack a data name is read from: its first folder and ".atd".
std::string pack_file_name(const std::string& name) { return name.substr(0, name.find('\\')) + ".atd"; }
}  // namespace

// A pack joins the map only once it has opened, so a missing pack is looked for again on the next
// call, while an open one keeps its directory in memory. The entry is copied out, leaving the
// caller independent of the pack's map. The pack stays loaded even when the entry is missing and
// this throws.
atd_pack* packed_data_file::locate(const std::string& name, atd_entry& entry) {
    const size_t split = name.find('\\');
    const std::string pack_name = pack_file_name(name);
    const std::string entry_path = split == std::string::npos ? std::string() : name.substr(split + 1);

    auto& packs = pack_map();
    auto it = packs.find(pack_name);
    if (it == packs.end()) {
        auto pack = std::make_unique<atd_pack>(pack_name);
        if (!pack->is_open()) return nullptr;
        it = packs.emplace(pack_name, std::move(pack)).first;
    }
    const atd_entry* found = it->second->find_entry(entry_path.c_str());
    if (found == nullptr)
        throw file_error(format_text("File read error in %s: %s", pack_name.c_str(), entry_path.c_str()));
    entry = *found;
    return it->second.get();
}

host::file_stream* packed_data_file::stream() { return file; }

int64_t packed_data_file::position() { return file == nullptr ? -1 : file->tell(); }

int32_t packed_data_file::size() { return static_cast<int32_t>(entry_size); }

int32_t packed_data_file::remaining() {
    if (file == nullptr) return 0;
    return static_cast<int32_t>(end() - position());
}

int packed_data_file::getc() {
    const int64_t p = position();
    // The stream covers the whole pack, so the entry's bounds are tested here instead of relying
    // on end of file. A detached reader has position -1, which lies below every offset and fails
    // the same test.
    if (p < static_cast<int64_t>(offset) || p >= end()) return -1;
    return file->getc();
}

int packed_data_file::getc2() { return file == nullptr ? -1 : file->getc(); }

int packed_data_file::unget() {
    const int64_t p = position();
    if (p <= static_cast<int64_t>(offset)) return -1;
    file->seek(p - 1);
    return 0;
}

int packed_data_file::at_end() {
    if (file == nullptr) return 1;
    return position() - static_cast<int64_t>(offset) >= static_cast<int64_t>(entry_size) ? 1 : 0;
}

char* packed_data_file::gets(char* buffer, int size) {
    const int64_t p = position();
    if (p < static_cast<int64_t>(offset)) return nullptr;
    const int64_t left = end() - p;
    if (left <= 0 || size <= 0) return nullptr;
    // The limit counts the terminator, hence the one added to left: with 3 bytes left and a buffer
    // of 256 it is 4, so the line ends with the entry and does not run into the next one.
    const int limit = static_cast<int>(std::min<int64_t>(size, left + 1));
    return file->gets(buffer, limit);
}

size_t packed_data_file::read(void* buffer, size_t size) {
    const int64_t p = position();
    if (p < static_cast<int64_t>(offset)) return 0;
    const int64_t left = end() - p;
    if (left <= 0) return 0;
    return file->read(buffer, std::min<size_t>(size, static_cast<size_t>(left)));
}

int64_t packed_data_file::read_limit() { return end(); }

// ---- atd_pack -----------------------------------------------------------

bool atd_pack::name_less::operator()(const std::string& a, const std::string& b) const {
    // Letters A to Z are folded to lower case and bytes compare as unsigned, so the directory
    // finds names in any case. When one name is the start of the other, the shorter sorts first.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ca = static_cast<unsigned char>(lower(a[i]));
        const unsigned char cb = static_cast<unsigned char>(lower(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

atd_pack::atd_pack(const std::string& file_name) : name(file_name) {
    // The data root is tried even when empty, the second root only when set. The path that opened
    // is kept in os_path because add_user opens the same file again for further readers. If
    // neither opens, the constructor returns without throwing and is_open tells the caller.
    for (const std::string* root : {&g_pack_data_root, &g_pack_source_root}) {
        if (root == &g_pack_source_root && root->empty()) break;
        auto path = host::resolve_data_path(*root, name);
        if (path && stream.open(*path, "rb")) {
            os_path = *path;
            break;
        }
    }
    if (!stream.is_open()) return;
    file_size = stream.size();
    read_directory();
}

void atd_pack::read_directory() {
    const std::string damaged = "Bad pack file " + name;
    std::array<uint8_t, 4> head{};
    if (file_size < 4 || stream.read(head.data(), head.size()) != head.size()) throw file_error(damaged);
    const uint64_t entries = read_le32(head.data());
    // Computed in 64 bits so that a huge count cannot wrap: 3 entries end at 4 + 3 * 88 = 268.
    // Checking against the file size first also keeps a damaged count from causing an enormous
    // allocation below.
    const uint64_t directory_end = 4 + entries * static_cast<uint64_t>(record_size);
    if (directory_end > static_cast<uint64_t>(file_size)) throw file_error(damaged);

    std::vector<uint8_t> records(static_cast<size_t>(directory_end - 4));
    if (stream.read(records.data(), records.size()) != records.size()) throw file_error(damaged);
    for (uint64_t i = 0; i < entries; ++i) {
        const uint8_t* record = records.data() + i * record_size;
        atd_entry entry;
        entry.offset = read_le32(record);
        entry.size = read_le32(record + 4);
        // Widened before adding, since two 32-bit values could wrap to a small sum and pass the
        // test.
        if (static_cast<uint64_t>(entry.offset) + entry.size > static_cast<uint64_t>(file_size))
            throw file_error(damaged);
        const char* entry_name = reinterpret_cast<const char*>(record + 8);
        // The name must end within its 80 bytes; the string below is built up to this terminator.
        const void* nul = std::memchr(entry_name, 0, entry_name_size);
        if (nul == nullptr) throw file_error(damaged);
        // The first of two entries with one name (in any case) is the one used.
        directory.emplace(std::string(entry_name, static_cast<const char*>(nul)), entry);
    }
}

atd_pack::~atd_pack() {
    // Readers may outlive their pack. Clearing file makes their reads report the end, and clearing
    // pack keeps their destructors from touching the destroyed pack.
    for (packed_data_file* reader : users) {
        reader->own_file.close();
        reader->file = nullptr;
        reader->stream_open = 0;
        reader->pack = nullptr;
    }
    users.clear();
}

const atd_entry* atd_pack::find_entry(const char* path) const {
    if (path == nullptr) return nullptr;
    // "c:folder\x.bmp" is looked up as "folder\x.bmp". The first character is tested before the
    // second so that an empty path is not read beyond its terminator.
    if (path[0] != '\0' && path[1] == ':') path += 2;
    auto it = directory.find(path);
    return it == directory.end() ? nullptr : &it->second;
}

// The caller must have set the reader's offset. A refused reader is not listed, and the shared
// stream is marked as taken only when it is handed out.
bool atd_pack::add_user(packed_data_file* reader) {
    if (static_cast<int32_t>(users.size()) >= user_capacity) return false;
    // Every reader but one has a stream of its own, so none moves another's position.
    if (!own_stream_taken_) {
        reader->file = &stream;
        own_stream_taken_ = true;
    } else {
        if (!reader->own_file.open(os_path, "rb")) return false;
        reader->file = &reader->own_file;
    }
    reader->stream_open = 1;
    reader->file->seek(reader->offset);
    reader->open_position = reader->offset;
    users.push_back(reader);
    return true;
}

void atd_pack::remove_user(packed_data_file* reader) {
    // Frees the pack's own stream for the next reader that is added; readers already holding
    // streams of their own keep them.
    if (reader->file == &stream) own_stream_taken_ = false;
    reader->own_file.close();
    reader->file = nullptr;
    reader->stream_open = 0;
    reader->pack = nullptr;
    auto it = std::find(users.begin(), users.end(), reader);
    if (it != users.end()) users.erase(it);
}

std::map<std::string, std::unique_ptr<atd_pack>>& pack_map() {
    // Never destroyed: static objects that hold pack entries (and whoever
    // clears the packs at exit) may be destroyed after a map built before
    // them would be. Its packs are closed by clearing it, or by the exit.
    static auto* packs = new std::map<std::string, std::unique_ptr<atd_pack>>;
    return *packs;
}

// ---- data_file_ref ------------------------------------------------------

void data_file_ref::copy(const data_file_ref& other) {
    file_ = other.file_;
    if (file_ != nullptr) ++file_->count;
}

void data_file_ref::release() {
    // The last handle deletes the file, which closes a plain stream or takes a packed reader off
    // its pack.
    if (file_ != nullptr && --file_->count <= 0) delete file_;
    file_ = nullptr;
}

void data_file_ref::assign(const data_file_ref& other) {
    // Covers self-assignment too: releasing first could delete the very file that is about to be
    // copied.
    if (other.file_ == file_) return;
    release();
    copy(other);
}

int32_t data_file_ref::open(const char* name, int32_t write) { return open_retry(name, write); }

// Names with a backslash are read from packs while packs are on; writing and bare names use plain
// files. The new file is opened completely before the old one is released, so when an open throws,
// the handle still holds what it had.
int32_t data_file_ref::open_retry(const char* name, int32_t write) {
    if (name == nullptr) name = "";
    std::unique_ptr<data_file> opened;
    if (!write && g_packs_on && std::strchr(name, '\\') != nullptr)
        opened = std::make_unique<packed_data_file>(name);
    else
        opened = std::make_unique<plain_data_file>(name, write);
    if (opened->count == -1) {
        // The kind is noted before reset destroys the object, since the report names the pack only
        // for a packed file.
        const bool packed = dynamic_cast<packed_data_file*>(opened.get()) != nullptr;
        opened.reset();
        report_missing_file(name, packed ? pack_file_name(name).c_str() : nullptr);
    }
    if (g_diag_files) log_file_hit(name);
    release();
    opened->count = 1;
    file_ = opened.release();
    return 1;
}

size_t data_file_ref::read(void* buffer, size_t size) {
    if (file_ == nullptr || buffer == nullptr) return 0;
    return file_->read(buffer, size);
}

// With byte_count 8 and width 2, 16 bytes are read as four 4-byte items and the first 2 bytes of
// each are kept, giving 8. After a short read an incomplete item is dropped, and the second bound
// keeps the output within byte_count.
size_t data_file_ref::read_narrowed(void* destination, size_t byte_count, int32_t width) {
    if (file_ == nullptr || destination == nullptr || (width != 2 && width != 4)) return 0;
    const size_t item = static_cast<size_t>(width) * 2;
    std::vector<uint8_t> wide(byte_count * 2);
    const size_t got = read(wide.data(), wide.size());
    const size_t items = std::min(got / item, byte_count / static_cast<size_t>(width));
    auto* out = static_cast<uint8_t*>(destination);
    for (size_t i = 0; i < items; ++i) std::memcpy(out + i * width, wide.data() + i * item, static_cast<size_t>(width));
    return items * static_cast<size_t>(width);
}

int32_t data_file_ref::seek(int32_t position) {
    host::file_stream* s = file_ ? file_->stream() : nullptr;
    return s != nullptr && s->seek(position) ? 0 : -1;
}

int32_t data_file_ref::skip(int32_t offset) {
    host::file_stream* s = file_ ? file_->stream() : nullptr;
    return s != nullptr && s->skip(offset) ? 0 : -1;
}

int32_t data_file_ref::tell() {
    host::file_stream* s = file_ ? file_->stream() : nullptr;
    return s == nullptr ? -1 : static_cast<int32_t>(s->tell());
}

int32_t data_file_ref::at_end() { return file_ == nullptr ? 1 : file_->at_end(); }

int data_file_ref::scanf(const char* format, ...) {
    host::file_stream* s = file_ ? file_->stream() : nullptr;
    if (s == nullptr) return EOF;
    va_list args;
    va_start(args, format);
    // The limit stops a formatted read at the end of a pack entry; plain files pass -1 for none.
    int result = s->vscan(format, args, file_->read_limit());
    va_end(args);
    return result;
}

int data_file_ref::printf(const char* format, ...) {
    host::file_stream* s = file_ ? file_->stream() : nullptr;
    if (s == nullptr) return -1;
    va_list args;
    va_start(args, format);
    int result = s->vprint(format, args);
    va_end(args);
    return result;
}

int data_file_ref::puts(const char* text) {
    host::file_stream* s = file_ ? file_->stream() : nullptr;
    return s == nullptr ? EOF : s->puts(text);
}

// ---- roots, existence, packs --------------------------------------------

void report_missing_file(const char* name, const char* pack) {
    const std::string text = format_text("Couldn't open %s", name == nullptr ? "" : name);
    g_mono.write("!!!: ").write(text.c_str()).write("\n");
    missing_data_file error(text);
    if (pack != nullptr) error.pack = pack;
    throw error;
}

std::string missing_file_description(const missing_data_file& error) {
    if (error.pack.empty()) return data_roots_description();
    return "The pack " + error.pack + " was not found. " + data_roots_description() +
           "\nWith packs on, every file of a folder is read from that folder's pack; loose files are read only "
           "with packs off: start the game with the option -f.";
}

std::string data_roots_description() {
    auto os_path = [](std::string root) {
        for (char& c : root)
            if (c == '\\') c = '/';
        return root;
    };
    const std::string data = g_data_root.empty() ? std::string("the current folder") : os_path(g_data_root);
    if (g_second_root.empty()) return "Looked in " + data + " (no second root is set).";
    return "Looked in " + data + " and in " + os_path(g_second_root) + ".";
}

// Tests by really opening: a plain file is opened and closed again, while a pack that is looked
// into stays loaded in pack_map. A missing entry and a damaged pack both count as absent.
int32_t data_file_exists(const char* name) {
    if (name == nullptr) return 0;
    // A name without a backslash is opened as a plain file, so it is looked for as one.
    if (!g_packs_on || std::strchr(name, '\\') == nullptr) {
        plain_data_file file(name, 0);
        return file.count == -1 ? 0 : 1;
    }
    try {
        atd_entry entry;
        return packed_data_file::locate(name, entry) == nullptr ? 0 : 1;
    } catch (const file_error&) {
        return 0;
    }
}

void set_data_root(const char* path, std::string* old_root) {
    if (old_root != nullptr) *old_root = g_data_root;
    g_data_root = path == nullptr ? "" : path;
}

void set_source_data_root() {
    const char* source = g_source_data_root.data();
    // The length is bounded by the array, so a text that fills it without a terminator is still
    // read within bounds.
    g_second_root.assign(source, strnlen(source, g_source_data_root.size()));
}

void set_data_paths(const char* path, std::string* old_root) {
    set_data_root(path, old_root);
    set_source_data_root();
}

void set_data_root_only(const char* path) { set_data_paths(path, nullptr); }

const std::string& get_source_data_root() { return g_second_root; }

void load_source_data_path() {
    registry_key machine(1);
    char source[256]{};
    machine.get_string("SrcPath", source);
    // An empty value would make the second root the file system's own
    // "/data/", which any machine may have: here it means no second root.
    const std::string root = source[0] == '\0' ? std::string() : std::string(source) + "\\data\\";
    // At most 255 characters are kept so that the terminator fits; a longer path is cut and then
    // loses its closing backslash.
    const size_t kept = std::min(root.size(), g_source_data_root.size() - 1);
    std::memcpy(g_source_data_root.data(), root.data(), kept);
    g_source_data_root[kept] = '\0';
}

// Later changes to the data root do not reach packs until this is called again, and packs already
// open stay as they are.
void take_pack_roots() {
    g_pack_data_root = g_data_root;
    g_pack_source_root = g_second_root;
}

void mark_pack_used(const char* pack_file_name) {
    if (pack_file_name == nullptr) return;
    // The lookup is exact, so the name needs the same case as when the pack was loaded. A pack not
    // loaded yet is ignored and gets no mark.
    auto it = pack_map().find(pack_file_name);
    if (it != pack_map().end()) it->second->in_use = 1;
}

void purge_unused_packs() {
    auto& packs = pack_map();
    for (auto it = packs.begin(); it != packs.end();) {
        // Erasing destroys the pack and detaches its readers, whose reads then report the end.
        // erase returns the next iterator, as the old one is no longer valid. Marks are left set,
        // so a marked pack also survives later purges.
        if (it->second->in_use == 0)
            it = packs.erase(it);
        else
            ++it;
    }
}
