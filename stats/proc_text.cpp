// Whole proc files as text, split into lines and words, for the readers of the stack's tables.
#include "stats/proc_text.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Loads a file below a given root into a string, cuts text into lines and words, and turns one
// word into a number. Both splitters return views into the text they are given and copy nothing,
// so that text must stay alive and unchanged while its lines or words are in use. The functions
// share no state.
bool read_root_text(const std::string& root, const char* rel, std::string& out) {
    out.clear();
    std::string path = root;
    // An empty root becomes "/", so `rel` is then looked up from the top of the file system.
    if (path.empty() || path.back() != '/') path += '/';
    path += rel;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Proc files are made afresh by each read call, in pieces of up to a page: read to the end.
    char buf[8192];
    bool ok = true;
    // The size is tested before a read, so the last one can overshoot the limit by almost a
    // buffer; the resize below trims that.
    while (out.size() < kProcTextMax) {
        const ssize_t got = read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        out.append(buf, static_cast<std::size_t>(got));
    }
    close(fd);
    if (out.size() > kProcTextMax) out.resize(kProcTextMax);
    // Text read before an error is dropped, so a partial table is not taken for a whole one.
    if (!ok) out.clear();
    return ok;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    // An empty line inside the text is kept, but a final '\n' adds none: "a\n\nb\n" gives "a", ""
    // and "b".
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            lines.push_back(text);
            break;
        }
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        std::size_t end = pos;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        // Blanks at the end of the line leave `end` equal to `pos`, and no empty word is added.
        if (end > pos) words.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

bool word_u64(std::string_view word, unsigned base, uint64_t& value) {
    if (word.empty()) return false;
    uint64_t v = 0;
    for (const char c : word) {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0) return false;
        // Tested before multiplying, since unsigned overflow would wrap silently. In base 10 with
        // v = 1844674407370955161, a digit 5 still fits and a 6 is refused.
        if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / base) return false;
        v = v * base + static_cast<uint64_t>(d);
    }
    value = v;
    return true;
}
