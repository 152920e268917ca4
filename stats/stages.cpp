// The queues beyond the device: readings, figures between two readings, report lines.
#include "stats/stages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

namespace {

// Reads the cumulative counters of softnet, sockets and connection tracking, subtracts an earlier
// reading, and formats the result as report lines or one window line. read_stages fills a
// StageReading, compute_stages turns two of them into StageFigures, and stage_lines and
// stage_panel_text print those without touching the readings again. Each source carries its own
// availability flag through all three steps, so one missing file leaves the others' figures
// intact. An increase is 0 without a usable baseline or when a counter went down, so a counter
// restart does not show up as a huge unsigned difference.
StageCounter counter_of(uint64_t prev, uint64_t fresh, bool have_prev) {
    return {fresh, have_prev && fresh >= prev ? fresh - prev : 0};
}

// Searches by number and not by position, since a CPU going offline shifts the lines after it. The
// result points into cpus, so that vector must outlive it unchanged.
const SoftnetCpu* cpu_numbered(const std::vector<SoftnetCpu>& cpus, int number) {
    for (const SoftnetCpu& c : cpus)
        if (c.cpu == number) return &c;
    return nullptr;
}

// "name=total (+N/s)"
std::string counted(const char* name, const StageCounter& c, double seconds) {
    // The longest text, a 13-letter name such as insert_failed with two 20-digit numbers, takes 60
    // characters, so it fits.
    char text[96];
    std::snprintf(text, sizeof text, "%s=%llu (+%llu/s)", name,
                  static_cast<unsigned long long>(c.total),
                  static_cast<unsigned long long>(stage_per_second(c.increase, seconds)));
    return text;
}

} // namespace

void take_socket_counters(const NetCounters& counters, const NetCounterFiles& files,
                          StageReading& out) {
    uint64_t v = 0;
    // find serves as a presence test here and v is discarded; the totals are fetched with get. The
    // flag needs both the file and the IPv4 counter, so missing IPv6 figures do not clear it.
    out.udp_ok = files.snmp && counters.find("UdpRcvbufErrors", v);
    out.udp_rcvbuf_errors = counters.get("UdpRcvbufErrors") + counters.get("Udp6RcvbufErrors");
    out.udp_sndbuf_errors = counters.get("UdpSndbufErrors") + counters.get("Udp6SndbufErrors");
    out.tcp_ok = files.netstat && counters.find("TcpExtListenDrops", v);
    out.listen_overflows = counters.get("TcpExtListenOverflows");
    out.listen_drops = counters.get("TcpExtListenDrops");
    out.backlog_drops = counters.get("TcpExtTCPBacklogDrop");
}

StageReading read_stages(const std::string& root) {
    StageReading r;
    r.softnet_ok = read_softnet_cpus(r.cpus, root);
    NetCounters counters;
    const NetCounterFiles files = read_net_counters(counters, root);
    take_socket_counters(counters, files, r);
    r.conntrack = read_conntrack(root);
    return r;
}

uint64_t stage_per_second(uint64_t increase, double seconds) {
    // The comparison is negated so that NaN is caught along with zero and negative intervals; all
    // of them, and infinity, count as one second.
    if (!(seconds > 0.0) || !std::isfinite(seconds)) seconds = 1.0;
    // llround takes halves away from zero: 5 packets over 2 s are 2.5 and show as 3, while 1
    // packet over 4 s shows as 0.
    return static_cast<uint64_t>(std::llround(static_cast<double>(increase) / seconds));
}

StageFigures compute_stages(const StageReading& prev, const StageReading& fresh, double seconds,
                            bool have_prev) {
    StageFigures f;
    // Follows the same rule as stage_per_second, and stores the result so that later divisions by
    // f.seconds need no check of their own.
    f.seconds = seconds > 0.0 && std::isfinite(seconds) ? seconds : 1.0;

    f.softnet_ok = fresh.softnet_ok;
    bool chosen = false;
    std::tuple<uint64_t, uint64_t, uint64_t, uint64_t> best{};
    for (const SoftnetCpu& c : fresh.cpus) {
        // Stays null for a CPU that the earlier reading lacks. The pointer then acts as the
        // have_prev flag below, so a CPU that has just come online gets increases of 0 instead of
        // its whole total as a burst.
        const SoftnetCpu* old =
            have_prev && prev.softnet_ok ? cpu_numbered(prev.cpus, c.cpu) : nullptr;
        const StageCounter dropped = counter_of(old ? old->dropped : 0, c.dropped, old);
        const StageCounter squeezed =
            counter_of(old ? old->time_squeezed : 0, c.time_squeezed, old);
        const StageCounter flow =
            counter_of(old ? old->flow_limit_count : 0, c.flow_limit_count, old);
        if (dropped.increase != 0) f.cpu_drops.push_back({c.cpu, dropped.increase});
        // Tuples compare from left to right, so an increase in this sample outranks any total: a
        // CPU with 1 new drop beats one with 900 old drops and none new. Totals decide only when
        // both increases are equal.
        const auto key =
            std::make_tuple(dropped.increase, squeezed.increase, c.dropped, c.time_squeezed);
        // The first CPU is taken whatever its key, so a host without any drops still shows one. On
        // equal keys the lower number wins, which keeps the choice independent of the order of the
        // lines.
        if (!chosen || key > best || (key == best && c.cpu < f.cpu.cpu)) {
            chosen = true;
            best = key;
            f.cpu = c;
            f.cpu_dropped = dropped;
            f.cpu_squeezed = squeezed;
            f.cpu_flow_limit = flow;
        }
    }
    // Keeps the promised order by number even if the reading listed the CPUs otherwise.
    std::sort(f.cpu_drops.begin(), f.cpu_drops.end(),
              [](const CpuDrops& a, const CpuDrops& b) { return a.cpu < b.cpu; });

    f.udp_ok = fresh.udp_ok;
    // A baseline counts per source. Had the earlier read of this file failed, its zeros would turn
    // the full total into an increase.
    const bool udp_prev = have_prev && prev.udp_ok;
    f.udp_rcvbuf = counter_of(prev.udp_rcvbuf_errors, fresh.udp_rcvbuf_errors, udp_prev);
    f.udp_sndbuf = counter_of(prev.udp_sndbuf_errors, fresh.udp_sndbuf_errors, udp_prev);

    f.tcp_ok = fresh.tcp_ok;
    const bool tcp_prev = have_prev && prev.tcp_ok;
    f.listen_overflows = counter_of(prev.listen_overflows, fresh.listen_overflows, tcp_prev);
    f.listen_drops = counter_of(prev.listen_drops, fresh.listen_drops, tcp_prev);
    f.backlog_drops = counter_of(prev.backlog_drops, fresh.backlog_drops, tcp_prev);

    const ConntrackReading& ct = fresh.conntrack;
    const ConntrackReading& old_ct = prev.conntrack;
    // While the earlier reading had no connection tracking loaded, its counters are no baseline,
    // so the first sample after loading shows increases of 0.
    const bool ct_prev = have_prev && old_ct.loaded;
    f.conntrack_loaded = ct.loaded;
    f.conntrack_drop = counter_of(old_ct.drop, ct.drop, ct_prev);
    f.conntrack_early_drop = counter_of(old_ct.early_drop, ct.early_drop, ct_prev);
    f.conntrack_insert_failed = counter_of(old_ct.insert_failed, ct.insert_failed, ct_prev);
    f.conntrack_size_known = ct.size_known;
    f.conntrack_use_percent = conntrack_use_percent(ct);
    return f;
}

std::vector<std::string> stage_lines(const StageFigures& f) {
    const double s = f.seconds;
    std::vector<std::string> lines;
    if (f.softnet_ok) {
        std::string line = "softnet cpu: cpu=" + std::to_string(f.cpu.cpu) + " " +
                           counted("dropped", f.cpu_dropped, s) + " " +
                           counted("time_squeezed", f.cpu_squeezed, s) + " " +
                           counted("flow_limit", f.cpu_flow_limit, s);
        if (f.cpu.has_backlog()) line += " backlog=" + std::to_string(f.cpu.backlog_len);
        lines.push_back(line);
    } else {
        lines.emplace_back("softnet cpu: /proc/net/softnet_stat not available");
    }
    if (f.udp_ok) {
        lines.push_back("udp receive buffer: " + counted("errors", f.udp_rcvbuf, s));
        lines.push_back("udp send buffer: " + counted("errors", f.udp_sndbuf, s));
    } else {
        lines.emplace_back("udp receive buffer: /proc/net/snmp not available");
        lines.emplace_back("udp send buffer: /proc/net/snmp not available");
    }
    if (f.tcp_ok) {
        lines.push_back("tcp listen: " + counted("overflows", f.listen_overflows, s) + " " +
                        counted("drops", f.listen_drops, s));
        lines.push_back("tcp backlog: " + counted("dropped", f.backlog_drops, s));
    } else {
        lines.emplace_back("tcp listen: /proc/net/netstat not available");
        lines.emplace_back("tcp backlog: /proc/net/netstat not available");
    }
    if (f.conntrack_loaded) {
        std::string line = "conntrack: " + counted("drop", f.conntrack_drop, s) + " " +
                           counted("early_drop", f.conntrack_early_drop, s) + " " +
                           counted("insert_failed", f.conntrack_insert_failed, s) + " use=";
        line += f.conntrack_size_known ? std::to_string(f.conntrack_use_percent) + "%" : "unknown";
        lines.push_back(line);
    } else {
        lines.emplace_back("conntrack: not loaded");
    }
    return lines;
}

// The softnet part assigns the text and the others append to it with two leading blanks, so
// softnet has to stay first.
std::string stage_panel_text(const StageFigures& f) {
    const double s = f.seconds;
    // Goes through stage_per_second so that the window and the report round alike.
    auto rate = [s](uint64_t increase) {
        return "+" + std::to_string(stage_per_second(increase, s)) + "/s";
    };
    std::string text;
    if (f.softnet_ok)
        text = "softnet cpu " + std::to_string(f.cpu.cpu) + ": " + rate(f.cpu_dropped.increase) +
               ", squeezed " + rate(f.cpu_squeezed.increase);
    else
        text = "softnet n/a";
    if (f.udp_ok)
        text += "  udp rcvbuf " + rate(f.udp_rcvbuf.increase) + "  udp sndbuf " +
                rate(f.udp_sndbuf.increase);
    else
        text += "  udp n/a";
    if (f.tcp_ok)
        text += "  tcp listen " +
                rate(std::max(f.listen_drops.increase, f.listen_overflows.increase)) +
                "  tcp backlog " + rate(f.backlog_drops.increase);
    else
        text += "  tcp n/a";
    if (f.conntrack_loaded) {
        // Early drops are left out, as they are in the graph and the verdict; the report line
        // shows them separately.
        text +=
            "  conntrack " + rate(f.conntrack_drop.increase + f.conntrack_insert_failed.increase);
        text += f.conntrack_size_known ? ", use " + std::to_string(f.conntrack_use_percent) + "%"
                                       : std::string();
    } else {
        text += "  conntrack not loaded";
    }
    return text;
}
