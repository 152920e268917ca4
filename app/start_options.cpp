// The program's own options.
#include "app/start_options.h"

#include <cctype>

#include "stats/sampling.h"

namespace {

// A whole number 1..kMaxTopLimit in plain decimal digits, nothing before or after.
bool top_value(const std::string& text, int& value) {
    if (text.empty() || text.size() > 3) return false;
    int n = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > kMaxTopLimit) return false;
    value = n;
    return true;
}

} // namespace

bool parse_start_options(const std::vector<std::string>& args, StartOptions& out,
                         std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--logic") break;
        if (arg == "--no-window") {
            out.no_window = true;
        } else if (arg == "--all") {
            out.show_all = true;
        } else if (arg == "--top" || arg.rfind("--top=", 0) == 0) {
            std::string value;
            if (arg == "--top") {
                if (i + 1 >= args.size()) {
                    error = "--top needs a number of rows (1..128)";
                    return false;
                }
                value = args[++i];
            } else {
                value = arg.substr(6);
            }
            if (!top_value(value, out.top)) {
                error = "invalid --top '" + value + "' (want a whole number 1..128)";
                return false;
            }
        } else if (arg == "--scale") {
            if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) ++i;
        } else if (arg.rfind("--scale=", 0) == 0) {
            // judged with the window's size
        } else if (arg.rfind("--", 0) == 0) {
            error = "unknown option " + arg;
            return false;
        }
        // Other words are left alone, as they always were.
    }
    return true;
}
