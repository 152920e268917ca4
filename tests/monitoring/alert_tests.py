#!/usr/bin/env python3
"""Writes the promtool unit tests of every loss alert: one test per alert, one place
(interface, CPU or host) per case, on a 15 s and on a 1 minute scrape.

The cases, for a threshold T, a `for` of F and the five-minute window (a rate over a counter
that starts at 0 climbs for one window, then holds):
  far      10 T from the start: true from 45 s, pending at F + 30 s, firing at F + 45 s
  above    1.01 T: true once the window is full (300 s), firing at 300 s + F
  below    0.99 T: never
  burst    300 T at once, then nothing: true for less than one window, never firing
  gap      1.2 T, the exporter missing for 105 s (a stale marker, then no samples) once the
           alert fires; the window spanning the gap dips below T, keep_firing_for holds it
  reset    10 T, the counter back to 0 at 8 minutes: firing throughout
  ratio    (where the alert has a drop ratio R) 10 T at 1.01 R fires with `far`; at 0.99 R
           never
  other    (where the alert picks qdisc kinds) 10 T on a kind of the other alert: never
Gauges (backlog, conntrack use) hold a value from the start: true at once, firing at F;
a one-sample spike never fires; a gap keeps the last value; a value below the threshold
for one scrape once firing does not resolve it.

Usage: alert_tests.py RULES OUT.yml
"""
import sys

STEP = 15
WINDOW = 300
RESET = 480
R_DEV = 0.0001
R_QDISC = 0.0001
I = "web1:9100"


def fmt(v):
    return repr(float(v)) if v != int(v) else str(int(v))


def render(values):
    return " ".join(values)


def counter(rate, n, reset_at=None, gap=None, burst=None):
    out = []
    for i in range(n):
        t = i * STEP
        if gap and gap[0] <= t < gap[0] + gap[1]:
            out.append("stale" if t == gap[0] else "_")
            continue
        if burst is not None:
            v = burst if t >= 60 else 0
        elif reset_at is not None and t >= reset_at:
            v = rate * (t - reset_at)
        else:
            v = rate * t
        out.append(fmt(v))
    return render(out)


def gauge(value, n, gap=None, spike=None, dip=None):
    out = []
    for i in range(n):
        t = i * STEP
        if t == dip:
            out.append("0")
        elif gap and gap[0] <= t < gap[0] + gap[1]:
            out.append("stale" if t == gap[0] else "_")
        elif spike is not None:
            out.append(fmt(spike if t == 60 else 0))
        else:
            out.append(fmt(value))
    return render(out)


def zeros(n):
    return f"0x{n - 1}"


def sel(labels):
    return "{" + ",".join(f'{k}="{v}"' for k, v in labels.items()) + "}"


def p1(v):
    return f"{v:.1f}"


def p2(v):
    return f"{v:.2f}"


def humanize1024(v):
    for unit in ("", "Ki", "Mi", "Gi"):
        if abs(v) < 1024:
            return f"{v:.4g}{unit}"
        v /= 1024
    return f"{v:.4g}Ti"


# Each alert: how a case's series are made from its labels and its counter (or gauge) values,
# and the annotations it must carry.
def device_series(labels, values, n, packets=None):
    series = [("node_network_receive_drop_total", values)]
    series += [(m, zeros(n)) for m in ("node_network_transmit_drop_total",
                                        "node_network_receive_fifo_total",
                                        "node_network_transmit_fifo_total",
                                        "node_network_transmit_packets_total")]
    series.append(("node_network_receive_packets_total", packets or zeros(n)))
    return [(m + sel(labels), v) for m, v in series]


def qdisc_series(labels, values, n, packets=None):
    return [("node_qdisc_drops_total" + sel(labels), values),
            ("node_qdisc_packets_total" + sel(labels), packets or zeros(n))]


def one(metric):
    return lambda labels, values, n, packets=None: [(metric + sel(labels), values)]


def udp_series(kind):
    def build(labels, values, n, packets=None):
        # IPv4 carries the rate; IPv6 exists and stays 0 (the sum adds both).
        return [(f"node_netstat_Udp_{kind}" + sel(labels), values),
                (f"node_netstat_Udp6_{kind}" + sel(labels), zeros(n))]
    return build


def conntrack_drops(labels, values, n, packets=None):
    return [("node_nf_conntrack_stat_drop" + sel(labels), values),
            ("node_nf_conntrack_stat_insert_failed" + sel(labels), zeros(n))]


def conntrack_use(labels, values, n, packets=None):
    return [("node_nf_conntrack_entries" + sel(labels), values),
            ("node_nf_conntrack_entries_limit" + sel(labels), gauge(1000, n))]


def device_ann(l, v):
    return {
        "summary": f"{l['instance']} {l['device']}: {p1(v)} device drops/s",
        "description": f"Interface {l['device']} on {l['instance']} loses {p1(v)} packets/s at the device (driver, ring or FIFO: rx_dropped, rx_missed, tx_dropped, FIFO errors) over the last 5m, more than 1/s and more than 0.01% of its packets.",
    }


def qdisc_ann(l, v):
    return {
        "summary": f"{l['instance']} {l['device']}: {p1(v)} qdisc drops/s ({l['kind']} queue full)",
        "description": f"The {l['kind']} root qdisc of {l['device']} on {l['instance']} drops {p1(v)} packets/s over the last 5m: its queue overflows (more than 1/s and more than 0.01% of the packets it sends).",
    }


def shaper_ann(l, v):
    return {
        "summary": f"{l['instance']} {l['device']}: {p1(v)} drops/s by the {l['kind']} shaper",
        "description": f"The {l['kind']} shaper at the root of {l['device']} on {l['instance']} drops {p1(v)} packets/s over the last 5m: traffic exceeds its configured rate. Expected where the shaper is deliberate: silence this alert for that host and device.",
    }


def backlog_ann(l, v):
    return {
        "summary": f"{l['instance']} {l['device']}: qdisc backlog {humanize1024(v)}B",
        "description": f"{humanize1024(v)}B wait in the qdiscs of {l['device']} on {l['instance']}, more than 1048576 bytes at every evaluation for 5m: the link or shaper cannot send as fast as packets arrive, and latency grows.",
    }


def softnet_ann(l, v):
    return {
        "summary": f"{l['instance']} cpu {l['cpu']}: {p2(v)} softnet drops/s",
        "description": f"CPU {l['cpu']} of {l['instance']} drops {p2(v)} packets/s at softnet (its input backlog is full) over the last 5m, for all interfaces.",
    }


def squeeze_ann(l, v):
    return {
        "summary": f"{l['instance']} all interfaces: {p2(v)} softnet time squeezes/s",
        "description": f"Receive processing on {l['instance']} ran out of its budget with work left {p2(v)} times/s over the last 5m: no loss yet, but softnet drops follow if it persists.",
    }


def rcvbuf_ann(l, v):
    return {
        "summary": f"{l['instance']} sockets: {p1(v)} UDP receive buffer drops/s",
        "description": f"UDP sockets on {l['instance']} drop {p1(v)} datagrams/s because their receive buffer is full (Udp and Udp6 RcvbufErrors, also counted in InErrors) over the last 5m: a receiver reads too slowly for its traffic.",
    }


def sndbuf_ann(l, v):
    return {
        "summary": f"{l['instance']} sockets: {p1(v)} UDP send buffer errors/s",
        "description": f"UDP sends on {l['instance']} fail {p1(v)} times/s for want of send buffer space (Udp and Udp6 SndbufErrors) over the last 5m.",
    }


def listen_ann(l, v):
    return {
        "summary": f"{l['instance']} sockets: {p1(v)} TCP listen drops/s",
        "description": f"TCP listeners on {l['instance']} drop {p1(v)} SYNs or connections/s (TcpExt ListenDrops, overflows of the accept queue among them) over the last 5m: a server accepts too slowly or its backlog is too small.",
    }


def backlogdrop_ann(l, v):
    return {
        "summary": f"{l['instance']} sockets: {p1(v)} TCP backlog drops/s",
        "description": f"TCP sockets on {l['instance']} drop {p1(v)} segments/s because the socket backlog is full (TcpExt TCPBacklogDrop) over the last 5m.",
    }


def conntrack_ann(l, v):
    return {
        "summary": f"{l['instance']} conntrack: {p2(v)} drops/s",
        "description": f"Connection tracking on {l['instance']} drops {p2(v)} packets/s (no table entry: the table is full or the insert failed) over the last 5m; new flows fail silently to every other counter.",
    }


def table_ann(l, v):
    pct = f"{v * 100:.4g}%"
    return {
        "summary": f"{l['instance']} conntrack: table {pct} full",
        "description": f"The connection tracking table of {l['instance']} is {pct} full (more than 90%) for 5m: once full, new flows are dropped.",
    }


# name, severity, threshold, for (s), place labels of a case, series, annotations, options
ALERTS = [
    ("SluicemonDeviceDrops", "warning", 1, 300, lambda c: {"instance": I, "job": "node", "device": c},
     device_series, device_ann, {"ratio": R_DEV}),
    ("SluicemonQdiscDrops", "warning", 1, 300,
     lambda c: {"instance": I, "job": "node", "device": c, "kind": "pfifo_fast"},
     qdisc_series, qdisc_ann, {"ratio": R_QDISC, "other_kind": "tbf"}),
    ("SluicemonShaperDrops", "info", 1, 300,
     lambda c: {"instance": I, "job": "node", "device": c, "kind": "tbf"},
     qdisc_series, shaper_ann, {"other_kind": "pfifo_fast"}),
    ("SluicemonSoftnetDrops", "warning", 0.1, 300, lambda c: {"instance": c + ":9100", "job": "node", "cpu": "1"},
     one("node_softnet_dropped_total"), softnet_ann, {}),
    ("SluicemonSoftnetSqueezes", "info", 0.1, 900, lambda c: {"instance": c + ":9100", "job": "node", "cpu": "0"},
     one("node_softnet_times_squeezed_total"), squeeze_ann, {"summed": ["cpu"]}),
    ("SluicemonUdpReceiveBufferErrors", "warning", 1, 300, lambda c: {"instance": c + ":9100", "job": "node"},
     udp_series("RcvbufErrors"), rcvbuf_ann, {}),
    ("SluicemonUdpSendBufferErrors", "warning", 1, 300, lambda c: {"instance": c + ":9100", "job": "node"},
     udp_series("SndbufErrors"), sndbuf_ann, {}),
    ("SluicemonTcpListenDrops", "warning", 1, 300, lambda c: {"instance": c + ":9100", "job": "node"},
     one("node_netstat_TcpExt_ListenDrops"), listen_ann, {}),
    ("SluicemonTcpBacklogDrops", "warning", 1, 300, lambda c: {"instance": c + ":9100", "job": "node"},
     one("node_netstat_TcpExt_TCPBacklogDrop"), backlogdrop_ann, {}),
    ("SluicemonConntrackDrops", "warning", 0.1, 300, lambda c: {"instance": c + ":9100", "job": "node"},
     conntrack_drops, conntrack_ann, {}),
]
GAUGE_ALERTS = [
    ("SluicemonQdiscBacklogHigh", "warning", 1048576, 300,
     lambda c: {"instance": I, "job": "node", "device": c, "kind": "tbf"},
     one("node_qdisc_backlog"), backlog_ann, {"summed": ["kind"]}),
    ("SluicemonConntrackTableFull", "warning", 900, 300, lambda c: {"instance": c + ":9100", "job": "node"},
     conntrack_use, table_ann, {"scale": 1 / 1000}),
]


def expected(name, severity, labels, ann, value, opts):
    out_labels = dict(labels)
    for label in opts.get("summed", ()):
        out_labels.pop(label)
    return {"exp_labels": {"severity": severity, **out_labels},
            "exp_annotations": {**ann(out_labels, value),
                                "runbook_url": "file:///usr/share/doc/sluicemon/runbook.md#"
                                               + name.lower()}}


def counter_test(alert):
    name, severity, T, F, place, build, ann, opts = alert
    n = (F + WINDOW + 420) // STEP
    gap_at = F + WINDOW + 60
    gap = (gap_at, 105)
    cases = [  # case, values, packets, firing from (s), value shown
        ("far", counter(10 * T, n), None, F + 45, 10 * T),
        ("above", counter(1.01 * T, n), None, WINDOW + F, 1.01 * T),
        ("below", counter(0.99 * T, n), None, None, None),
        ("burst", counter(0, n, burst=WINDOW * 300 * T), None, None, None),
        ("gap", counter(1.2 * T, n, gap=gap), None, 255 + F, 1.2 * T),
        # The sample that reads 0 counts as the whole increase since the one before: the
        # window holding it reads one scrape interval low (9.5 T).
        ("reset", counter(10 * T, n, reset_at=RESET), None, F + 45,
         lambda at: 9.5 * T if RESET <= at < RESET + WINDOW else 10 * T),
    ]
    if "ratio" in opts:
        R = opts["ratio"]
        # drops / (packets + drops) at 1.01 R and 0.99 R.
        for case, r in (("ratiohigh", 1.01 * R), ("ratiolow", 0.99 * R)):
            packets = 10 * T * (1 - r) / r
            cases.append((case, counter(10 * T, n), counter(packets, n),
                          F + 45 if case == "ratiohigh" else None, 10 * T))
    series = []
    for case, values, packets, _, _ in cases:
        series += build(place(case), values, n, packets)
    if "other_kind" in opts:
        labels = dict(place("otherkind"), kind=opts["other_kind"])
        series += build(labels, counter(10 * T, n), n)
    checks = sorted({F + 30, F + 45, WINDOW + F - STEP, WINDOW + F, gap_at + 300, n * STEP - STEP})
    tests = []
    for at in checks:
        alerts = [expected(name, severity, place(case), ann, value(at) if callable(value) else value,
                           opts)
                  for case, _, _, start, value in cases if start is not None and at >= start]
        tests.append({"alertname": name, "eval_time": f"{at}s", "exp_alerts": alerts})
    minute = minute_test(alert)
    return [{"name": f"{name} on a 15 s scrape: thresholds, for, a burst, a gap, a reset",
             "interval": f"{STEP}s",
             "input_series": [{"series": s, "values": v} for s, v in series],
             "alert_rule_test": tests}, minute]


def minute_test(alert):
    """On a 1 minute scrape the far case fires one minute later (two samples are needed)."""
    name, severity, T, F, place, build, ann, opts = alert
    n = (F + WINDOW + 300) // 60
    series = []
    for case, rate in (("far", 10 * T), ("below", 0.99 * T)):
        packets = None
        series += build(place(case), counter_minute(rate, n), n, packets)
    if "ratio" in opts:
        pass
    tests = [{"alertname": name, "eval_time": f"{F + 45}s", "exp_alerts": []}]
    for at in (F + 60, F + WINDOW):
        tests.append({"alertname": name, "eval_time": f"{at}s",
                      "exp_alerts": [expected(name, severity, place("far"), ann, 10 * T, opts)]})
    return {"name": f"{name} on a 1 minute scrape", "interval": "1m",
            "input_series": [{"series": s, "values": v} for s, v in series],
            "alert_rule_test": tests}


def counter_minute(rate, n):
    return render(fmt(rate * 60 * i) for i in range(n))


def gauge_test(alert):
    name, severity, B, F, place, build, ann, opts = alert
    scale = opts.get("scale", 1)
    n = (F + WINDOW + 600) // STEP
    gap_at = F + 120
    cases = [
        ("far", gauge(2 * B, n), F, 2 * B),
        ("above", gauge(1.01 * B, n), F, 1.01 * B),
        ("below", gauge(0.99 * B, n), None, None),
        ("spike", gauge(0, n, spike=100 * B), None, None),
        ("gap", gauge(1.2 * B, n, gap=(gap_at, 105)), F, 1.2 * B),
        # Drained for one scrape once firing: keep_firing_for holds it.
        ("dip", gauge(1.2 * B, n, dip=F + 60), F, 1.2 * B),
    ]
    series = []
    for case, values, _, _ in cases:
        series += build(place(case), values, n)
    tests = []
    for at in (F - STEP, F, F + 60, gap_at + 90, n * STEP - STEP):
        alerts = [expected(name, severity, place(case), ann, value * scale, opts)
                  for case, _, start, value in cases if start is not None and at >= start]
        tests.append({"alertname": name, "eval_time": f"{at}s", "exp_alerts": alerts})
    return [{"name": f"{name}: thresholds, for, a spike, a gap", "interval": f"{STEP}s",
             "input_series": [{"series": s, "values": v} for s, v in series],
             "alert_rule_test": tests}]


def main():
    import yaml
    rules, out = sys.argv[1], sys.argv[2]
    tests = []
    for alert in ALERTS:
        tests += counter_test(alert)
    for alert in GAUGE_ALERTS:
        tests += gauge_test(alert)
    doc = {"rule_files": [rules], "evaluation_interval": f"{STEP}s", "tests": tests}
    with open(out, "w") as f:
        f.write("# Written by alert_tests.py: the loss alerts' cases.\n")
        yaml.safe_dump(doc, f, sort_keys=False, width=1000)


if __name__ == "__main__":
    main()
