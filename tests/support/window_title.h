// The title of the program's window, by which tests, benchmarks and their tools find it among
// the server's windows. Written out here rather than taken from app/, so that a changed title
// fails the tests that check what the window manager shows.
#pragma once

namespace testsupport {

inline constexpr const char* kWindowTitle = "sluicemon - panelkit";

} // namespace testsupport
