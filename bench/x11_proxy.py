#!/usr/bin/env python3
"""A byte-counting X11 proxy for the benchmarks: listens as display :LISTEN (a unix socket in
/tmp/.X11-unix), forwards every connection to display :TARGET, counts the bytes each way and
the client's requests by major opcode, and rewrites STATS (JSON) ten times a second.

Usage: x11_proxy.py LISTEN TARGET STATS
"""
import json
import os
import select
import socket
import struct
import sys
import time

listen_n, target_n, stats_path = sys.argv[1], sys.argv[2], sys.argv[3]
path = "/tmp/.X11-unix/X%s" % listen_n
try:
    os.unlink(path)
except FileNotFoundError:
    pass
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path)
server.listen(8)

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
            upstream.connect("/tmp/.X11-unix/X%s" % target_n)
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
        peer.sendall(data)
    now = time.time()
    if now - last_write >= 0.1:
        last_write = now
        with open(stats_path + ".new", "w") as f:
            json.dump(stats, f)
        os.replace(stats_path + ".new", stats_path)
