// The fixed synthetic run that the example button shows.
#pragma once

#include <cstdint>
#include <vector>

#include "stats/sampling.h"

// One sample of the synthetic run: its ranked rows (eth0, wlan0, lo), R, D, the softnet
// increases, and the softnet running values after it.
struct ExampleSample {
    SampleFigures figures;
    uint64_t softnet_dropped = 0;
    uint64_t softnet_squeezed = 0;
};

// The eight samples of the synthetic run; the same every time.
std::vector<ExampleSample> example_samples();
