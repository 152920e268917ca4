// Finds a helper program the way a shell would, plus the system directories that an ordinary
// user's PATH leaves out.
#pragma once

#include <initializer_list>
#include <string>

// The first executable regular file named `name` in the directories of `path_list` (a
// colon-separated PATH value; nullptr reads as "/usr/bin:/bin"), then in `more_dirs`, in that
// order. Empty and relative entries are skipped: a monitor often run as root must not start
// whatever the current directory holds. Returns the full path, or an empty string.
std::string find_program(const char* name, const char* path_list,
                         std::initializer_list<const char*> more_dirs);
