#pragma once
// Data files: every file of the data set is opened by a relative name such as
// "mainmenu\arrow.bmp", either from an .atd pack named after the name's first
// folder or as a plain file under the data root, then under the second root.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/errors.h"
#include "host/files.h"

// Texts of the data layer: at most 255 characters, ending in a backslash.
inline constexpr int data_path_size = 256;

// The program's folder and "data\" unless an option says otherwise.
extern std::array<char, data_path_size> g_data_path;
// Where the second root comes from: "SrcPath" and "\data\".
extern std::array<char, data_path_size> g_source_data_root;
// 0 after an option beginning with f: plain files only.
extern int32_t g_packs_on;
// "diagfiles": every opened name is listed in "file_hits.txt".
extern int32_t g_diag_files;

class atd_pack;

class data_file {
public:
    virtual ~data_file() = default;
    virtual host::file_stream* stream() = 0;
    virtual int32_t size() = 0;
    virtual int32_t remaining() = 0;
    // Next byte, -1 at the end.
    virtual int getc() = 0;
    // Next byte of the stream, without the end test of an entry.
    virtual int getc2() = 0;
    // Steps back one byte: 0, or -1 at the start.
    virtual int unget() = 0;
    virtual int at_end() = 0;
    // A line of at most size - 1 characters, stopping after a line feed; null
    // when nothing is left.
    virtual char* gets(char* buffer, int size);
    // Up to size bytes; an entry of a pack never reads past its own end.
    virtual size_t read(void* buffer, size_t size);
    // The stream position a formatted read must not pass; -1 for none.
    virtual int64_t read_limit() { return -1; }

    // -1 after a failed open; otherwise the number of handles sharing it.
    int32_t count = 0;
};

class plain_data_file : public data_file {
public:
    // Opens data root + name, then second root + name; mode "rb" or "wb".
    plain_data_file(const char* name, int32_t write);
    host::file_stream* stream() override { return &file_; }
    int32_t size() override;
    int32_t remaining() override;
    int getc() override;
    int getc2() override;
    int unget() override;
    int at_end() override;
    char* gets(char* buffer, int size) override;

private:
    host::file_stream file_;
};

struct atd_entry {
    uint32_t offset = 0;
    uint32_t size = 0;
};

class packed_data_file : public data_file {
public:
    // Locates the name in its pack and opens a stream on the entry. A pack
    // that cannot be opened leaves count at -1; a missing entry or a damaged
    // pack throws file_error.
    explicit packed_data_file(const char* name);
    ~packed_data_file() override;
    host::file_stream* stream() override;
    int32_t size() override;
    int32_t remaining() override;
    int getc() override;
    int getc2() override;
    int unget() override;
    int at_end() override;
    char* gets(char* buffer, int size) override;
    size_t read(void* buffer, size_t size) override;
    int64_t read_limit() override;

    // Splits the name at its first backslash into the pack file name (first
    // folder + ".atd") and the entry path; finds or opens the pack. Null when
    // the pack cannot be opened; throws file_error when the entry is missing.
    static atd_pack* locate(const std::string& name, atd_entry& entry);

    atd_pack* pack = nullptr;
    std::string name;
    host::file_stream* file = nullptr;
    int32_t stream_open = 0;
    uint32_t offset = 0;
    int64_t open_position = 0;
    uint32_t entry_size = 0;
    // The stream of its own when the pack's stream is taken by another reader.
    host::file_stream own_file;

private:
    int64_t position();
    int64_t end() const { return static_cast<int64_t>(offset) + entry_size; }
};

// One pack file, its directory and its readers.
class atd_pack {
public:
    static constexpr int32_t user_capacity = 2048;
    // Bytes of one directory record: offset, size, 80-byte name.
    static constexpr int64_t record_size = 88;
    static constexpr size_t entry_name_size = 80;

    // Opens the pack under the start-up copy of the data root, else of the
    // second root, and reads its directory. A damaged directory throws
    // file_error naming the pack.
    explicit atd_pack(const std::string& file_name);
    ~atd_pack();
    atd_pack(const atd_pack&) = delete;
    atd_pack& operator=(const atd_pack&) = delete;

    bool is_open() const { return stream.is_open(); }
    // Null when the entry is missing. A drive part is ignored; case is not.
    const atd_entry* find_entry(const char* path) const;
    // Gives the reader a stream (the pack's own for the first) at the entry.
    // False when the pack has user_capacity readers or the pack file cannot
    // be opened again.
    bool add_user(packed_data_file* reader);
    void remove_user(packed_data_file* reader);

    struct name_less {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    std::vector<packed_data_file*> users;
    std::string name;
    host::file_stream stream;
    std::map<std::string, atd_entry, name_less> directory;
    int32_t in_use = 0;
    int64_t file_size = 0;
    std::string os_path;

private:
    bool own_stream_taken_ = false;
    void read_directory();
};

// Pack file name (exact, case-sensitive) to its pack.
std::map<std::string, std::unique_ptr<atd_pack>>& pack_map();

class data_file_ref {
public:
    data_file_ref() = default;
    data_file_ref(const data_file_ref& other) { copy(other); }
    data_file_ref& operator=(const data_file_ref& other) {
        assign(other);
        return *this;
    }
    ~data_file_ref() { release(); }

    void copy(const data_file_ref& other);
    void release();
    void assign(const data_file_ref& other);

    // Opens the name for reading (write 0) or writing; a missing file reports
    // "Couldn't open %s" and throws file_error. Returns 1.
    int32_t open(const char* name, int32_t write);
    int32_t open_retry(const char* name, int32_t write);

    size_t read(void* buffer, size_t size);
    // Reads twice the byte count and keeps the first width bytes of every
    // item of twice the width (width 2 or 4). Returns the bytes kept.
    size_t read_narrowed(void* destination, size_t byte_count, int32_t width);
    // Positions of the underlying stream: an entry starts at its pack offset.
    int32_t seek(int32_t position);
    int32_t skip(int32_t offset);
    int32_t tell();
    int32_t at_end();
    int scanf(const char* format, ...) __attribute__((format(scanf, 2, 3)));
    int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int puts(const char* text);

    data_file* file() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }
    int32_t size() { return file_ ? file_->size() : 0; }
    int32_t remaining() { return file_ ? file_->remaining() : 0; }
    int getc() { return file_ ? file_->getc() : -1; }
    char* gets(char* buffer, int size) { return file_ ? file_->gets(buffer, size) : nullptr; }

private:
    data_file* file_ = nullptr;
};

// Roots are OS paths ending in a separator (backslashes are taken as
// separators), or empty.
extern std::string g_data_root;
// The start-up copies that packs are opened under.
extern std::string g_pack_data_root;
extern std::string g_pack_source_root;

int32_t data_file_exists(const char* name);
void set_data_paths(const char* path, std::string* old_root);
void set_data_root(const char* path, std::string* old_root);
void set_source_data_root();
void set_data_root_only(const char* path);
const std::string& get_source_data_root();
// Reads "SrcPath" from the machine key (stored empty when missing) into
// g_source_data_root, followed by "\data\"; set_source_data_root puts it in place.
void load_source_data_path();
// Takes the start-up copies of the two roots for the packs.
void take_pack_roots();
void mark_pack_used(const char* pack_file_name);
void purge_unused_packs();
// A data file found under neither root, nor in its pack.
struct missing_data_file : file_error {
    using file_error::file_error;
    // The pack the file was to be read from ("misc.atd"); empty for a loose file.
    std::string pack;
};
// "Couldn't open %s" on the mono monitor, then missing_data_file with that
// text; `pack` names the pack that did not open, if it was one.
[[noreturn]] void report_missing_file(const char* name, const char* pack = nullptr);
// For a person: where the file was looked for and, when its pack is missing,
// that loose files are read only with packs off and how to turn them off.
std::string missing_file_description(const missing_data_file& error);
// Where data files are looked for, for a person to read: the data root and
// the second root as paths of this system, or the note that there is none.
std::string data_roots_description();
