#pragma once
// The credits: the lines of "misc\credits.lst" roll up over their picture,
// one line height a second, from below the screen; when the last has left
// the top they start again. A line with a colon is a heading (the text
// before the colon, in grey). Any key or click leaves.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/slide_pages.h"

class message_box;

class credits_page : public slide_page {
public:
    // The file is read into a buffer of this size, its end mark included.
    static constexpr size_t buffer_size = 8192;

    credits_page();
    ~credits_page() override;

    void open() override;
    void close() override;
    void update() override;

    std::vector<message_box*> lines;
    int32_t line_count = 0;
    uint32_t last_step = 0;

private:
    void delete_lines();
    void place_lines();
    int32_t line_height() const;
};

extern credits_page g_credits_page;

// The credits text as the page shows it: carriage returns dropped, only
// lines ended by a line feed, each a heading (cut at its first colon) or
// not. At most buffer_size - 1 bytes of the file are read.
struct credit_line {
    std::string text;
    bool heading = false;
};
std::vector<credit_line> parse_credits(const char* text);
// The credits file through the data layer, as the page reads it; a missing
// file is the data layer's file_error.
std::vector<credit_line> read_credits(const char* name);
