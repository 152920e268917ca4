// The log's "sample" row.
#include "common/sample_row.h"

#include <mutex>

#include "common/event_log.h"
#include "common/socket_count.h"

// Counts the sockets with log_mutex already held, then writes the row under it.
void write_sample_row() {
    std::lock_guard<std::mutex> lock(log_mutex);
    write_row(count_sockets(), "sample");
}
