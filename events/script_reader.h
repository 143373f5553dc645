#pragma once
// The characters of an event script as the parser reads them: one at a time,
// with as many steps back as it likes, from the whole file held in memory.
#include <cstdint>
#include <string>
#include <string_view>

class script_reader {
public:
    explicit script_reader(std::string_view text) : text_(text) {}

    // The next character (0 to 255), or -1 at the end.
    int get() {
        if (at_ < text_.size()) return static_cast<unsigned char>(text_[at_++]);
        ++reads_past_end_;
        return -1;
    }
    // Steps back over the character read last (an end read included).
    void unget() {
        if (reads_past_end_ > 0)
            --reads_past_end_;
        else if (at_ > 0)
            --at_;
    }
    int peek() {
        const int c = get();
        unget();
        return c;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    int32_t reads_past_end_ = 0;
};

// The line counter of the file being read: 0 when it opens, one more at
// every line feed that the blanks and comments between tokens consume.
extern int32_t event_script_line;
