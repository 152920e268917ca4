// CSV event log: opening rules, row writer and the closing "shutdown" row.
#include "common/event_log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/safe_path.h"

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

// How long the header check at opening waits for another process's lock on the log before it
// goes ahead without it (rows wait kRowLockWaitMs); the one write per row keeps rows whole even
// then.
constexpr int kOpenLockWaitMs = 2000;

// True once the lock is held; false after `wait_ms` (or at once on an error other than a lock
// held elsewhere).
bool lock_log(int fd, int wait_ms) {
    for (int waited = 0, pause = 1;; waited += pause, pause = std::min(pause * 2, 10)) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= wait_ms) return false;
        poll(nullptr, 0, std::min(pause, wait_ms - waited));
    }
}

// Appends `text` with one write. When a regular file's write fails or comes up short (a full
// disk), the file is cut back to its length before, so no half row is left to glue onto the
// next one. A FIFO or terminal takes a row this short whole or not at all. The caller holds
// the file's lock, if it could get it.
bool write_whole(const EventLog& log, const std::string& text) {
    struct stat before {};
    const bool sized = log.regular && fstat(log.file, &before) == 0;
    ssize_t written = 0;
    do
        written = write(log.file, text.data(), text.size());
    while (written < 0 && errno == EINTR);
    if (written == static_cast<ssize_t>(text.size())) return true;
    const int write_errno = written < 0 ? errno : 0;
    if (sized) {
        int ignored = ftruncate(log.file, before.st_size);
        (void)ignored;
    }
    errno = write_errno;
    return false;
}

// The first lost row is said, with why; later ones are only counted.
void note_loss(EventLog& log, int error_number) {
    ++log.lost_rows;
    if (log.told_loss) return;
    log.told_loss = true;
    const char* why = error_number == 0        ? "a short write"
                      : error_number == EAGAIN ? "its reader is not keeping up"
                      : error_number == EPIPE  ? "its reader has gone"
                                               : strerror(error_number);
    std::fprintf(stderr, "%s: rows of the log %s are being lost: %s\n", log.app.c_str(),
                 log.path.c_str(), why);
}

// write_whole under the file's lock, so that the length read before the write is still the
// file's length when a short write is cut away. A header that did not fit at opening goes
// first, in the same write, while the file is still empty.
void append_whole(EventLog& log, const std::string& text) {
    const bool locked = log.regular && lock_log(log.file, kRowLockWaitMs);
    if (log.regular && !locked && !log.told_lock) {
        log.told_lock = true;
        std::fprintf(stderr,
                     "%s: the log %s is locked by another process; rows are written without "
                     "waiting for it\n",
                     log.app.c_str(), log.path.c_str());
    }
    struct stat st {};
    if (log.header_pending && fstat(log.file, &st) == 0 && st.st_size != 0)
        log.header_pending = false; // another instance has written it meanwhile
    errno = 0;
    bool ok = false;
    if (!log.header_pending)
        ok = write_whole(log, text);
    else if ((ok = write_whole(log, log_header(log.columns) + "\n" + text)))
        log.header_pending = false;
    if (!ok) note_loss(log, errno);
    if (locked) flock(log.file, LOCK_UN);
}

// Writes the shutdown row and closes the file; the caller decides about the mutex.
void shut_down(EventLog& log) {
    if (log.file < 0 || log.closed) return;
    write_row(log, {}, "shutdown");
    close(log.file);
    log.file = -1;
    log.closed = true;
}

struct FirstLine {
    bool present = false;   // a first line could be read
    std::string text;       // without its trailing CR and LF characters
    bool ends_in_lf = true; // the file is empty or its last byte is a line feed
};

// The first line of the regular file open on `fd`, read from its start.
FirstLine read_first_line(int fd) {
    FirstLine first;
    char buf[kMaxHeaderLine];
    const ssize_t got = pread(fd, buf, sizeof buf, 0);
    if (got <= 0) return first;
    first.present = true;
    for (ssize_t i = 0; i < got && buf[i] != '\n'; ++i)
        first.text.push_back(buf[i]);
    while (!first.text.empty() && (first.text.back() == '\r' || first.text.back() == '\n'))
        first.text.pop_back();
    // A last line without its line feed would swallow the first appended row.
    struct stat st {};
    char last = '\n';
    if (fstat(fd, &st) == 0 && st.st_size > 0 && pread(fd, &last, 1, st.st_size - 1) == 1)
        first.ends_in_lf = last == '\n';
    return first;
}

// The first line of `path` when it is a regular file that can be read; otherwise none.
FirstLine read_first_line(const std::string& path) {
    FirstLine first;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return first;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) first = read_first_line(fd);
    close(fd);
    return first;
}

// Whether a first line looks like the header of some CSV file: short, printable ASCII, names
// of letters, digits, '_', '-', '.' and blanks separated by commas. Only such a line is quoted
// back: the program is often run as root, and the first line of any other file (a password
// file) must not be shown to whoever chose the path.
bool looks_like_csv_header(const std::string& line) {
    constexpr std::size_t kLongestQuoted = 256;
    if (line.empty() || line.size() > kLongestQuoted || line.find(',') == std::string::npos)
        return false;
    bool field_empty = true;
    for (char c : line) {
        if (c == ',') {
            if (field_empty) return false;
            field_empty = true;
            continue;
        }
        const bool name_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                               (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' ||
                               c == ' ';
        if (!name_char) return false;
        field_empty = false;
    }
    return !field_empty;
}

// The refusal of a file whose first line is not the header.
std::string other_header_error(const std::string& path, const std::string& app,
                               const std::string& line, const std::string& header) {
    if (!looks_like_csv_header(line))
        return "logging file " + path + " exists and is not a " + app +
               " log (its first line is not a CSV header); refusing to append/truncate";
    return "logging file " + path + " exists with different header '" + line + "', expected '" +
           header + "'; refusing to append/truncate";
}

std::string open_error(const std::string& path, int error_number) {
    return "cannot open logging file " + path + ": " + strerror(error_number);
}

// A FIFO, pipe or terminal: opened without blocking (a FIFO that nothing reads fails at once
// with ENXIO), never read, written as a fresh log.
bool open_special(EventLog& log, const std::string& path, const std::string& header,
                  std::string& error) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = open_error(path, errno);
        return false;
    }
    log.file = fd;
    log.regular = false;
    log.closed = false;
    write_whole(log, header + "\n");
    return true;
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
    log.path = path;
    log.app = app;
    log.columns = columns;
    log.header_pending = false;
    // Another user's link in a shared sticky directory (/tmp) could point the log, appended to
    // as root, at any file.
    const PathCheck links = check_path_links(path, true);
    if (!links.allowed) {
        error = "cannot open logging file " + path + ": " + links.refusal;
        return false;
    }
    create_parent_dirs(path);
    const std::string header = log_header(columns);

    struct stat named {};
    if (stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode))
        return open_special(log, path, header, error);

    // A link that was not there when the path was walked is not followed: it appeared since.
    const int no_follow = links.last_is_link ? 0 : O_NOFOLLOW;
    const int fd =
        open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | no_follow, 0666);
    if (fd < 0) {
        const int open_errno = errno;
        const PathCheck again = check_path_links(path, true);
        if (open_errno == ELOOP && !again.allowed) {
            error = "cannot open logging file " + path + ": " + again.refusal;
            return false;
        }
        // A file that can be read but not written still shows another header first.
        const FirstLine first = read_first_line(path);
        error = first.present && first.text != header
                    ? other_header_error(path, app, first.text, header)
                    : open_error(path, open_errno);
        return false;
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        // Replaced by a FIFO or the like since it was looked at.
        close(fd);
        return open_special(log, path, header, error);
    }

    // Held while the header is checked and written: instances started together on a missing
    // log would otherwise each find it empty and each write the header.
    const bool locked = lock_log(fd, kOpenLockWaitMs);
    const FirstLine first = read_first_line(fd);
    if (first.present && first.text != header) {
        if (locked) flock(fd, LOCK_UN);
        close(fd);
        error = other_header_error(path, app, first.text, header);
        return false;
    }
    log.file = fd;
    log.regular = true;
    log.closed = false;
    if (!first.present)
        log.header_pending = !write_whole(log, header + "\n");
    else if (!first.ends_in_lf)
        write_whole(log, "\n");
    if (locked) flock(fd, LOCK_UN);
    return true;
}

bool open_log(const std::string& path, const std::string& app,
              const std::vector<std::string>& columns, std::string& error) {
    return open_log(event_log, path, app, columns, error);
}

void write_row(EventLog& log, const std::vector<std::string>& values, const char* event) {
    if (log.file < 0) return;
    std::string row;
    append_row(row, log, values, event);
    append_whole(log, row);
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
