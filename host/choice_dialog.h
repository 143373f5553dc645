#pragma once
// A modal choice dialog over the program's window: a title, a list of lines,
// a text under it, a check box and the buttons OK and Cancel. The real back
// end draws it as one small panel in the middle of the program's window and
// reads the mouse and the keys (arrows choose a line, Tab moves between the
// controls, Space ticks the box or presses the button that has the focus,
// Enter is OK, Escape and closing the window are Cancel). The memory back
// end gives the answers a test set.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace host {

struct choice_dialog_texts {
    std::string title;
    std::vector<std::string> lines;
    std::string text;
    std::string check_box;
    std::string ok;
    std::string cancel;
};

struct choice_dialog_answer {
    bool ok = false;          // OK (false: Cancel)
    int32_t selection = -1;   // the selected line, -1 none
    bool checked = false;     // the check box
};

// Runs the dialog with line `selected` selected and the box as `checked`
// until a button is pressed. Without a display the texts go to stderr and
// the answer is OK on the last line.
choice_dialog_answer run_choice_dialog(const choice_dialog_texts& texts, int32_t selected, bool checked);

// Where the dialog's parts lie, in pixels from its top left corner.
struct dialog_box {
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool contains(int32_t px, int32_t py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};
struct choice_dialog_layout {
    int32_t width = 0;
    int32_t height = 0;
    dialog_box title;
    dialog_box list;
    int32_t row_height = 0;
    int32_t visible_rows = 0;
    dialog_box ok;
    dialog_box cancel;
    dialog_box text;
    std::vector<std::string> text_lines;  // the text as wrapped
    dialog_box check;                     // the box itself
    dialog_box check_label;
    std::vector<std::string> check_lines;
};
choice_dialog_layout lay_out_choice_dialog(const choice_dialog_texts& texts);
// The width of a text in the dialog's face.
int32_t dialog_text_width(const std::string& text, bool bold);

struct memory_choice_dialogs {
    std::vector<choice_dialog_texts> shown;
    // Answers in order; Cancel once they run out.
    std::deque<choice_dialog_answer> answers;
};
void use_memory_choice_dialogs(bool on);
memory_choice_dialogs& memory_choice_dialog_state();

}  // namespace host
