/*
 * Starts a program with its stdin and stdout on pipes and gathers what it prints into whole lines.
 * Output is collected only during a wait: wait_until and wait_exit both drain the non-blocking
 * read end through read_available, and has_line looks at what they have gathered. So the answer to
 * a write_line shows up only after one of those waits. The exit status is kept once the child is
 * reaped, since a process can be reaped just once.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace test_support {

child_process::child_process(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                             const std::filesystem::path& stderr_file) {
    int to_child[2] = {-1, -1};
    int from_child[2] = {-1, -1};
    // Close-on-exec keeps children from inheriting the ends meant for this process; a stray copy
    // of a write end would keep a child's stdin from reaching its end. The copies that dup2 makes
    // as 0 and 1 lose the flag.
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<std::string> env;
    // An inherited entry whose name is also in environment is dropped: HOME=/a here and HOME=/b
    // passed in leave the child with HOME=/b alone.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(environment.begin(), environment.end(),
                                          [&](const std::string& x) { return x.substr(0, x.find('=')) == name; });
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The pointers reach into env's strings, so env must be complete before they are taken.
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const int failed = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    in_ = to_child[1];
    out_ = from_child[0];
    if (failed != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + arguments.at(0));
    }
    ::fcntl(out_, F_SETFL, O_NONBLOCK);
}

child_process::~child_process() {
    // Closing stdin first lets a child that reads to end of input finish by itself; one still
    // running after five seconds is killed and reaped.
    if (in_ >= 0) ::close(in_);
    if (pid_ > 0 && status_ < 0 && wait_exit(std::chrono::milliseconds(5000)) < 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) ::close(out_);
}

void child_process::write_line(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

bool child_process::has_line(const std::string& line) const {
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

void child_process::read_available() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        // Zero means the child's end is closed, a negative result that nothing is waiting. An
        // unfinished line stays in partial_: "ab\ncd" yields "ab" and holds "cd" for the next
        // call.
        if (n == 0) ended_ = true;
        if (n <= 0) return;
        partial_.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = partial_.find('\n')) != std::string::npos;) {
            lines_.push_back(partial_.substr(0, end));
            partial_.erase(0, end + 1);
        }
    }
}

int child_process::wait_exit(std::chrono::milliseconds timeout) {
    if (status_ >= 0) return status_;
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Draining on each turn keeps a child from blocking for good on a full pipe.
        read_available();
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // Picks up what was written between the last read and the exit.
            read_available();
            // Death by a signal is reported as 128 plus its number: SIGKILL, 9, gives 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        if (std::chrono::steady_clock::now() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool child_process::wait_until(const std::vector<child_process*>& children, const std::function<bool()>& condition,
                               std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::vector<pollfd> fds;
        for (child_process* c : children) {
            c->read_available();
            if (!c->ended_) fds.push_back({c->out_, POLLIN, 0});
        }
        if (condition()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        // At most 50 ms a turn, so that a condition resting on something besides output is tried
        // again soon.
        const int wait = static_cast<int>(std::min<long long>(left, 50));
        if (fds.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        else ::poll(fds.data(), fds.size(), wait);
    }
}

}  // namespace test_support
