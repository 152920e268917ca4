#!/usr/bin/env python3
"""The rules against the program and the kernel on live counters.

In a private network namespace with real qdisc drops (a tbf root on vA, a steady stream of
datagrams above its rate), real device drops (datagrams too large for the peer of vC), a UDP
receiver that never reads its small buffer (RcvbufErrors) and a TCP listener with a backlog
of 1 that never accepts (ListenOverflows, ListenDrops), Debian's node exporter and a
Prometheus server with the rules scrape the namespace. Every process is started here and
ended here by its pid.

The quick run (default) scrapes every second with the alerts' `for:` cut to 10 s: the rates
the rules record must agree within 10 % with sluicemon's report over the same seconds (device
and qdisc) and with the kernel's counters (sockets), and the alerts must fire.

The shipped run (--shipped) takes Debian's own prometheus.yml and exporter defaults as the
README's steps change them (the rule file under `rule_files:`, --collector.qdisc and the
netstat fields appended to ARGS), its 15 s scrape, the rules as shipped, and Alertmanager
with a webhook: the alerts fire once, stay firing through a 100 s stop of the exporter
(SIGSTOP), reach Alertmanager once and never resolve, and the recorded rates agree with the
kernel's counters over the window that spans the gap.

Usage: live_check.py [--shipped] SLUICEMON RULES
"""
import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request

TOLERANCE = 0.10
EXPORTER_PORT = 9100  # inside the test's own namespace, so no other run can hold them
PROMETHEUS_PORT = 9090
STREAM_SECONDS = 20
WINDOW_S = 300  # the rules' rate window
QDISC_RATE_PER_S = 500  # 1000-byte datagrams into a 1 Mbit/s tbf: about 375 drops/s
OVERSIZE_PER_S = 50  # 1400-byte datagrams for a 576-byte MTU: 50 device drops/s
HEADER = ("INTERFACE        TXQLEN  RX-DROP/s  TX-DROP/s  RX-MISS/s FIFO-ERR/s "
          "QDISC-BACKLOG  QDISC-DROPS QDISC-DROP/s")

# Sends for STREAM_SECONDS at fixed rates, on a schedule that does not drift.
SENDER = r"""
import socket, sys, time
seconds, qrate, orate = float(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
q = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); q.setblocking(False)
o = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); o.setblocking(False)
start = time.monotonic(); tick = 0.01; n = 0
while True:
    now = time.monotonic() - start
    if now >= seconds:
        break
    due = int(now / tick) + 1
    while n < due:
        for target, size, rate in ((("10.81.0.2", 9), 1000, qrate), (("10.82.0.2", 9), 1400, orate)):
            for _ in range(int((n + 1) * tick * rate) - int(n * tick * rate)):
                try:
                    (q if size == 1000 else o).sendto(b"x" * size, target)
                except OSError:
                    pass
        n += 1
    time.sleep(max(0.0, n * tick - (time.monotonic() - start)))
"""


# A UDP receiver that never reads its 4 KiB buffer and a TCP listener with a backlog of 1 that
# never accepts, on A's loopback, fed at fixed rates until SECONDS have passed; each connect
# is closed a second after it started (before its SYN is sent again).
SOCKET_LOAD = r"""
import socket, sys, time
seconds, udp_rate, tcp_rate = float(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
rx = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
rx.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
rx.bind(("127.0.0.1", 9555))
tx = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); tx.setblocking(False)
ls = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
ls.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
ls.bind(("127.0.0.1", 9556)); ls.listen(1)
print("ready", flush=True)
start = time.monotonic(); tick = 0.01; n = 0; open_ = []
while True:
    now = time.monotonic() - start
    if now >= seconds:
        break
    due = int(now / tick) + 1
    while n < due:
        for _ in range(int((n + 1) * tick * udp_rate) - int(n * tick * udp_rate)):
            try:
                tx.sendto(b"x" * 500, ("127.0.0.1", 9555))
            except OSError:
                pass
        for _ in range(int((n + 1) * tick * tcp_rate) - int(n * tick * tcp_rate)):
            c = socket.socket(socket.AF_INET, socket.SOCK_STREAM); c.setblocking(False)
            c.connect_ex(("127.0.0.1", 9556))
            open_.append((now, c))
        n += 1
    while open_ and open_[0][0] < now - 1:
        open_.pop(0)[1].close()
    time.sleep(max(0.0, n * tick - (time.monotonic() - start)))
"""
UDP_RATE_PER_S = 200
TCP_RATE_PER_S = 20


def kernel_counters():
    """This process's namespace's counters by their header names: {"Udp": {...}, ...}."""
    out = {}
    for path in ("/proc/net/snmp", "/proc/net/netstat"):
        with open(path) as f:
            lines = f.read().splitlines()
        for names, values in zip(lines[::2], lines[1::2]):
            group, names = names.split(":", 1)
            out[group] = dict(zip(names.split(), (int(v) for v in values.split(":", 1)[1].split())))
    return out


class Sampler:
    """The kernel's own counters of namespace A, once per call, stamped with the time: the
    sockets' from /proc/net, vA's root qdisc drops from tc, vC's device drops from ip."""

    def __init__(self):
        self.samples = []

    def take(self):
        c = kernel_counters()
        qdisc = json.loads(sh("tc", "-s", "-j", "qdisc", "show", "dev", "vA", "root").stdout)
        link = json.loads(sh("ip", "-s", "-s", "-j", "link", "show", "dev", "vC").stdout)[0]
        stats = link["stats64"]
        self.samples.append((time.time(), {
            "udp_rcvbuf": c["Udp"]["RcvbufErrors"],
            "tcp_listen_drops": c["TcpExt"]["ListenDrops"],
            "qdisc_drops": qdisc[0]["drops"] if qdisc else 0,
            "device_drops": sum(stats[d][k] for d in ("rx", "tx")
                                for k in ("dropped", "missed_errors", "fifo_errors") if k in stats[d]),
        }))

    def rate(self, name, start, end):
        """The counter's increase over (start, end], per second, counting a value below the
        one before as a restart from 0 (a re-created qdisc)."""
        inside = [s for s in self.samples if start - 1 <= s[0] <= end + 1]
        if len(inside) < 2 or inside[0][0] > start + 2 or inside[-1][0] < end - 2:
            raise Failure(f"no kernel samples over {start:.0f} .. {end:.0f}")
        total = 0
        for (_, a), (_, b) in zip(inside, inside[1:]):
            total += b[name] - a[name] if b[name] >= a[name] else b[name]
        return total / (inside[-1][0] - inside[0][0])


class Failure(Exception):
    pass


def sh(*argv, check=True):
    r = subprocess.run(argv, capture_output=True, text=True, timeout=30)
    if check and r.returncode != 0:
        raise Failure(f"{' '.join(argv)} failed: {r.stdout}{r.stderr}")
    return r


class Namespaces:
    """A (monitored) and B, joined by vA-vB (tbf on vA) and vC-vD (vD's MTU 576)."""

    def __init__(self):
        base = f"smlive-{os.getpid()}"
        self.a, self.b = base + "-a", base + "-b"

    def create(self):
        for ns in (self.a, self.b):
            sh("ip", "netns", "add", ns)
            # No IPv6: its neighbour and router messages would add drops of their own.
            sh("ip", "netns", "exec", ns, "sysctl", "-q", "-w",
               "net.ipv6.conf.all.disable_ipv6=1", "net.ipv6.conf.default.disable_ipv6=1")
        sh("ip", "-n", self.a, "link", "set", "lo", "up")
        for dev_a, dev_b, subnet in (("vA", "vB", 81), ("vC", "vD", 82)):
            mac_b = f"02:00:00:00:{subnet}:02"
            sh("ip", "-n", self.a, "link", "add", dev_a, "address", f"02:00:00:00:{subnet}:01",
               "type", "veth", "peer", "name", dev_b, "netns", self.b, "address", mac_b)
            sh("ip", "-n", self.a, "addr", "add", f"10.{subnet}.0.1/24", "dev", dev_a)
            sh("ip", "-n", self.b, "addr", "add", f"10.{subnet}.0.2/24", "dev", dev_b)
            sh("ip", "-n", self.a, "link", "set", dev_a, "up")
            sh("ip", "-n", self.b, "link", "set", dev_b, "up")
            # A permanent neighbour entry: no ARP traffic through the qdisc.
            sh("ip", "-n", self.a, "neigh", "replace", f"10.{subnet}.0.2", "lladdr", mac_b,
               "dev", dev_a, "nud", "permanent")
        sh("ip", "-n", self.b, "link", "set", "vD", "mtu", "576")
        sh("ip", "netns", "exec", self.a, "tc", "qdisc", "add", "dev", "vA", "root", "tbf",
           "rate", "1mbit", "burst", "4k", "limit", "8k")

    def enter_a(self):
        """Moves this process's own sockets into A (the HTTP queries go to A's loopback)."""
        libc = ctypes.CDLL(None, use_errno=True)
        fd = os.open(f"/run/netns/{self.a}", os.O_RDONLY)
        if libc.setns(fd, 0x40000000) != 0:  # CLONE_NEWNET
            raise Failure(f"setns into {self.a}: {os.strerror(ctypes.get_errno())}")
        os.close(fd)

    def delete(self):
        for ns in (self.a, self.b):
            sh("ip", "netns", "del", ns, check=False)


class Child:
    """A process started in namespace A, its output in a file (or a pipe read here)."""

    def __init__(self, name, ns, argv, workdir, pipe_stdout=False):
        self.name = name
        self.log = os.path.join(workdir, name + ".log")
        self.log_file = open(self.log, "w")
        # `ip netns exec` runs the command in place (same pid) with A's /sys mounted.
        self.proc = subprocess.Popen(["ip", "netns", "exec", ns] + argv,
                                     stdout=subprocess.PIPE if pipe_stdout else self.log_file,
                                     stderr=self.log_file, stdin=subprocess.DEVNULL)
        if pipe_stdout:
            os.set_blocking(self.proc.stdout.fileno(), False)

    def printed(self):
        if not self.log_file.closed:
            self.log_file.flush()
        with open(self.log, errors="replace") as f:
            return f.read()[-3000:]

    def running(self):
        return self.proc.poll() is None

    def stop(self, sig=signal.SIGTERM, seconds=10):
        """Ends the process by its pid; SIGKILL when it outlives `seconds`."""
        if self.running():
            os.kill(self.proc.pid, sig)
            try:
                self.proc.wait(seconds)
            except subprocess.TimeoutExpired:
                os.kill(self.proc.pid, signal.SIGKILL)
                self.proc.wait(5)
        self.log_file.close()
        return self.proc.returncode


def http_get(url, timeout=2.0):
    with urllib.request.urlopen(url, timeout=timeout) as r:
        return r.status, r.read().decode()


def wait_until(what, deadline_s, probe, child=None):
    """Polls `probe` until it returns a true value; fails with the child's output when the
    child ends or the deadline passes."""
    deadline = time.monotonic() + deadline_s
    while True:
        try:
            value = probe()
            if value:
                return value
        except (OSError, urllib.error.URLError, ValueError, KeyError, IndexError):
            pass
        if child is not None and not child.running():
            raise Failure(f"{child.name} ended while waiting for {what} "
                          f"(status {child.proc.returncode}):\n{child.printed()}")
        if time.monotonic() > deadline:
            printed = f":\n{child.printed()}" if child else ""
            raise Failure(f"no {what} within {deadline_s} s{printed}")
        time.sleep(0.2)


class Prometheus:
    def __init__(self, child):
        self.child = child
        self.base = f"http://127.0.0.1:{PROMETHEUS_PORT}"

    def query(self, expr, at=None):
        params = {"query": expr}
        if at is not None:
            params["time"] = f"{at:.3f}"
        _, body = http_get(f"{self.base}/api/v1/query?{urllib.parse.urlencode(params)}")
        reply = json.loads(body)
        if reply.get("status") != "success":
            raise Failure(f"query {expr}: {body}")
        return reply["data"]["result"]

    def value(self, expr, at=None):
        result = self.query(expr, at)
        if len(result) != 1:
            raise Failure(f"{expr} at {at}: {len(result)} series: {result}")
        return float(result[0]["value"][1])


class Reports:
    """The program's reports, each stamped with the wall-clock time it arrived."""

    def __init__(self, child):
        self.child = child
        self.pending = ""
        self.lines = []
        self.reports = []  # (time, softnet dropped increase, {name: fields})

    def pump(self):
        while True:
            try:
                chunk = os.read(self.child.proc.stdout.fileno(), 65536)
            except BlockingIOError:
                return
            if not chunk:
                return
            now = time.time()
            self.pending += chunk.decode(errors="replace")
            *lines, self.pending = self.pending.split("\n")
            for line in lines:
                self.take(now, line)

    def take(self, now, line):
        self.lines.append(line)
        m = re.match(r"softnet backlog: dropped=\d+ \(\+(\d+)/s\)", line)
        if m or line.startswith("softnet backlog: "):
            self.reports.append((now, int(m.group(1)) if m else 0, {}))
            return
        fields = line.split()
        # Interface rows only: the stage lines above the header carry "key=value" figures; the
        # qdisc drops per second come last, and the columns before them read as they always did.
        if self.reports and line != HEADER and len(fields) == 9 and "=" not in line:
            rx, tx, missed, fifo = (float(v) for v in fields[2:6])
            self.reports[-1][2][fields[0]] = {
                "device": rx + tx + missed + fifo, "tx": tx, "qdisc_drops": int(fields[7])}

    def count(self):
        self.pump()
        return len(self.reports)

    def in_window(self, start, end):
        return [r for r in self.reports if start < r[0] <= end]

    def rate(self, device, column, start, end):
        """The program's figures averaged over (start, end]: each report's rate weighted by
        the seconds since the previous report."""
        total = 0.0
        previous = None
        for t, _, rows in self.reports:
            if previous is not None and start < t <= end and device in rows:
                total += rows[device][column] * (t - previous)
            previous = t
        return total / (end - start)

    def qdisc_rate(self, device, start, end):
        """The increase of the cumulative qdisc drops over (start, end], per second."""
        def last_before(t):
            value = 0
            for when, _, rows in self.reports:
                if when <= t and device in rows:
                    value = rows[device]["qdisc_drops"]
            return value
        return (last_before(end) - last_before(start)) / (end - start)

    def softnet_rate(self, start, end):
        return sum(r[1] for r in self.in_window(start, end)) / (end - start)


def agree(what, recorded, reported, floor, against="report"):
    line = f"{what}: rules {recorded:.2f}/s, {against} {reported:.2f}/s"
    print(line)
    if reported < floor:
        raise Failure(f"{line}: the report shows less than {floor}/s; the check saw no drops")
    if abs(recorded - reported) > TOLERANCE * reported:
        raise Failure(f"{line}: more than {TOLERANCE:.0%} apart")


def run(sluicemon, rules, workdir, net):
    # The alerts' `for:` durations are minutes; the copy waits 10 s so a short run sees them
    # fire. Thresholds and expressions stay as shipped.
    with open(rules) as f:
        shipped = f.read()
    test_rules = os.path.join(workdir, "rules.yml")
    with open(test_rules, "w") as f:
        f.write(re.sub(r"(?m)^(\s+for:) \S+$", r"\1 10s", shipped))
    config = os.path.join(workdir, "prometheus.yml")
    with open(config, "w") as f:
        f.write(f"""global:
  scrape_interval: 1s
  scrape_timeout: 1s
  evaluation_interval: 1s
rule_files:
  - {test_rules}
scrape_configs:
  - job_name: node
    static_configs:
      - targets: ['127.0.0.1:{EXPORTER_PORT}']
""")

    children = []
    try:
        exporter = Child("node_exporter", net.a, [
            "prometheus-node-exporter", "--collector.disable-defaults", "--collector.netdev",
            "--collector.qdisc", "--collector.softnet", "--collector.netstat",
            f"--web.listen-address=127.0.0.1:{EXPORTER_PORT}"], workdir)
        children.append(exporter)
        wait_until("node exporter metrics", 20,
                   lambda: "node_qdisc_drops_total" in http_get(
                       f"http://127.0.0.1:{EXPORTER_PORT}/metrics")[1], exporter)

        server = Child("prometheus", net.a, [
            "prometheus", f"--config.file={config}",
            f"--storage.tsdb.path={os.path.join(workdir, 'data')}",
            f"--web.listen-address=127.0.0.1:{PROMETHEUS_PORT}"], workdir)
        children.append(server)
        prom = Prometheus(server)
        wait_until("ready Prometheus", 60,
                   lambda: http_get(f"{prom.base}/-/ready")[0] == 200, server)
        wait_until("a scrape of vA's qdisc", 30,
                   lambda: prom.query('node_qdisc_drops_total{device="vA"}'), server)

        program = Child("sluicemon", net.a, [sluicemon, "--no-window"], workdir,
                        pipe_stdout=True)
        children.append(program)
        reports = Reports(program)
        wait_until("two reports from sluicemon", 20, lambda: reports.count() >= 2, program)

        sockets_before = kernel_counters()
        load = Child("socket load", net.a, [
            "python3", "-c", SOCKET_LOAD, str(STREAM_SECONDS), str(UDP_RATE_PER_S),
            str(TCP_RATE_PER_S)], workdir)
        children.append(load)
        stream_start = time.time()
        sender = Child("sender", net.a, [
            "python3", "-c", SENDER, str(STREAM_SECONDS), str(QDISC_RATE_PER_S),
            str(OVERSIZE_PER_S)], workdir)
        children.append(sender)

        # The shortened alerts fire while the stream runs; no fixed sleep, a deadline.
        firing = {}
        # vA's root is a tbf: its drops are a shaper's, told apart from a queue overflow.
        for alert, where in (("SluicemonShaperDrops", 'device="vA",kind="tbf"'),
                             ("SluicemonDeviceDrops", 'device="vC"'),
                             ("SluicemonUdpReceiveBufferErrors", ""),
                             ("SluicemonTcpListenDrops", "")):
            expr = f'ALERTS{{alertname="{alert}",alertstate="firing",{where}}}'
            firing[alert] = wait_until(f"{alert} firing {where}", STREAM_SECONDS + 30,
                                       lambda e=expr: reports.count() and prom.query(e), server)
            print(f"{alert} fired: {firing[alert][0]['metric']}")
        if prom.query('ALERTS{alertname="SluicemonQdiscDrops"}'):
            raise Failure("the tbf shaper's drops also alert as a queue overflow")

        wait_until("the end of the stream", STREAM_SECONDS + 20,
                   lambda: reports.count() and not sender.running() and not load.running())
        for child in (sender, load):
            if child.proc.returncode != 0:
                raise Failure(f"the {child.name} failed:\n{child.printed()}")
        stream_end = time.time()

        # One rule evaluation a few seconds after the stream: its five-minute window holds the
        # whole stream, and quiet seconds at both ends.
        at = stream_end + 4
        wait_until("a rule evaluation after the stream", 30,
                   lambda: reports.count() and time.time() > at + 2)
        sample = prom.query('instance_device:sluicemon_qdisc_drops:rate5m{device="vA"}', at)
        evaluated = float(sample[0]["value"][0])
        start, end = evaluated - WINDOW_S, evaluated
        if not start < stream_start - 1 or not end > stream_end + 1:
            raise Failure("the window does not hold the whole stream")
        print(f"window {start:.1f} .. {end:.1f}; stream {stream_start:.1f} .. {stream_end:.1f}; "
              f"{len(reports.in_window(start, end))} reports in it")

        agree("vA qdisc drops",
              prom.value('instance_device:sluicemon_qdisc_drops:rate5m{device="vA"}', end),
              reports.qdisc_rate("vA", start, end), 10)
        agree("vC device drops",
              prom.value('instance_device:sluicemon_device_drops:rate5m{device="vC"}', end),
              reports.rate("vC", "device", start, end), 2)
        agree("vC transmit drops",
              prom.value('instance_device:sluicemon_tx_drops:rate5m{device="vC"}', end),
              reports.rate("vC", "tx", start, end), 2)
        # The sockets' stages against the kernel's own counters: the window holds the whole
        # load, and nothing else in the namespace drops there.
        sockets_after = kernel_counters()
        for what, series, group, name, floor in (
                ("UDP receive buffer", "instance:sluicemon_udp_rcvbuf_errors:rate5m", "Udp",
                 "RcvbufErrors", 1000),
                ("TCP listen drops", "instance:sluicemon_tcp_listen_drops:rate5m", "TcpExt",
                 "ListenDrops", 100),
                ("TCP listen overflows", "instance:sluicemon_tcp_listen_overflows:rate5m",
                 "TcpExt", "ListenOverflows", 100)):
            increase = sockets_after[group][name] - sockets_before[group][name]
            if increase < floor:
                raise Failure(f"{what}: the kernel counted {increase}, fewer than {floor}")
            agree(what, prom.value(series, end), increase / WINDOW_S, 0, "kernel")
        # Host-wide and usually 0: the same within one drop over the window.
        softnet_rules = prom.value('instance:sluicemon_softnet_dropped:rate5m', end)
        softnet_report = reports.softnet_rate(start, end)
        print(f"softnet drops: rules {softnet_rules:.3f}/s, report {softnet_report:.3f}/s")
        if abs(softnet_rules - softnet_report) > max(TOLERANCE * softnet_report, 1 / WINDOW_S + 1e-9):
            raise Failure("softnet drops disagree")

        status = program.stop(signal.SIGTERM)
        reports.pump()
        stops = [line for line in reports.lines if line.startswith("sluicemon: stopped after ")]
        # Its standard error stays empty: no message, no sanitizer finding.
        if status != 0 or len(stops) != 1 or program.printed():
            raise Failure(f"sluicemon ended with status {status}, stop lines {stops}:\n"
                          f"{program.printed()}")
        print("live check: ok")
    finally:
        for child in reversed(children):
            child.stop()


GAP_SECONDS = 100
SHIPPED_LOAD_SECONDS = 580
WATCHED = (("SluicemonShaperDrops", 'device="vA",kind="tbf"'),
           ("SluicemonDeviceDrops", 'device="vC"'),
           ("SluicemonUdpReceiveBufferErrors", ""),
           ("SluicemonTcpListenDrops", ""))


class Webhook:
    """Alertmanager's notifications, as a webhook receiver on A's loopback records them."""

    def __init__(self, port):
        import http.server
        import threading
        self.notifications = []
        hook = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                hook.notifications.append(json.loads(body))
                self.send_response(200)
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = http.server.HTTPServer(("127.0.0.1", port), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def readme_steps(rules):
    """The README's Debian 12 steps, as text to apply: the exporter ARGS appended and the
    netstat fields the README gives."""
    readme = os.path.join(os.path.dirname(rules), "..", "README.md")
    with open(readme) as f:
        text = f.read()
    m = re.search(r"--collector\.netstat\.fields=(\^\S+\$)", text)
    if not m:
        raise Failure("the README gives no --collector.netstat.fields")
    return m.group(1)


def run_shipped(rules, workdir, net):
    etc = os.path.join(workdir, "etc")
    os.makedirs(etc)
    # Step 1: append to the ARGS that Debian's defaults file holds.
    defaults = os.path.join(etc, "prometheus-node-exporter")
    shutil.copy("/etc/default/prometheus-node-exporter", defaults)
    fields = readme_steps(rules)
    with open(defaults) as f:
        lines = f.read().splitlines()
    edited = [re.sub(r'^ARGS="(.*)"$', lambda m: f'ARGS="{m.group(1)} --collector.qdisc '
                     f'--collector.netstat.fields={fields}"'.replace('=" ', '="'), line)
              for line in lines]
    if edited == lines:
        raise Failure("Debian's defaults file has no ARGS line")
    with open(defaults, "w") as f:
        f.write("\n".join(edited) + "\n")
    # As the service reads it: the file's value, split at spaces, quotes kept.
    args = sh("bash", "-c", f'. "{defaults}"; printf %s "$ARGS"').stdout.split()
    print(f"exporter ARGS: {' '.join(args)[:70]}...")
    # Step 2: the rules copied next to the configuration, named under Debian's rule_files:.
    rules_copy = os.path.join(etc, "sluicemon.rules.yml")
    shutil.copy(rules, rules_copy)
    with open("/etc/prometheus/prometheus.yml") as f:
        stock = f.read()
    if stock.count("\nrule_files:\n") != 1:
        raise Failure("Debian's prometheus.yml has no single rule_files: key")
    # Prometheus runs on the stock file first; the edit is loaded by a reload (SIGHUP).
    config = os.path.join(etc, "prometheus.yml")
    with open(config, "w") as f:
        f.write(stock)
    # Step 3: Alertmanager at Debian's localhost:9093, notifying a webhook here.
    am_config = os.path.join(etc, "alertmanager.yml")
    with open(am_config, "w") as f:
        f.write("""route:
  receiver: hook
  group_by: [alertname]
  group_wait: 1s
  group_interval: 10s
  repeat_interval: 24h
receivers:
  - name: hook
    webhook_configs:
      - url: http://127.0.0.1:9099/
        send_resolved: true
""")
    sh("amtool", "check-config", am_config)
    hook = Webhook(9099)

    children = []
    try:
        exporter = Child("node_exporter", net.a, ["prometheus-node-exporter", *args], workdir)
        children.append(exporter)
        wait_until("node exporter metrics", 20, lambda: "node_netstat_TcpExt_TCPBacklogDrop"
                   in http_get("http://127.0.0.1:9100/metrics")[1], exporter)
        manager = Child("alertmanager", net.a, [
            "prometheus-alertmanager", f"--config.file={am_config}",
            f"--storage.path={os.path.join(workdir, 'am')}", "--cluster.listen-address=",
            "--web.listen-address=127.0.0.1:9093"], workdir)
        children.append(manager)
        wait_until("ready Alertmanager", 30,
                   lambda: http_get("http://127.0.0.1:9093/-/ready")[0] == 200, manager)
        server = Child("prometheus", net.a, [
            "prometheus", f"--config.file={config}",
            f"--storage.tsdb.path={os.path.join(workdir, 'data')}"], workdir)
        children.append(server)
        prom = Prometheus(server)
        wait_until("ready Prometheus", 60,
                   lambda: http_get(f"{prom.base}/-/ready")[0] == 200, server)
        with open(config, "w") as f:
            f.write(stock.replace("\nrule_files:\n", f"\nrule_files:\n  - {rules_copy}\n"))
        sh("promtool", "check", "config", config)
        os.kill(server.proc.pid, signal.SIGHUP)
        wait_until("the rules loaded by the reload", 30, lambda: json.loads(
            http_get(f"{prom.base}/api/v1/rules")[1])["data"]["groups"], server)
        wait_until("a scrape of vA's qdisc", 40,
                   lambda: prom.query('node_qdisc_drops_total{device="vA"}'), server)

        sampler = Sampler()
        sampler.take()
        start = time.time()
        for name, script, rates in (("sender", SENDER, (QDISC_RATE_PER_S, OVERSIZE_PER_S)),
                                    ("socket load", SOCKET_LOAD, (UDP_RATE_PER_S, TCP_RATE_PER_S))):
            children.append(Child(name, net.a, ["python3", "-c", script,
                                                str(SHIPPED_LOAD_SECONDS), *map(str, rates)],
                                  workdir))
        loads = children[-2:]

        def firing():
            for load in loads:
                if not load.running():
                    raise Failure(f"the {load.name} ended:\n{load.printed()}")
            sampler.take()
            return {a for a, where in WATCHED
                    if prom.query(f'ALERTS{{alertname="{a}",alertstate="firing",{where}}}')}

        # The shipped `for:` of 5 minutes, after the five-minute rates pass the thresholds.
        wait_until("every watched alert firing", 480,
                   lambda: len(firing()) == len(WATCHED), server)
        fired = time.time()
        print(f"all four alerts firing {fired - start:.0f} s after the drops began")

        def active_since():
            reply = json.loads(http_get(f"{prom.base}/api/v1/alerts")[1])["data"]["alerts"]
            return {a["labels"]["alertname"]: a["activeAt"] for a in reply
                    if a["state"] == "firing"}

        since = active_since()

        # A reset: vA's root re-created (its counters start again), then a burst of 1500
        # datagrams on top of the stream.
        sh("tc", "qdisc", "del", "dev", "vA", "root")
        sh("tc", "qdisc", "add", "dev", "vA", "root", "tbf", "rate", "1mbit", "burst", "4k",
           "limit", "8k")
        sh("python3", "-c", "import socket\n"
           "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.setblocking(False)\n"
           "for _ in range(1500):\n"
           "    try: s.sendto(b'x' * 1000, ('10.81.0.2', 9))\n"
           "    except OSError: pass\n")

        # The gap: the exporter stopped. Every watched alert stays firing throughout.
        os.kill(exporter.proc.pid, signal.SIGSTOP)
        gap_start = time.time()
        try:
            while time.time() < gap_start + GAP_SECONDS:
                still = firing()
                if still != {a for a, _ in WATCHED}:
                    raise Failure(f"{time.time() - gap_start:.0f} s into the gap only "
                                  f"{sorted(still)} fire")
                time.sleep(1)
            if prom.value('up{job="node"}') != 0:
                raise Failure("Prometheus did not see the exporter stop")
        finally:
            os.kill(exporter.proc.pid, signal.SIGCONT)
        resumed = time.time()
        wait_until("a scrape after the gap", 40,
                   lambda: prom.query(f'up{{job="node"}} == 1 and timestamp(up{{job="node"}}) > {resumed:.3f}')
                   and len(firing()) == len(WATCHED), server)
        after = time.time() + 20
        wait_until("20 s after the gap", 30,
                   lambda: len(firing()) == len(WATCHED) and time.time() > after, server)
        if active_since() != since:
            raise Failure(f"an alert fired again: {since} then {active_since()}")

        # Alertmanager heard of each alert once, and of no resolution.
        per_alert = {}
        for n in hook.notifications:
            for alert in n["alerts"]:
                if alert["status"] != "firing":
                    raise Failure(f"Alertmanager notified a resolution: {alert['labels']}")
                name = alert["labels"]["alertname"]
                per_alert[name] = per_alert.get(name, 0) + 1
        for a, _ in WATCHED:
            if per_alert.get(a) != 1:
                raise Failure(f"{a}: {per_alert.get(a, 0)} notifications, not 1")
        print(f"{len(hook.notifications)} notifications, none resolved: {per_alert}")

        # The README's silence of a deliberate shaper.
        shaper = prom.query('ALERTS{alertname="SluicemonShaperDrops",alertstate="firing"}')
        sh("amtool", "--alertmanager.url=http://127.0.0.1:9093", "silence", "add",
           "alertname=SluicemonShaperDrops", f"instance={shaper[0]['metric']['instance']}",
           "device=vA",
           "--duration=8760h", "--comment=deliberate shaper")

        def shaper_silenced():
            reply = json.loads(http_get("http://127.0.0.1:9093/api/v2/alerts")[1])
            return [a for a in reply if a["labels"]["alertname"] == "SluicemonShaperDrops"
                    and a["status"]["state"] == "suppressed"]
        wait_until("the shaper's alert silenced", 20, shaper_silenced, manager)

        # The window that spans the gap, the reset and the burst, against the kernel's
        # counters over the same seconds.
        sample = prom.query('instance_device:sluicemon_qdisc_drops:rate5m{device="vA"}')
        end = float(sample[0]["value"][0])
        begin = end - WINDOW_S
        if not begin < gap_start:
            raise Failure("the window does not span the gap")
        for what, series, name in (
                ("vA qdisc drops", 'instance_device:sluicemon_qdisc_drops:rate5m{device="vA"}',
                 "qdisc_drops"),
                ("vC device drops", 'instance_device:sluicemon_device_drops:rate5m{device="vC"}',
                 "device_drops"),
                ("UDP receive buffer", "instance:sluicemon_udp_rcvbuf_errors:rate5m",
                 "udp_rcvbuf"),
                ("TCP listen drops", "instance:sluicemon_tcp_listen_drops:rate5m",
                 "tcp_listen_drops")):
            agree(what, prom.value(series, end), sampler.rate(name, begin, end), 1, "kernel")
        print(f"shipped live check: ok ({time.time() - start:.0f} s of drops)")
    finally:
        for child in reversed(children):
            child.stop()
        hook.close()


def main():
    argv = sys.argv[1:]
    shipped = argv[:1] == ["--shipped"]
    if shipped:
        argv = argv[1:]
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    if os.geteuid() != 0:
        print("live_check: needs root (network namespaces)", file=sys.stderr)
        return 1
    tools = ["prometheus", "prometheus-node-exporter", "tc", "ip"]
    if shipped:
        tools += ["promtool", "prometheus-alertmanager", "amtool"]
    for tool in tools:
        if shutil.which(tool) is None:
            print(f"live_check: {tool} is not installed (scripts/setup.sh installs it)",
                  file=sys.stderr)
            return 1
    workdir = tempfile.mkdtemp(prefix=f"sluicemon-live-{os.getpid()}-")
    net = Namespaces()
    try:
        net.create()
        net.enter_a()
        if shipped:
            run_shipped(os.path.abspath(argv[1]), workdir, net)
        else:
            run(os.path.abspath(argv[0]), os.path.abspath(argv[1]), workdir, net)
        return 0
    except (Failure, subprocess.SubprocessError, OSError) as e:
        print(f"live check FAILED: {e}", file=sys.stderr)
        return 1
    finally:
        net.delete()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
