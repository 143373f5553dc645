#pragma once
// The multimedia command strings of CD audio. There is no CD device: every
// command is answered "no such device" and kept in a log that tests read.
#include <string>
#include <vector>

namespace host {

// Nonzero: the answer of a machine without a CD-audio device.
int mci_send_string(const char* command);
// The index of the first auxiliary device that plays CD audio; -1 for none.
int cd_audio_aux_device();
std::vector<std::string>& mci_command_log();

}  // namespace host
