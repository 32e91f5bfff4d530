#!/usr/bin/python3
"""The web reader tests' HTTP server on 127.0.0.1 (or the loopback address given after the
folder): the files of a folder (as http.server serves them) plus paths that redirect, set and
show cookies, answer slowly or never, and send pages in UTF-8, Shift_JIS and EUC-JP. Prints the
port it listens on, then serves until killed."""

import http.server
import sys
import threading
import time
import urllib.parse

PAGE = "<html><head><title>{title}</title></head><body>{body}</body></html>"


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send_page(self, text, charset, content_type=None, status=200, headers=()):
        data = text.encode(charset)
        self.send_response(status)
        self.send_header("Content-Type", content_type or "text/html; charset=" + charset)
        self.send_header("Content-Length", str(len(data)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        path, query = url.path, url.query
        if path == "/utf8":
            self.send_page(PAGE.format(title="日本語の題", body="本文です"), "utf-8")
        elif path == "/utf8-meta":
            text = '<meta charset="UTF-8">' + PAGE.format(title="メタ", body="メタ本文")
            self.send_page(text, "utf-8", content_type="text/html")
        elif path == "/utf8-plain":
            self.send_page(PAGE.format(title="無宣言", body="宣言なし"), "utf-8",
                           content_type="text/html")
        elif path == "/sjis":
            self.send_page(PAGE.format(title="シフト", body="シフトJIS本文"), "shift_jis")
        elif path == "/euc":
            meta = '<meta http-equiv="Content-Type" content="text/html; charset=EUC-JP">'
            self.send_page(meta + PAGE.format(title="イーユーシー", body="EUC本文"), "euc_jp",
                           content_type="text/html")
        elif path == "/redirect":
            self.send_page("moved", "ascii", status=302, headers=[("Location", "/final")])
        elif path == "/final":
            self.send_page(PAGE.format(title="Final", body='<a href="/next">next</a>'), "ascii")
        elif path == "/redirect-to":
            self.send_page("moved", "ascii", status=302,
                           headers=[("Location", urllib.parse.unquote(query))])
        elif path == "/to-file":
            self.send_page("moved", "ascii", status=302,
                           headers=[("Location", "file:///etc/passwd")])
        elif path == "/set-cookie":
            self.send_page(PAGE.format(title="c", body="set"), "ascii",
                           headers=[("Set-Cookie", "session=abc123; Path=/")])
        elif path == "/show-cookie":
            self.send_page(PAGE.format(title="c", body="cookie=" + (self.headers["Cookie"] or "")),
                           "ascii")
        elif path == "/echo":
            self.send_page(PAGE.format(title="echo", body="query=" + query), "ascii")
        elif path == "/missing":
            self.send_page(PAGE.format(title="Not here", body="404 page"), "ascii", status=404)
        elif path == "/slow":
            time.sleep(float(query or "1"))
            self.send_page(PAGE.format(title="slow", body="late"), "ascii")
        elif path == "/never":
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"<html><body>begun")
            self.wfile.flush()
            while True:
                time.sleep(0.2)
                if self.server.stopping:
                    return
        elif path == "/form":
            self.send_page(
                '<html><body><form action="http://127.0.0.1:%d/echo">'
                '<input type=hidden name=h value=1>'
                '<input type=text name=q><input type=submit name=s value=Go></form></body></html>'
                % self.server.server_address[1],
                "ascii")
        else:
            super().do_GET()

    def do_POST(self):
        length = int(self.headers["Content-Length"] or 0)
        body = self.rfile.read(length).decode("ascii", "replace")
        self.send_page(PAGE.format(title="posted", body="posted=" + body), "ascii")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    host = sys.argv[2] if len(sys.argv) > 2 else "127.0.0.1"
    handler = lambda *args, **kwargs: Handler(*args, directory=folder, **kwargs)
    server = http.server.ThreadingHTTPServer((host, 0), handler)
    server.daemon_threads = True
    server.stopping = False
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    finally:
        server.stopping = True


if __name__ == "__main__":
    main()
