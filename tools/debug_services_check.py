#!/usr/bin/env python3
"""Drives the engine program's debug services from outside, as a developer
would: starts qordemo with the telnet console, the HTTP server, the profiling
stream and the event-log socket on free loopback ports, talks to each with
plain sockets and curl, checks that nothing listens beyond 127.0.0.1, and
stops the program. Every wait is bounded; the program is stopped at the end
whatever happens.

usage: debug_services_check.py <qordemo> [--show]
Prints "N passed, M failed" and exits non-zero on a failure."""
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

checks = []
show = "--show" in sys.argv


def check(name, ok, detail=""):
    checks.append(ok)
    print(("ok   " if ok else "FAIL ") + name + ("" if ok or not detail else ": " + detail))


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def connect(port, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=2)
        except OSError:
            time.sleep(0.05)
    raise RuntimeError("nothing listens on %d" % port)


def read_until(sock, needle, timeout=5.0):
    data = b""
    end = time.time() + timeout
    sock.settimeout(0.1)
    while needle not in data and time.time() < end:
        try:
            chunk = sock.recv(65536)
            if not chunk:
                break
            data += chunk
        except socket.timeout:
            pass
    return data


def read_closed(sock, timeout=5.0):
    data = b""
    end = time.time() + timeout
    sock.settimeout(0.1)
    while time.time() < end:
        try:
            chunk = sock.recv(65536)
            if not chunk:
                return data, True
            data += chunk
        except socket.timeout:
            pass
        except ConnectionResetError:
            return data, True
    return data, False


def curl(url, *extra):
    out = subprocess.run(["curl", "-s", "--path-as-is", "-o", "-", "-w", "\n%{http_code}", *extra, url],
                         capture_output=True, timeout=20)
    body, _, code = out.stdout.rpartition(b"\n")
    return int(code or 0), body


def take_packets(data, length_includes_itself):
    """Splits a byte stream into length-prefixed packets."""
    packets = []
    while len(data) >= 4:
        (n,) = struct.unpack_from("<I", data)
        total = n if length_includes_itself else n + 4
        if len(data) < total or total < 4:
            break
        packets.append(data[:total])
        data = data[total:]
    return packets, data


def main():
    demo = sys.argv[1]
    telnet, http, profile = free_port(), free_port(), free_port()
    root = tempfile.mkdtemp()
    outside = tempfile.mkdtemp()
    runtime = tempfile.mkdtemp()
    os.chmod(runtime, 0o700)
    with open(os.path.join(root, "index.html"), "w") as f:
        f.write("<p>index</p>")
    with open(os.path.join(outside, "secret.txt"), "w") as f:
        f.write("secret")
    os.symlink(os.path.join(outside, "secret.txt"), os.path.join(root, "link.html"))
    pipe_name = "qordemo-events-%d" % os.getpid()
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", XDG_RUNTIME_DIR=runtime,
               ASAN_OPTIONS="detect_leaks=0")
    args = [demo, "/WIN", "/W:320", "/H:240", "/FRAMES:2000000", "/TELNET:%d" % telnet, "/HTTP:%d" % http,
            "/WEBROOT:" + root, "/PROFILE:%d" % profile, "/EVENTPIPE:" + pipe_name]
    proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        run_checks(telnet, http, profile, os.path.join(runtime, pipe_name))
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(timeout=10)
        for d in (root, outside, runtime):
            shutil.rmtree(d, ignore_errors=True)
    failed = checks.count(False)
    print("%d passed, %d failed" % (len(checks) - failed, failed))
    return 1 if failed else 0


def run_checks(telnet, http, profile, pipe_path):
    # Telnet: the menu, a key that redraws it, sixteen clients and a refused
    # seventeenth, Q.
    first = connect(telnet)
    menu = read_until(first, b"Q. Disconnect")
    check("telnet negotiation", menu.startswith(b"\xff\xfd\x03\xff\xfb\x01"), repr(menu[:6]))
    check("telnet menu lists 16 empty slots", menu.count(b"<no service available>\r\n") == 16)
    if show:
        print(menu.decode("latin-1").replace("\x1b", "<ESC>")[-700:])
    read_until(first, b"\n\n\n\x1b[m", 1)
    first.sendall(b"3")
    check("telnet key 3 redraws the menu", b"Q. Disconnect" in read_until(first, b"Q. Disconnect"))
    others = [connect(telnet) for _ in range(15)]
    for s in others:
        read_until(s, b"Q. Disconnect")
    extra = connect(telnet)
    refused, closed = read_closed(extra)
    check("telnet 17th client refused", closed and b"** ERROR ** Access Denied\r\n" in refused, repr(refused[-60:]))
    first.sendall(b"q")
    bye, closed = read_closed(first)
    check("telnet q says goodbye and closes", closed and b"Server shutting down - goodbye!" in bye)
    for s in others + [extra, first]:
        s.close()

    # HTTP through curl.
    for path, extra, want in (("/", (), 200), ("/missing.html", (), 404), ("/../secret.txt", (), 400),
                              ("/link.html", (), 404), ("/", ("-X", "DELETE"), 501)):
        code, body = curl("http://127.0.0.1:%d%s" % (http, path), *extra)
        check("http %s %s -> %d" % (" ".join(extra) or "GET", path, want), code == want, "%d %r" % (code, body[:60]))
        if show:
            print("   ", code, body[:80])

    # Profiling: ask for three frames and take three packets apart.
    prof = connect(profile)
    time.sleep(0.2)
    prof.sendall(struct.pack("<i", 3))
    data = b""
    end = time.time() + 5
    prof.settimeout(0.1)
    while time.time() < end:
        try:
            chunk = prof.recv(65536)
            if not chunk:
                break
            data += chunk
        except socket.timeout:
            if len(take_packets(data, True)[0]) >= 3:
                break
    packets, rest = take_packets(data, True)
    good = len(packets) == 3 and not rest
    for p in packets:
        length, duration, b, m, n = struct.unpack_from("<5I", p)
        at = 20
        for _ in range(n):
            at += 2
            at = p.index(b"\0", at) + 1
        good = good and at + 11 * b + 6 * m == length
        if show:
            print("    profile packet: %d bytes, %d us, %d brackets, %d markers, %d names" % (length, duration, b, m, n))
    check("profile: three well-formed packets for the command 3", good, "%d packets, %d left" % (len(packets), len(rest)))
    prof.close()

    # Event log over the local socket.
    ev = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    ev.connect(pipe_path)
    mode = os.stat(pipe_path).st_mode & 0o777
    check("event socket mode 0600", mode == 0o600, oct(mode))
    data = b""
    end = time.time() + 5
    ev.settimeout(0.2)
    while time.time() < end and len(take_packets(data, False)[0]) < 3:
        try:
            data += ev.recv(65536)
        except socket.timeout:
            pass
    packets, _ = take_packets(data, False)
    names, events, good = [], 0, bool(packets)
    for p in packets:
        (count,) = struct.unpack_from("<I", p, 4)
        at, records = 8, 0
        while at < len(p):
            if p[at] == 0xFF and p[at + 1] == 0xFF:
                names.append(p[at + 3:at + 3 + p[at + 2]].decode())
                at += 3 + p[at + 2]
            else:
                event_id, size = struct.unpack_from("<HH", p, at)
                good = good and event_id < len(names)
                at += 4 + size
                events += 1
            records += 1
        good = good and at == len(p) and records == count
    check("event packets parse, each event named first", good, "%d packets" % len(packets))
    if show:
        print("    event names:", names[:8], "events:", events)
    ev.close()

    # Nothing listens beyond loopback.
    ss = subprocess.run(["ss", "-ltnH"], capture_output=True, text=True, timeout=10).stdout
    lines = [l for l in ss.splitlines() if any(l.split()[3].endswith(":%d" % p) for p in (telnet, http, profile))]
    check("ss: the three ports listen on 127.0.0.1 only",
          len(lines) == 3 and all(l.split()[3].startswith("127.0.0.1:") for l in lines), "\n".join(lines))
    if show:
        print("\n".join("    " + l for l in lines))


if __name__ == "__main__":
    sys.exit(main())
