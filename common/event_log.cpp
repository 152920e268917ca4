// CSV event log: opening rules, row writer and the closing "shutdown" row.
#include "common/event_log.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <sys/stat.h>

EventLog event_log;
std::mutex log_mutex;

namespace {

// Longest first line read back for the header check.
constexpr size_t kMaxHeaderLine = 4095;

void append_row(std::string& row, const EventLog& log, const std::vector<std::string>& values,
                const char* event) {
    char stamp[32];
    time_t now = time(nullptr);
    tm utc{};
    gmtime_r(&now, &utc);
    if (strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0) stamp[0] = '\0';
    row += stamp;
    row += ',';
    row += log.app;
    row += ',';
    row += event;
    for (size_t i = 0; i < log.columns.size(); ++i) {
        row += ',';
        if (i < values.size()) row += values[i];
    }
    row += '\n';
}

// Writes the shutdown row and closes the file; the caller decides about the mutex.
void shut_down(EventLog& log) {
    if (!log.file || log.closed) return;
    write_row(log, {}, "shutdown");
    fclose(log.file);
    log.file = nullptr;
    log.closed = true;
}

struct FirstLine {
    bool present = false;   // a first line could be read
    std::string text;       // without its trailing CR and LF characters
    bool ends_in_lf = true; // the file is empty or its last byte is a line feed
};

FirstLine read_first_line(const std::string& path) {
    FirstLine first;
    FILE* f = fopen(path.c_str(), "re");
    if (!f) return first;
    int c = 0;
    while (first.text.size() < kMaxHeaderLine && (c = getc(f)) != EOF) {
        first.present = true;
        if (c == '\n') break;
        first.text.push_back(static_cast<char>(c));
    }
    if (first.present) {
        while (!first.text.empty() && (first.text.back() == '\r' || first.text.back() == '\n'))
            first.text.pop_back();
        // A last line without its line feed would swallow the first appended row.
        if (fseek(f, -1, SEEK_END) == 0) first.ends_in_lf = getc(f) == '\n';
    }
    fclose(f);
    return first;
}

} // namespace

EventLog::~EventLog() {
    shut_down(*this);
}

std::string log_header(const std::vector<std::string>& columns) {
    std::string header = "timestamp,app,event";
    for (const std::string& column : columns)
        header += "," + column;
    return header;
}

void create_parent_dirs(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return;
    std::string prefix;
    for (size_t i = 0; i <= slash; ++i) {
        if (i == slash || path[i] == '/') {
            if (!prefix.empty() && prefix != ".") mkdir(prefix.c_str(), 0777);
            prefix += '/';
        } else {
            prefix += path[i];
        }
    }
}

bool open_log(EventLog& log, const std::string& path, const std::string& app,
              const std::vector<std::string>& columns, std::string& error) {
    log.app = app;
    log.columns = columns;
    create_parent_dirs(path);

    const std::string header = log_header(columns);
    FirstLine first = read_first_line(path);
    if (first.present && first.text != header) {
        // The message is printed as a C string: a NUL byte in the line would cut it short.
        const std::string quoted = first.text.substr(0, first.text.find('\0'));
        error = "logging file " + path + " exists with different header '" + quoted +
                "', expected '" + header + "'; refusing to append/truncate";
        return false;
    }

    FILE* f = fopen(path.c_str(), "ae");
    if (!f) {
        error = "cannot open logging file " + path + ": " + strerror(errno);
        return false;
    }
    log.file = f;
    log.closed = false;
    if (!first.present) {
        fputs((header + "\n").c_str(), f);
        fflush(f);
    } else if (!first.ends_in_lf) {
        fputc('\n', f);
        fflush(f);
    }
    return true;
}

bool open_log(const std::string& path, const std::string& app,
              const std::vector<std::string>& columns, std::string& error) {
    return open_log(event_log, path, app, columns, error);
}

void write_row(EventLog& log, const std::vector<std::string>& values, const char* event) {
    if (!log.file) return;
    std::string row;
    append_row(row, log, values, event);
    // One write per row, so a row reaches the file whole or not at all as far as stdio goes.
    fwrite(row.data(), 1, row.size(), log.file);
    fflush(log.file);
}

void write_row(const std::vector<std::string>& values, const char* event) {
    write_row(event_log, values, event);
}

void close_with_shutdown(EventLog& log) {
    std::lock_guard<std::mutex> lock(log_mutex);
    shut_down(log);
}

void close_with_shutdown() {
    close_with_shutdown(event_log);
}
