#pragma once
// A modal message box with an OK button. Without a display (the dummy video
// driver, or no display server) the text goes to stderr instead.
#include <string>
#include <vector>

namespace host {

enum class message_icon { information, exclamation, stop };

// True when OK was chosen (or the text was written to stderr).
bool show_message_box(const char* caption, const char* text, message_icon icon = message_icon::information);

// Memory back end for tests: boxes are recorded and answered with `answer`.
struct memory_message_boxes {
    struct shown {
        std::string caption;
        std::string text;
        message_icon icon = message_icon::information;
    };
    std::vector<shown> boxes;
    bool answer = true;
};
void use_memory_message_boxes(bool on);
memory_message_boxes& memory_message_box_state();

}  // namespace host
