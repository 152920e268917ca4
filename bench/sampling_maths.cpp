// Benchmark of one sample's maths on tables of 128 and 1000 interfaces, against the copy of one
// table as a floor measured in the same run. The budget is 50 microseconds per sample at 128
// interfaces, and grows with the table.
#include <cstdio>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "stats/report.h"
#include "stats/sampling.h"

namespace {

struct Tables {
    std::vector<InterfaceStats> prev, fresh;

    explicit Tables(int n) : prev(static_cast<size_t>(n)), fresh(static_cast<size_t>(n)) {
        for (int i = 0; i < n; ++i) {
            // The fresh table lists the interfaces in another order, as a re-listing may.
            InterfaceStats& p = prev[static_cast<size_t>(i)];
            InterfaceStats& f = fresh[static_cast<size_t>((i * 37) % n)];
            std::snprintf(p.name, sizeof p.name, "veth%03dab", i);
            std::memcpy(f.name, p.name, sizeof p.name);
            p.ifindex = f.ifindex = i + 1;
            p.tx_queue_len = f.tx_queue_len = 1000;
            p.rx_dropped = 1000u * i;
            f.rx_dropped = p.rx_dropped + i % 7;
            p.tx_dropped = 10u * i;
            f.tx_dropped = p.tx_dropped + i % 3;
            p.qdisc_drops = 5u * i;
            f.qdisc_drops = p.qdisc_drops + i % 5;
            f.qdisc_backlog = 1514u * (i % 4);
        }
    }
};

const Tables& tables(int n) {
    static Tables small(128), large(1000);
    return n == 128 ? small : large;
}

// One live sample's maths without the readers, the report and the window: compare, rank,
// select, fold into the state and keep the fresh table. With `texts`, also the list's texts of
// the shown rows, as the view refresh formats them.
void sample_maths(benchmark::State& st, bool texts) {
    const int n = static_cast<int>(st.range(0));
    const Tables& t = tables(n);
    MonitorState* state = new MonitorState;
    const SoftnetReading prev_net{100, 10, true}, fresh_net{104, 11, true};
    for (auto _ : st) {
        SampleFigures f = compute_sample(t.prev.data(), n, t.fresh.data(), n, prev_net, fresh_net);
        std::vector<InterfaceRow> shown = select_rows(f.rows, 20, false);
        apply_sample(*state, std::move(f));
        state->snapshot = t.fresh;
        if (texts)
            for (const InterfaceRow& r : shown)
                benchmark::DoNotOptimize(list_cells(r));
        benchmark::DoNotOptimize(shown.data());
    }
    st.counters["budget_us"] = 50.0 * n / 128;
    delete state;
}

void BM_SampleMaths(benchmark::State& st) {
    sample_maths(st, false);
}
BENCHMARK(BM_SampleMaths)->Arg(128)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_SampleMathsAndListTexts(benchmark::State& st) {
    sample_maths(st, true);
}
BENCHMARK(BM_SampleMathsAndListTexts)->Arg(128)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Floor: the one copy of the table that every sample makes anyway.
void BM_TableCopyFloor(benchmark::State& st) {
    const Tables& t = tables(static_cast<int>(st.range(0)));
    std::vector<InterfaceStats> copy(t.fresh.size());
    for (auto _ : st) {
        std::memcpy(copy.data(), t.fresh.data(), copy.size() * sizeof copy[0]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TableCopyFloor)->Arg(128)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
