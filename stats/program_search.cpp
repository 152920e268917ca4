// Finds a helper program in PATH and then in named directories.
#include "stats/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool executable_file(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts. The S_ISREG test is needed
    // because directories usually pass the X_OK check too.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// `dir`/`name` when it is an executable file and `dir` is absolute.
bool try_dir(const std::string& dir, const char* name, std::string& found) {
    if (dir.empty() || dir[0] != '/') return false;
    std::string path = dir;
    if (path.back() != '/') path += '/';
    path += name;
    if (!executable_file(path)) return false;
    found = std::move(path);
    return true;
}

} // namespace

std::string find_program(const char* name, const char* path_list,
                         std::initializer_list<const char*> more_dirs) {
    std::string found;
    const std::string list = path_list ? path_list : "/usr/bin:/bin";
    // The bound is <= so that an empty last entry still gets its turn: "/a:" gives starts 0 and 3,
    // and the second yields an empty string that try_dir refuses. At the last entry end is
    // list.size(), so start moves past it and the loop ends.
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (try_dir(list.substr(start, end - start), name, found)) return found;
        start = end + 1;
    }
    for (const char* dir : more_dirs)
        if (try_dir(dir, name, found)) return found;
    return found;
}
