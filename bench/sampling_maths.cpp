// Benchmark of one sample's maths on full tables of 128 interfaces, against the block copy of
// one table as a floor measured in the same run. The budget is 50 microseconds per sample.
#include <cstdio>
#include <cstring>

#include <benchmark/benchmark.h>

#include "stats/report.h"
#include "stats/sampling.h"

namespace {

struct Tables {
    InterfaceStats prev[kMaxInterfaces] = {};
    InterfaceStats fresh[kMaxInterfaces] = {};

    Tables() {
        for (int i = 0; i < kMaxInterfaces; ++i) {
            // The fresh table lists the interfaces in another order, as a re-listing may.
            InterfaceStats& p = prev[i];
            InterfaceStats& f = fresh[(i * 37) % kMaxInterfaces];
            std::snprintf(p.name, sizeof p.name, "veth%03dab", i);
            std::memcpy(f.name, p.name, sizeof p.name);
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

const Tables& tables() {
    static Tables t;
    return t;
}

// One live sample's maths without the readers, the report and the window: compare, rank,
// select, fold into the state and keep the fresh table. With `texts`, also the list's texts of
// the shown rows, as the view refresh formats them.
void sample_maths(benchmark::State& st, bool texts) {
    const Tables& t = tables();
    MonitorState* state = new MonitorState;
    const SoftnetReading prev_net{100, 10, true}, fresh_net{104, 11, true};
    for (auto _ : st) {
        SampleFigures f =
            compute_sample(t.prev, kMaxInterfaces, t.fresh, kMaxInterfaces, prev_net, fresh_net);
        std::vector<InterfaceRow> shown = select_rows(f.rows, 20, false);
        apply_sample(*state, std::move(f));
        std::memcpy(state->snapshot, t.fresh, sizeof state->snapshot);
        if (texts)
            for (const InterfaceRow& r : shown)
                benchmark::DoNotOptimize(list_cells(r));
        benchmark::DoNotOptimize(shown.data());
    }
    st.counters["budget_us"] = 50;
    delete state;
}

void BM_SampleMaths128(benchmark::State& st) {
    sample_maths(st, false);
}
BENCHMARK(BM_SampleMaths128)->Unit(benchmark::kMicrosecond);

void BM_SampleMathsAndListTexts128(benchmark::State& st) {
    sample_maths(st, true);
}
BENCHMARK(BM_SampleMathsAndListTexts128)->Unit(benchmark::kMicrosecond);

// Floor: the one block copy of a 128-record table that every sample makes anyway.
void BM_TableCopyFloor(benchmark::State& st) {
    const Tables& t = tables();
    static InterfaceStats copy[kMaxInterfaces];
    for (auto _ : st) {
        std::memcpy(copy, t.fresh, sizeof copy);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TableCopyFloor)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
