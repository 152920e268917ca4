// The kernel's rule for symbolic links in shared directories, applied by the program itself:
// hosts may have it switched off (fs.protected_symlinks = 0), and a monitor is often run as root.
#pragma once

#include <string>

// What walking `path` found.
struct PathCheck {
    bool allowed = true;       // false: a link on the way may not be followed; `refusal` says why
    bool last_is_link = false; // the last component is a symbolic link (and may be followed)
    std::string refusal;
};

// Walks `path` component by component, resolving symbolic links as the kernel would, and refuses
// to go through a link that sits in a sticky directory that everyone may write (such as /tmp)
// unless the link belongs to this process's effective user or to the directory's owner: another
// user could point it anywhere. With `follow_last` false the last component is not followed
// (it will be replaced, not written through). Components that do not exist end the walk: what is
// created there is this process's own. The refusal reads "refusing to follow the symbolic link
// LINK: it belongs to uid N in the sticky directory DIR, which others may write to".
PathCheck check_path_links(const std::string& path, bool follow_last);
