// Finds a helper program in PATH and then in named directories.
#include "stats/program_search.h"

#include <climits>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writable by someone other than root: the owner is not root, or the group (other than root's)
// or everyone may write. A sticky directory only lets others remove their own entries.
bool writable_by_others(const struct stat& st, bool is_dir) {
    if (st.st_uid != 0) return true;
    const bool group = (st.st_mode & S_IWGRP) && st.st_gid != 0;
    const bool world = st.st_mode & S_IWOTH;
    if (is_dir && (st.st_mode & S_ISVTX)) return false;
    return group || world;
}

} // namespace

bool trusted_by_root(const std::string& path, std::string& reason) {
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) == nullptr) {
        reason = "it cannot be resolved";
        return false;
    }
    std::string at = real;
    struct stat st {};
    if (stat(at.c_str(), &st) != 0 || writable_by_others(st, false)) {
        reason = st.st_uid != 0 ? "it is not owned by root" : "it is writable by others";
        return false;
    }
    // Every directory up to the root: whoever may write one may put another file in its place.
    for (;;) {
        const std::size_t slash = at.rfind('/');
        if (slash == std::string::npos) break;
        at = slash == 0 ? "/" : at.substr(0, slash);
        if (stat(at.c_str(), &st) != 0 || writable_by_others(st, true)) {
            reason = at + (st.st_uid != 0 ? " is not owned by root" : " is writable by others");
            return false;
        }
        if (at == "/") break;
    }
    return true;
}

namespace {

bool executable_file(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts. The S_ISREG test is needed
    // because directories usually pass the X_OK check too.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// `dir`/`name` when it is an executable file, `dir` is absolute, and, for root, the file can be
// trusted; a file passed over is named in `skipped` with the reason.
bool try_dir(const std::string& dir, const char* name, bool as_root, std::string& found,
             std::vector<std::string>* skipped) {
    if (dir.empty() || dir[0] != '/') return false;
    std::string path = dir;
    if (path.back() != '/') path += '/';
    path += name;
    if (!executable_file(path)) return false;
    std::string reason;
    if (as_root && !trusted_by_root(path, reason)) {
        if (skipped) skipped->push_back(path + " (" + reason + ")");
        return false;
    }
    found = std::move(path);
    return true;
}

} // namespace

std::string find_program(const char* name, const char* path_list,
                         std::initializer_list<const char*> more_dirs,
                         std::vector<std::string>* skipped) {
    const bool as_root = geteuid() == 0;
    std::string found;
    const std::string list = path_list ? path_list : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (try_dir(list.substr(start, end - start), name, as_root, found, skipped)) return found;
        start = end + 1;
    }
    for (const char* dir : more_dirs)
        if (try_dir(dir, name, as_root, found, skipped)) return found;
    return found;
}
