/*
 * Messages wait in arrival order and move to the play screen's line one at a time. Adding appends
 * a record and marks the queue active; the per-frame show_next takes the front record once
 * next_show_time has passed and sets the next due time from its seconds. When that time passes
 * with nothing waiting, the line is blanked and the queue goes inactive until the next add.
 */
#include "ui/message_queue.h"

#include <cstring>
#include <string>

#include "base/config/run_flags.h"
#include "base/data_file.h"
#include "host/clock.h"
#include "platform/screen.h"
#include "platform/speech.h"
#include "ui/controls.h"
#include "ui/window.h"

message_queue g_message_queue;

namespace {
// Speech lines show their subtitles through the global queue.
const bool g_subtitles_connected = [] {
    subtitle_queue queue;
    queue.add = [](const char* text, int32_t seconds) {
        // A local id serves because the lambda returns a copy of the value, not the reference add
        // gives back.
        int32_t id = -1;
        return g_message_queue.add(id, text, seconds, nullptr);
    };
    queue.find = &message_queue::find;
    queue.remove = &message_queue::remove;
    set_subtitle_queue(queue);
    return true;
}();
}  // namespace

namespace {

template <size_t n>
void copy_cut(std::array<char, n>& out, const char* text) {
    const size_t length = strnlen(text != nullptr ? text : "", n - 1);
    if (length > 0) std::memcpy(out.data(), text, length);
    out[length] = '\0';
}

// As milliseconds this is 1,000,000,000, below 2^31, so the signed time difference in show_next
// keeps its meaning.
constexpr int32_t max_seconds = 1000000;

std::string in_level(const char* name) { return std::string(g_level_folder.data()) + name; }

}  // namespace

message_queue::message_queue() : next_show_time(host::time_ms()) {}

int32_t& message_queue::add(int32_t& id, const char* text, int32_t seconds, const char* picture_name) {
    if (records.count() >= capacity) {
        // One millisecond in the past makes the difference at least 1, which gets past the due
        // test and frees a slot.
        next_show_time = host::time_ms() - 1;
        show_next();
    }
    message_record record;
    record.id = next_id;
    record.pending = 1;
    copy_cut(record.text, text);
    // Kept within a span the millisecond clock can hold.
    record.seconds = seconds < 0 ? 0 : (seconds > max_seconds ? max_seconds : seconds);
    if (picture_name != nullptr && picture_name[0] != '\0' && data_file_exists(in_level(picture_name).c_str()) != 0)
        copy_cut(record.picture_name, picture_name);
    records.add(record);
    ++next_id;
    active = 1;
    id = record.id;
    return id;
}

void message_queue::show_next() {
    if (active == 0) return;
    const uint32_t now = host::time_ms();
    // The clock wraps: compare by difference.
    if (static_cast<int32_t>(now - next_show_time) <= 0) return;
    if (records.count() > 0) {
        const message_record& next = records[0];
        if (message_line != nullptr) message_line->set_title(next.text.data());
        if (message_picture != nullptr && g_screen.pixel_buffer && g_screen.pixel_buffer->width > 320 &&
            next.picture_name[0] != '\0')
            message_picture->set_bitmap(in_level(next.picture_name.data()).c_str());
        next_show_time = now + static_cast<uint32_t>(next.seconds) * 1000u;
        // The reference next points at slot 0, so its text, picture and seconds must be read
        // before this shift overwrites them.
        for (int32_t i = 1; i < records.count(); ++i) records[i - 1] = records[i];
        records.remove_last();
        return;
    }
    active = 0;
    if (message_line != nullptr) message_line->set_title("");
    if (message_picture != nullptr) message_picture->set_bitmap(nullptr);
}

// Finds waiting messages only: one on the screen has already left the records and gives 0.
int32_t message_queue::contains(int32_t id) const {
    for (const message_record& r : records)
        if (r.id == id) return 1;
    return 0;
}

// The record stays queued and still gets its turn, but the message after it is due a millisecond
// later.
void message_queue::expire(int32_t id) {
    for (message_record& r : records)
        if (r.id == id) r.seconds = 0;
}

int32_t message_queue::find(int32_t id) { return g_message_queue.contains(id); }

void message_queue::remove(int32_t id) { g_message_queue.expire(id); }
