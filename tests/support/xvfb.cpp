// Starts and stops private Xvfb servers for the tests.
#include "tests/support/xvfb.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

Xvfb::Xvfb(std::vector<std::string> args, unsigned long address_space_limit) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        fprintf(stderr, "Xvfb: pipe: %s\n", strerror(errno));
        return;
    }
    // Built before the fork: the child allocates nothing, so that the memory cap (which an
    // instrumented test's allocator would run into at once) touches the server alone.
    // -noreset: without it the server resets when its last client leaves, and a client that
    // connects during the reset is refused ("cannot open display" under load).
    std::vector<std::string> all = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        // The server writes its display number to fd 3.
        dup2(fds[1], 3);
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        if (address_space_limit) {
            rlimit limit{address_space_limit, address_space_limit};
            setrlimit(RLIMIT_AS, &limit);
        }
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;
        char c;
        ssize_t n = read(fds[0], &c, 1);
        if (n <= 0 || c == '\n') break;
        number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
        fprintf(stderr, "Xvfb did not start\n");
        return;
    }
    display_ = ":" + number;
}

Xvfb::~Xvfb() {
    if (pid_ > 0) {
        // A server under load has been seen to miss its SIGTERM: after five seconds it gets
        // SIGKILL, so that a test never hangs in its teardown.
        kill(pid_, SIGTERM);
        int status;
        for (int waited_ms = 0; waitpid(pid_, &status, WNOHANG) == 0; waited_ms += 10) {
            if (waited_ms >= 5000) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            usleep(10000);
        }
    }
}

} // namespace testsupport
