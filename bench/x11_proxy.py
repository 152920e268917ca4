#!/usr/bin/env python3
"""A byte-counting X11 proxy for the benchmarks: listens as display :LISTEN (a unix socket in
/tmp/.X11-unix), forwards every connection to display :TARGET, counts the bytes each way and
the client's requests by major opcode, and rewrites STATS (JSON) ten times a second.

Usage: x11_proxy.py LISTEN|auto TARGET STATS
"""
import json
import os
import select
import signal
import socket
import struct
import sys
import time

listen_n, target_n, stats_path = sys.argv[1], sys.argv[2], sys.argv[3]


def claim(n):
    """Takes display :n as the X servers do, by creating its lock file, then binds its socket.
    None when another server or proxy has it."""
    lock = "/tmp/.X%d-lock" % n
    try:
        fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
    except FileExistsError:
        return None
    os.write(fd, b"%10d\n" % os.getpid())
    os.close(fd)
    path = "/tmp/.X11-unix/X%d" % n
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        if os.path.exists(path):
            raise OSError("in use")
        sock.bind(path)
    except OSError:
        sock.close()
        os.unlink(lock)
        return None
    return sock, lock, path


# "auto": the first free display from :600 on, whose number goes to STATS.display; a number:
# that display, taken over from whatever socket a finished run left behind.
if listen_n == "auto":
    claimed = None
    for n in range(600, 1000):
        claimed = claim(n)
        if claimed:
            listen_n = str(n)
            break
    if not claimed:
        sys.exit("x11_proxy: no free display between :600 and :999")
else:
    for stale in ("/tmp/.X11-unix/X%s" % listen_n, "/tmp/.X%s-lock" % listen_n):
        try:
            os.unlink(stale)
        except FileNotFoundError:
            pass
    claimed = claim(int(listen_n))
    if not claimed:
        sys.exit("x11_proxy: cannot listen as :%s" % listen_n)
server, lock_path, path = claimed


def release(*_):
    for f in (path, lock_path):
        try:
            os.unlink(f)
        except FileNotFoundError:
            pass
    sys.exit(0)


signal.signal(signal.SIGTERM, release)
signal.signal(signal.SIGINT, release)
server.listen(8)
with open(stats_path + ".display.new", "w") as f:
    f.write(listen_n + "\n")
os.replace(stats_path + ".display.new", stats_path + ".display")

stats = {"to_server": 0, "to_client": 0, "opcodes": {}}


class Requests:
    """Splits the client's byte stream into requests (after the connection setup) and counts
    them by major opcode. BIG-REQUESTS lengths (a zero length word) are followed."""

    def __init__(self):
        self.buf = b""
        self.setup_done = False
        self.order = "<"

    def feed(self, data):
        self.buf += data
        while True:
            if not self.setup_done:
                if len(self.buf) < 12:
                    return
                self.order = "<" if self.buf[0:1] == b"l" else ">"
                name_len, data_len = struct.unpack(self.order + "HH", self.buf[6:10])
                need = 12 + (name_len + 3) // 4 * 4 + (data_len + 3) // 4 * 4
                if len(self.buf) < need:
                    return
                self.buf = self.buf[need:]
                self.setup_done = True
                continue
            if len(self.buf) < 4:
                return
            opcode = self.buf[0]
            (length,) = struct.unpack(self.order + "H", self.buf[2:4])
            if length == 0:
                if len(self.buf) < 8:
                    return
                (length,) = struct.unpack(self.order + "I", self.buf[4:8])
            size = length * 4
            if len(self.buf) < size:
                return
            self.buf = self.buf[size:]
            key = str(opcode)
            stats["opcodes"][key] = stats["opcodes"].get(key, 0) + 1


pairs = {}  # socket -> (peer socket, direction, Requests or None)
last_write = 0.0
while True:
    readable, _, _ = select.select([server] + list(pairs), [], [], 0.1)
    for s in readable:
        if s is server:
            client, _ = server.accept()
            upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                upstream.connect("/tmp/.X11-unix/X%s" % target_n)
            except OSError as e:
                print("x11_proxy: cannot reach :%s: %s" % (target_n, e), file=sys.stderr)
                upstream.close()
                client.close()
                continue
            pairs[client] = (upstream, "to_server", Requests())
            pairs[upstream] = (client, "to_client", None)
            continue
        peer, direction, parser = pairs[s]
        try:
            data = s.recv(1 << 16)
        except OSError:
            data = b""
        if not data:
            for t in (s, peer):
                pairs.pop(t, None)
                t.close()
            continue
        stats[direction] += len(data)
        if parser:
            parser.feed(data)
        try:
            peer.sendall(data)
        except OSError:
            # The other side went away: the pair ends, the proxy goes on.
            for t in (s, peer):
                pairs.pop(t, None)
                t.close()
    now = time.time()
    if now - last_write >= 0.1:
        last_write = now
        with open(stats_path + ".new", "w") as f:
            json.dump(stats, f)
        os.replace(stats_path + ".new", stats_path)
