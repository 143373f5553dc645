/*
 * Logs each command string, a null one as empty text, and gives every command the same nonzero
 * answer; the oldest entry goes once 64 are held.
 */
#include "host/mci.h"

namespace host {

namespace {
constexpr int no_device_answer = 263;
}

std::vector<std::string>& mci_command_log() {
    static std::vector<std::string> log;
    return log;
}

int mci_send_string(const char* command) {
    std::vector<std::string>& log = mci_command_log();
    // Only the recent commands are of interest.
    if (log.size() >= 64) log.erase(log.begin());
    log.emplace_back(command != nullptr ? command : "");
    return no_device_answer;
}

int cd_audio_aux_device() { return -1; }

}  // namespace host
