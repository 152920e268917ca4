// The real binary's command line: help, version, theme list and usage errors, with no display.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/theme_list_text.h"

#include "app/headless.h"
#include "common/options.h"
#include "common/theme.h"
#include "tests/support/process.h"

using namespace testsupport;

namespace {

// No display and none of the FENNEL_ variables, plus `extra`.
EnvChanges clean_env(const EnvChanges& extra = {}) {
    // An entry of nullopt takes the variable out of the child's environment, so a display or theme
    // set on the developer's desktop cannot change a result.
    EnvChanges env = {{"DISPLAY", std::nullopt},
                      {"FENNEL_THEME", std::nullopt},
                      {"FENNEL_ROUNDED", std::nullopt},
                      {"FENNEL_RENDER_MODE", std::nullopt},
                      {"FENNEL_NO_CACHE", std::nullopt}};
    // Assigning by name lets an extra entry replace the removal above: {"FENNEL_THEME", "bogus"}
    // sets the theme that would otherwise be unset.
    for (const auto& [name, value] : extra)
        env[name] = value;
    return env;
}

// The arguments are taken by value because the program's path is inserted in front of them; the
// caller's case stays as written. A run that outlasts ten seconds is reported through timed_out.
ProcessResult run_sluicemon(std::vector<std::string> args, const EnvChanges& extra = {}) {
    args.insert(args.begin(), sluicemon_path());
    return run(args, clean_env(extra), std::chrono::seconds(10));
}

std::string usage() {
    // Built by the program's own function, so it follows changes of wording; the literal text in
    // the first test is what pins the wording down.
    return build_usage("sluicemon", kAppHelp, {"tcp_sockets", "udp_sockets"});
}

std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args)
        s += (s.empty() ? "[" : " [") + a + "]";
    return s;
}

} // namespace

TEST(Cli, HelpVersionAndThemeListExitZero) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // The order of arguments matters. After --theme, --help is not taken as a theme name and the
    // list still wins; after --help the rest is not checked, since 1x1 alone would be refused with
    // status 2.
    const Case cases[] = {
        {{"--help"}, usage()},
        {{"-h"}, usage()},
        {{"--version"}, "sluicemon 1.0.0\n"},
        {{"--theme"}, testsupport::theme_list_text()},
        {{"--theme", "--help"}, testsupport::theme_list_text()},
        {{"--help", "--geometry", "1x1"}, usage()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        ProcessResult r = run_sluicemon(c.args);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
    // the usage text the binary prints is the exact one
    ProcessResult r = run_sluicemon({"--help"});
    // Written out by hand, because a comparison with usage() alone would still pass if build_usage
    // changed its text. Only this opening part is compared literally.
    const std::string head =
        "usage: sluicemon [common options] [app options]\n"
        "app options:\n"
        "  --no-window            no window and no X server: the report on standard output\n"
        "                         (and the CSV log, when asked for)\n"
        "  --scale FACTOR         size of text and widgets, 0.5..4 (default: from the screen)\n"
        "  --top N                start with Top: at N rows (1..128, default 20)\n"
        "  --all                  start with Show all ticked\n"
        "common options:\n";
    EXPECT_EQ(r.out.substr(0, head.size()), head);
    // The two counter names given to build_usage must follow the log's fixed columns in the header
    // it describes.
    EXPECT_NE(r.out.find("header timestamp,app,event,tcp_sockets,udp_sockets)\n"),
              std::string::npos);
}

TEST(Cli, UsageErrorsExitTwoWithMessageAndUsage) {
    struct Case {
        std::vector<std::string> args;
        // Without the "error: " prefix and the newline, which the comparison below adds.
        std::string message;
    };
    // An empty value, as in --logging=, counts as a missing one. Trailing characters spoil a
    // number (5s, 800x600x), and 199x150 is one pixel too narrow. A bad value before --help is
    // reported instead of the help, and --scale is checked even with --no-window.
    const Case cases[] = {
        {{"--geometry"}, "--geometry needs WxH"},
        {{"--geometry", "199x150"}, "invalid --geometry '199x150' (want WxH, 200x150..7680x4320)"},
        {{"--geometry=800x600x"}, "invalid --geometry '800x600x' (want WxH, 200x150..7680x4320)"},
        {{"--screenshot"}, "--screenshot needs a file"},
        {{"--screenshot="}, "--screenshot needs a file"},
        {{"--logging"}, "--logging needs a file"},
        {{"--logging="}, "--logging needs a file"},
        {{"--interval"}, "--interval needs seconds"},
        {{"--interval", "nan"}, "invalid --interval 'nan' (must be a number > 0)"},
        {{"--interval=5s"}, "invalid --interval '5s' (must be a number > 0)"},
        {{"--render-mode"}, "--render-mode needs immediate|dirty|retained"},
        {{"--render-mode", "fast"}, "invalid --render-mode 'fast' (want immediate|dirty|retained)"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--scale"}, "--scale needs a factor"},
        {{"--scale", "big"}, "invalid --scale 'big' (want a number from 0.5 to 4)"},
        {{"--scale=0"}, "invalid --scale '0' (want a number from 0.5 to 4)"},
        {{"--no-window", "--scale=5"}, "invalid --scale '5' (want a number from 0.5 to 4)"},
        {{"--"}, "unknown option --"},
        {{"--geometry=1x1", "--help"}, "invalid --geometry '1x1' (want WxH, 200x150..7680x4320)"},
        // no window to capture; refused in either order, before anything is read or written
        {{"--no-window", "--screenshot", "shot.png"},
         "--no-window cannot be used with --screenshot (there is no window to capture)"},
        {{"--screenshot=shot.png", "--logging", "/nonexistent/x.csv", "--no-window"},
         "--no-window cannot be used with --screenshot (there is no window to capture)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        ProcessResult r = run_sluicemon(c.args);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // Compared whole, so a second message or a missing usage text fails too.
        EXPECT_EQ(r.err, "error: " + c.message + "\n" + usage());
    }
}

TEST(Cli, UnknownThemeExitsTwoWithTheListAndNoUsage) {
    struct Case {
        std::vector<std::string> args;
        EnvChanges env;
        std::string name;
    };
    // Names are case-sensitive: Nord is refused here, while nord is accepted in the next test. An
    // empty name after the equals sign is an unknown theme, unlike a bare --theme, which lists the
    // themes and exits 0.
    const Case cases[] = {
        {{"--theme", "Nord"}, {}, "Nord"},
        {{"--theme="}, {}, ""},
        {{}, {{"FENNEL_THEME", "bogus"}}, "bogus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        ProcessResult r = run_sluicemon(c.args, c.env);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "error: unknown theme '" + c.name + "'\n" + testsupport::theme_list_text());
    }
}

// A complete parse goes on to open the display, which fails here with status 1.
TEST(Cli, AcceptedCommandLinesReachTheDisplay) {
    struct Case {
        std::vector<std::string> args;
        EnvChanges env;
    };
    // 7680x4320 shows that the upper limit is included. --help after --logic does not print the
    // usage. The log path that cannot be opened goes unmentioned, as the display fails first. A
    // bad FENNEL_RENDER_MODE is passed over silently, whereas --render-mode fast is a usage error.
    const Case cases[] = {
        {{}, {}},
        {{"--logic", "--help"}, {}},
        {{"--geometry", "7680x4320", "--render-mode=dirty", "--prerender", "--fullscreen"}, {}},
        {{"-x", "file.txt", "--interval", "0.25", "--quiet", "--logging", "/nonexistent/x.csv"},
         {}},
        // the command-line theme wins; the environment is not consulted
        {{"--theme", "nord"}, {{"FENNEL_THEME", "bogus"}}},
        {{}, {{"FENNEL_THEME", "solarized-light"}, {"FENNEL_RENDER_MODE", "fast"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        ProcessResult r = run_sluicemon(c.args, c.env);
        // Status 1 tells a failed start from a usage error's 2, so it proves the parse was
        // accepted.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "sluicemon: cannot open display (--no-window watches without one)\n");
    }
}
