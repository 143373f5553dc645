#pragma once
// A one-line text prompt: the caption is shown and one line is read from the
// program's standard input (there is no cancel; end of input gives "").
#include <string>
#include <vector>

namespace host {

std::string prompt_text_line(const char* caption);

// Memory back end for tests: answers are taken in order ("" once used up);
// the captions asked are recorded.
struct memory_text_prompt {
    std::vector<std::string> answers;
    std::vector<std::string> captions;
};
void use_memory_text_prompt(bool on);
memory_text_prompt& memory_text_prompt_state();

}  // namespace host
