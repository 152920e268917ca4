// The fixed synthetic run that the example button shows: eight samples of two interfaces with
// drops rising and falling again.
#include "app/example_data.h"

#include <cmath>

namespace {

// Sizes the table below: with fewer entries the rest would be zero-filled steps, and with more it
// would not compile. The closing text in show_example_data spells out 8 itself, so the two change
// together.
constexpr int kExampleSamples = 8;

// One column of the synthetic sequence.
struct ExampleStep {
    double eth0_rx, eth0_tx, wlan0_rx, wlan0_tx;
    // Increases within one step, added to running totals later, unlike the qdisc counts below.
    uint64_t softnet_dropped, softnet_squeezed;
    uint64_t eth0_backlog, wlan0_backlog;
    uint64_t eth0_qdisc_drops, wlan0_qdisc_drops; // cumulative
};

// Values go by position, in the order of the fields above. The qdisc columns must never fall from
// one step to the next, since their differences are taken unsigned and would wrap.
constexpr ExampleStep kExample[kExampleSamples] = {
    {0.5, 0.0, 0.2, 0.0, 0, 0, 1200, 400, 0, 0},
    {2.0, 0.5, 0.8, 0.2, 1, 0, 2400, 800, 1, 0},
    {8.5, 1.0, 3.0, 0.5, 3, 1, 8500, 3000, 3, 1},
    {25.0, 2.5, 10.0, 1.0, 8, 2, 25000, 10000, 8, 3},
    {60.0, 5.0, 25.0, 2.0, 20, 5, 60000, 25000, 20, 8},
    {15.0, 1.5, 6.0, 0.6, 5, 1, 15000, 6000, 23, 9},
    {3.0, 0.5, 1.2, 0.2, 1, 0, 3000, 1200, 24, 10},
    {0.8, 0.0, 0.3, 0.0, 0, 0, 800, 300, 24, 10},
};

// Rounds to the nearest integer, halves away from zero (the rates here are never negative).
uint64_t rounded(double rate) {
    return static_cast<uint64_t>(std::llround(rate));
}

// A row of the run; `qdisc_before` is its qdisc drop count of the sample before.
InterfaceRow example_row(const char* name, double rx, double tx, uint64_t backlog,
                         uint64_t qdisc_drops, uint64_t qdisc_before, uint64_t drop_total) {
    InterfaceRow row;
    row.name = name;
    row.tx_queue_len = 1000;
    row.rx_drop_rate = rx;
    row.tx_drop_rate = tx;
    row.qdisc_backlog = backlog;
    row.qdisc_drops = qdisc_drops;
    row.drop_total = drop_total;
    // The plain difference serves as a per-second rate, so each step stands for one second.
    row.qdisc_drop_rate = static_cast<double>(qdisc_drops - qdisc_before);
    // Each rate is rounded by itself: eth0 in the third step gives 9 + 1 + (3 - 1) = 12, though
    // its rates add up to 11.5.
    row.drop_increase = rounded(rx) + rounded(tx) + (qdisc_drops - qdisc_before);
    return row;
}

} // namespace

std::vector<ExampleSample> example_samples() {
    // Counts from before the run, so the first sample already shows totals above zero.
    uint64_t eth0_rx = 1000, eth0_tx = 500, wlan0_rx = 200, wlan0_tx = 100;
    uint64_t softnet_dropped = 5000, softnet_squeezed = 120;
    uint64_t eth0_qdisc_before = 0, wlan0_qdisc_before = 0;

    std::vector<ExampleSample> samples;
    for (const ExampleStep& step : kExample) {
        // Rounded one by one to match the rows' increases: the third step gives 9 + 1 + 3 + 1 =
        // 14, where rounding the sum would give 13.
        const uint64_t rounded_sum = rounded(step.eth0_rx) + rounded(step.eth0_tx) +
                                     rounded(step.wlan0_rx) + rounded(step.wlan0_tx);
        eth0_rx += rounded(step.eth0_rx);
        eth0_tx += rounded(step.eth0_tx);
        wlan0_rx += rounded(step.wlan0_rx);
        wlan0_tx += rounded(step.wlan0_tx);
        softnet_dropped += step.softnet_dropped;
        softnet_squeezed += step.softnet_squeezed;

        ExampleSample sample;
        SampleFigures& f = sample.figures;
        // The device totals already include this step: the first sample's total is 0 + 1001 + 500
        // + 60 = 1561.
        f.rows.push_back(example_row("eth0", step.eth0_rx, step.eth0_tx, step.eth0_backlog,
                                     step.eth0_qdisc_drops, eth0_qdisc_before,
                                     step.eth0_qdisc_drops + eth0_rx + eth0_tx + 60));
        f.rows.push_back(example_row("wlan0", step.wlan0_rx, step.wlan0_tx, step.wlan0_backlog,
                                     step.wlan0_qdisc_drops, wlan0_qdisc_before,
                                     step.wlan0_qdisc_drops + wlan0_rx + wlan0_tx + 15));
        f.rows.push_back(example_row("lo", 0.0, 0.0, 0, 0, 0, 0));
        rank_rows(f.rows);
        f.device_rate = step.eth0_rx + step.eth0_tx + step.wlan0_rx + step.wlan0_tx;
        f.qdisc_rate = static_cast<double>((step.eth0_qdisc_drops - eth0_qdisc_before) +
                                           (step.wlan0_qdisc_drops - wlan0_qdisc_before));
        // Softnet drops stay out of this sum and have their own rate. The third step gives 13 + 3
        // = 16.
        f.drop_rate = f.device_rate + f.qdisc_rate;
        f.drop_increase = rounded_sum + (step.eth0_qdisc_drops - eth0_qdisc_before) +
                          (step.wlan0_qdisc_drops - wlan0_qdisc_before);
        f.softnet_dropped_increase = step.softnet_dropped;
        f.softnet_squeezed_increase = step.softnet_squeezed;
        f.softnet_rate = static_cast<double>(step.softnet_dropped);
        // Moved on only after the rows and sums above have taken their differences.
        eth0_qdisc_before = step.eth0_qdisc_drops;
        wlan0_qdisc_before = step.wlan0_qdisc_drops;
        sample.softnet_dropped = softnet_dropped;
        sample.softnet_squeezed = softnet_squeezed;
        // `f` refers into `sample`, so every figure must be set before this move.
        samples.push_back(std::move(sample));
    }
    return samples;
}
