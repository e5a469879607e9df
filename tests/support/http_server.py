#!/usr/bin/env python3
"""A small HTTP server on loopback for the download tests.

Usage: http_server.py ROOT LOG
Serves the files under ROOT, prints its port on the first line of its output, and appends
"METHOD PATH RANGE" of every request to LOG. Paths with a special meaning:
  /stall/N       sends the headers of N bytes and 10 of them, then waits for ever
  /truncated/N   announces N bytes, sends a tenth of them and closes, every time
  /flaky/NAME    the file NAME, cut short the first time; later requests honour Range
  /slow/NAME     the file NAME in 1 KiB pieces, 50 ms apart
  /redirect/K    redirects K times, then to /index.txt
"""
import http.server
import os
import socketserver
import sys
import time

root, log = sys.argv[1], sys.argv[2]
seen_flaky = set()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def body(self, data, status=200, extra=()):
        self.send_response(status)
        self.send_header("Content-Length", str(len(data)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(data)

    def file(self, name):
        path = os.path.join(root, name.lstrip("/"))
        if not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def do_GET(self):
        try:
            self.answer()
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client stopped reading, as some tests make it do

    def answer(self):
        with open(log, "a") as f:
            f.write(f"GET {self.path} {self.headers.get('Range', '-')}\n")
        parts = self.path.split("/", 2)
        kind = parts[1] if len(parts) > 1 else ""
        arg = parts[2] if len(parts) > 2 else ""
        if kind == "stall":
            self.send_response(200)
            self.send_header("Content-Length", arg)
            self.end_headers()
            self.wfile.write(b"x" * 10)
            self.wfile.flush()
            time.sleep(30)
            return
        if kind == "truncated":
            self.send_response(200)
            self.send_header("Content-Length", arg)
            self.end_headers()
            self.wfile.write(b"y" * (int(arg) // 10))
            self.wfile.flush()
            self.close_connection = True
            return
        if kind == "redirect":
            k = int(arg)
            target = "/index.txt" if k == 0 else f"/redirect/{k - 1}"
            self.body(b"", 302, [("Location", target)])
            return
        if kind in ("flaky", "slow"):
            data = self.file(arg)
            if data is None:
                self.body(b"missing", 404)
                return
            if kind == "slow":
                self.send_response(200)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                for i in range(0, len(data), 1024):
                    self.wfile.write(data[i:i + 1024])
                    self.wfile.flush()
                    time.sleep(0.05)
                return
            rng = self.headers.get("Range")
            if arg not in seen_flaky:
                seen_flaky.add(arg)
                self.send_response(200)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data[: len(data) // 3])
                self.wfile.flush()
                self.close_connection = True
                return
            if rng and rng.startswith("bytes="):
                start = int(rng[6:].split("-")[0])
                part = data[start:]
                self.body(part, 206, [("Content-Range", f"bytes {start}-{len(data) - 1}/{len(data)}")])
                return
            self.body(data)
            return
        data = self.file(self.path)
        if data is None:
            self.body(b"missing", 404)
            return
        self.body(data)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
