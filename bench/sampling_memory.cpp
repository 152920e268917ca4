// Memory harness: 100,000 samples of the maths and the view refresh on changing made-up
// readings; prints the resident set size after the first samples and at the end.
#include <cstdio>
#include <cstring>
#include <vector>

#include "stats/monitor_view.h"
#include "app/view_loader.h"
#include "stats/watch.h"

namespace {

// Scans the kernel's status text line by line until the VmRSS line parses. The result stays -1
// when the file cannot be opened or no line matches, so a failed reading cannot pass for a size.
long resident_kib() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
    std::fclose(f);
    return kib;
}

} // namespace

int main() {
    constexpr int kSamples = 100000;
    constexpr int kEarly = 200;
    // More interfaces than the table shows rows.
    constexpr int kInterfaces = 300;
    std::vector<InterfaceStats> fresh(kInterfaces);
    for (int i = 0; i < kInterfaces; ++i) {
        std::snprintf(fresh[static_cast<size_t>(i)].name, sizeof fresh[0].name, "if%03d", i);
        fresh[static_cast<size_t>(i)].ifindex = i + 1;
    }

    MonitorState& state = monitor_state();
    monitor_view().show_all = true;
    monitor_view().top_text = "128";
    long early = 0;
    SoftnetReading net_prev{0, 0, true};
    for (int n = 0; n < kSamples; ++n) {
        // A changing table: counters rise, some fall back, interfaces come and go.
        const int count = kInterfaces - n % 17;
        // The count swings between 300 and 284 (n % 17 is at most 16). Rows past it keep their
        // counters untouched and come back later with the values they left with.
        for (int i = 0; i < count; ++i) {
            InterfaceStats& r = fresh[static_cast<size_t>(i)];
            r.rx_dropped += static_cast<uint64_t>((n + i) % 5);
            r.qdisc_drops += static_cast<uint64_t>(i % 3);
            // A counter that falls back: for i = 0 it is zeroed at n = 0, climbs to 96 by n = 96
            // and drops to 0 at n = 97.
            if ((n + i) % 97 == 0)
                r.tx_dropped = 0;
            else
                r.tx_dropped += 1;
        }
        const SoftnetReading net_fresh{net_prev.dropped + n % 4, net_prev.squeezed + 1, true};
        SampleFigures f =
            compute_sample(state.snapshot.data(), static_cast<int>(state.snapshot.size()),
                           fresh.data(), count, net_prev, net_fresh);
        apply_sample(state, f);
        // The snapshot is replaced only after compute_sample has read it as the previous table;
        // done earlier, each table would be compared with itself. It holds just the `count` rows
        // of this sample.
        state.snapshot.assign(fresh.begin(), fresh.begin() + count);
        net_prev = net_fresh;
        load_view_from_state();
        // Taken once, after sample 200, so memory claimed by the first samples is already in the
        // baseline.
        if (n + 1 == kEarly) early = resident_kib();
    }
    const long end = resident_kib();
    std::printf("samples=%d rss_after_%d_kib=%ld rss_at_end_kib=%ld growth_kib=%ld ratio=%.3f\n",
                kSamples, kEarly, early, end, end - early,
                early > 0 ? static_cast<double>(end) / static_cast<double>(early) : 0.0);
    std::printf("history_lengths=%zu/%zu list_rows=%zu total_drops=%llu\n",
                state.drop_history.size(), state.softnet_history.size(),
                monitor_view().list_rows.size(),
                static_cast<unsigned long long>(state.total_drops));
    // The status is 0 whatever the growth; the verdict has to come from the printed figures.
    return 0;
}
