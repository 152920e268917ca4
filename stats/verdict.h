// The verdict: one line naming the stage and place that lost most packets over the last few
// samples, its rate and the first thing that helps there.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "stats/stages.h"

// Where on its way a packet was lost, in the order a received packet meets them, then the way
// out. Among equal losses the earlier stage is named.
enum class LossStage {
    Ring,       // the card's receive ring (rx_missed_errors, FIFO errors)
    RxDrop,     // the driver and the stack (rx_dropped)
    Softnet,    // a CPU's input backlog
    Conntrack,  // the connection tracking table
    TcpListen,  // a listener's accept queue
    TcpBacklog, // a socket's backlog while its owner holds it
    UdpReceive, // a UDP socket's receive buffer
    UdpSend,    // a UDP socket's send buffer
    Qdisc,      // a queueing discipline on the way out
    TxDrop,     // the driver refused to send (tx_dropped)
};

// The stage's name as the verdict says it ("softnet", "udp receive buffer").
const char* loss_stage_name(LossStage stage);
// What fills it and the first thing that helps, as the README's table says it.
const char* loss_stage_advice(LossStage stage);

// Packets lost at one stage and place (an interface, "cpu 1", or empty) in one sample.
struct StageLoss {
    LossStage stage = LossStage::Ring;
    std::string place;
    double packets = 0.0;
};

struct VerdictSample {
    double seconds = 1.0;
    std::vector<StageLoss> losses;
};

// How many samples the verdict looks back over.
constexpr std::size_t kVerdictSamples = 5;

// Appends a sample, keeping the last kVerdictSamples.
void push_verdict_sample(std::deque<VerdictSample>& recent, VerdictSample sample);

// The stage losses of one sample's stage figures: softnet per CPU that dropped, conntrack
// (drop and insert_failed: early_drop evicts an older flow and lets the packet in), the TCP
// listen queues (ListenDrops, which include the overflows), the TCP backlog, both UDP buffers.
std::vector<StageLoss> stage_losses(const StageFigures& f);

// "verdict: losing 965/s at softnet, cpu 1: the CPU's backlog is full; spread the load
// (RPS/RSS) or raise net.core.netdev_max_backlog": the stage and place whose packets summed over
// `recent` are largest, at that sum over the samples' seconds (a whole number from 10/s up, one
// decimal below). "verdict: no loss in the last N s" when nothing was lost, N the samples'
// seconds rounded.
std::string verdict_text(const std::deque<VerdictSample>& recent);
