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
