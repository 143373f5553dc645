#include "host/text_prompt.h"

#include <cstdio>
#include <iostream>

namespace host {
namespace {
bool g_memory = false;
memory_text_prompt g_memory_state{};
}  // namespace

std::string prompt_text_line(const char* caption) {
    if (caption == nullptr) caption = "";
    if (g_memory) {
        g_memory_state.captions.emplace_back(caption);
        if (g_memory_state.answers.empty()) return std::string();
        std::string answer = g_memory_state.answers.front();
        g_memory_state.answers.erase(g_memory_state.answers.begin());
        return answer;
    }
    std::fprintf(stderr, "%s ", caption);
    std::fflush(stderr);
    std::string line;
    if (!std::getline(std::cin, line)) return std::string();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void use_memory_text_prompt(bool on) { g_memory = on; }

memory_text_prompt& memory_text_prompt_state() { return g_memory_state; }

}  // namespace host
