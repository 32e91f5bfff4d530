"""Helpers for the mail tests: an SMTP sink that keeps what it receives, and a TCP proxy that
cuts the connection after a number of bytes from the server.

  mail_peer_helper.py sink FOLDER [--tls CERT KEY] [--auth USER PASS] [--quickack]
                           [--idle-timeout SECONDS] [--bearer USER TOKEN]
  mail_peer_helper.py own-sink FOLDER [--pipelining] [--chunking] [--quickack] [--fail ...]
                               [--cut ...]
  mail_peer_helper.py cut TARGET_PORT BYTES
  mail_peer_helper.py pop3 FOLDER [--uidl] [--pipelining] [--log FILE] [--refuse-dele N]
                           [--cut STAGE:N]

With --bearer the sink takes only SASL XOAUTH2 and OAUTHBEARER, and only for USER with TOKEN.
The sink's --fail STAGE:N:CODE answers CODE, once, to the Nth mail that reaches STAGE (rcpt or
data, counted from 1 over the sink's life); --cut STAGE:N drops the connection there instead.
Each accepted mail also adds "MAIL FROM<TAB>RCPT TO" to FOLDER/envelopes. The pop3 server serves
FOLDER's *.eml files in name order to any user with the password "secret", without UIDL (it
answers -ERR) unless --uidl (the file names are the ids), and removes the deleted ones at QUIT.
It offers PIPELINING with --pipelining, and reads commands as they come, however many arrive at
once; with --log each command goes to FILE as "READ<TAB>COMMAND", READ counting the reads over
the server's life, so that commands sent in one write share it (the password is not logged).
--refuse-dele N answers the first DELE of message N with -ERR; --cut dele:N or retr:N drops the
connection on the Nth DELE or RETR (counted over the server's life) before answering it.

Both listen on a port of 127.0.0.1 that the system chooses, and write it to stdout as the first
line once they listen. Each mail the sink accepts is written as FOLDER/NNNNNN.eml (written to a
temporary name first, then renamed, so a reader never sees half a file); each EHLO adds the
client's port to FOLDER/connections (a connection says EHLO again after STARTTLS, from the same
port), and each connection that ends writes "closed PORT" to stdout. A recipient whose local
part is "refused" is answered 550. Exits with 77 when Python lacks aiosmtpd.

The own sink is the same sink without aiosmtpd, in a few lines of our own (no STARTTLS, no
AUTH), that advertises PIPELINING when asked to and reads commands as they come, however many
arrive at once. With --chunking it also advertises CHUNKING and takes the message by BDAT (RFC
3030) as well as by DATA. For each mail whose DATA or last BDAT command it reaches it adds a line
to FOLDER/transactions: "together" when MAIL, RCPT and DATA came in one read (sent in one write,
before any answer), else "apart"; for BDAT "BDAT together" when MAIL, RCPT, BDAT and the whole
message came in one read, else "BDAT apart". A fault at the data stage answers the last BDAT.
"""

import asyncio
import base64
import os
import socket
import ssl
import sys

TCP_QUICKACK = getattr(socket, "TCP_QUICKACK", 12)


MISSING_MODULE = 77


def parse_faults(options):
    """--fail STAGE:N:CODE and --cut STAGE:N as stage -> (the Nth mail, code or None to cut)."""
    faults = {}
    if "--fail" in options:
        stage, nth, code = options[options.index("--fail") + 1].split(":")
        faults[stage] = (int(nth), code)
    if "--cut" in options:
        stage, nth = options[options.index("--cut") + 1].split(":")
        faults[stage] = (int(nth), None)
    return faults


def set_quickack(transport):
    sock = transport.get_extra_info("socket") if transport else None
    if sock is not None:
        try:
            sock.setsockopt(socket.IPPROTO_TCP, TCP_QUICKACK, 1)
        except OSError:
            pass


def keep_mail(folder, counter, mail_from, rcpt_tos, content):
    counter[0] += 1
    name = os.path.join(folder, "%06d.eml" % counter[0])
    with open(os.path.join(folder, "envelopes"), "a") as log:
        log.write("%s\t%s\n" % (mail_from, ",".join(rcpt_tos)))
    with open(name + ".tmp", "wb") as out:
        out.write(content)
    os.rename(name + ".tmp", name)


def log_connection(folder, port):
    with open(os.path.join(folder, "connections"), "a") as log:
        log.write("%s\n" % port)


def run_sink(argv):
    try:
        from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword
    except ImportError as error:
        print("the SMTP sink needs aiosmtpd: %s" % error, file=sys.stderr)
        sys.exit(MISSING_MODULE)

    folder = argv[0]
    options = argv[1:]
    tls_context = None
    auth = None
    quickack = "--quickack" in options
    if "--tls" in options:
        i = options.index("--tls")
        tls_context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls_context.load_cert_chain(options[i + 1], options[i + 2])
    if "--auth" in options:
        i = options.index("--auth")
        auth = (options[i + 1].encode(), options[i + 2].encode())
    bearer = None
    if "--bearer" in options:
        i = options.index("--bearer")
        bearer = (options[i + 1], options[i + 2])
    os.makedirs(folder, exist_ok=True)
    counter = [0]
    faults = parse_faults(options)
    reached = {"rcpt": 0, "data": 0}

    def fault(stage, server):
        """The answer of an injected fault at this stage, or None to go on."""
        reached[stage] += 1
        nth, code = faults.get(stage, (0, None))
        if reached[stage] != nth:
            return None
        if code is None:
            server.transport.abort()
            return "421 4.4.2 cut"
        return "%s %s.0.0 refused by the test" % (code, code[0])

    async def bearer_login(server, args, mechanism):
        """The user of a valid XOAUTH2 or OAUTHBEARER response, or None."""
        try:
            if len(args) > 1:
                text = base64.b64decode(args[1]).decode()
            else:
                answer = await server.challenge_auth("")
                text = answer.decode() if isinstance(answer, bytes) else ""
        except Exception:
            return None
        fields = dict(f.split("=", 1) for f in text.split("\x01") if "=" in f)
        user = fields.get("user")
        if mechanism == "OAUTHBEARER":
            header = text.split("\x01", 1)[0]
            user = header.split("a=", 1)[1].rstrip(",") if "a=" in header else None
        if (user, fields.get("auth")) == (bearer[0], "Bearer " + bearer[1]):
            return user
        return None

    class BearerHandler:
        async def auth_XOAUTH2(self, server, args):
            user = await bearer_login(server, args, "XOAUTH2")
            return AuthResult(success=user is not None, auth_data=user, handled=False)

        async def auth_OAUTHBEARER(self, server, args):
            user = await bearer_login(server, args, "OAUTHBEARER")
            return AuthResult(success=user is not None, auth_data=user, handled=False)

    class Handler(BearerHandler if bearer else object):
        async def handle_EHLO(self, server, session, envelope, hostname, responses):
            session.host_name = hostname
            log_connection(folder, session.peer[1] if session.peer else "?")
            return responses

        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if address.split("@")[0] == "refused":
                return "550 5.1.1 recipient refused"
            injected = fault("rcpt", server)
            if injected:
                return injected
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            injected = fault("data", server)
            if injected:
                return injected
            keep_mail(folder, counter, envelope.mail_from, envelope.rcpt_tos,
                      envelope.original_content)
            return "250 OK"

    def authenticator(server, session, envelope, mechanism, data):
        if isinstance(data, LoginPassword) and (data.login, data.password) == auth:
            return AuthResult(success=True)
        return AuthResult(success=False, handled=False)

    class QuickAckSMTP(SMTP):
        def connection_made(self, transport):
            super().connection_made(transport)
            if quickack:
                set_quickack(self.transport)

        def data_received(self, data):
            # Linux drops back to delayed acknowledgements on its own: set it again.
            if quickack:
                set_quickack(self.transport)
            super().data_received(data)

        def connection_lost(self, error):
            peer = self.session.peer[1] if self.session and self.session.peer else "?"
            super().connection_lost(error)
            print("closed %s" % peer, flush=True)

    kwargs = {}
    if "--idle-timeout" in options:
        kwargs["timeout"] = float(options[options.index("--idle-timeout") + 1])
    if tls_context is not None:
        kwargs["tls_context"] = tls_context
    if auth is not None:
        kwargs["authenticator"] = authenticator
        kwargs["auth_required"] = True
        kwargs["auth_require_tls"] = False
    if bearer is not None:
        kwargs["auth_required"] = True
        kwargs["auth_require_tls"] = False
        kwargs["auth_exclude_mechanism"] = ["PLAIN", "LOGIN"]

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    handler = Handler()
    # hostname: the name in the greeting, so that the server never asks the resolver for it.
    server = loop.run_until_complete(loop.create_server(
        lambda: QuickAckSMTP(handler, hostname="localhost", loop=loop, **kwargs), "127.0.0.1", 0))
    print(server.sockets[0].getsockname()[1], flush=True)
    loop.run_forever()


def run_own_sink(argv):
    folder, options = argv[0], argv[1:]
    pipelining = "--pipelining" in options
    chunking = "--chunking" in options
    quickack = "--quickack" in options
    os.makedirs(folder, exist_ok=True)
    counter = [0]
    faults = parse_faults(options)
    reached = {"rcpt": 0, "data": 0}

    def address(argument):
        start, end = argument.find("<"), argument.rfind(">")
        return argument[start + 1:end] if 0 <= start < end else argument.strip()

    class Session(asyncio.Protocol):
        def connection_made(self, transport):
            self.transport = transport
            self.port = transport.get_extra_info("peername")[1]
            self.pending = b""
            self.reads = 0
            self.content = None  # the message's lines while in DATA
            self.chunk = None  # while in BDAT: [bytes still to come, last, read it started in]
            self.reset()
            if quickack:
                set_quickack(transport)
            self.reply("220 localhost test sink")

        def reset(self):
            self.mail_from = None
            self.rcpt_tos = []
            self.read_of = {}  # command -> the read it arrived in
            self.chunks = []  # the message's BDAT chunks so far

        def reply(self, text):
            self.transport.write(text.encode("latin-1") + b"\r\n")

        def data_received(self, data):
            if quickack:
                set_quickack(self.transport)
            self.reads += 1
            self.pending += data
            while not self.transport.is_closing():
                if self.chunk is not None:
                    if not self.chunk_data():
                        break
                    continue
                end = self.pending.find(b"\r\n")
                if end < 0:
                    break
                line, self.pending = self.pending[:end], self.pending[end + 2:]
                if self.content is not None:
                    self.data_line(line)
                else:
                    self.command(line.decode("latin-1"))

        def fault(self, stage):
            reached[stage] += 1
            nth, code = faults.get(stage, (0, None))
            if reached[stage] != nth:
                return None
            if code is None:
                self.transport.abort()
                return "421 4.4.2 cut"
            return "%s %s.0.0 refused by the test" % (code, code[0])

        def command(self, line):
            verb, argument = line[:4].upper(), line[4:]
            if verb in ("MAIL", "RCPT", "DATA", "BDAT"):
                self.read_of[verb] = self.reads
            if verb == "EHLO":
                log_connection(folder, self.port)
                self.reset()
                offered = (["localhost"] + (["PIPELINING"] if pipelining else []) +
                           (["CHUNKING"] if chunking else []) + ["8BITMIME"])
                for i, word in enumerate(offered):
                    self.reply("250%s%s" % (" " if i == len(offered) - 1 else "-", word))
            elif verb == "HELO":
                log_connection(folder, self.port)
                self.reset()
                self.reply("250 localhost")
            elif verb == "MAIL" and self.mail_from is None:
                self.mail_from = address(argument)
                self.reply("250 OK")
            elif verb == "RCPT" and self.mail_from is not None:
                recipient = address(argument)
                if recipient.split("@")[0] == "refused":
                    self.reply("550 5.1.1 recipient refused")
                    return
                injected = self.fault("rcpt")
                if injected:
                    self.reply(injected)
                else:
                    self.rcpt_tos.append(recipient)
                    self.reply("250 OK")
            elif verb == "DATA" and self.rcpt_tos:
                together = len(set(self.read_of.get(v) for v in ("MAIL", "RCPT", "DATA"))) == 1
                with open(os.path.join(folder, "transactions"), "a") as log:
                    log.write("together\n" if together else "apart\n")
                self.content = []
                self.reply("354 end with <CRLF>.<CRLF>")
            elif verb == "DATA" and self.mail_from is not None:
                self.reply("554 5.5.1 no valid recipients")
            elif verb in ("MAIL", "RCPT", "DATA"):
                self.reply("503 5.5.1 bad sequence of commands")
            elif verb == "BDAT" and chunking:
                words = argument.split()
                if not words or not words[0].isdigit() or len(words) > 2 or (
                        len(words) == 2 and words[1].upper() != "LAST"):
                    self.reply("501 5.5.4 syntax: BDAT size [LAST]")
                    return
                self.chunk = [int(words[0]), len(words) == 2, self.reads]
            elif verb == "RSET":
                self.reset()
                self.reply("250 OK")
            elif verb == "NOOP":
                self.reply("250 OK")
            elif verb == "QUIT":
                self.reply("221 bye")
                self.transport.close()
            else:
                self.reply("500 5.5.2 command not recognised")

        def chunk_data(self):
            # Takes what has come of the chunk; True once it is whole and answered.
            left, last, started = self.chunk
            taken, self.pending = self.pending[:left], self.pending[left:]
            self.chunks.append(taken)
            self.chunk[0] = left - len(taken)
            if self.chunk[0] > 0:
                return False
            self.chunk = None
            if not self.rcpt_tos:
                # The chunk is taken all the same (RFC 3030), and answered after it.
                self.reply("503 5.5.1 no valid recipients" if self.mail_from is not None
                           else "503 5.5.1 bad sequence of commands")
                self.reset()
                return True
            if not last:
                self.reply("250 chunk taken")
                return True
            together = (len(set(self.read_of.get(v) for v in ("MAIL", "RCPT", "BDAT"))) == 1 and
                        started == self.reads)
            with open(os.path.join(folder, "transactions"), "a") as log:
                log.write("BDAT together\n" if together else "BDAT apart\n")
            self.finish(b"".join(self.chunks))
            return True

        def finish(self, content):
            injected = self.fault("data")
            if injected:
                self.reply(injected)
            else:
                keep_mail(folder, counter, self.mail_from, self.rcpt_tos, content)
                self.reply("250 OK")
            self.reset()

        def data_line(self, line):
            if line != b".":
                self.content.append(line[1:] if line.startswith(b".") else line)
                return
            content = b"".join(part + b"\r\n" for part in self.content)
            self.content = None
            self.finish(content)

        def connection_lost(self, error):
            print("closed %s" % self.port, flush=True)

    async def main():
        server = await asyncio.get_running_loop().create_server(Session, "127.0.0.1", 0)
        print(server.sockets[0].getsockname()[1], flush=True)
        async with server:
            await server.serve_forever()

    asyncio.run(main())


def run_cut(argv):
    target, limit = int(argv[0]), int(argv[1])

    async def pipe(reader, writer, budget):
        try:
            while True:
                data = await reader.read(4096)
                if not data:
                    break
                if budget is not None:
                    if budget[0] <= 0:
                        break
                    data = data[: budget[0]]
                    budget[0] -= len(data)
                writer.write(data)
                await writer.drain()
                if budget is not None and budget[0] <= 0:
                    break
        finally:
            writer.close()

    async def serve(client_reader, client_writer):
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target)
        budget = [limit]
        await asyncio.wait(
            [asyncio.ensure_future(pipe(client_reader, server_writer, None)),
             asyncio.ensure_future(pipe(server_reader, client_writer, budget))],
            return_when=asyncio.FIRST_COMPLETED)
        client_writer.close()
        server_writer.close()

    async def main():
        server = await asyncio.start_server(serve, "127.0.0.1", 0)
        print(server.sockets[0].getsockname()[1], flush=True)
        async with server:
            await server.serve_forever()

    asyncio.run(main())


def run_pop3(argv):
    folder, options = argv[0], argv[1:]
    offers_uidl = "--uidl" in options
    pipelining = "--pipelining" in options
    log_path = options[options.index("--log") + 1] if "--log" in options else None
    refuse_dele = int(options[options.index("--refuse-dele") + 1]) if "--refuse-dele" in options \
        else 0
    # --cut dele:N or retr:N
    cut_stage, cut_nth = next(((stage, nth) for stage, (nth, _) in parse_faults(options).items()),
                              (None, 0))
    reached = {"dele": 0, "retr": 0}
    refused = [False]  # the refusal is answered once, over the server's life
    reads = [0]

    def stuffed(content):
        """The message as a multi-line answer: lines that start with a dot get another, and the
        last line its line break when it has none."""
        lines = content.split(b"\r\n")
        if lines[-1] == b"":
            lines.pop()
        return b"".join((b"." if line.startswith(b".") else b"") + line + b"\r\n"
                        for line in lines) + b".\r\n"

    class Session(asyncio.Protocol):
        def connection_made(self, transport):
            self.transport = transport
            self.files = sorted(f for f in os.listdir(folder) if f.endswith(".eml"))
            self.deleted = set()
            self.logged_in = False
            self.pending = b""
            self.send("+OK test POP3 server ready")

        def send(self, line):
            self.transport.write(line.encode("latin-1") + b"\r\n")

        def data_received(self, data):
            reads[0] += 1
            *lines, self.pending = (self.pending + data).split(b"\r\n")
            # Every command of the read is logged, also those a cut leaves unanswered.
            for line in lines:
                self.log(line.decode("latin-1"))
            for line in lines:
                if self.transport.is_closing():
                    break
                self.command(line.decode("latin-1"))

        def log(self, line):
            if log_path:
                shown = "PASS ***" if line.upper().startswith("PASS ") else line
                with open(log_path, "a") as out:
                    out.write("%d\t%s\n" % (reads[0], shown))

        def cut_here(self, stage):
            if stage != cut_stage:
                return False
            reached[stage] += 1
            if reached[stage] != cut_nth:
                return False
            self.transport.abort()
            return True

        def path(self, number):
            live = number not in self.deleted and 1 <= number <= len(self.files)
            return os.path.join(folder, self.files[number - 1]) if live else None

        def command(self, line):
            words = line.strip().split(" ")
            command, args = words[0].upper(), words[1:]
            live = [i for i in range(1, len(self.files) + 1) if i not in self.deleted]
            number = int(args[0]) if args and args[0].isdigit() else 0
            path = self.path(number)
            if command == "CAPA":
                self.send("+OK")
                for word in ["USER", "TOP"] + (["UIDL"] if offers_uidl else []) + \
                        (["PIPELINING"] if pipelining else []):
                    self.send(word)
                self.send(".")
            elif command == "USER":
                self.send("+OK")
            elif command == "PASS":
                self.logged_in = args == ["secret"]
                self.send("+OK" if self.logged_in else "-ERR login refused")
            elif command == "QUIT":
                for i in self.deleted:
                    os.remove(os.path.join(folder, self.files[i - 1]))
                self.send("+OK bye")
                self.transport.close()
            elif not self.logged_in:
                self.send("-ERR log in first")
            else:
                self.transaction(command, args, number, path, live)

        def transaction(self, command, args, number, path, live):
            if command == "STAT":
                size = sum(os.path.getsize(self.path(i)) for i in live)
                self.send("+OK %d %d" % (len(live), size))
            elif command == "UIDL" and not offers_uidl:
                self.send("-ERR not supported")
            elif command in ("LIST", "UIDL") and not args:
                self.send("+OK")
                for i in live:
                    self.send("%d %s" % (i, self.files[i - 1] if command == "UIDL"
                                         else os.path.getsize(self.path(i))))
                self.send(".")
            elif command in ("LIST", "UIDL") and path:
                self.send("+OK %d %s" % (number, self.files[number - 1] if command == "UIDL"
                                         else os.path.getsize(path)))
            elif command == "RETR" and path:
                if not self.cut_here("retr"):
                    with open(path, "rb") as message:
                        self.transport.write(b"+OK\r\n" + stuffed(message.read()))
            elif command == "TOP" and path and len(args) == 2 and args[1].isdigit():
                with open(path, "rb") as message:
                    header, _, body = message.read().partition(b"\r\n\r\n")
                lines = body.split(b"\r\n")[: int(args[1])]
                self.transport.write(b"+OK\r\n" + stuffed(header + b"\r\n\r\n" +
                                                            b"\r\n".join(lines)))
            elif command == "DELE" and path:
                if self.cut_here("dele"):
                    return
                if number == refuse_dele and not refused[0]:
                    refused[0] = True
                    self.send("-ERR message %d is locked" % number)
                else:
                    self.deleted.add(number)
                    self.send("+OK")
            elif command in ("NOOP", "RSET"):
                if command == "RSET":
                    self.deleted.clear()
                self.send("+OK")
            else:
                self.send("-ERR not supported")

    async def main():
        server = await asyncio.get_running_loop().create_server(Session, "127.0.0.1", 0)
        print(server.sockets[0].getsockname()[1], flush=True)
        async with server:
            await server.serve_forever()

    asyncio.run(main())


if __name__ == "__main__":
    if sys.argv[1] == "sink":
        run_sink(sys.argv[2:])
    elif sys.argv[1] == "own-sink":
        run_own_sink(sys.argv[2:])
    elif sys.argv[1] == "cut":
        run_cut(sys.argv[2:])
    elif sys.argv[1] == "pop3":
        run_pop3(sys.argv[2:])
    else:
        sys.exit("unknown mode " + sys.argv[1])
