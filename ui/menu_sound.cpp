/*
 * Starts the named sample, then records its name in a function-local queue, built on first use,
 * whose oldest entry goes once 256 are held.
 */
#include "ui/menu_sound.h"

#include "platform/sound_system.h"

std::deque<std::string>& menu_sound_requests() {
    static std::deque<std::string> requests;
    return requests;
}

void play_menu_sound(const char* sample_name) {
    if (sample_name == nullptr) return;
    find_or_load_sample(sample_name, 0, 0).play(32767.0f, 0, 32768, 0, 1.0f, 0);
    std::deque<std::string>& requests = menu_sound_requests();
    if (requests.size() >= menu_sound_requests_kept) requests.pop_front();
    requests.emplace_back(sample_name);
}
