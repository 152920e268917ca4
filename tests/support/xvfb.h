// A private Xvfb server for one test: started on a free display, killed on destruction.
#pragma once

#include <string>
#include <vector>
#include <sys/types.h>

namespace testsupport {

class Xvfb {
  public:
    // Starts `Xvfb -displayfd N -nolisten tcp` followed by `args`
    // (default: one 1280x1024x24 screen). ok() is false when it did not start. A non-zero
    // `address_space_limit` (bytes) caps the server's memory, so that large allocations such
    // as a huge pixmap fail with BadAlloc.
    explicit Xvfb(std::vector<std::string> args = {"-screen", "0", "1280x1024x24"},
                  unsigned long address_space_limit = 0);
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool ok() const { return !display_.empty(); }
    // The display name, for example ":12".
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace testsupport
