#!/usr/bin/python3
"""A real SMTP server for the mail tests, on loopback only.

Started by the tests (testing/smtp_server.h) with Debian's aiosmtpd. It
listens on 127.0.0.1 on a port the system picks, prints "PORT <n>" once it
accepts connections, and writes every message it accepts to OUT/<n>.eml (the
bytes as received) with OUT/<n>.json (envelope, login, whether TLS carried
it). Every connection adds a line to OUT/connections. It stops when its
standard input closes (the test is done or gone) or after --timeout seconds,
whichever comes first.
"""
import argparse
import asyncio
import json
import os
import socket
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--mode", choices=["ssl", "starttls", "none"], required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--user")
    p.add_argument("--password")
    p.add_argument("--refuse-rcpt", action="append", default=[])
    p.add_argument("--rcpt-delay", type=float, default=0)
    p.add_argument("--out", required=True)
    p.add_argument("--timeout", type=float, default=120)
    a = p.parse_args()

    counter = {"n": 0}

    class Handler:
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            # a slow server: the client can be stopped before the message
            await asyncio.sleep(a.rcpt_delay)
            if address in a.refuse_rcpt:
                return "550 5.1.1 <%s>: Recipient address rejected: no such mailbox" % address
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            counter["n"] += 1
            base = os.path.join(a.out, str(counter["n"]))
            with open(base + ".eml.part", "wb") as f:
                f.write(envelope.original_content)
            meta = {
                "mail_from": envelope.mail_from,
                "rcpt_tos": envelope.rcpt_tos,
                "login": session.auth_data.decode() if isinstance(session.auth_data, bytes) else None,
                "tls": server.transport.get_extra_info("ssl_object") is not None,
            }
            with open(base + ".json", "w") as f:
                json.dump(meta, f)
            os.rename(base + ".eml.part", base + ".eml")
            return "250 2.0.0 Message accepted"

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and a.user is not None
              and auth_data.login == a.user.encode() and auth_data.password == (a.password or "").encode())
        if not ok:
            # not handled here: aiosmtpd answers 535
            return AuthResult(success=False, handled=False)
        # what the session keeps is the login alone, never the password
        return AuthResult(success=True, auth_data=auth_data.login)

    context = None
    if a.mode != "none":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(a.cert, a.key)

    class Counting(SMTP):
        def connection_made(self, transport):
            if self._original_transport is None and self.transport is None:
                with open(os.path.join(a.out, "connections"), "a") as f:
                    f.write("connection\n")
            super().connection_made(transport)

    def factory():
        return Counting(
            Handler(),
            hostname="mail.test",
            tls_context=context if a.mode == "starttls" else None,
            require_starttls=a.mode == "starttls",
            authenticator=authenticator if a.user is not None else None,
            auth_required=a.user is not None,
            # SMTPS is TLS from the first byte; aiosmtpd counts only STARTTLS
            auth_require_tls=a.mode == "starttls",
            timeout=30,
        )

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind(("127.0.0.1", 0))
    server = loop.run_until_complete(
        loop.create_server(factory, sock=sock, ssl=context if a.mode == "ssl" else None))
    done = loop.create_future()

    def stop(*_):
        if not done.done():
            done.set_result(None)

    def stdin_readable():
        if not os.read(sys.stdin.fileno(), 4096):
            stop()

    loop.add_reader(sys.stdin.fileno(), stdin_readable)
    loop.call_later(a.timeout, stop)
    print("PORT %d" % sock.getsockname()[1], flush=True)
    loop.run_until_complete(done)
    server.close()
    loop.run_until_complete(server.wait_closed())
    loop.close()


if __name__ == "__main__":
    main()
