// The stages beyond the device across the samples of a watch.
#include "stats/stage_watch.h"

#include <algorithm>
#include <iterator>

namespace {

// Turns successive stage readings into report lines, a window line, a verdict and one rate history
// per graph stage. The baseline comes from start_stage_watch or from the first sample_stages call,
// and each further sample is compared with the reading that the one before it left in the watch.
// All of this state sits in one StageWatch, so samples must arrive in time order. interface_losses
// prepares the devices' own losses, which sample_stages joins with the stages' for the verdict.
constexpr const char* kGraphNames[] = {"udp rcvbuf/s", "udp sndbuf/s", "tcp listen/s",
                                       "tcp backlog/s", "conntrack/s"};
// Ties the number of names to the enum at compile time; their order must still be kept by hand,
// because histories are indexed by the enum's value.
static_assert(std::size(kGraphNames) == static_cast<std::size_t>(GraphStage::Count));

} // namespace

StageWatch::StageWatch() {
    for (const char* name : kGraphNames)
        histories.push_back({name, {}});
}

StageWatch& stage_watch() {
    static StageWatch watch;
    return watch;
}

double graph_stage_rate(const StageFigures& f, GraphStage stage) {
    uint64_t packets = 0;
    switch (stage) {
    case GraphStage::UdpReceive:
        packets = f.udp_ok ? f.udp_rcvbuf.increase : 0;
        break;
    case GraphStage::UdpSend:
        packets = f.udp_ok ? f.udp_sndbuf.increase : 0;
        break;
    case GraphStage::TcpListen:
        // A full accept queue raises both counters, so a sum would count one packet twice: 60
        // overflows and 60 drops give 60.
        packets = f.tcp_ok ? std::max(f.listen_drops.increase, f.listen_overflows.increase) : 0;
        break;
    case GraphStage::TcpBacklog:
        packets = f.tcp_ok ? f.backlog_drops.increase : 0;
        break;
    case GraphStage::Conntrack:
        packets =
            f.conntrack_loaded ? f.conntrack_drop.increase + f.conntrack_insert_failed.increase : 0;
        break;
    case GraphStage::Count:
        break;
    }
    // Figures from compute_stages carry a positive, finite interval, so this cannot divide by zero
    // for them.
    return static_cast<double>(packets) / f.seconds;
}

void sample_stages(StageWatch& watch, const StageReading& fresh, double seconds,
                   std::vector<StageLoss> losses, std::size_t history_length) {
    const StageFigures f = compute_stages(watch.previous, fresh, seconds, watch.have_previous);
    watch.lines = stage_lines(f);
    watch.panel = stage_panel_text(f);
    for (StageLoss& loss : stage_losses(f))
        losses.push_back(std::move(loss));
    // Takes the corrected interval from f instead of the raw argument; losses is moved from here
    // and must not be read afterwards.
    push_verdict_sample(watch.recent, {f.seconds, std::move(losses)});
    watch.verdict = verdict_text(watch.recent);
    for (std::size_t i = 0; i < watch.histories.size(); ++i) {
        std::vector<double>& values = watch.histories[i].values;
        values.push_back(graph_stage_rate(f, static_cast<GraphStage>(i)));
        if (values.size() > history_length)
            values.erase(values.begin(), values.end() - static_cast<long>(history_length));
    }
    // The baseline may change only after compute_stages has used the older one.
    watch.previous = fresh;
    watch.have_previous = true;
}

void reset_stage_watch(StageWatch& watch) {
    watch = StageWatch();
}

void start_stage_watch(StageWatch& watch, const StageReading& first) {
    reset_stage_watch(watch);
    watch.previous = first;
    watch.have_previous = true;
}

std::vector<StageLoss> interface_losses(const std::vector<InterfaceRow>& rows, double seconds) {
    std::vector<StageLoss> losses;
    for (const InterfaceRow& row : rows) {
        const struct {
            LossStage stage;
            double rate;
        } parts[] = {{LossStage::Ring, row.rx_missed_rate + row.fifo_error_rate},
                     {LossStage::RxDrop, row.rx_drop_rate},
                     {LossStage::Qdisc, row.qdisc_drop_rate},
                     {LossStage::TxDrop, row.tx_drop_rate}};
        // Rates go back to packet counts because the verdict sums packets over samples: 50/s over
        // 2 s becomes 100.
        for (const auto& part : parts)
            if (part.rate > 0.0) losses.push_back({part.stage, row.name, part.rate * seconds});
    }
    return losses;
}

bool stage_dropped(const StageHistory& history) {
    return std::any_of(history.values.begin(), history.values.end(),
                       [](double v) { return v > 0.0; });
}
