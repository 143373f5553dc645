#pragma once
// A modal choice dialog over the program's window: a title, a list of lines,
// a text under it, a check box and the buttons OK and Cancel. The real back
// end shows it with SDL's message boxes: one button for each line (choosing
// a line is selecting it and pressing OK) beside Cancel, then a question
// for the check box. The memory back end gives the answers a test set.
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

struct memory_choice_dialogs {
    std::vector<choice_dialog_texts> shown;
    // Answers in order; Cancel once they run out.
    std::deque<choice_dialog_answer> answers;
};
void use_memory_choice_dialogs(bool on);
memory_choice_dialogs& memory_choice_dialog_state();

}  // namespace host
