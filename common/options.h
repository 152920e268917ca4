// common/: what every application of the toolkit family shares: options, themes and the
// rounded look's settings, the CSV log, the PNG writer, the schedule and the stop signals. It
// includes nothing from the other folders and links no X.
//
// The common command line of the toolkit family: parsing, usage text, usage errors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Theme;

// The shortest logging interval: rows carry whole-second stamps, and a smaller interval would
// only keep a core busy writing them.
constexpr double kMinIntervalSeconds = 0.1;
constexpr const char* kMinIntervalText = "0.1";

struct CommonOptions {
    const Theme* theme = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    bool fullscreen = false;
    std::string screenshot_path;
    int32_t verbosity = 0;
    std::string logging_path;
    double interval_seconds = 5.0; // at least kMinIntervalSeconds
    std::string render_mode;
    bool prerender = false;
    std::vector<std::string> app_args;
};

// Parses the command line into `out`. Returns 0 to carry on, 1 when help, version or the bare
// theme list was printed (exit 0), 2 after a usage error was printed (exit 2).
int parse_common_options(int argc, char** argv, const char* app_name, const char* app_version,
                         const char* app_help, const std::vector<std::string>& app_option_names,
                         const std::vector<std::string>& log_columns, CommonOptions& out);

std::string build_usage(const char* app_name, const char* app_help,
                        const std::vector<std::string>& log_columns);

// Prints "error: MESSAGE\n" and the usage text to standard error; returns 2.
// Uses the usage text of the parse in progress.
int usage_error(const std::string& message);

// The value of an option at argv[index]: text after the first "=", else the next argument
// (advancing `index`). Returns false when there is no value.
bool take_option_value(const char* arg, int& index, int argc, char** argv, std::string& value);
