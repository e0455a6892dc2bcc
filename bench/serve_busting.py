#!/usr/bin/env python3
"""/api/live while others ask for answers that are not kept (loopback only).

    serve_busting.py PORT SECONDS TRACK RACE

Measures the latency of /api/live on one kept-alive connection, first alone, then while eight
connections each ask every 100 ms for a spelling of the track's page not asked before
(/bahnen/<TRACK in random case>) or a lap count of the race not asked before
(/api/races/<RACE>/laps?after=<random>). Prints "median p99" in milliseconds for both.
"""
import random
import socket
import sys
import threading
import time


def ask(sock, path):
    sock.sendall(f"GET {path} HTTP/1.1\r\nHost: bench\r\n\r\n".encode())
    buf = b""
    while b"\r\n\r\n" not in buf:
        buf += sock.recv(65536)
    head, body = buf.split(b"\r\n\r\n", 1)
    length = 0
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":")[1])
    while len(body) < length:
        body += sock.recv(65536)


def live_latencies(port, seconds):
    s = socket.create_connection(("127.0.0.1", port))
    out = []
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        t = time.monotonic()
        ask(s, "/api/live")
        out.append((time.monotonic() - t) * 1000)
        time.sleep(0.005)
    s.close()
    return out


def buster(port, track, race, stop, n):
    rng = random.Random(n)
    while not stop.is_set():
        if rng.random() < 0.5:
            spelled = "".join(c.upper() if rng.random() < 0.5 else c.lower() for c in track)
            path = "/bahnen/" + "".join(c if c.isalnum() else "%%%02X" % ord(c) for c in spelled)
        else:
            path = f"/api/races/{race}/laps?after={rng.randrange(1, 1 << 30)}"
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=30)
            ask(s, path)
            s.close()
        except OSError:
            pass
        stop.wait(0.1)


def figures(values):
    values = sorted(values)
    return values[len(values) // 2], values[min(len(values) - 1, int(round(0.99 * (len(values) - 1))))]


def main():
    port, seconds, track, race = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3], sys.argv[4]
    alone = figures(live_latencies(port, seconds))
    stop = threading.Event()
    threads = [threading.Thread(target=buster, args=(port, track, race, stop, n)) for n in range(8)]
    for t in threads:
        t.start()
    busy = figures(live_latencies(port, seconds))
    stop.set()
    for t in threads:
        t.join()
    print(f"alone {alone[0]:.2f} {alone[1]:.2f}")
    print(f"busted {busy[0]:.2f} {busy[1]:.2f}")


if __name__ == "__main__":
    main()
