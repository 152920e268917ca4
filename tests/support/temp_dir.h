// A temporary directory for one test, removed with its contents on destruction.
#pragma once

#include <string>

namespace testsupport {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + rel
    std::string file(const std::string& rel) const { return path_ + "/" + rel; }
    // Writes `content` to path()/rel, creating missing directories.
    void write(const std::string& rel, const std::string& content) const;

  private:
    std::string path_;
};

// Reads a whole file; empty when it cannot be opened.
std::string read_file(const std::string& path);

} // namespace testsupport
