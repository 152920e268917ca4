// A path walk that checks each symbolic link against the sticky-directory rule.
#include "common/safe_path.h"

#include <climits>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kernel's own bound on links followed in one lookup; past it the open fails by itself.
constexpr int kMaxLinks = 40;

// The directory above a walked prefix ("" stands for "/").
std::string parent_of(const std::string& dir) {
    const std::size_t slash = dir.rfind('/');
    return slash == std::string::npos ? "" : dir.substr(0, slash);
}

std::string shown_dir(const std::string& dir) {
    return dir.empty() ? "/" : dir;
}

} // namespace

PathCheck check_path_links(const std::string& path, bool follow_last) {
    PathCheck check;
    // `done` is the absolute part already walked, free of links ("" is the root); `rest` what
    // is still to walk.
    std::string done;
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr) return check;
        done = std::string(cwd) == "/" ? "" : cwd;
    }
    std::string rest = path;
    int links = 0;
    while (!rest.empty()) {
        const std::size_t start = rest.find_first_not_of('/');
        if (start == std::string::npos) break;
        std::size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        const std::string name = rest.substr(start, end - start);
        rest.erase(0, end);
        const bool last = rest.find_first_not_of('/') == std::string::npos;
        if (name == ".") continue;
        if (name == "..") {
            done = parent_of(done);
            continue;
        }
        const std::string at = done + "/" + name;
        struct stat link {};
        if (lstat(at.c_str(), &link) != 0) return check; // not there yet: it will be ours
        if (!S_ISLNK(link.st_mode)) {
            done = at;
            continue;
        }
        if (last && !follow_last) return check;
        struct stat dir {};
        if (stat(shown_dir(done).c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) &&
            (dir.st_mode & S_IWOTH) && link.st_uid != geteuid() && link.st_uid != dir.st_uid) {
            check.allowed = false;
            check.refusal = "refusing to follow the symbolic link " + at + ": it belongs to uid " +
                            std::to_string(link.st_uid) + " in the sticky directory " +
                            shown_dir(done) + ", which others may write to";
            return check;
        }
        if (last) check.last_is_link = true;
        if (++links > kMaxLinks) return check;
        char target[PATH_MAX];
        const ssize_t len = readlink(at.c_str(), target, sizeof target - 1);
        if (len <= 0) return check;
        target[len] = '\0';
        rest = std::string(target) + rest;
        if (target[0] == '/') done = "";
    }
    return check;
}
