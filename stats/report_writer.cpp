// The report writer: a bounded queue of whole texts and one thread that writes them.
#include "stats/report_writer.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

struct ReportWriter::Shared {
    int fd = -1;
    std::size_t max_queued = 0;
    std::mutex mutex;
    std::condition_variable changed; // a text queued, or one written or given up
    std::deque<std::string> queue;
    std::size_t queued_bytes = 0;
    bool busy = false; // a text is being written
    bool stopping = false;
    bool threaded = true; // false: no thread could be started, submit writes
    ReportOutputState state;
};

namespace {

// Writes all of `text`, or fails with the write's errno: blocking, so only the thread does it.
// A regular file is cut back to where the text began when it does not all fit.
int write_text(int fd, const std::string& text) {
    struct stat st {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const off_t start = regular ? lseek(fd, 0, SEEK_CUR) : -1;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const int error = n < 0 ? errno : EIO;
        if (regular && start >= 0 && done > 0 && ftruncate(fd, start) == 0)
            lseek(fd, start, SEEK_SET);
        return error;
    }
    return 0;
}

// Counts the outcome of one text's write; what waits is dropped once nothing gets through.
void settle(ReportWriter::Shared& s, int error) {
    if (error == 0) {
        ++s.state.written;
        return;
    }
    if (error == EPIPE)
        s.state.reader_gone = true;
    else if (s.state.error == 0)
        s.state.error = error;
    s.state.dropped += 1 + s.queue.size();
    s.queue.clear();
    s.queued_bytes = 0;
}

void run_writer(std::shared_ptr<ReportWriter::Shared> shared) {
    ReportWriter::Shared& s = *shared;
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        s.changed.wait(lock, [&] { return s.stopping || !s.queue.empty(); });
        if (s.queue.empty()) return;
        std::string text = std::move(s.queue.front());
        s.queue.pop_front();
        s.queued_bytes -= text.size();
        s.busy = true;
        lock.unlock();
        const int error = write_text(s.fd, text);
        lock.lock();
        s.busy = false;
        settle(s, error);
        s.changed.notify_all();
    }
}

} // namespace

ReportWriter::ReportWriter(int fd, std::size_t max_queued) : shared_(std::make_shared<Shared>()) {
    shared_->fd = fd;
    shared_->max_queued = max_queued;
    try {
        std::thread(run_writer, shared_).detach();
    } catch (const std::system_error&) {
        shared_->threaded = false; // no thread to be had (a process limit): writes block then
    }
}

ReportWriter::~ReportWriter() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->stopping = true;
    shared_->changed.notify_all();
}

bool ReportWriter::submit(std::string text) {
    Shared& s = *shared_;
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool failed = s.state.reader_gone || s.state.error != 0;
    const bool idle = s.queue.empty() && !s.busy;
    if (failed || (!idle && s.queued_bytes + text.size() > s.max_queued)) {
        ++s.state.dropped;
        return false;
    }
    if (!s.threaded) {
        settle(s, write_text(s.fd, text));
        return s.state.error == 0 && !s.state.reader_gone;
    }
    s.queued_bytes += text.size();
    s.queue.push_back(std::move(text));
    s.changed.notify_all();
    return true;
}

bool ReportWriter::drain(int timeout_ms) {
    Shared& s = *shared_;
    std::unique_lock<std::mutex> lock(s.mutex);
    return s.changed.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                              [&] { return s.queue.empty() && !s.busy; });
}

ReportOutputState ReportWriter::state() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    ReportOutputState state = shared_->state;
    state.waiting = shared_->queue.size() + (shared_->busy ? 1 : 0);
    return state;
}

ReportWriter& report_output() {
    static ReportWriter* writer = new ReportWriter(STDOUT_FILENO, kReportQueueBytes);
    return *writer;
}
