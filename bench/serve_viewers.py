#!/usr/bin/env python3
"""A crowd of viewers of the event stream (loopback only).

    serve_viewers.py PORT PID VIEWERS DATABASE

Opens VIEWERS event streams (/api/events) from eight loopback addresses, a few at a time, and
waits for each one's first state; prints the server's memory per viewer (its resident memory
before and after, over VIEWERS). Then touches DATABASE (a new state) and prints the median, the
99th percentile and the longest time in milliseconds until each viewer got it, and the p99 of
/api/live asked meanwhile.
"""
import os
import selectors
import socket
import sys
import threading
import time


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def main():
    port, pid, count, database = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    before = rss_kb(pid)
    sel = selectors.DefaultSelector()
    socks = []
    for i in range(count):
        s = socket.socket()
        s.bind((f"127.0.0.{2 + i % 8}", 0))
        s.connect(("127.0.0.1", port))
        s.sendall(b"GET /api/events HTTP/1.1\r\nHost: bench\r\n\r\n")
        s.setblocking(False)
        socks.append(s)
        sel.register(s, selectors.EVENT_READ, len(socks) - 1)
        if i % 32 == 31:
            time.sleep(0.01)
    got = [b""] * count

    def wait_all(marker, deadline):
        seen = {}
        while len(seen) < count and time.monotonic() < deadline:
            for key, _ in sel.select(timeout=0.1):
                n = key.data
                try:
                    chunk = key.fileobj.recv(65536)
                except BlockingIOError:
                    continue
                if not chunk:
                    seen.setdefault(n, None)
                    continue
                got[n] += chunk
                if n not in seen and got[n].count(b"data: ") >= marker:
                    seen[n] = time.monotonic()
        return seen

    first = wait_all(1, time.monotonic() + 60)
    streaming = sum(1 for v in first.values() if v)
    time.sleep(1)
    after = rss_kb(pid)
    print(f"viewers {streaming} of {count}, memory {(after - before) / max(streaming, 1):.1f} KB per viewer")

    lives = []
    stop = threading.Event()

    def ask_live():
        c = socket.create_connection(("127.0.0.1", port))
        while not stop.is_set():
            t = time.monotonic()
            c.sendall(b"GET /api/live HTTP/1.1\r\nHost: bench\r\n\r\n")
            buf = b""
            while b"\r\n\r\n" not in buf:
                buf += c.recv(65536)
            head, body = buf.split(b"\r\n\r\n", 1)
            length = int([l for l in head.split(b"\r\n") if l.lower().startswith(b"content-length")][0].split(b":")[1])
            while len(body) < length:
                body += c.recv(65536)
            lives.append((time.monotonic() - t) * 1000)
            time.sleep(0.01)

    asker = threading.Thread(target=ask_live)
    asker.start()
    os.utime(database)
    changed = time.monotonic()
    second = wait_all(2, changed + 30)
    stop.set()
    asker.join()
    times = sorted((v - changed) * 1000 for v in second.values() if v)
    if times:
        p99 = times[min(len(times) - 1, int(round(0.99 * (len(times) - 1))))]
        print(f"change seen by {len(times)}: median {times[len(times) // 2]:.0f} ms, p99 {p99:.0f} ms, "
              f"last {times[-1]:.0f} ms")
    lives.sort()
    if lives:
        print(f"/api/live meanwhile: p99 {lives[min(len(lives) - 1, int(round(0.99 * (len(lives) - 1))))]:.1f} ms")
    for s in socks:
        s.close()


if __name__ == "__main__":
    main()
