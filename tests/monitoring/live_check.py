#!/usr/bin/env python3
"""The rules against the program on live counters.

In a private network namespace with real qdisc drops (a tbf root on vA, a steady stream of
datagrams above its rate) and real device drops (datagrams too large for the peer of vC),
Debian's node exporter with its qdisc collector and a Prometheus server with the rules scrape
every second, while sluicemon --no-window reports in the same namespace. The rates the rules
record must agree with the program's report over the same seconds within 10 %, and the qdisc
and device alerts must fire. Every process is started here and ended here by its pid.

Usage: live_check.py SLUICEMON RULES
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


def agree(what, recorded, reported, floor):
    line = f"{what}: rules {recorded:.2f}/s, report {reported:.2f}/s"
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
            "--collector.qdisc", "--collector.softnet",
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

        stream_start = time.time()
        sender = Child("sender", net.a, [
            "python3", "-c", SENDER, str(STREAM_SECONDS), str(QDISC_RATE_PER_S),
            str(OVERSIZE_PER_S)], workdir)
        children.append(sender)

        # The shortened alerts fire while the stream runs; no fixed sleep, a deadline.
        firing = {}
        for alert, device in (("SluicemonQdiscDrops", "vA"), ("SluicemonDeviceDrops", "vC")):
            expr = f'ALERTS{{alertname="{alert}",alertstate="firing",device="{device}"}}'
            firing[alert] = wait_until(f"{alert} firing on {device}", STREAM_SECONDS + 30,
                                       lambda e=expr: reports.count() and prom.query(e), server)
            print(f"{alert} fired on {device}: {firing[alert][0]['metric']}")

        wait_until("the end of the stream", STREAM_SECONDS + 20,
                   lambda: reports.count() and not sender.running())
        if sender.proc.returncode != 0:
            raise Failure(f"the sender failed:\n{sender.printed()}")
        stream_end = time.time()

        # One rule evaluation a few seconds after the stream: its one-minute window holds the
        # whole stream, and quiet seconds at both ends.
        at = stream_end + 4
        wait_until("a rule evaluation after the stream", 30,
                   lambda: reports.count() and time.time() > at + 2)
        sample = prom.query('instance_device:sluicemon_qdisc_drops:rate1m{device="vA"}', at)
        evaluated = float(sample[0]["value"][0])
        start, end = evaluated - 60, evaluated
        if not start < stream_start - 1 or not end > stream_end + 1:
            raise Failure("the one-minute window does not hold the whole stream")
        print(f"window {start:.1f} .. {end:.1f}; stream {stream_start:.1f} .. {stream_end:.1f}; "
              f"{len(reports.in_window(start, end))} reports in it")

        agree("vA qdisc drops",
              prom.value('instance_device:sluicemon_qdisc_drops:rate1m{device="vA"}', end),
              reports.qdisc_rate("vA", start, end), 100)
        agree("vC device drops",
              prom.value('instance_device:sluicemon_device_drops:rate1m{device="vC"}', end),
              reports.rate("vC", "device", start, end), 10)
        agree("vC transmit drops",
              prom.value('instance_device:sluicemon_tx_drops:rate1m{device="vC"}', end),
              reports.rate("vC", "tx", start, end), 10)
        # Host-wide and usually 0: the same within one drop over the minute.
        softnet_rules = prom.value('instance:sluicemon_softnet_dropped:rate1m', end)
        softnet_report = reports.softnet_rate(start, end)
        print(f"softnet drops: rules {softnet_rules:.3f}/s, report {softnet_report:.3f}/s")
        if abs(softnet_rules - softnet_report) > max(TOLERANCE * softnet_report, 1 / 60 + 1e-9):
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


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    if os.geteuid() != 0:
        print("live_check: needs root (network namespaces)", file=sys.stderr)
        return 1
    for tool in ("prometheus", "prometheus-node-exporter", "tc", "ip"):
        if shutil.which(tool) is None:
            print(f"live_check: {tool} is not installed (scripts/setup.sh installs it)",
                  file=sys.stderr)
            return 1
    workdir = tempfile.mkdtemp(prefix=f"sluicemon-live-{os.getpid()}-")
    net = Namespaces()
    try:
        net.create()
        net.enter_a()
        run(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), workdir, net)
        return 0
    except (Failure, subprocess.SubprocessError, OSError) as e:
        print(f"live check FAILED: {e}", file=sys.stderr)
        return 1
    finally:
        net.delete()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
