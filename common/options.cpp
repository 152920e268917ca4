// The common command line of the toolkit family: parsing, usage text, usage errors.
#include "common/options.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/render_mode.h"
#include "common/rounded_style.h"
#include "common/theme.h"

namespace {

// The usage text of the parse in progress, printed by usage_error.
std::string active_usage;

// Both ends are allowed. The same figures stand as plain text in build_usage and in the --geometry
// error message, so a change here has to be made there too.
constexpr int kMinWidth = 200;
constexpr int kMaxWidth = 7680;
constexpr int kMinHeight = 150;
constexpr int kMaxHeight = 4320;

bool starts_with(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Exact name, or name followed by "=" and a value.
bool matches_option(const char* arg, const char* name) {
    const size_t n = std::strlen(name);
    // Reading arg[n] stays inside the string because the first n characters have matched.
    // "--logging" and "--logging=a.csv" match, "--loggings" does not.
    return std::strncmp(arg, name, n) == 0 && (arg[n] == '\0' || arg[n] == '=');
}

// One "%d" conversion as sscanf does it (leading white space, optional sign, decimal digits),
// except that a number outside int range fails instead of being silently narrowed.
// Sets `in_range` false for such a number; returns false when no digits were found.
bool scan_int(const char*& p, long& value, bool& in_range) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(p, &end, 10);
    if (end == p) return false;
    // The pointer still moves past the digits of a number that is out of range, so parsing goes on
    // and parse_geometry refuses the text at its own range check.
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) in_range = false;
    p = end;
    return true;
}

// Accepts exactly what sscanf(value, "%dx%d%c", ...) == 2 accepts, within the size bounds.
bool parse_geometry(const std::string& value, int32_t& width, int32_t& height) {
    // For "800x600" the first scan stops at the 'x' and the second at the end of the text. "800x
    // 600" passes too, since strtol skips leading blanks, while "800x600 " and "800X600" are
    // refused. The outputs are written only after both numbers have passed, so a refused text
    // leaves the former size in place.
    const char* p = value.c_str();
    long w = 0;
    long h = 0;
    bool in_range = true;
    if (!scan_int(p, w, in_range)) return false;
    if (*p != 'x') return false;
    ++p;
    if (!scan_int(p, h, in_range)) return false;
    if (*p != '\0') return false; // a third conversion (%c) would succeed: reject
    if (!in_range) return false;
    if (w < kMinWidth || w > kMaxWidth || h < kMinHeight || h > kMaxHeight) return false;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

// Two kinds of refusal, because parse_common_options words its message differently for each.
enum class IntervalCheck { ok, not_positive, below_floor };

// The whole text must be a number greater than 0 (NaN compares false and is refused), and not
// below the floor.
IntervalCheck parse_interval(const std::string& value, double& seconds) {
    const char* text = value.c_str();
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // Refuses a text with no number ("") and one with something left over ("5s"). `seconds` keeps
    // its former value on every refusal.
    if (end == text || *end != '\0') return IntervalCheck::not_positive;
    if (!(v > 0.0)) return IntervalCheck::not_positive;
    if (v < kMinIntervalSeconds) return IntervalCheck::below_floor;
    seconds = v;
    return IntervalCheck::ok;
}

// "prerender" is accepted here though the usage text and the error messages list only three modes;
// settle_render_mode treats it as retained.
bool is_render_mode_text(const std::string& value) {
    return value == "immediate" || value == "dirty" || value == "retained" || value == "prerender";
}

bool known_app_option(const char* arg, const std::vector<std::string>& app_option_names) {
    for (const std::string& name : app_option_names) {
        // A listed name that ends in "=" matches as a prefix, any other only as a whole: "--rows="
        // admits "--rows=5", but "--rows" does not. An option usable in both forms needs both
        // names in the list.
        if (name == arg) return true;
        if (!name.empty() && name.back() == '=' && starts_with(arg, name.c_str())) return true;
    }
    return false;
}

// Selects a theme by name as --theme does. Returns 0, or 2 after the unknown-theme report.
int select_theme(const char* name, CommonOptions& out) {
    // The choice goes both to `out` and to the process-wide current_theme. An unknown name clears
    // only out.theme and leaves current_theme as it was.
    const Theme* theme = find_theme(name);
    if (!theme) {
        out.theme = nullptr;
        fprintf(stderr, "error: unknown theme '%s'\n", name);
        print_theme_list(stderr);
        return 2;
    }
    out.theme = theme;
    current_theme = theme;
    return 0;
}

// Runs once, after the whole command line is read, so the order of the options does not matter:
// --prerender gives Retained even when --render-mode immediate follows it. With neither option
// given, it returns without touching the current mode.
void settle_render_mode(const CommonOptions& out) {
    if (out.render_mode.empty() && !out.prerender) return;
    RenderMode& mode = current_render_mode(); // reads the environment default first
    if (out.prerender || out.render_mode == "prerender" || out.render_mode == "retained") {
        mode = RenderMode::Retained;
    } else if (out.render_mode == "immediate") {
        mode = RenderMode::Immediate;
    } else if (out.render_mode == "dirty") {
        mode = RenderMode::Dirty;
    }
}

} // namespace

std::string build_usage(const char* app_name, const char* app_help,
                        const std::vector<std::string>& log_columns) {
    std::string usage = "usage: ";
    usage += app_name ? app_name : "";
    usage += " [common options] [app options]\n";
    if (app_help && *app_help) {
        usage += app_help;
        usage += '\n';
    }
    usage += "common options:\n"
             "  --help                 show this help and exit 0 (no GUI)\n"
             "  --version              print app name + version and exit 0\n"
             "  --theme <name>         color theme (bare --theme lists themes, exit 0)\n"
             "  --theme=<name>         same; FENNEL_THEME env fallback, CLI wins\n"
             "  --geometry WxH         window size, 200x150..7680x4320\n"
             "  --fullscreen           fullscreen window\n"
             "  --screenshot FILE.png  capture own window after settle, then exit\n"
             "  --verbose / --quiet    screenshot message on (default) / off\n"
             "  --render-mode MODE     immediate|dirty|retained (default retained;\n"
             "                         FENNEL_RENDER_MODE env fallback)\n"
             "  --prerender            retained, whatever --render-mode says\n"
             "  --logic ...            every word after it is passed on unexamined\n";
    // An empty column list means that the app has no logging; parse_common_options derives
    // logging_supported from the same test, so help and parser agree. Columns "a" and "b" are
    // shown as "timestamp,app,event,a,b".
    if (!log_columns.empty()) {
        usage += "  --logging FILE.csv     CSV log (append; header timestamp,app,event";
        for (const std::string& column : log_columns) {
            usage += ',';
            usage += column;
        }
        usage += ")\n"
                 "  --interval SECONDS     logging sample interval (default 5, at least 0.1)\n";
    } else {
        usage += "  --logging/--interval   not supported by this app: one-shot file/content\n"
                 "operation, no sampled state (see README)\n";
    }
    return usage;
}

// Returns the status 2 so that a caller can report and leave in one statement. The usage printed
// is that of the latest parse_common_options call, and is empty before the first.
int usage_error(const std::string& message) {
    fprintf(stderr, "error: %s\n%s", message.c_str(), active_usage.c_str());
    return 2;
}

// "--geometry=800x600" yields the text after the first "=" and leaves the index alone; "--geometry
// 800x600" moves the index onto the value, so the caller's loop does not read it again as an
// option. The next word is taken even when it begins with "--". An empty value after "=" counts as
// found, which is why callers that need text also test value.empty().
bool take_option_value(const char* arg, int& index, int argc, char** argv, std::string& value) {
    if (const char* eq = std::strchr(arg, '=')) {
        value = eq + 1;
        return true;
    }
    if (index + 1 < argc && argv[index + 1]) {
        ++index;
        value = argv[index];
        return true;
    }
    return false;
}

// Returns 0 to go on, 1 when help, version or the theme list was printed, and 2 after an error.
// Words are handled from left to right and the first that ends the parse decides: "--help --bad"
// returns 1, "--bad --help" returns 2, unless the app lists "--bad". Settings already stored in
// `out` are not undone.
int parse_common_options(int argc, char** argv, const char* app_name, const char* app_version,
                         const char* app_help, const std::vector<std::string>& app_option_names,
                         const std::vector<std::string>& log_columns, CommonOptions& out) {
    active_usage = build_usage(app_name, app_help, log_columns);
    const bool logging_supported = !log_columns.empty();
    bool theme_on_command_line = false;

    for (int i = 1; i < argc && argv[i]; ++i) {
        const char* arg = argv[i];
        std::string value;

        if (std::strcmp(arg, "--logic") == 0) {
            // Starts at i, so "--logic" itself is passed on too: "--quiet --logic --help" sets
            // quiet, prints no help and leaves "--logic" and "--help" in app_args. The break still
            // leads to the theme and render mode steps below.
            for (int j = i; j < argc && argv[j]; ++j)
                out.app_args.emplace_back(argv[j]);
            break;
        }
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            fputs(active_usage.c_str(), stdout);
            return 1;
        }
        if (std::strcmp(arg, "--version") == 0) {
            printf("%s %s\n", app_name ? app_name : "", app_version ? app_version : "");
            return 1;
        }
        if (std::strcmp(arg, "--theme") == 0) {
            // Followed by any option (no theme name begins with "-"): the list.
            if (i + 1 >= argc || !argv[i + 1] || starts_with(argv[i + 1], "-")) {
                print_theme_list(stdout);
                return 1;
            }
            ++i;
            if (select_theme(argv[i], out) != 0) return 2;
            theme_on_command_line = true;
            continue;
        }
        if (starts_with(arg, "--theme=")) {
            // 8 is the length of "--theme=". Unlike the bare form, an empty name here is looked up
            // as a theme and does not print the list.
            if (select_theme(arg + 8, out) != 0) return 2;
            theme_on_command_line = true;
            continue;
        }
        if (matches_option(arg, "--geometry")) {
            if (!take_option_value(arg, i, argc, argv, value)) {
                return usage_error("--geometry needs WxH");
            }
            if (!parse_geometry(value, out.width, out.height)) {
                return usage_error("invalid --geometry '" + value +
                                   "' (want WxH, 200x150..7680x4320)");
            }
            continue;
        }
        if (std::strcmp(arg, "--fullscreen") == 0) {
            out.fullscreen = true;
            continue;
        }
        if (matches_option(arg, "--screenshot")) {
            if (!take_option_value(arg, i, argc, argv, value) || value.empty()) {
                return usage_error("--screenshot needs a file");
            }
            out.screenshot_path = value;
            continue;
        }
        if (std::strcmp(arg, "--verbose") == 0) {
            // --verbose and --quiet write the same field, so the last one given wins.
            out.verbosity = 1;
            continue;
        }
        if (std::strcmp(arg, "--quiet") == 0) {
            out.verbosity = -1;
            continue;
        }
        if (matches_option(arg, "--logging")) {
            if (!logging_supported) return usage_error("--logging not supported by this app");
            if (!take_option_value(arg, i, argc, argv, value) || value.empty()) {
                return usage_error("--logging needs a file");
            }
            out.logging_path = value;
            continue;
        }
        if (matches_option(arg, "--interval")) {
            if (!logging_supported) {
                return usage_error(
                    "--interval not supported by this app (logging is N/A, see README)");
            }
            if (!take_option_value(arg, i, argc, argv, value)) {
                return usage_error("--interval needs seconds");
            }
            const IntervalCheck check = parse_interval(value, out.interval_seconds);
            if (check == IntervalCheck::not_positive)
                return usage_error("invalid --interval '" + value + "' (must be a number > 0)");
            if (check == IntervalCheck::below_floor)
                return usage_error("invalid --interval '" + value + "' (must be at least " +
                                   kMinIntervalText + " seconds)");
            continue;
        }
        if (std::strcmp(arg, "--prerender") == 0) {
            out.prerender = true;
            continue;
        }
        if (matches_option(arg, "--render-mode")) {
            if (!take_option_value(arg, i, argc, argv, value) || value.empty()) {
                return usage_error("--render-mode needs immediate|dirty|retained");
            }
            if (!is_render_mode_text(value)) {
                return usage_error("invalid --render-mode '" + value +
                                   "' (want immediate|dirty|retained)");
            }
            // Only the text is stored; settle_render_mode applies it after the loop.
            out.render_mode = value;
            continue;
        }
        // Only words with two dashes are checked against the app's names. A separate value of an
        // app option, or a word such as "-x", reaches app_args through the last line of the loop,
        // in its original order.
        if (starts_with(arg, "--")) {
            if (!known_app_option(arg, app_option_names)) {
                return usage_error(std::string("unknown option ") + arg);
            }
            out.app_args.emplace_back(arg);
            continue;
        }
        out.app_args.emplace_back(arg);
    }

    // The environment is consulted only when the command line chose no theme, so a bad
    // FENNEL_THEME cannot stop a run that names its own. An empty variable counts as unset; an
    // unknown name ends the parse with 2.
    if (!theme_on_command_line) {
        const char* env_theme = std::getenv("FENNEL_THEME");
        if (env_theme && *env_theme && select_theme(env_theme, out) != 0) return 2;
    }
    settle_render_mode(out);
    // Has to follow both sources of the theme, since it reads the final out.theme.
    apply_rounded_style(out.theme);
    return 0;
}
