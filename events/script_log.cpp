/*
 * Writes trace text to the console and, when one is set, to the copy; numbers are first formatted
 * into a local buffer, then go through the text operator, which does the writing.
 */
#include "events/script_log.h"

#include <cstdio>

script_log_stream script_log;

script_log_stream& script_log_stream::operator<<(const char* text) {
    if (text == nullptr || !kept()) return *this;
    console.write(text);
    if (copy != nullptr) copy->append(text);
    return *this;
}

script_log_stream& script_log_stream::operator<<(int32_t value) {
    if (!kept()) return *this;
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return *this << text;
}

script_log_stream& script_log_stream::operator<<(double value) {
    if (!kept()) return *this;
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return *this << text;
}
