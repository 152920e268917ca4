// The program's own options, which the window and the watch without a window share: where the
// table starts ("Top:" limit and "Show all").
#pragma once

#include <string>
#include <vector>

// The names the common parser hands on to the program.
inline const std::vector<std::string> kStartOptionNames = {
    "--no-window", "--top", "--top=", "--all", "--scale", "--scale="};

struct StartOptions {
    bool no_window = false;
    int top = 20;          // the "Top:" limit, 1..128
    bool show_all = false; // "Show all" ticked
};

// Reads the arguments the common parser handed on, up to "--logic" (whose words are not the
// program's): "--no-window", "--all", "--top N" and "--top=N" with N a whole number 1..128.
// Words that do not begin with "--" are ignored. A value that is missing or outside that
// range, or another "--" word, is an error: false with `error` saying why. "--scale" and its
// value are passed over: the window judges them (scale_from_args).
bool parse_start_options(const std::vector<std::string>& args, StartOptions& out,
                         std::string& error);
