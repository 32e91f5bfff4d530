"""Hostile peers for the hardening tests: a POP3 server holding one message that it answers
badly, and an HTTP server with pages that are too large or never end.

  hostile_peer_helper.py pop3 PORT LOG MODE
  hostile_peer_helper.py http PORT

POP3 modes, for the one message:
  endless   listed as 2000 bytes; RETR sends a header and then text without end
  lying     listed as 2000 bytes; RETR sends 12 MB
  huge      listed as 40 MB; RETR sends it all, TOP sends the header and the asked lines
  notop     as huge, for a server that knows no TOP: the message stays where it is
  large     a plain 3 MB message, listed as it is
  trickle   RETR sends 4 bytes a second
  garbage   RETR is answered with a status line that is neither +OK nor -ERR
  steady    RETR sends 2 kB a second without end: above any speed floor

Every command the POP3 server receives is appended to LOG, one per line. HTTP paths:
/endless (chunked, never ends), /huge (40 MB, with Content-Length), /small. PORT 0 takes a free
port; both servers write READY and their port to stdout once they listen.
"""

import socket
import socketserver
import sys
import threading
import time

HUGE_BYTES = 40 * 1024 * 1024
LINE = b"The quick brown fox jumps over the lazy dog, again and again and again.\r\n"
HEADER = (b"From: sender@example.jp\r\nTo: tovi@example.jp\r\nSubject: hostile\r\n"
          b"Content-Type: text/plain; charset=us-ascii\r\n\r\nFIRST LINE OF THE BODY\r\n")


def run_pop3(argv):
    port, log_path, mode = int(argv[0]), argv[1], argv[2]
    large_lines = 3 * 1024 * 1024 // len(LINE)
    listed = {"huge": HUGE_BYTES, "notop": HUGE_BYTES,
              "large": len(HEADER) + large_lines * len(LINE)}.get(mode, 2000)
    log_lock = threading.Lock()

    def log(line):
        with log_lock, open(log_path, "a") as out:
            out.write(line + "\n")

    class Handler(socketserver.StreamRequestHandler):
        def send(self, data):
            self.wfile.write(data)
            self.wfile.flush()

        def send_lines(self, count):
            chunk = LINE * 1000
            sent = 0
            while count is None or sent < count:
                block = chunk if count is None else LINE * min(1000, count - sent)
                self.send(block)
                sent += 1000

        def retrieve(self):
            if mode == "endless":
                self.send(b"+OK\r\n" + HEADER)
                self.send_lines(None)
            elif mode == "lying":
                self.send(b"+OK\r\n" + HEADER)
                self.send_lines(12 * 1024 * 1024 // len(LINE))
                self.send(b".\r\n")
            elif mode == "large":
                self.send(b"+OK\r\n" + HEADER)
                self.send_lines(large_lines)
                self.send(b".\r\n")
            elif mode in ("huge", "notop"):
                self.send(b"+OK\r\n" + HEADER)
                self.send_lines(HUGE_BYTES // len(LINE))
                self.send(b".\r\n")
            elif mode == "trickle":
                for byte in b"+OK\r\n" + HEADER + LINE * 100:
                    self.send(bytes([byte]))
                    time.sleep(0.25)
            elif mode == "steady":
                self.send(b"+OK\r\n" + HEADER)
                while True:
                    self.send(LINE * 28)
                    time.sleep(1)
            elif mode == "garbage":
                self.send(b"XYZZY what is this\r\n")
                while self.rfile.readline():
                    pass

        def handle(self):
            self.send(b"+OK hostile POP3 ready\r\n")
            while True:
                line = self.rfile.readline()
                if not line:
                    return
                command = line.strip().decode("ascii", "replace")
                log(command)
                verb = command.split(" ")[0].upper()
                if verb in ("USER", "PASS", "NOOP", "DELE", "RSET"):
                    self.send(b"+OK\r\n")
                elif verb == "CAPA":
                    self.send(b"+OK\r\nUSER\r\nTOP\r\nUIDL\r\n.\r\n")
                elif verb == "STAT":
                    self.send(b"+OK 1 %d\r\n" % listed)
                elif verb == "LIST":
                    self.send(b"+OK\r\n1 %d\r\n.\r\n" % listed)
                elif verb == "UIDL":
                    self.send(b"+OK\r\n1 hostile-1\r\n.\r\n")
                elif verb == "TOP" and mode == "notop":
                    self.send(b"-ERR no TOP here\r\n")
                elif verb == "TOP":
                    lines = int(command.split(" ")[2])
                    self.send(b"+OK\r\n" + HEADER)
                    self.send_lines(lines)
                    self.send(b".\r\n")
                elif verb == "RETR":
                    self.retrieve()
                elif verb == "QUIT":
                    self.send(b"+OK bye\r\n")
                    return
                else:
                    self.send(b"-ERR unknown\r\n")

    serve(port, Handler)


def run_http(argv):
    port = int(argv[0])

    class Handler(socketserver.StreamRequestHandler):
        def handle(self):
            request = self.rfile.readline().decode("ascii", "replace").split(" ")
            while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                pass
            path = request[1] if len(request) > 1 else "/"
            head = b"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=us-ascii\r\n"
            page_start = b"<html><head><title>hostile</title></head><body><p>PAGE START</p>\r\n"
            row = b"<p>" + LINE.strip() + b"</p>\r\n"
            try:
                if path == "/endless":
                    self.wfile.write(head + b"Transfer-Encoding: chunked\r\n\r\n")
                    block = page_start + row * 2000
                    while True:
                        self.wfile.write(b"%x\r\n%s\r\n" % (len(block), block))
                        block = row * 2000
                elif path == "/huge":
                    count = HUGE_BYTES // len(row)
                    body_length = len(page_start) + count * len(row)
                    self.wfile.write(head + b"Content-Length: %d\r\n\r\n" % body_length)
                    self.wfile.write(page_start)
                    for _ in range(count // 2000):
                        self.wfile.write(row * 2000)
                    self.wfile.write(row * (count % 2000))
                else:
                    body = page_start + b"</body></html>\r\n"
                    self.wfile.write(head + b"Content-Length: %d\r\n\r\n" % len(body) + body)
            except (BrokenPipeError, ConnectionResetError):
                pass

    serve(port, Handler)


def serve(port, handler):
    class Server(socketserver.ThreadingTCPServer):
        allow_reuse_address = True
        daemon_threads = True

    server = Server(("127.0.0.1", port), handler)
    print("READY %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    {"pop3": run_pop3, "http": run_http}[sys.argv[1]](sys.argv[2:])
