// The process-wide CSV event log: header check, appended rows, and one closing "shutdown" row.
#pragma once

#include <mutex>
#include <string>
#include <vector>

// One CSV log. The process has exactly one (`event_log`); tests make their own.
// Destroying a log that is still open writes its "shutdown" row (without `log_mutex`).
struct EventLog {
    int file = -1;        // descriptor opened for appending; -1 for none
    bool regular = false; // a regular file: locked while written, cut back after a failed row
    bool header_pending = false; // the header could not be written yet (a full disk)
    std::string app;
    std::vector<std::string> columns;
    bool closed = true;

    EventLog() = default;
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;
    ~EventLog();
};

// The process-wide log, open from start-up until the run ends.
extern EventLog event_log;

// Held by whoever writes a row while other threads may be running.
extern std::mutex log_mutex;

// "timestamp,app,event" followed by ",column" for each extra column.
std::string log_header(const std::vector<std::string>& columns);

// Opens `path` for appending, writing the header unless the file already starts with it.
// Returns false with `error` set when the file has another header (the file is left alone)
// or cannot be opened; the log then stays closed. The header is checked and written under an
// exclusive flock, so instances started together write it once. A path that names neither a
// regular file nor a directory (a FIFO, a pipe, a terminal) is never read: it is opened
// without blocking, refused when nothing reads it, and written as a fresh log.
bool open_log(EventLog& log, const std::string& path, const std::string& app,
              const std::vector<std::string>& columns, std::string& error);
bool open_log(const std::string& path, const std::string& app,
              const std::vector<std::string>& columns, std::string& error);

// Appends one row: UTC timestamp, app, `event`, then `values` matched to the columns by
// position (missing ones empty, extra ones dropped), with one write under the file's flock.
// When that write fails or comes up short, a regular file is cut back to its length before the
// row, so it only ever holds whole rows. Does nothing while the log has no file. The caller
// holds `log_mutex`.
void write_row(EventLog& log, const std::vector<std::string>& values, const char* event);
void write_row(const std::vector<std::string>& values, const char* event);

// Takes `log_mutex`; if the log is open, writes the "shutdown" row and closes the file.
// Later calls do nothing.
void close_with_shutdown(EventLog& log);
void close_with_shutdown();

// Creates the missing directories leading to the file `path`, ignoring failures.
void create_parent_dirs(const std::string& path);
