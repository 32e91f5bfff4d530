"""Helpers for the mail tests: an SMTP sink that keeps what it receives, and a TCP proxy that
cuts the connection after a number of bytes from the server.

  mail_peer_helper.py sink PORT FOLDER [--tls CERT KEY] [--auth USER PASS] [--quickack]
                           [--idle-timeout SECONDS]
  mail_peer_helper.py cut PORT TARGET_PORT BYTES

Each mail the sink accepts is written as FOLDER/NNNNNN.eml (written to a temporary name first,
then renamed, so a reader never sees half a file); each EHLO adds the client's port to
FOLDER/connections (a connection says EHLO again after STARTTLS, from the same port). A recipient whose local part is "refused" is
answered 550. Both write READY to stdout once they listen.
"""

import asyncio
import os
import socket
import ssl
import sys
import threading

TCP_QUICKACK = getattr(socket, "TCP_QUICKACK", 12)


def run_sink(argv):
    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

    port = int(argv[0])
    folder = argv[1]
    options = argv[2:]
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
    os.makedirs(folder, exist_ok=True)
    counter = [0]
    lock = threading.Lock()

    class Handler:
        async def handle_EHLO(self, server, session, envelope, hostname, responses):
            session.host_name = hostname
            with lock, open(os.path.join(folder, "connections"), "a") as log:
                log.write("%s\n" % (session.peer[1] if session.peer else "?"))
            return responses

        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if address.split("@")[0] == "refused":
                return "550 5.1.1 recipient refused"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            with lock:
                counter[0] += 1
                name = os.path.join(folder, "%06d.eml" % counter[0])
            with open(name + ".tmp", "wb") as out:
                out.write(envelope.original_content)
            os.rename(name + ".tmp", name)
            return "250 OK"

    def authenticator(server, session, envelope, mechanism, data):
        if isinstance(data, LoginPassword) and (data.login, data.password) == auth:
            return AuthResult(success=True)
        return AuthResult(success=False, handled=False)

    class QuickAckSMTP(SMTP):
        def connection_made(self, transport):
            super().connection_made(transport)
            if quickack:
                self._set_quickack()

        def data_received(self, data):
            # Linux drops back to delayed acknowledgements on its own: set it again.
            if quickack:
                self._set_quickack()
            super().data_received(data)

        def _set_quickack(self):
            sock = self.transport.get_extra_info("socket") if self.transport else None
            if sock is not None:
                try:
                    sock.setsockopt(socket.IPPROTO_TCP, TCP_QUICKACK, 1)
                except OSError:
                    pass

    kwargs = {}
    if "--idle-timeout" in options:
        kwargs["timeout"] = float(options[options.index("--idle-timeout") + 1])
    if tls_context is not None:
        kwargs["tls_context"] = tls_context
    if auth is not None:
        kwargs["authenticator"] = authenticator
        kwargs["auth_required"] = True
        kwargs["auth_require_tls"] = False

    class QuickController(Controller):
        def factory(self):
            return QuickAckSMTP(self.handler, **self.SMTP_kwargs)

    controller = QuickController(Handler(), hostname="127.0.0.1", port=port,
                                 server_hostname="localhost", **kwargs)
    controller.start()
    print("READY", flush=True)
    try:
        threading.Event().wait()
    finally:
        controller.stop()


def run_cut(argv):
    port, target, limit = int(argv[0]), int(argv[1]), int(argv[2])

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
        server = await asyncio.start_server(serve, "127.0.0.1", port)
        print("READY", flush=True)
        async with server:
            await server.serve_forever()

    asyncio.run(main())


if __name__ == "__main__":
    if sys.argv[1] == "sink":
        run_sink(sys.argv[2:])
    elif sys.argv[1] == "cut":
        run_cut(sys.argv[2:])
    else:
        sys.exit("unknown mode " + sys.argv[1])
