// The common option parser run in-process, one forked child per parse so that the theme,
// rounded-style and render-mode settings it writes start fresh every time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/theme_list_text.h"
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/options.h"
#include "common/render_mode.h"
#include "common/rounded_style.h"
#include "common/theme.h"
#include "tests/support/process.h"

using testsupport::EnvChanges;

// Shows colours as RRGGBB in failure messages.
void PrintTo(const Rgb& c, std::ostream* os) {
    // GoogleTest finds this overload by argument-dependent lookup, so it has to stay outside the
    // anonymous namespace below.
    char buf[16];
    // Two zero-padded hex digits per channel make six characters plus the terminator, well inside
    // the 16 bytes. Rgb{13, 17, 23} comes out as 0d1117.
    snprintf(buf, sizeof buf, "%02x%02x%02x", c.r, c.g, c.b);
    *os << buf;
}

namespace {

// There is no newline at the end: build_usage supplies the line break before its "common options:"
// line. The same text is spelled out again in Usage.SluicemonTextIsExact, so the two have to
// change together.
const char* const kSluicemonHelp =
    "app options:\n"
    "  --no-window            no window and no X server: the report on standard output\n"
    "                         (and the CSV log, when asked for)\n"
    "  --scale FACTOR         size of text and widgets, 0.5..4 (default: from the screen)";

// The application-side inputs of a parse.
struct AppConfig {
    // The defaults describe the app most tests run as. sluicemon_usage() repeats the name and the
    // log columns as literals, so a change here without one there breaks the comparisons of whole
    // error texts. The three pointers own no memory and refer to string literals throughout these
    // tests.
    const char* name = "sluicemon";
    const char* version = "1.0.0";
    const char* help = kSluicemonHelp;
    // App options the parser should let through. An entry ending in '=' accepts that prefix with
    // any text after it, even none; an entry without it has to match exactly.
    std::vector<std::string> option_names;
    std::vector<std::string> log_columns = {"tcp_sockets", "udp_sockets"};
};

AppConfig no_logging_app() {
    AppConfig app;
    app.name = "tool";
    app.version = "2.1";
    app.help = "app options: FILE";
    // The empty list is what marks an app without logging: the parser then refuses --logging and
    // --interval, and the usage text replaces their two entries with a note.
    app.log_columns = {};
    return app;
}

// Everything a parse produced, as seen from inside the child.
struct Outcome {
    // 0 means carry on, 1 means a request such as --help was served, 2 means an error was
    // reported. The -1 remains only when parse() gives up before forking.
    int result = -1;
    std::string out;
    std::string err;
    std::string theme; // out.theme's name, empty for none
    int32_t width = -1;
    int32_t height = -1;
    bool fullscreen = false;
    std::string screenshot_path;
    int32_t verbosity = 0;
    std::string logging_path;
    double interval_seconds = 0;
    std::string render_mode_text;
    bool prerender = false;
    std::vector<std::string> app_args;
    std::string current_theme;                     // the toolkit-wide pointer's name
    RenderMode render_mode = RenderMode::Retained; // the setting as fetched after the parse
    RoundedStyle rounded;
};

// Length-prefixed fields written by the child into a memory file.
class Writer {
  public:
    explicit Writer(int fd) : fd_(fd) {}
    // Loops because write() may accept fewer bytes than it is given.
    void raw(const void* data, size_t n) {
        const char* p = static_cast<const char*>(data);
        while (n > 0) {
            ssize_t w = write(fd_, p, n);
            // The child cannot report a test failure to the parent's GoogleTest, so it signals one
            // through its exit status, which parse() checks after waitpid.
            if (w <= 0) _exit(90);
            p += w;
            n -= static_cast<size_t>(w);
        }
    }
    // Copies the object's bytes as they lie in memory, which works because reader and writer are
    // the same program with the same layouts. T has to be trivially copyable: a std::string or
    // vector sent this way would carry pointers into the child's memory. This binds RoundedStyle
    // too.
    template <typename T> void pod(const T& v) { raw(&v, sizeof v); }
    // The 64-bit length goes first, so empty strings and embedded zero bytes survive. "nord" takes
    // 12 bytes: 8 for the length and 4 for the text.
    void str(const std::string& s) {
        pod<uint64_t>(s.size());
        raw(s.data(), s.size());
    }

  private:
    int fd_;
};

// The counterpart of Writer. It carries no type tags, so calls have to repeat the writer's types
// and order exactly; a single mismatch shifts all the fields after it.
class Reader {
  public:
    explicit Reader(std::string data) : data_(std::move(data)) {}
    // A read past the end yields a zero value instead of failing, and the position still advances,
    // so later fixed-size reads come up short as well. Zero is also a valid value for many fields,
    // which is why parse() checks the child's exit status separately.
    template <typename T> T pod() {
        T v{};
        if (pos_ + sizeof v <= data_.size()) std::memcpy(&v, data_.data() + pos_, sizeof v);
        pos_ += sizeof v;
        return v;
    }
    // A length that runs past the data gives an empty string.
    std::string str() {
        const uint64_t n = pod<uint64_t>();
        std::string s = pos_ + n <= data_.size() ? data_.substr(pos_, n) : std::string();
        pos_ += n;
        return s;
    }

  private:
    std::string data_;
    size_t pos_ = 0;
};

std::string read_all(int fd) {
    std::string data;
    // The descriptor shares its file offset with the child's copy across fork(), so the child's
    // writes have left it at the end. Without the rewind the first read would return nothing.
    lseek(fd, 0, SEEK_SET);
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        // End of file and a read error both end the loop, with whatever was collected so far.
        if (n <= 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    return data;
}

// A null theme means none is selected and becomes an empty string, which the tests compare
// against. Names cross to the parent as text, not as pointers.
std::string name_of(const Theme* theme) {
    return theme ? theme->name : "";
}

// Runs parse_common_options on "sluicemon" + `args` in a forked child with the FENNEL_
// variables removed and then `env` applied.
Outcome parse(const std::vector<std::string>& args, const EnvChanges& env = {},
              const AppConfig& app = AppConfig{}) {
    Outcome o;
    // Memory files rather than pipes: the parent reads only after the child has exited, and a
    // child writing one of the 100000-character messages into a pipe could fill it and block
    // forever.
    int out_fd = memfd_create("out", 0);
    int err_fd = memfd_create("err", 0);
    int res_fd = memfd_create("result", 0);
    if (out_fd < 0 || err_fd < 0 || res_fd < 0) {
        ADD_FAILURE() << "memfd_create failed";
        return o;
    }
    // fork() copies unflushed stdio buffers. Text still pending in the parent would be written a
    // second time by the child's own fflush, into the captured output.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        // From here on, whatever the child prints through descriptors 1 and 2 lands in the memory
        // files and becomes Outcome::out and Outcome::err.
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        // Removes settings inherited from the shell that runs the tests, so that a developer's own
        // FENNEL_THEME cannot change a result.
        unsetenv("FENNEL_THEME");
        unsetenv("FENNEL_ROUNDED");
        unsetenv("FENNEL_RENDER_MODE");
        // An entry without a value unsets its variable, while an empty string sets it to empty.
        // The theme tests rely on that difference being expressible.
        for (const auto& [name, value] : env) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        // The child starts with a copy of the parent's globals, so the settings are put back to
        // their starting state before the parse. This comes after the environment changes so that
        // it sees the variables the test asked for.
        reread_rounded_env();
        current_theme = nullptr;
        rounded_style = RoundedStyle{};
        reset_render_mode();

        // argv[0] stays "sluicemon" even when `app` has another name, so the name shown in
        // --version and usage output is shown to come from app.name.
        std::vector<std::string> storage = {"sluicemon"};
        storage.insert(storage.end(), args.begin(), args.end());
        // The pointers refer into the strings of `storage`, so they are collected only once that
        // vector is complete; growing it afterwards could move the strings and leave argv
        // dangling.
        std::vector<char*> argv;
        for (std::string& s : storage)
            argv.push_back(s.data());
        // Follows the convention of main(): a null pointer ends the array but is not counted,
        // hence storage.size() as the argument count below.
        argv.push_back(nullptr);
        CommonOptions opts;
        int result =
            parse_common_options(static_cast<int>(storage.size()), argv.data(), app.name,
                                 app.version, app.help, app.option_names, app.log_columns, opts);
        // _exit() does not flush stdio, so without these two calls text printed by the parser
        // could be lost.
        fflush(stdout);
        fflush(stderr);
        // The order and types from here to the last pod() form the format the parent reads back
        // below. A new field has to be added at the same place in both sequences, and in Outcome.
        Writer w(res_fd);
        w.pod(result);
        w.str(name_of(opts.theme));
        w.pod(opts.width);
        w.pod(opts.height);
        w.pod(opts.fullscreen);
        w.str(opts.screenshot_path);
        w.pod(opts.verbosity);
        w.str(opts.logging_path);
        w.pod(opts.interval_seconds);
        w.str(opts.render_mode);
        w.pod(opts.prerender);
        // The count goes first so that the parent knows how many strings follow. No arguments is a
        // plain zero.
        w.pod<uint64_t>(opts.app_args.size());
        for (const std::string& a : opts.app_args)
            w.str(a);
        // These three come from the process-wide settings, not from `opts`, so a test can tell
        // whether the parse applied a choice or merely recorded it.
        w.str(name_of(current_theme));
        w.pod(current_render_mode());
        w.pod(rounded_style);
        // _exit() rather than a return or exit(): the child must not go on to run the remaining
        // tests or the exit handlers it inherited from the parent.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // EXPECT rather than ASSERT, because ASSERT works only in functions returning void. The number
    // shown is the raw wait status, so a failed write with exit code 90 appears as 23040, which is
    // 90 * 256.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child failed: " << status;
    o.out = read_all(out_fd);
    o.err = read_all(err_fd);
    Reader r(read_all(res_fd));
    close(out_fd);
    close(err_fd);
    close(res_fd);
    // Reads in exactly the order the child wrote.
    o.result = r.pod<int>();
    o.theme = r.str();
    o.width = r.pod<int32_t>();
    o.height = r.pod<int32_t>();
    o.fullscreen = r.pod<bool>();
    o.screenshot_path = r.str();
    o.verbosity = r.pod<int32_t>();
    o.logging_path = r.str();
    o.interval_seconds = r.pod<double>();
    o.render_mode_text = r.str();
    o.prerender = r.pod<bool>();
    const uint64_t n = r.pod<uint64_t>();
    // The cap keeps a nonsensical count from turning into an endless loop.
    for (uint64_t i = 0; i < n && i < 100000; ++i)
        o.app_args.push_back(r.str());
    o.current_theme = r.str();
    o.render_mode = r.pod<RenderMode>();
    o.rounded = r.pod<RoundedStyle>();
    return o;
}

std::string sluicemon_usage() {
    return build_usage("sluicemon", kSluicemonHelp, {"tcp_sockets", "udp_sockets"});
}

// Builds the trace label for a case. The brackets make empty arguments and trailing blanks
// visible: {"--theme", ""} becomes "[--theme] []". Arguments over 60 characters are cut, since
// some tests pass 100000.
std::string describe(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) {
        s += s.empty() ? "" : " ";
        s += "[" + (a.size() > 60 ? a.substr(0, 60) + "..." : a) + "]";
    }
    return s.empty() ? "(no arguments)" : s;
}

} // namespace

// ---- usage text -------------------------------------------------------------------------

TEST(Usage, SluicemonTextIsExact) {
    // Written out in full instead of being assembled from kSluicemonHelp, so that a change to the
    // app text or to the common part shows up as a difference here.
    const std::string expected =
        "usage: sluicemon [common options] [app options]\n"
        "app options:\n"
        "  --no-window            no window and no X server: the report on standard output\n"
        "                         (and the CSV log, when asked for)\n"
        "  --scale FACTOR         size of text and widgets, 0.5..4 (default: from the screen)\n"
        "common options:\n"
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
        "  --logic ...            every word after it is passed on unexamined\n"
        "  --logging FILE.csv     CSV log (append; header "
        "timestamp,app,event,tcp_sockets,udp_sockets)\n"
        "  --interval SECONDS     logging sample interval (default 5, at least 0.1)\n";
    EXPECT_EQ(sluicemon_usage(), expected);
}

TEST(Usage, WithoutLogColumnsOrHelp) {
    const std::string usage = build_usage("tool", "", {});
    const std::string head = "usage: tool [common options] [app options]\ncommon options:\n";
    EXPECT_EQ(usage.substr(0, head.size()), head) << "an empty help text adds no line";
    const std::string tail =
        "  --prerender            retained, whatever --render-mode says\n"
        "  --logic ...            every word after it is passed on unexamined\n"
        "  --logging/--interval   not supported by this app: one-shot file/content\n"
        "operation, no sampled state (see README)\n";
    // This has to be fatal: with a shorter usage text the unsigned subtraction below would wrap
    // around, and substr would throw instead of giving a readable failure.
    ASSERT_GE(usage.size(), tail.size());
    EXPECT_EQ(usage.substr(usage.size() - tail.size()), tail);
    EXPECT_EQ(usage.find("--interval SECONDS"), std::string::npos);
}

TEST(Usage, ColumnsAreListedInOrderAndHelpMayHaveSeveralLines) {
    const std::string usage =
        build_usage("x", "app options:\n  --count=N  things", {"a", "b", "c"});
    EXPECT_NE(usage.find("usage: x [common options] [app options]\napp options:\n  --count=N  "
                         "things\ncommon options:\n"),
              std::string::npos);
    // The three fixed columns come first, then the app's own in the order given, joined by commas
    // without blanks.
    EXPECT_NE(usage.find("(append; header timestamp,app,event,a,b,c)\n"), std::string::npos);
}

// ---- help, version, theme list ----------------------------------------------------------

TEST(Served, HelpVersionAndBareThemeList) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::string usage = sluicemon_usage();
    const std::string list = testsupport::theme_list_text();
    // --theme counts as bare when it comes last or when the next argument starts with '-', even if
    // that argument is just "--". The first option that is served ends the parse, so the bad
    // geometry and the unknown option placed after one go unnoticed, while plain arguments and
    // flags before one do no harm.
    const Case cases[] = {
        {{"--help"}, usage},
        {{"-h"}, usage},
        {{"--version"}, "sluicemon 1.0.0\n"},
        {{"--theme"}, list},
        {{"--theme", "--fullscreen"}, list},
        {{"--theme", "--"}, list},
        {{"--theme", "-h"}, list},
        {{"--help", "--geometry=1x1"}, usage},
        {{"--version", "--bogus"}, "sluicemon 1.0.0\n"},
        {{"plain", "-x", "--fullscreen", "--help"}, usage},
        // a theme chosen earlier does not stop a later bare --theme from listing
        {{"--theme", "nord", "--theme"}, list},
        {{"--render-mode=immediate", "--theme", "nord", "--version"}, "sluicemon 1.0.0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.args));
        Outcome o = parse(c.args);
        EXPECT_EQ(o.result, 1);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, "");
        // the settings written after the loop stay untouched
        EXPECT_FALSE(o.rounded.enabled);
        // One case passes --render-mode=immediate before --version, so Retained here shows that
        // the mode was read but never applied.
        EXPECT_EQ(o.render_mode, RenderMode::Retained);
    }
}

TEST(Served, VersionOfAnotherApp) {
    Outcome o = parse({"--version"}, {}, no_logging_app());
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.out, "tool 2.1\n");
}

// ---- usage errors -----------------------------------------------------------------------

struct ErrorCase {
    // `message` leaves out the "error: " prefix and the line end, which expect_usage_errors adds
    // around it.
    std::vector<std::string> args;
    std::string message;
};

// Checks that each case ends with result 2, prints nothing on standard output and leaves the
// settings alone. `usage` is passed in because it depends on the app: one without log columns
// prints a different text.
void expect_usage_errors(const std::vector<ErrorCase>& cases, const AppConfig& app,
                         const std::string& usage) {
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(describe(c.args));
        Outcome o = parse(c.args, {}, app);
        EXPECT_EQ(o.result, 2);
        EXPECT_EQ(o.out, "");
        // Compares the whole stream, so an extra warning or a second error message would fail the
        // test too.
        EXPECT_EQ(o.err, "error: " + c.message + "\n" + usage);
        EXPECT_FALSE(o.rounded.enabled);
        EXPECT_EQ(o.render_mode, RenderMode::Retained) << "render mode written despite the error";
    }
}

std::string bad_geometry(const std::string& v) {
    return "invalid --geometry '" + v + "' (want WxH, 200x150..7680x4320)";
}
// Covers values that are not numbers or are not above zero. Positive values under the floor get a
// different message, built in IntervalBelowTheFloor.
std::string bad_interval(const std::string& v) {
    return "invalid --interval '" + v + "' (must be a number > 0)";
}
std::string bad_mode(const std::string& v) {
    return "invalid --render-mode '" + v + "' (want immediate|dirty|retained)";
}

TEST(UsageErrors, EveryMessageOfTheOptionTable) {
    const std::string needs_mode = "--render-mode needs immediate|dirty|retained";
    expect_usage_errors(
        {
            {{"--geometry"}, "--geometry needs WxH"},
            {{"--fullscreen", "--geometry"}, "--geometry needs WxH"},
            {{"--geometry="}, bad_geometry("")},
            {{"--geometry", ""}, bad_geometry("")},
            {{"--screenshot"}, "--screenshot needs a file"},
            {{"--screenshot="}, "--screenshot needs a file"},
            {{"--screenshot", ""}, "--screenshot needs a file"},
            {{"--logging"}, "--logging needs a file"},
            {{"--logging="}, "--logging needs a file"},
            {{"--logging", ""}, "--logging needs a file"},
            {{"--interval"}, "--interval needs seconds"},
            {{"--interval="}, bad_interval("")},
            {{"--render-mode"}, needs_mode},
            {{"--render-mode="}, needs_mode},
            {{"--render-mode", ""}, needs_mode},
            {{"--render-mode", "Dirty"}, bad_mode("Dirty")},
            {{"--render-mode=fast"}, bad_mode("fast")},
            {{"--render-mode", "retained "}, bad_mode("retained ")},
            {{"--bogus"}, "unknown option --bogus"},
            {{"--"}, "unknown option --"},
            {{"--themex"}, "unknown option --themex"},
            {{"--help=yes"}, "unknown option --help=yes"},
            {{"--fullscreen=1"}, "unknown option --fullscreen=1"},
            {{"--prerender=1"}, "unknown option --prerender=1"},
            {{"--logic=1"}, "unknown option --logic=1"},
            {{"--Help"}, "unknown option --Help"},
            // the first error ends the parse
            {{"--bogus", "--help"}, "unknown option --bogus"},
            {{"--geometry=1x1", "--help"}, bad_geometry("1x1")},
            {{"--interval", "0", "--bogus"}, bad_interval("0")},
            // a value is taken whatever it looks like
            {{"--interval", "--fullscreen"}, bad_interval("--fullscreen")},
            {{"--render-mode", "--prerender"}, bad_mode("--prerender")},
            // render mode and rounded look are settled only after a complete loop
            {{"--theme", "nord", "--render-mode", "immediate", "--bogus"},
             "unknown option --bogus"},
        },
        AppConfig{}, sluicemon_usage());
}

TEST(UsageErrors, GeometryOutsideTheBoundsOrMalformed) {
    // Every value is tried as a separate argument and after '=', since both forms have to reach
    // the same check and quote the text unchanged.
    std::vector<ErrorCase> cases;
    // The bounds are missed by one on each side. The two ten-digit values are 2^32 + 800 and 2^32
    // + 600: cut to 32 bits they would become a valid 800x600, so the range has to be checked
    // before narrowing.
    for (const char* v : {"199x150", "200x149", "7681x4320", "7680x4321", "800x600x", "800x",
                          "x600", "800", "800X600", "800x600 ", "800 x600", "800x600abc",
                          "-800x600", "0x0", "abc", "800x-600", "800,600",
                          // would narrow to 800x600 through a plain int conversion
                          "4294968096x600", "800x4294967896", "99999999999999999999x600"}) {
        cases.push_back({{"--geometry", v}, bad_geometry(v)});
        cases.push_back({{std::string("--geometry=") + v}, bad_geometry(v)});
    }
    expect_usage_errors(cases, AppConfig{}, sluicemon_usage());
}

TEST(UsageErrors, IntervalNotAPositiveNumber) {
    std::vector<ErrorCase> cases;
    // NaN compares false with everything, so a test of the form "value <= 0" would let it through.
    // 1e-400 is too small for a double and becomes 0. "5s", "0.25 " and "1,5" begin with a valid
    // number and are refused for what follows it.
    for (const char* v : {"0", "-1", "nan", "NaN", "-nan", "5s", "1e", "0.25 ", "abc", "-0", "0x",
                          "-inf", "1,5", "1e-400"}) {
        cases.push_back({{"--interval", v}, bad_interval(v)});
        cases.push_back({{std::string("--interval=") + v}, bad_interval(v)});
    }
    expect_usage_errors(cases, AppConfig{}, sluicemon_usage());
}

TEST(UsageErrors, IntervalBelowTheFloor) {
    std::vector<ErrorCase> cases;
    // These are positive, so they pass the first check and fail only the floor of 0.1. 5e-324 is
    // the smallest positive double, the closest a value can come to zero without being caught by
    // the other message.
    for (const char* v : {"1e-6", "0.099", "0.0999999", "5e-324"}) {
        const std::string message =
            std::string("invalid --interval '") + v + "' (must be at least 0.1 seconds)";
        cases.push_back({{"--interval", v}, message});
        cases.push_back({{std::string("--interval=") + v}, message});
    }
    expect_usage_errors(cases, AppConfig{}, sluicemon_usage());
}

// Support is checked before the value is looked at, so a missing, empty or malformed value still
// gives the "not supported" message.
TEST(UsageErrors, LoggingAndIntervalRefusedWithoutLogColumns) {
    const std::string logging = "--logging not supported by this app";
    const std::string interval =
        "--interval not supported by this app (logging is N/A, see README)";
    AppConfig app = no_logging_app();
    expect_usage_errors(
        {
            {{"--logging", "x.csv"}, logging},
            {{"--logging=x.csv"}, logging},
            {{"--logging"}, logging}, // checked before the value
            {{"--logging="}, logging},
            {{"--interval", "5"}, interval},
            {{"--interval"}, interval},
            {{"--interval=nan"}, interval},
            {{"--bogus"}, "unknown option --bogus"},
        },
        app, build_usage(app.name, app.help, {}));
}

TEST(UsageErrors, VeryLongArgumentsAreReportedWhole) {
    // Longer than the 65536-byte buffer in read_all, so the output also takes several reads to
    // collect. A fixed-size message buffer in the parser would show up as a cut text.
    const std::string long_text(100000, 'q');
    expect_usage_errors(
        {
            {{"--" + long_text}, "unknown option --" + long_text},
            {{"--geometry=" + long_text}, bad_geometry(long_text)},
            {{"--interval", long_text}, bad_interval(long_text)},
            {{"--render-mode=" + long_text}, bad_mode(long_text)},
            {{"--geometry", std::string(5000, '9') + "x600"},
             bad_geometry(std::string(5000, '9') + "x600")},
        },
        AppConfig{}, sluicemon_usage());
}

// ---- accepted values --------------------------------------------------------------------

TEST(Accepted, NoArgumentsGivesTheDefaults) {
    // Several expected values differ from the initial ones in Outcome (width 0 against -1,
    // interval 5 against 0), so this also shows that the fields really came back from the child.
    // Width and height of 0 stand for no --geometry.
    Outcome o = parse({});
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.theme, "");
    EXPECT_EQ(o.current_theme, "");
    EXPECT_EQ(o.width, 0);
    EXPECT_EQ(o.height, 0);
    EXPECT_FALSE(o.fullscreen);
    EXPECT_EQ(o.screenshot_path, "");
    EXPECT_EQ(o.verbosity, 0);
    EXPECT_EQ(o.logging_path, "");
    EXPECT_EQ(o.interval_seconds, 5.0);
    EXPECT_EQ(o.render_mode_text, "");
    EXPECT_FALSE(o.prerender);
    EXPECT_TRUE(o.app_args.empty());
    EXPECT_FALSE(o.rounded.enabled);
    // The backdrop of a default RoundedStyle, which parse() assigns before the call; without a
    // theme it is left as it was.
    EXPECT_EQ(o.rounded.backdrop, (Rgb{13, 17, 23}));
}

TEST(Accepted, GeometryBoundsInBothForms) {
    struct Case {
        std::string value;
        int32_t width, height;
    };
    // Both limits are themselves allowed. The zero-padded case has to be read as decimal: taken as
    // octal, 0200x0150 would be 128x104 and be refused.
    for (const Case& c : {Case{"7680x4320", 7680, 4320}, Case{"200x150", 200, 150},
                          Case{"800x600", 800, 600}, Case{"0200x0150", 200, 150}}) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--geometry", c.value},
              std::vector<std::string>{"--geometry=" + c.value}}) {
            SCOPED_TRACE(describe(args));
            Outcome o = parse(args);
            EXPECT_EQ(o.result, 0) << o.err;
            EXPECT_EQ(o.width, c.width);
            EXPECT_EQ(o.height, c.height);
            EXPECT_EQ(o.err, "");
        }
    }
}

TEST(Accepted, IntervalValues) {
    struct Case {
        std::vector<std::string> args;
        double seconds;
    };
    // 0.1 is the floor itself and is accepted. When the option is repeated the last value counts.
    for (const Case& c :
         {Case{{"--interval", "0.1"}, 0.1}, Case{{"--interval", "0.25"}, 0.25},
          Case{{"--interval=0.25"}, 0.25}, Case{{"--interval", "1e1"}, 10.0},
          Case{{"--interval=7"}, 7.0}, Case{{"--interval", "2", "--interval", "3"}, 3.0}}) {
        SCOPED_TRACE(describe(c.args));
        Outcome o = parse(c.args);
        EXPECT_EQ(o.result, 0) << o.err;
        // Exact comparison works here because the parsed text and the literal both round to the
        // same nearest double.
        EXPECT_EQ(o.interval_seconds, c.seconds);
    }
}

TEST(Accepted, ValuedOptionsAndFlags) {
    // --screenshot swallows the following --fullscreen as its file name, so the flag is never
    // seen. --verbose sets 1 and --quiet sets -1, with the later one winning; 0 means neither was
    // given.
    Outcome o = parse({"--screenshot", "--fullscreen", "--logging=a=b.csv", "--verbose", "--quiet",
                       "--prerender"});
    EXPECT_EQ(o.result, 0) << o.err;
    EXPECT_EQ(o.screenshot_path, "--fullscreen") << "the next argument is the file, whatever it is";
    EXPECT_FALSE(o.fullscreen);
    EXPECT_EQ(o.logging_path, "a=b.csv") << "the value is everything after the first '='";
    EXPECT_EQ(o.verbosity, -1);
    EXPECT_TRUE(o.prerender);

    // Repeats the options with the two forms mixed: the last occurrence wins, whichever form it
    // uses.
    o = parse({"--quiet", "--verbose", "--fullscreen", "--screenshot=a.png", "--screenshot",
               "b.png", "--logging", "x.csv", "--logging=y.csv"});
    EXPECT_EQ(o.result, 0) << o.err;
    EXPECT_EQ(o.verbosity, 1);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.screenshot_path, "b.png");
    EXPECT_EQ(o.logging_path, "y.csv");

    o = parse({"--geometry", "800x600", "--geometry=1024x768"});
    EXPECT_EQ(o.width, 1024);
    EXPECT_EQ(o.height, 768);
}

TEST(Accepted, AppArgumentsInOrder) {
    // Words with a single dash, a lone "-" and an empty string are passed to the app, while
    // --fullscreen is consumed from between them. "-h2" is not taken for "-h", which would have
    // printed the help.
    Outcome o = parse({"-x", "file.txt", "", "-", "--fullscreen", "-h2", "plain"});
    EXPECT_EQ(o.result, 0) << o.err;
    EXPECT_EQ(o.app_args, (std::vector<std::string>{"-x", "file.txt", "", "-", "-h2", "plain"}));
    EXPECT_TRUE(o.fullscreen);
}

TEST(Accepted, KnownAppOptions) {
    AppConfig app;
    app.option_names = {"--count=", "--flag"};
    Outcome o = parse({"--flag", "--count=3", "--count=", "x"}, {}, app);
    EXPECT_EQ(o.result, 0) << o.err;
    EXPECT_EQ(o.app_args, (std::vector<std::string>{"--flag", "--count=3", "--count=", "x"}));

    // "--count=" names only the prefixed form; the exact entry "--flag" is no prefix
    for (const char* arg : {"--count", "--flagx", "--flag=1"}) {
        SCOPED_TRACE(arg);
        o = parse({arg}, {}, app);
        EXPECT_EQ(o.result, 2);
        // The expected usage is the ordinary one: option_names decides what is accepted but adds
        // no lines to the text.
        EXPECT_EQ(o.err, "error: unknown option " + std::string(arg) + "\n" + sluicemon_usage());
    }
}

TEST(Accepted, LogicHandsOnTheRestUnexamined) {
    Outcome o = parse({"--fullscreen", "--logic", "--help", "--bogus", "--geometry=1x1"});
    EXPECT_EQ(o.result, 0) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(o.fullscreen);
    // The --logic word itself is kept as the first app argument. Options before it are handled as
    // usual, which is why fullscreen is set, and --help after it prints nothing.
    EXPECT_EQ(o.app_args,
              (std::vector<std::string>{"--logic", "--help", "--bogus", "--geometry=1x1"}));

    // the steps after the loop still run: the environment theme and the rounded look
    o = parse({"--logic", "--theme", "dracula"}, {{"FENNEL_THEME", "nord"}});
    EXPECT_EQ(o.result, 0) << o.err;
    EXPECT_EQ(o.theme, "nord");
    EXPECT_TRUE(o.rounded.enabled);
    EXPECT_EQ(o.app_args, (std::vector<std::string>{"--logic", "--theme", "dracula"}));
}

// ---- render mode ------------------------------------------------------------------------

TEST(RenderModeOption, CommandLineOverridesTheEnvironment) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> env;
        RenderMode mode;
    };
    // --prerender gives Retained in either order and over both the option and the environment.
    // "prerender" is also accepted as a mode name and means Retained, although the error message
    // does not offer it.
    const Case cases[] = {
        {{}, std::nullopt, RenderMode::Retained},
        {{}, "dirty", RenderMode::Dirty}, // left alone: the environment default applies
        {{}, "immediate", RenderMode::Immediate},
        {{"--render-mode", "immediate"}, "dirty", RenderMode::Immediate},
        {{"--render-mode=dirty"}, std::nullopt, RenderMode::Dirty},
        {{"--render-mode", "retained"}, "immediate", RenderMode::Retained},
        {{"--render-mode", "prerender"}, "immediate", RenderMode::Retained},
        {{"--render-mode", "immediate", "--prerender"}, std::nullopt, RenderMode::Retained},
        {{"--prerender", "--render-mode", "dirty"}, "immediate", RenderMode::Retained},
        {{"--prerender"}, "immediate", RenderMode::Retained},
        {{"--render-mode", "immediate", "--render-mode", "dirty"}, std::nullopt, RenderMode::Dirty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.args) + " FENNEL_RENDER_MODE=" + c.env.value_or("(unset)"));
        // A case with nullopt unsets the variable, which differs from setting it to an empty text.
        Outcome o = parse(c.args, {{"FENNEL_RENDER_MODE", c.env}});
        EXPECT_EQ(o.result, 0) << o.err;
        EXPECT_EQ(o.render_mode, c.mode);
    }
    Outcome o = parse({"--render-mode", "prerender"});
    EXPECT_EQ(o.render_mode_text, "prerender") << "the text is stored unchanged";
    EXPECT_FALSE(o.prerender);
}

// ---- themes -----------------------------------------------------------------------------

TEST(ThemeOption, SelectsTheThemeAndTheRoundedLook) {
    // Checks both the theme recorded in the options and the toolkit-wide one, then the rounded
    // look derived from it. The dark nord and the light solarized-light expect different shadow
    // strengths, 0.45 and 0.18, so a fixed value would fail one of them.
    Outcome o = parse({"--theme", "nord"});
    EXPECT_EQ(o.result, 0) << o.err;
    EXPECT_EQ(o.theme, "nord");
    EXPECT_EQ(o.current_theme, "nord");
    EXPECT_TRUE(o.rounded.enabled);
    EXPECT_EQ(o.rounded.shadow_strength, 0.45);
    EXPECT_EQ(o.rounded.backdrop, (Rgb{0x2e, 0x34, 0x40}));

    o = parse({"--theme=solarized-light"});
    EXPECT_EQ(o.result, 0) << o.err;
    EXPECT_EQ(o.theme, "solarized-light");
    EXPECT_EQ(o.rounded.shadow_strength, 0.18);
    EXPECT_EQ(o.rounded.backdrop, (Rgb{0xfd, 0xf6, 0xe3}));

    o = parse({"--theme", "nord", "--theme=dracula"});
    EXPECT_EQ(o.theme, "dracula");
    EXPECT_EQ(o.current_theme, "dracula");

    // Switching the rounded look off through the environment leaves the choice of theme intact.
    o = parse({"--theme", "nord"}, {{"FENNEL_ROUNDED", "off"}});
    EXPECT_EQ(o.theme, "nord");
    EXPECT_FALSE(o.rounded.enabled);
}

TEST(ThemeOption, UnknownNamesReportTheListWithoutUsage) {
    const std::string list = testsupport::theme_list_text();
    struct Case {
        std::vector<std::string> args;
        EnvChanges env;
        std::string name;
    };
    // Together with the rest of the message this exceeds the 65536-byte read buffer, and the name
    // still has to be quoted whole.
    const std::string long_name(70000, 'n');
    // Names have to match exactly, including case and trailing blanks. An explicitly empty name is
    // an error here, unlike an empty FENNEL_THEME. Names from the environment are reported in the
    // same way as those from the command line.
    const Case cases[] = {
        {{"--theme", "Nord"}, {}, "Nord"},
        {{"--theme", "nord "}, {}, "nord "},
        {{"--theme="}, {}, ""},
        {{"--theme", ""}, {}, ""},
        {{"--theme=" + long_name}, {}, long_name},
        {{"--theme", "nord", "--theme", "bogus"}, {}, "bogus"},
        {{}, {{"FENNEL_THEME", "bogus"}}, "bogus"},
        {{"--fullscreen"}, {{"FENNEL_THEME", "NORD"}}, "NORD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.args));
        Outcome o = parse(c.args, c.env);
        EXPECT_EQ(o.result, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "error: unknown theme '" + c.name + "'\n" + list);
        // Also holds for the case that chose nord first: the later unknown name leaves no theme in
        // the options.
        EXPECT_EQ(o.theme, "");
        EXPECT_FALSE(o.rounded.enabled);
    }
}

TEST(ThemeOption, EnvironmentIsTheFallback) {
    struct Case {
        std::vector<std::string> args;
        std::string env;
        std::string theme;
    };
    // In the third case the variable holds an unknown name, yet the parse succeeds: with a theme
    // given on the command line the variable is not checked.
    const Case cases[] = {
        {{}, "nord", "nord"},
        {{}, "", ""}, // empty counts as unset
        {{"--theme", "dracula"}, "bogus", "dracula"},
        {{"--theme=dracula"}, "nord", "dracula"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.args) + " FENNEL_THEME=" + c.env);
        Outcome o = parse(c.args, {{"FENNEL_THEME", c.env}});
        EXPECT_EQ(o.result, 0) << o.err;
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.theme, c.theme);
        EXPECT_EQ(o.current_theme, c.theme);
        // The rounded look goes with having a theme, so the empty variable leaves it off.
        EXPECT_EQ(o.rounded.enabled, !c.theme.empty());
    }
}

// ---- take_option_value ------------------------------------------------------------------

TEST(TakeOptionValue, EqualsFormNextArgumentOrNothing) {
    // Strings with their own storage, because argv consists of pointers to writable characters and
    // string literals are not writable. The count of 5 passed below leaves out the null pointer.
    std::string a0 = "prog", a1 = "--opt", a2 = "--next", a3 = "--opt=x=y", a4 = "--opt=";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
    std::string value;

    int index = 1;
    ASSERT_TRUE(take_option_value(argv[1], index, 5, argv, value));
    EXPECT_EQ(value, "--next");
    // The index now stands on the argument that was used as the value, so a loop that increments
    // it goes on with the one after. "--next" is taken although it looks like an option.
    EXPECT_EQ(index, 2);

    index = 3;
    ASSERT_TRUE(take_option_value(argv[3], index, 5, argv, value));
    EXPECT_EQ(value, "x=y");
    EXPECT_EQ(index, 3) << "the '=' form consumes no further argument";

    index = 4;
    ASSERT_TRUE(take_option_value(argv[4], index, 5, argv, value));
    // An empty value after '=' still counts as given: the call returns true, and judging the empty
    // text is left to the caller.
    EXPECT_EQ(value, "");

    index = 1;
    value = "unchanged";
    // The count of 2 makes "--opt" the last argument even though argv[2] holds a string, so the
    // function has to go by the count and not look for the null pointer.
    EXPECT_FALSE(take_option_value(argv[1], index, 2, argv, value));
    EXPECT_EQ(index, 1);
}
