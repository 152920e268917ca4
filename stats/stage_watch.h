// The stages beyond the device across the samples of a watch: the previous reading, the
// samples the verdict looks back over, each stage's history for the graph, and the latest
// lines. Main thread only.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "stats/sampling.h"
#include "stats/stages.h"
#include "stats/verdict.h"

// The stages the graph can draw a line for, beside the device drops and softnet it always has.
enum class GraphStage { UdpReceive, UdpSend, TcpListen, TcpBacklog, Conntrack, Count };

struct StageHistory {
    const char* name;           // the graph legend's text
    std::vector<double> values; // packets lost per second, oldest first, at most kHistoryLength
};

struct StageWatch {
    StageReading previous;
    bool have_previous = false;
    std::deque<VerdictSample> recent;
    std::vector<StageHistory> histories; // in GraphStage order
    std::vector<std::string> lines;      // the report's stage lines of the latest sample
    std::string verdict;                 // its verdict line
    std::string panel;                   // its figures in one line for the window
    StageWatch();
};

// The process's one watch of the stages.
StageWatch& stage_watch();

// One sample: the figures of `fresh` against the previous reading, `seconds` apart; `losses`
// (the interfaces' own, for the verdict) are joined by the stages'. Fills the lines, the verdict
// and one value of each history (`history_length` kept), and keeps `fresh` as the previous
// reading.
void sample_stages(StageWatch& watch, const StageReading& fresh, double seconds,
                   std::vector<StageLoss> losses, std::size_t history_length);

// The stage's loss rate in one sample's figures, for the graph (listen: the larger of the
// drops and the overflows; conntrack: drop and insert_failed).
double graph_stage_rate(const StageFigures& f, GraphStage stage);

// A new watch: no previous reading, no samples, empty histories and lines.
void reset_stage_watch(StageWatch& watch);

// A new watch from its first reading, which the first sample is compared with.
void start_stage_watch(StageWatch& watch, const StageReading& first);

// The interfaces' losses in one sample of `seconds`, for the verdict: the receive ring
// (RX-MISS and FIFO errors), rx drop, qdisc and tx drop of each row that lost packets.
std::vector<StageLoss> interface_losses(const std::vector<InterfaceRow>& rows, double seconds);

// True when the history held a loss, so the graph gives the stage a line.
bool stage_dropped(const StageHistory& history);
