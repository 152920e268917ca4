// The verdict over the last few samples.
#include "stats/verdict.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "stats/report.h"

namespace {

// Names the place that lost the most packets over the last few samples and adds advice for it.
// stage_losses turns one sample's figures into a list of losses, push_verdict_sample keeps a
// bounded queue of such lists, and verdict_text sums the queue by stage and place, picks the
// largest sum and words it. Names and advice come from one table indexed by LossStage, which also
// sets the order that breaks ties.
struct StageText {
    const char* name;
    const char* advice;
};

// In LossStage order.
constexpr StageText kStageTexts[] = {
    {"the receive ring",
     "the card's ring is full before the driver empties it; larger rings (ethtool -G), interrupt "
     "moderation, more queues"},
    {"rx drop",
     "the driver or the stack had no buffer, an unknown protocol or a full device queue; look "
     "at the driver, often larger rings (ethtool -G)"},
    {"softnet",
     "the CPU's backlog is full; spread the load (RPS/RSS) or raise net.core.netdev_max_backlog"},
    {"conntrack",
     "the connection tracking table is full; raise net.netfilter.nf_conntrack_max or shorten "
     "its timeouts"},
    {"tcp listen", "a server accepts too slowly; accept faster or raise its listen backlog and "
                   "net.core.somaxconn"},
    {"tcp backlog",
     "a socket's backlog fills while its owner holds it; read sooner or raise its buffers "
     "(net.ipv4.tcp_rmem)"},
    {"udp receive buffer",
     "a receiver reads too slowly for its traffic; read faster or raise its SO_RCVBUF "
     "(net.core.rmem_max)"},
    {"udp send buffer",
     "a sender outruns its socket buffer; pace the sender or raise its SO_SNDBUF "
     "(net.core.wmem_max)"},
    {"qdisc",
     "a shaper or a queue limit is reached; the qdisc's rate or limit, or the sender's pacing"},
    {"tx drop", "the driver refused the packet or the device is down; the link itself"},
};

// The enum's value is the index and is not checked, so a new LossStage needs its entry at the same
// position in the table.
const StageText& text_of(LossStage stage) {
    return kStageTexts[static_cast<int>(stage)];
}

} // namespace

const char* loss_stage_name(LossStage stage) {
    return text_of(stage).name;
}

const char* loss_stage_advice(LossStage stage) {
    return text_of(stage).advice;
}

void push_verdict_sample(std::deque<VerdictSample>& recent, VerdictSample sample) {
    recent.push_back(std::move(sample));
    // Drops the oldest samples first, so the verdict looks back over at most kVerdictSamples of
    // them.
    while (recent.size() > kVerdictSamples)
        recent.pop_front();
}

std::vector<StageLoss> stage_losses(const StageFigures& f) {
    std::vector<StageLoss> losses;
    auto add = [&losses](LossStage stage, std::string place, uint64_t packets) {
        if (packets != 0) losses.push_back({stage, std::move(place), static_cast<double>(packets)});
    };
    // Each CPU is a place of its own, so two CPUs losing 300 packets each compete as 300 and 300,
    // not as 600.
    for (const CpuDrops& c : f.cpu_drops)
        add(LossStage::Softnet, "cpu " + std::to_string(c.cpu), c.increase);
    if (f.conntrack_loaded)
        add(LossStage::Conntrack, "",
            f.conntrack_drop.increase + f.conntrack_insert_failed.increase);
    if (f.tcp_ok) {
        // Takes the larger figure because overflows are counted among the drops too;
        // graph_stage_rate does the same.
        add(LossStage::TcpListen, "",
            std::max(f.listen_drops.increase, f.listen_overflows.increase));
        add(LossStage::TcpBacklog, "", f.backlog_drops.increase);
    }
    if (f.udp_ok) {
        add(LossStage::UdpReceive, "", f.udp_rcvbuf.increase);
        add(LossStage::UdpSend, "", f.udp_sndbuf.increase);
    }
    return losses;
}

std::string verdict_text(const std::deque<VerdictSample>& recent) {
    double seconds = 0.0;
    std::vector<StageLoss> sums;
    for (const VerdictSample& sample : recent) {
        // An unusable interval counts as one second, so the total is positive once there is a
        // sample.
        seconds += sample.seconds > 0.0 && std::isfinite(sample.seconds) ? sample.seconds : 1.0;
        for (const StageLoss& loss : sample.losses) {
            // Written as a negation so that NaN is skipped along with zero and negative counts.
            if (!(loss.packets > 0.0)) continue;
            StageLoss* sum = nullptr;
            for (StageLoss& s : sums)
                if (s.stage == loss.stage && s.place == loss.place) sum = &s;
            // sum points into sums, so it is used before any push_back could move the elements; it
            // is looked up afresh for the next loss.
            if (sum)
                sum->packets += loss.packets;
            else
                sums.push_back(loss);
        }
    }
    const StageLoss* worst = nullptr;
    for (const StageLoss& s : sums) {
        const bool earlier = worst && s.stage < worst->stage;
        const bool same = worst && s.stage == worst->stage;
        // The larger sum wins. On a tie the stage earlier in LossStage does, then the place that
        // sorts first, so 100 packets each at the ring and at softnet report the ring.
        if (!worst || s.packets > worst->packets ||
            (s.packets == worst->packets && (earlier || (same && s.place < worst->place))))
            worst = &s;
    }
    char text[512];
    // An empty queue ends here as well and reports the last 0 s.
    if (!worst) {
        std::snprintf(text, sizeof text, "verdict: no loss in the last %lld s",
                      static_cast<long long>(std::llround(seconds)));
        return text;
    }
    // This is the average over the whole window, not the latest rate: 300 packets lost in one of
    // three 1 s samples give 100/s.
    const double rate = worst->packets / (seconds > 0.0 ? seconds : 1.0);
    char shown[48];
    // The limit is 9.95 and not 10 because one decimal would round 9.97 to "10.0"; this way it
    // prints "10", while 9.94 prints "9.9".
    if (rate >= 9.95)
        std::snprintf(shown, sizeof shown, "%.0f", rate);
    else
        std::snprintf(shown, sizeof shown, "%.1f", rate);
    // An interface's name as the report prints it, so that no control byte reaches a terminal.
    const std::string place = worst->place.empty() ? "" : ", " + printable_name(worst->place);
    // snprintf cuts the text at 511 characters, and since the advice comes last, an overlong line
    // loses its end and keeps the rate and the stage.
    std::snprintf(text, sizeof text, "verdict: losing %s/s at %s%s: %s", shown,
                  loss_stage_name(worst->stage), place.c_str(), loss_stage_advice(worst->stage));
    return text;
}
