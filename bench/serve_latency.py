#!/usr/bin/env python3
"""How soon a change of the database shows in the server's event stream (/api/events).

    serve_latency.py PORT RUNS COMMAND...

Runs COMMAND (with {n} replaced by the run's number, from 1) RUNS times, each time after the
previous change has shown, and prints the median and the 99th percentile of the time from the
command's end (the file written) to the next event, in milliseconds.
"""
import socket
import subprocess
import sys
import time


def main():
    port, runs, command = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(b"GET /api/events HTTP/1.1\r\nHost: bench\r\n\r\n")
    buf = b""

    def next_event(deadline):
        nonlocal buf
        while True:
            i = buf.find(b"\ndata: ")
            if i >= 0:
                j = buf.find(b"\n\n", i + 1)
                if j >= 0:
                    buf = buf[j + 2:]
                    return time.monotonic()
            s.settimeout(max(0.01, deadline - time.monotonic()))
            chunk = s.recv(1 << 20)
            if not chunk:
                raise SystemExit("stream closed")
            buf += chunk

    next_event(time.monotonic() + 10)  # the state at connection
    latencies = []
    for n in range(1, runs + 1):
        subprocess.run([a.replace("{n}", str(n)) for a in command], check=True, stdout=subprocess.DEVNULL)
        written = time.monotonic()
        latencies.append((next_event(written + 10) - written) * 1000)
        time.sleep(0.05)
    latencies.sort()
    median = latencies[len(latencies) // 2]
    p99 = latencies[min(len(latencies) - 1, int(round(0.99 * (len(latencies) - 1))))]
    print(f"{median:.1f} {p99:.1f}")


if __name__ == "__main__":
    main()
