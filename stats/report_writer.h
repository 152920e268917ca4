// Standard output that can never hold the program up: whole reports queued within a bound and
// written by a thread of their own, dropped whole when the reader falls behind.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

// What happened to the output so far.
struct ReportOutputState {
    unsigned long written = 0; // texts written whole
    unsigned long dropped = 0; // texts dropped whole because the queue was full
    bool reader_gone = false;  // a write failed with EPIPE: nothing reads the output any more
    int error = 0;             // errno of the first write that failed otherwise (ENOSPC, EIO)
    unsigned long waiting = 0; // texts queued or being written right now
};

// Writes texts to one descriptor from a thread of its own, so that a reader that stops reading
// (a terminal after Ctrl-S, a pipe nobody reads) or a write that fails slowly never holds the
// caller: submit only queues. At most `max_queued` bytes wait; a text that does not fit is
// dropped whole and counted (a text submitted while nothing waits is always taken, however
// long). Each text is written to its end before the next begins, so the output holds only whole
// texts, except the one being written when the process ends. When a write to a regular file
// fails part way (a full disk), the file is cut back to where that text began. After the reader
// has gone or a write has failed, later texts are dropped too (and counted). When no thread can
// be started, texts are written by the caller. Thread-safe.
class ReportWriter {
  public:
    ReportWriter(int fd, std::size_t max_queued);
    // The thread is left to end with the process if it is blocked in a write; it owns what it
    // shares with this object.
    ~ReportWriter();
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    // Queues `text` (one whole report); false when it was dropped. Never blocks on the output.
    bool submit(std::string text);
    // Waits up to `timeout_ms` for everything queued to be written (or to fail); true when
    // nothing is left waiting or being written.
    bool drain(int timeout_ms);
    ReportOutputState state() const;

    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
};

// The bound on what waits for standard output: several reports of a host with a thousand
// interfaces.
constexpr std::size_t kReportQueueBytes = 1u << 20;

// The process's writer on standard output, made on first use and never destroyed (texts may
// still be written while exit handlers run).
ReportWriter& report_output();
