#pragma once
// A program run in a process of its own, talked to through its stdin and
// stdout one line at a time; its stderr goes to a file.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

class child_process {
public:
    // environment: extra NAME=value entries on top of this process's own.
    child_process(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                  const std::filesystem::path& stderr_file);
    ~child_process();
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    void write_line(const std::string& line);
    // Every line the program has written so far.
    const std::vector<std::string>& lines() const { return lines_; }
    bool has_line(const std::string& line) const;
    // The exit status once it ended (waits at most `timeout`); -1 otherwise.
    int wait_exit(std::chrono::milliseconds timeout);

    // Reads what the programs have written until the condition holds or the
    // time is up; false then.
    static bool wait_until(const std::vector<child_process*>& children, const std::function<bool()>& condition,
                           std::chrono::milliseconds timeout);

private:
    void read_available();

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string partial_;
    std::vector<std::string> lines_;
    int status_ = -1;
    bool ended_ = false;  // its stdout is closed
};

}  // namespace test_support
