// A counter tree shown to the program under test as /sys/class/net (a bind mount in a private
// mount namespace), and a stand-in `tc` first on its PATH.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

class FixtureNet {
  public:
    // An empty tree and a stand-in tc that prints nothing.
    FixtureNet();

    // Sets one counter file of an interface, for example ("fx0", "statistics/rx_dropped", 5).
    // The file is replaced by a rename, so a reader never sees it half written.
    void set(const std::string& iface, const std::string& file, uint64_t value);
    // Gives an interface every counter file, all 0 (tx_queue_len 1000).
    void add_interface(const std::string& iface);
    // Replaces the stand-in tc with a shell script of this body.
    void set_tc(const std::string& script_body);
    // Shows the program `text` as /proc/net/softnet_stat (its own /proc/PID/net is replaced by
    // a directory holding only that file) instead of the host's.
    void set_softnet(const std::string& text);

    // The command line that runs `program args...` with the tree as /sys/class/net.
    std::vector<std::string> command(const std::string& program,
                                     const std::vector<std::string>& args = {}) const;
    // DISPLAY, PATH with the stand-in first, and no theme from the environment.
    EnvChanges env(const std::string& display) const;

    // A file beside the tree, for logs and screenshots.
    std::string file(const std::string& rel) const { return dir_.file(rel); }

  private:
    TempDir dir_;
    bool softnet_ = false;
};

} // namespace testsupport
