// Fixture counter trees and stand-in tc for runs of the real binary.
#include "tests/support/fixture_net.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <sys/stat.h>

namespace testsupport {

FixtureNet::FixtureNet() {
    // Writing a file into it makes the net directory exist from the start, so it can be mounted
    // even while it has no interfaces.
    dir_.write("net/.keep", "");
    set_tc("exit 0");
}

void FixtureNet::set(const std::string& iface, const std::string& file, uint64_t value) {
    const std::string rel = "net/" + iface + "/" + file;
    dir_.write(rel + ".new", std::to_string(value) + "\n");
    // The new file lies in the same directory as the old one, so the rename stays within one file
    // system, where it is atomic.
    std::rename(dir_.file(rel + ".new").c_str(), dir_.file(rel).c_str());
}

void FixtureNet::add_interface(const std::string& iface) {
    set(iface, "tx_queue_len", 1000);
    for (const char* name :
         {"rx_dropped", "tx_dropped", "rx_missed_errors", "rx_fifo_errors", "tx_fifo_errors"})
        set(iface, std::string("statistics/") + name, 0);
}

void FixtureNet::set_tc(const std::string& script_body) {
    dir_.write("bin/tc.new", "#!/bin/sh\n" + script_body + "\n");
    // Made executable before the rename, so a program that starts tc at any moment finds either
    // the old script or a complete, runnable new one.
    chmod(dir_.file("bin/tc.new").c_str(), 0755);
    std::rename(dir_.file("bin/tc.new").c_str(), dir_.file("bin/tc").c_str());
}

void FixtureNet::set_softnet(const std::string& text) {
    dir_.write("proc_net/softnet_stat", text);
    // command() reads this flag when it builds the mounts, so set_softnet has to be called before
    // it.
    softnet_ = true;
}

std::vector<std::string> FixtureNet::command(const std::string& program,
                                             const std::vector<std::string>& args) const {
    // The shell's own /proc/PID/net is what the program sees once the shell has exec'd it.
    const std::string mounts =
        softnet_ ? "mount --bind \"$0\" /sys/class/net && mount --bind \"$0/../proc_net\" "
                   "/proc/$$/net && exec \"$@\""
                 : "mount --bind \"$0\" /sys/class/net && exec \"$@\"";
    // The argument after the sh -c script becomes $0, here the net directory, and the program with
    // its arguments becomes "$@". Quoting them this way keeps spaces and special characters
    // intact. unshare -m gives the mounts a namespace of their own, so the host's /sys stays as it
    // is.
    std::vector<std::string> argv = {"unshare",        "-m",   "sh", "-c", mounts,
                                     dir_.file("net"), program};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

EnvChanges FixtureNet::env(const std::string& display) const {
    const char* path = std::getenv("PATH");
    return {{"DISPLAY", display},
            {"PATH", dir_.file("bin") + ":" + (path ? path : "/usr/sbin:/usr/bin:/sbin:/bin")},
            {"FENNEL_THEME", std::nullopt},
            {"FENNEL_ROUNDED", std::nullopt},
            {"FENNEL_RENDER_MODE", std::nullopt},
            {"FENNEL_NO_CACHE", std::nullopt}};
}

} // namespace testsupport
