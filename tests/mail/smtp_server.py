#!/usr/bin/python3
"""A local SMTP server for the mail tests, on 127.0.0.1 and a free port.

Prints "PORT <n>" once it listens, stores every accepted message as <folder>/<n>.eml (the
raw bytes, with the envelope recipient in <n>.rcpt) and runs until its standard input
closes. What it refuses is set by options: STARTTLS with a certificate it makes, AUTH,
a 451 for the first DATA, a 550 for one recipient, a pause per message, a connection
dropped at one DATA."""
import argparse
import asyncio
import os
import socket
import ssl
import subprocess
import sys
import threading
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Handler:
    def __init__(self, args):
        self.args = args
        self.count = len([n for n in os.listdir(args.folder) if n.endswith(".eml")])
        self.temporary_left = args.temporary_failures
        self.data_seen = 0
        self.lock = threading.Lock()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.args.reject:
            return "550 5.1.1 Buzón inexistente: " + address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.data_seen += 1
        if self.data_seen == self.args.drop_at:
            # The connection goes down with the message unanswered: not accepted.
            server.transport.close()
            return None
        if self.temporary_left > 0:
            self.temporary_left -= 1
            return "451 4.3.0 Pruebe más tarde"
        if self.args.pause > 0:
            await asyncio.sleep(self.args.pause / 1000)
        with self.lock:
            self.count += 1
            base = os.path.join(self.args.folder, str(self.count))
        with open(base + ".eml.part", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".rcpt", "w") as f:
            f.write(" ".join(envelope.rcpt_tos))
        os.rename(base + ".eml.part", base + ".eml")
        return "250 2.0.0 Aceptado"


def authenticator(user, password):
    def check(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == user.encode()
              and auth_data.password == password.encode())
        return AuthResult(success=ok, handled=False)
    return check


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--tls", action="store_true", help="STARTTLS, required")
    parser.add_argument("--auth", default="", help="USER:PASSWORD, required")
    parser.add_argument("--temporary-failures", type=int, default=0)
    parser.add_argument("--reject", action="append", default=[])
    parser.add_argument("--pause", type=int, default=0, help="ms per message")
    parser.add_argument("--drop-at", type=int, default=0, help="drop the connection at this DATA")
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)

    kwargs = {}
    if args.tls:
        cert = os.path.join(args.folder, "cert.pem")
        key = os.path.join(args.folder, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(cert, key)
        kwargs.update(tls_context=context, require_starttls=True)
    if args.auth:
        user, password = args.auth.split(":", 1)
        kwargs.update(authenticator=authenticator(user, password), auth_required=True,
                      auth_require_tls=False)
    port = free_port()
    controller = Controller(Handler(args), hostname="127.0.0.1", port=port,
                            data_size_limit=0, **kwargs)
    controller.start()
    print("PORT", port, flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
