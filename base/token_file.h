#pragma once
// The reader and writer of every text data file: a header line with the
// file's extension tag and format version, then tokens, quoted strings and
// whole lines, with comment lines skipped. Read errors throw file_error with a
// text naming the file; a wrong header ends the program.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/data_file.h"

class token_file {
public:
    static constexpr size_t name_size = 80;
    static constexpr size_t line_size = 1024;
    // Tokens the number and boolean readers convert.
    static constexpr size_t number_token_size = 80;

    explicit token_file(int32_t expected_version);
    virtual ~token_file();
    token_file(const token_file&) = delete;
    token_file& operator=(const token_file&) = delete;

    int32_t open(const char* name);
    int32_t open_mode(const char* name, const char* mode);
    int32_t open_path(const char* path);
    int32_t open_path(const char* path, const char* mode);
    void close();

    // Out texts are cut to fit out_size (including the NUL).
    int32_t next_token(char* out, size_t out_size);
    int32_t read_quoted(char* out, size_t out_size);
    // 0 at the end of the file; never throws.
    int32_t read_line(char* out, size_t out_size);
    template <size_t N>
    int32_t next_token(char (&out)[N]) { return next_token(out, N); }
    template <size_t N>
    int32_t read_quoted(char (&out)[N]) { return read_quoted(out, N); }
    template <size_t N>
    int32_t read_line(char (&out)[N]) { return read_line(out, N); }

    int32_t read_int(int32_t& out);
    int32_t read_hex(uint32_t& out);
    int32_t read_float(float& out);
    // A float read into a 32-bit slot, bit for bit.
    int32_t read_float_to(int32_t& out);
    int32_t read_vec3(float* out);
    int32_t read_matrix(float* out);
    int32_t read_bool(int32_t& out);

    int32_t write_line(const char* text);
    int32_t write_token(const char* text);
    int32_t end_line();
    int32_t write_int(int32_t value);
    int32_t write_float(float value);
    int32_t write_float_value(float value);
    int32_t write_vec3(const float* values);
    int32_t write_matrix(const float* values);

    void check_header();
    void classify_line();

    std::array<char, name_size> name{};
    data_file_ref file;
    std::array<char, line_size> line{};
    int32_t at_end = 0;
    int32_t need_line = 1;
    int32_t open_flag = 0;
    int32_t flag_one = 1;
    int32_t flag_zero = 0;
    int32_t header_end = 0;
    int32_t expected_version = -1;

private:
    // Fetches lines until one has content; false at the end of the file.
    bool fetch_line();
    void take_rest(size_t from);
    void read_number_token(char (&token)[number_token_size]);
    [[noreturn]] void fail(const char* format) const;
    void open_common(const char* name, bool write);

    std::string extension_;
};

// The part of the path after its last backslash, cut to fit out_size.
void strip_directory(const char* path, char* out, size_t out_size);
