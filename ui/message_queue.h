#pragma once
// Short texts shown one after another on the play screen's message line,
// each for its own number of seconds, optionally with a picture beside it.
#include <array>
#include <cstdint>

#include "base/static_array.h"

class window;
class picture;

struct message_record {
    int32_t id = 0;
    int32_t pending = 0;
    std::array<char, 128> text{};
    int32_t seconds = 0;
    std::array<char, 260> picture_name{};  // empty: none
};

class message_queue {
public:
    static constexpr int32_t capacity = 10;

    // Starts active, empty, with the next show due now.
    message_queue();

    // Queues a message (its text cut to 127 characters, the picture name to
    // 259, the picture dropped when the level has no such file) and returns
    // its id through the out parameter too. A full queue shows its oldest now.
    int32_t& add(int32_t& id, const char* text, int32_t seconds, const char* picture_name);
    // Once per rendered frame of play: the next message when the time is up.
    void show_next();
    int32_t contains(int32_t id) const;
    // The waiting message gets 0 seconds.
    void expire(int32_t id);
    int32_t identity(int32_t id) const { return id; }
    // contains and expire of the global queue.
    static int32_t find(int32_t id);
    static void remove(int32_t id);

    int32_t next_id = 0;
    int32_t active = 1;
    static_array<message_record> records{capacity};
    uint32_t next_show_time = 0;

    // The play screen's message line and picture; none shows nothing.
    window* message_line = nullptr;
    picture* message_picture = nullptr;
};

extern message_queue g_message_queue;
