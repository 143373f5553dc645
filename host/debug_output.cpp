#include "host/debug_output.h"

#include <cstdio>
#include <mutex>

namespace host {
namespace {
std::mutex g_lock;
std::string* g_sink = nullptr;
}  // namespace

void debug_output(const char* text) {
    if (text == nullptr) return;
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_sink != nullptr) {
        g_sink->append(text);
        return;
    }
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void capture_debug_output(std::string* sink) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_sink = sink;
}

}  // namespace host
