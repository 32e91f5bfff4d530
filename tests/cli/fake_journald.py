"""A journald for one command: listens on the journal's native socket, runs the command, and
prints each entry it received as one line, PRIORITY<TAB>SYSLOG_IDENTIFIER<TAB>MESSAGE, after
the command's own exit code on the first line.

  fake_journald.py COMMAND [ARG...]

Run it in a mount namespace of its own with a tmpfs over /run, so that the machine's journal
socket (or its absence) is left alone:
  unshare -m sh -c 'mount -t tmpfs tovi-test /run && exec python3 fake_journald.py ...'
"""

import os
import socket
import struct
import subprocess
import sys
import threading

SOCKET = "/run/systemd/journal/socket"


def fields(datagram):
    """The fields of one entry of the native protocol: KEY=VALUE lines, or KEY, a line break,
    a little-endian 64-bit length and that many bytes of value for a value with line breaks."""
    entry = {}
    at = 0
    while at < len(datagram):
        end = datagram.index(b"\n", at)
        line = datagram[at:end]
        if b"=" in line:
            key, value = line.split(b"=", 1)
            at = end + 1
        else:
            key = line
            (size,) = struct.unpack("<Q", datagram[end + 1:end + 9])
            value = datagram[end + 9:end + 9 + size]
            at = end + 9 + size + 1
        entry[key.decode()] = value.decode("utf-8", "replace")
    return entry


def main():
    os.makedirs(os.path.dirname(SOCKET), exist_ok=True)
    journal = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    journal.bind(SOCKET)
    entries = []
    done = threading.Event()

    def receive():
        journal.settimeout(0.2)
        while True:
            try:
                entries.append(fields(journal.recv(1 << 20)))
            except socket.timeout:
                if done.is_set():
                    return

    reader = threading.Thread(target=receive)
    reader.start()
    code = subprocess.call(sys.argv[1:])
    done.set()
    reader.join()
    print(code)
    for entry in entries:
        print("\t".join(entry.get(key, "") for key in
                        ("PRIORITY", "SYSLOG_IDENTIFIER", "MESSAGE")))


if __name__ == "__main__":
    main()
