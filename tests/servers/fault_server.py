#!/usr/bin/env python3
"""An HTTP update server that misbehaves on purpose, for the tests.

The first path segment picks the behaviour, the rest names a file below the
document root: GET /drop/case7/data/a.pak serves www/case7/data/a.pak and drops
the connection half-way. So FAULT_BASE/drop/case7 is a whole update server whose
files all break the same way. The manifest version.ini stays intact below a
file fault (the run has to get past it to reach the files); append "-all" to
the mode (drop-all, stall-all, 404-all, ...) to break version.ini as well.

Modes:
  ok           a sound server: 200, or 206 for "Range: bytes=N-[M]"
  drop         headers and half of the body, then the connection closes
  dropfirst    like drop on the first request for a path, ok afterwards
  stall        headers and half of the body, then silence until the client
               leaves (at most kMaxStallSeconds)
  slow         the whole body in small pieces with pauses, for stop requests
  norange      ignores Range: 200 with the whole file
  416          answers every Range request with 416
  wrong        the right length, every byte corrupted
  404, 500     that status with a small HTML page, as real servers send
  302          a redirect (Location: the same file below /ok/) with an HTML page
  302loop      a redirect to itself, for ever
  302bare      302 with the HTML page and no Location
  302ftp       a redirect to an ftp:// address
  bigmanifest  version.ini is a well-formed manifest larger than 102,400 bytes
  manyentries  version.ini is a well-formed manifest of 2,561 entries

Every request is counted per path (the raw request path) in a text file, one
"REQUESTS BYTES PATH" line per path, rewritten after each request, and at
GET /_stats as JSON; GET /_reset clears the counts. BYTES counts the body bytes
the server chose to send, so a resumed download shows only the rest.

Usage: fault_server.py --fd N --root WWW --stats FILE  (a listening socket
inherited from the starter), or --port N for a manual run.
"""

import argparse
import http.server
import json
import os
import select
import socket
import socketserver
import threading
import time
import urllib.parse

kMaxStallSeconds = 120
kPieceBytes = 65536
kSlowPieceBytes = 4096
kSlowPauseSeconds = 0.05
kManifestBufferBytes = 102400
kWorkListEntries = 2560

FILE_FAULTS = ("ok", "drop", "dropfirst", "stall", "slow", "norange", "416",
               "wrong", "404", "500")
REDIRECTS = ("302", "302loop", "302bare", "302ftp")
MANIFEST_MODES = ("bigmanifest", "manyentries")
MANIFEST_NAME = "version.ini"
CORRUPT = bytes(b ^ 0x5A for b in range(256))  # no byte maps to itself


def big_manifest():
    """Valid header and entries, but more bytes than the client's buffer."""
    lines = ["version = 9.9.9"]
    size = len(lines[0]) + 1
    n = 0
    while size <= kManifestBufferBytes + 4096:
        # Long names keep the entry count well below the work list's limit,
        # so only the byte limit is crossed.
        line = "big/%s%05d.dat = Replace(9.9.9, 1, 0, 0)" % ("x" * 40, n)
        lines.append(line)
        size += len(line) + 1
        n += 1
    return ("\n".join(lines) + "\n").encode()


def many_entries_manifest():
    """Valid and smaller than the buffer, but one entry more than a work list."""
    lines = ["version = 9.9.9"]
    lines += ["m%d = Replace(9.9.9, 1, 0, 0)" % i for i in range(kWorkListEntries + 1)]
    text = ("\n".join(lines) + "\n").encode()
    assert len(text) < kManifestBufferBytes
    return text


class Stats:
    """Requests and body bytes per path, mirrored into a file tests can read."""

    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()
        self.counts = {}
        self.write()

    def requests(self, path):
        with self.lock:
            return self.counts.get(path, (0, 0))[0]

    def add(self, path, body_bytes):
        with self.lock:
            requests, sent = self.counts.get(path, (0, 0))
            self.counts[path] = (requests + 1, sent + body_bytes)
            self.write()

    def reset(self):
        with self.lock:
            self.counts.clear()
            self.write()

    def snapshot(self):
        with self.lock:
            return {p: {"requests": r, "bytes": b} for p, (r, b) in self.counts.items()}

    def write(self):
        if not self.path:
            return
        tmp = self.path + ".tmp"
        with open(tmp, "w") as f:
            for p, (r, b) in sorted(self.counts.items()):
                f.write("%d %d %s\n" % (r, b, p))
        os.replace(tmp, self.path)


def parse_range(header, length):
    """(start, end) inclusive for "bytes=N-" or "bytes=N-M"; None if unusable."""
    if not header or not header.startswith("bytes=") or "," in header:
        return None
    first, _, last = header[len("bytes="):].partition("-")
    if not first.isdigit() or (last and not last.isdigit()):
        return None
    start = int(first)
    end = min(int(last), length - 1) if last else length - 1
    if start >= length or end < start:
        return "unsatisfiable"
    return start, end


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "fault-server"

    def log_message(self, fmt, *args):
        pass  # the stats file is the record; a log per request would only slow tests

    def do_GET(self):
        raw_path = self.path.split("?", 1)[0]
        if raw_path == "/_stats":
            return self.send_plain(200, json.dumps(self.server.stats.snapshot()).encode(),
                                   "application/json")
        if raw_path == "/_reset":
            self.server.stats.reset()
            return self.send_plain(200, b"reset\n")

        segments = raw_path.lstrip("/").split("/", 1)
        mode, rest = segments[0], segments[1] if len(segments) > 1 else ""
        whole_server = mode.endswith("-all")
        if whole_server:
            mode = mode[:-len("-all")]
        if mode not in FILE_FAULTS + MANIFEST_MODES + REDIRECTS:
            return self.send_error_page(raw_path, 404)
        is_manifest = rest.rsplit("/", 1)[-1] == MANIFEST_NAME
        if is_manifest and mode in MANIFEST_MODES:
            body = big_manifest() if mode == "bigmanifest" else many_entries_manifest()
            self.server.stats.add(raw_path, len(body))
            return self.send_plain(200, body)
        if mode in MANIFEST_MODES or (is_manifest and not whole_server):
            mode = "ok"

        if mode in ("404", "500"):
            return self.send_error_page(raw_path, int(mode))
        if mode in REDIRECTS:
            return self.send_redirect(raw_path, mode, rest)
        path = self.find_file(rest)
        if path is None:
            return self.send_error_page(raw_path, 404)
        self.send_file(raw_path, mode, path)

    def find_file(self, rest):
        root = self.server.root
        target = os.path.realpath(os.path.join(root, urllib.parse.unquote(rest)))
        if not target.startswith(root + os.sep) or not os.path.isfile(target):
            return None
        return target

    def send_file(self, raw_path, mode, path):
        length = os.path.getsize(path)
        wanted = None if mode == "norange" else parse_range(self.headers.get("Range"), length)
        if wanted is not None and mode == "416":
            wanted = "unsatisfiable"
        if wanted == "unsatisfiable":
            self.server.stats.add(raw_path, 0)
            self.send_response(416)
            self.send_header("Content-Range", "bytes */%d" % length)
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            return self.end_headers()

        start, end = wanted if wanted else (0, length - 1)
        count = end + 1 - start
        if mode == "dropfirst":
            mode = "drop" if self.server.stats.requests(raw_path) == 0 else "ok"
        sent_now = count // 2 if mode in ("drop", "stall") else count
        self.server.stats.add(raw_path, sent_now)

        self.send_response(206 if wanted else 200)
        if wanted:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, length))
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(count))
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            with open(path, "rb") as f:
                f.seek(start)
                self.copy(f, sent_now, corrupt=mode == "wrong", slow=mode == "slow")
            if mode == "stall":
                self.wait_for_client_to_leave()
        except (BrokenPipeError, ConnectionResetError):
            pass
        # drop (and a stall that ends) closes here: Content-Length promised more.
        self.close_connection = True

    def copy(self, source, count, corrupt, slow):
        """Streams count bytes, so big files cost the server no memory."""
        piece_bytes = kSlowPieceBytes if slow else kPieceBytes
        while count > 0:
            piece = source.read(min(piece_bytes, count))
            if not piece:
                return
            self.wfile.write(piece.translate(CORRUPT) if corrupt else piece)
            count -= len(piece)
            if slow:
                time.sleep(kSlowPauseSeconds)

    def wait_for_client_to_leave(self):
        deadline = time.monotonic() + kMaxStallSeconds
        while time.monotonic() < deadline:
            readable, _, _ = select.select([self.connection], [], [], 1.0)
            if readable and not self.connection.recv(4096):
                return

    def send_error_page(self, raw_path, status):
        self.server.stats.add(raw_path, 0)
        page = ("<html><head><title>%d</title></head><body><h1>%d</h1></body></html>\n"
                % (status, status)).encode()
        self.send_plain(status, page, "text/html")

    def send_redirect(self, raw_path, mode, rest):
        """302 with a page about the move, as web servers answer a moved folder."""
        self.server.stats.add(raw_path, 0)
        target = {"302": "/ok/" + rest,
                  "302loop": raw_path,
                  "302ftp": "ftp://127.0.0.1:1/" + rest}.get(mode)
        page = (b"<html><head><title>302 Found</title></head><body><h1>Found</h1>"
                b"<p>The document has moved.</p></body></html>\n")
        self.send_response(302)
        if target is not None:
            self.send_header("Location", target)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(page)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(page)

    def send_plain(self, status, body, content_type="application/octet-stream"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True  # a stalled handler must not keep the process alive
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fd", type=int, help="inherited listening socket")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--root", required=True)
    parser.add_argument("--stats", default="")
    args = parser.parse_args()

    if args.fd is not None:
        server = Server(("127.0.0.1", 0), Handler, bind_and_activate=False)
        server.socket.close()
        server.socket = socket.socket(fileno=args.fd)
        server.server_address = server.socket.getsockname()
    else:
        server = Server(("127.0.0.1", args.port), Handler)
    server.root = os.path.realpath(args.root)
    server.stats = Stats(args.stats)
    server.serve_forever()


if __name__ == "__main__":
    main()
