// libFuzzer target: arbitrary bytes, split at NUL bytes, as the command line of sluicemon.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include "app/headless.h"
#include "common/options.h"
#include "common/render_mode.h"
#include "common/rounded_style.h"
#include "common/theme.h"

namespace {

// Turns the input into an argument list for parse_common_options and traps when the result code or
// the accepted options break the expected bounds. LLVMFuzzerInitialize runs first and sets up the
// descriptors and the environment. Each run silences the parser through them and resets the global
// look and render mode at its end, so that the next input starts afresh.
int null_fd = -1;
int saved_out = -1;
int saved_err = -1;

const std::vector<std::string> kLogColumns = {"tcp_sockets", "udp_sockets"};

void check(bool ok) {
    // Unlike assert, this still stops the process when NDEBUG is defined.
    if (!ok) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The parser's own output is noise here; sanitizer reports keep the real standard error.
    null_fd = open("/dev/null", O_WRONLY);
    saved_out = dup(1);
    saved_err = dup(2);
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(saved_err)));
    unsetenv("FENNEL_THEME");
    unsetenv("FENNEL_ROUNDED");
    // The setting is cached, so unsetting the variable alone might not take effect.
    reread_rounded_env();
    unsetenv("FENNEL_RENDER_MODE");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> storage = {"sluicemon"};
    if (size > 0) {
        storage.emplace_back();
        for (size_t i = 0; i < size; ++i) {
            // The bytes "-a", NUL give "-a" and an empty argument; an empty input leaves the
            // program name alone.
            if (data[i] == 0)
                storage.emplace_back();
            else
                storage.back().push_back(static_cast<char>(data[i]));
        }
    }
    std::vector<char*> argv;
    // Pointers are taken only once storage is complete, since a growing vector moves its strings.
    for (std::string& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    fflush(stdout);
    fflush(stderr);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    CommonOptions out;
    const int result =
        parse_common_options(static_cast<int>(storage.size()), argv.data(), "sluicemon", "1.0.0",
                             kAppHelp, {kNoWindowOption}, kLogColumns, out);
    // Flushed while 1 and 2 still lead to /dev/null, or buffered parser output would reach the
    // real ones.
    fflush(stdout);
    fflush(stderr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);

    check(result == 0 || result == 1 || result == 2);
    if (result == 0) {
        check(out.interval_seconds > 0 && !std::isnan(out.interval_seconds));
        // The sizes go together: 0 x 600 traps.
        check((out.width == 0 && out.height == 0) ||
              (out.width >= 200 && out.width <= 7680 && out.height >= 150 && out.height <= 4320));
        check(out.theme == current_theme);
        check(rounded_style.enabled == (out.theme != nullptr));
        // storage also counts the program name, hence strictly less.
        check(out.app_args.size() < storage.size());
    }

    current_theme = nullptr;
    rounded_style = RoundedStyle{};
    reset_render_mode();
    return 0;
}
