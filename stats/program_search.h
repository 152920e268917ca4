// Finds a helper program the way a shell would, plus the system directories that an ordinary
// user's PATH leaves out.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

// The first executable regular file named `name` in the directories of `path_list` (a
// colon-separated PATH value; nullptr reads as "/usr/bin:/bin"), then in `more_dirs`, in that
// order. Empty and relative entries are skipped: a monitor often run as root must not start
// whatever the current directory holds. Run as root (effective uid 0), a file that
// trusted_by_root refuses is passed over and, when `skipped` is given, added to it as
// "PATH (reason)". Returns the full path, or an empty string.
std::string find_program(const char* name, const char* path_list,
                         std::initializer_list<const char*> more_dirs,
                         std::vector<std::string>* skipped = nullptr);

// Whether root may run the file at `path`: it, once symbolic links are resolved, and every
// directory above it are owned by root and writable by no one else (a group write is allowed for
// root's own group, and a sticky directory such as /tmp lets others remove only their own
// entries). False with `reason` saying why not.
bool trusted_by_root(const std::string& path, std::string& reason);
