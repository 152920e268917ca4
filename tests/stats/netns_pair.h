// Two network namespaces joined by a veth pair (vA in the first, vB in the second), for tests
// that read real kernel and tc counters. Removed with everything in them on destruction.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace testsupport {

// One record of the netns tool's "read" output.
struct NetnsRecord {
    unsigned long long tx_queue_len = 0, rx_dropped = 0, tx_dropped = 0, rx_missed_errors = 0,
                       fifo_errors = 0, qdisc_backlog = 0, qdisc_drops = 0;
};

// Parses the netns tool's "read" output ("n COUNT" and one line per record) by name; `count`
// receives COUNT.
std::map<std::string, NetnsRecord> parse_records(const std::string& text, int* count = nullptr);

// The device figures of every interface of `ns` as `ip -s -s -j link show` gives them (the
// qdisc fields stay 0).
std::map<std::string, NetnsRecord> ip_link_figures(const std::string& ns);

// One long-lived netns tool "session" started with `argv` (a launcher such as `ip netns exec
// NS`, then the tool and "session"): many readings from one process, as the program takes them.
class NetnsSession {
  public:
    explicit NetnsSession(const std::vector<std::string>& argv);
    ~NetnsSession();
    NetnsSession(const NetnsSession&) = delete;
    NetnsSession& operator=(const NetnsSession&) = delete;

    // Sends one command line and returns its answer (without the closing "end" line).
    std::string ask(const std::string& command);
    std::map<std::string, NetnsRecord> read() { return parse_records(ask("read")); }
    // The same from the files of /sys/class/net and tc, as where the kernel refuses its dumps.
    std::map<std::string, NetnsRecord> read_files() { return parse_records(ask("files")); }
    int fds() { return std::stoi(ask("fds")); }
    // Ends the session; returns what it wrote on standard error.
    std::string finish();

  private:
    pid_t pid_ = -1;
    int in_fd_ = -1, out_fd_ = -1, err_fd_ = -1;
    std::string pending_;
};

class NetnsPair {
  public:
    // Namespace names carry the pid and a per-process sequence number, so parallel tests never
    // meet. vA is 10.77.0.1/24, vB 10.77.0.2/24; each end knows the other's MAC address, so no
    // ARP exchange is needed before the first datagram.
    NetnsPair();
    ~NetnsPair();
    NetnsPair(const NetnsPair&) = delete;
    NetnsPair& operator=(const NetnsPair&) = delete;

    bool ok() const { return ok_; }
    const std::string& a() const { return a_; }
    const std::string& b() const { return b_; }

    // Runs `argv` inside namespace `ns` (`ip netns exec`); fails the test when it fails.
    ProcessResult exec(const std::string& ns, const std::vector<std::string>& argv) const;
    // Runs the netns tool's "read" inside `ns` and returns its records by name.
    std::map<std::string, NetnsRecord> read_stats(const std::string& ns) const;
    // Sends COUNT datagrams of SIZE bytes from vA to vB's discard port.
    void send_from_a(int count, int size) const;

  private:
    std::string a_, b_;
    bool ok_ = false;
};

} // namespace testsupport
