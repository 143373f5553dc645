#pragma once
// A copy of the real program whose keys come through a named pipe that the
// test writes as it goes (the -! option reads the pipe as a key stream), so
// that its keys can wait for what it, or another copy, has done. A copy
// blocks on its pipe when it has read every record: while the test waits,
// every running copy whose pipe is empty gets one empty record (two polls)
// more, and a key written after an event lands a few polls after the poll
// the copy was at, however slow it runs. Each copy runs in a folder of its
// own (its own settings, saves and lock), at 640x480.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace test_support {

// What a copy's "STEP.TXT" tells (written with the diagnostic files on): its
// last game step, its keyboard polls so far and the frame inputs it has
// sent. In play each poll makes the next input, and step n applies input
// n - 1 of every player: from one note the poll of any later input is
// known, so a key can be pressed and let go at given steps of the fight.
struct step_note {
    int32_t step = 0, poll = 0, sent = 0;
};

class piped_run {
public:
    // `settings` are registry lines added to the run's own.
    explicit piped_run(const std::string& label, const std::string& settings = "");
    ~piped_run();
    piped_run(const piped_run&) = delete;
    piped_run& operator=(const piped_run&) = delete;

    // Starts the program with its pipe (and the diagnostic files, the debug
    // output and a capture ring of one) and opens the pipe's writing end
    // once the program reads it. `environment` goes before the command
    // (headless unless it names another video driver).
    bool start(const std::string& environment = "ASAN_OPTIONS=detect_leaks=0");

    // A key pressed now and released at the next poll; the next key comes
    // `wait` polls later.
    bool key(uint8_t scan, int32_t wait);
    // Lower-case letters, digits, blanks, dots and colons.
    bool type(const std::string& text);
    // Keys held together: each (scan, first poll, poll of its release)
    // counted from now; the next key comes `length` polls later.
    struct held_key {
        uint8_t scan;
        int32_t from, to;
    };
    bool hold(const std::vector<held_key>& keys, int32_t length);
    // Keys held in the fight, by frame input: each (scan, the input that
    // presses it, the input that lets it go); the copy's own keys go on
    // from input `until`. False when an input named has already been made.
    bool hold_in_fight(const std::vector<held_key>& keys, int32_t until);
    // The copy's last step note; step 0 before its first step.
    step_note steps() const;
    // Idle polls: the frames that a page's slides and fades take.
    bool idle(int32_t polls);
    // One empty record more once the copy has taken all it was given.
    bool feed();
    // From now on the copy's empty pipe gets the keys of the next round of
    // `length` polls instead of an empty record: round n is refill(n).
    void repeat(std::function<std::vector<held_key>(int32_t)> refill, int32_t length);
    void stop_repeating();
    // The capture of what shows now (SysRq), kept as `kept_folder`/`name`.bmp
    // in the build folder.
    bool screenshot(const std::string& name, const std::string& kept_folder);
    // No more keys: the stream ends, and the copy runs on by itself.
    void end_keys();
    // Ends the copy as a closed window is (SIGTERM) and waits for it.
    bool end();

    bool says(const std::string& text) const;
    // How often a front-end page background was opened anew.
    int opened(const std::string& background) const;
    std::string err() const;
    const program_folder& folder() const { return folder_; }
    // The next poll a key would be pressed at.
    int32_t tick() const { return tick_; }

    // Waits (up to three minutes) until the condition holds.
    static bool wait_for(const std::function<bool()>& done);

private:
    bool idle_record();
    bool put_records(const std::vector<key_record>& records);
    bool put(const std::string& bytes);

    program_folder folder_;
    std::function<std::vector<held_key>(int32_t)> refill_;
    int32_t refill_length_ = 2;
    int32_t rounds_ = 0;
    std::string pipe_;
    int fd_ = -1;
    int32_t tick_ = 10;
};

// Waits until the condition holds, feeding every running copy its empty
// records as it takes them (a copy that waits for its keys sends and
// answers nothing on the network either); false after three minutes.
bool wait_until(const std::function<bool()>& done);

}  // namespace test_support
