// Temporary directories and small file helpers for the tests.
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {

// Creates a uniquely named directory and keeps its path in path_, which write() builds on and the
// destructor removes with everything below it, while read_file() takes whatever path the caller
// gives.
TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "sluicemon-test-XXXXXX").string();
    // mkdtemp overwrites the X's in tmpl; when it fails, path_ stays empty and the destructor
    // removes nothing.
    if (char* p = mkdtemp(tmpl.data())) path_ = p;
}

TempDir::~TempDir() {
    if (!path_.empty()) {
        // The error code keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
}

void TempDir::write(const std::string& rel, const std::string& content) const {
    std::filesystem::path p = file(rel);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f << content;
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

} // namespace testsupport
