#!/usr/bin/python3
"""The tests' FTP server on 127.0.0.1: pyftpdlib serving one folder to one user.

Prints the port it listens on, then serves until killed. --layout chooses how LIST lines are
laid out: pyftpdlib's own, the usual one with the date at characters 42-53 and the name at 55
("fixed"), vsftpd's (links padded to 4) or MS-DOS's. --extra-line adds a line to every listing,
for names that no real file could carry. --tls CERT requires explicit FTP over TLS.
"""

import argparse
import sys
import time

if "--tls" not in sys.argv:
    # pyftpdlib imports PyOpenSSL for its TLS handler whether it is used or not; a server
    # without TLS starts in half the time without it.
    sys.modules["OpenSSL"] = None

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

SIX_MONTHS = 180 * 24 * 60 * 60


def unix_date(mtime):
    parts = time.localtime(mtime)
    if time.time() - mtime > SIX_MONTHS:
        return time.strftime("%b %d  %Y", parts)
    return time.strftime("%b %d %H:%M", parts)


def line_for(layout, name, st):
    kind = "d" if (st.st_mode & 0o040000) else "-"
    perms = kind + "rw-r--r--"
    if layout == "fixed":
        return "%s %2d %-8s %-8s %8d %s %s" % (perms, 1, "owner", "group", st.st_size,
                                                unix_date(st.st_mtime), name)
    if layout == "vsftpd":
        return "%s %4d %-8s %-8s %8d %s %s" % (perms, 1, "0", "0", st.st_size,
                                                unix_date(st.st_mtime), name)
    if layout == "dos":
        size = "<DIR>" if kind == "d" else str(st.st_size)
        return "%s  %14s %s" % (time.strftime("%m-%d-%y  %I:%M%p", time.localtime(st.st_mtime)),
                                size, name)
    raise ValueError(layout)


def make_filesystem(layout, extra_lines):
    class ListingFS(AbstractedFS):
        def format_list(self, basedir, listing, ignore_err=True):
            if layout == "pyftpdlib":
                yield from super().format_list(basedir, listing, ignore_err)
            else:
                for name in listing:
                    st = self.lstat(basedir + "/" + name)
                    yield (line_for(layout, name, st) + "\r\n").encode("utf8")
            for line in extra_lines:
                yield (line + "\r\n").encode("utf8")

    return ListingFS


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("user")
    parser.add_argument("password")
    parser.add_argument("--layout", default="pyftpdlib",
                        choices=["pyftpdlib", "fixed", "vsftpd", "dos"])
    parser.add_argument("--extra-line", action="append", default=[])
    parser.add_argument("--tls")
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.folder, perm="elradfmw")
    handler = FTPHandler
    if args.tls:
        from pyftpdlib.handlers import TLS_FTPHandler

        handler = TLS_FTPHandler
        handler.certfile = args.tls
        handler.tls_control_required = True
        handler.tls_data_required = True
    handler.authorizer = authorizer
    handler.abstracted_fs = make_filesystem(args.layout, args.extra_line)
    handler.use_gmt_times = False  # the client reads listing times as local times
    handler.auth_failed_timeout = 0.1  # a wrong password is answered at once
    handler.passive_ports = None
    handler.banner = "test server ready"
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.address[1], flush=True)
    sys.stdout.close()
    server.serve_forever()


if __name__ == "__main__":
    main()
