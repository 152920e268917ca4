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
    bool told_loss = false;      // a lost row has been said on standard error
    bool told_lock = false;      // a row written without another process's lock has been said
    unsigned long lost_rows = 0; // rows that could not be written whole
    std::string path;
    std::string app;
    std::vector<std::string> columns;
    bool closed = true;

    EventLog() = default;
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;
    ~EventLog();
};

// How long a row waits for another process's lock on the log: instances of the program hold it
// only for a write, and nothing else may hold up the sampling.
constexpr int kRowLockWaitMs = 20;

// The process-wide log, open from start-up until the run ends.
extern EventLog event_log;

// Held by whoever writes a row while other threads may be running.
extern std::mutex log_mutex;

// "timestamp,app,event" followed by ",column" for each extra column.
std::string log_header(const std::vector<std::string>& columns);

// Opens `path` for appending, writing the header unless the file already starts with it.
// Returns false with `error` set when the file has another first line (the file is left alone;
// the line is quoted only when it looks like a CSV header: short, printable, comma-separated
// names; otherwise the file is said not to be a log of this application), when the path goes
// through another user's symbolic link in a sticky directory that others may write (see
// check_path_links; the error says so), or when it cannot be opened; the log then stays closed. The
// header is checked and written under an exclusive flock, so instances started together write it
// once. A path that names neither a regular file nor a directory (a FIFO, a pipe, a terminal) is
// never read: it is opened without blocking, refused when nothing reads it, and written as a fresh
// log.
bool open_log(EventLog& log, const std::string& path, const std::string& app,
              const std::vector<std::string>& columns, std::string& error);
bool open_log(const std::string& path, const std::string& app,
              const std::vector<std::string>& columns, std::string& error);

// Appends one row: UTC timestamp, app, `event`, then `values` matched to the columns by
// position (missing ones empty, extra ones dropped), with one write under the file's flock.
// When that write fails or comes up short, a regular file is cut back to its length before the
// row, so it only ever holds whole rows; the first such loss is said on standard error with its
// reason, and every one is counted in `lost_rows`. Another process that holds the lock delays a
// row by at most kRowLockWaitMs: the row is then written without the lock (its one write keeps
// it whole), which is said once on standard error. Does nothing while the log has no file. The
// caller holds `log_mutex`.
void write_row(EventLog& log, const std::vector<std::string>& values, const char* event);
void write_row(const std::vector<std::string>& values, const char* event);

// Takes `log_mutex`; if the log is open, writes the "shutdown" row and closes the file.
// Later calls do nothing.
void close_with_shutdown(EventLog& log);
void close_with_shutdown();

// Creates the missing directories leading to the file `path`, ignoring failures.
void create_parent_dirs(const std::string& path);
