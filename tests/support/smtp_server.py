#!/usr/bin/python3
"""A real SMTP server for the e-mail tests (aiosmtpd) on 127.0.0.1.

    smtp_server.py --dir DIR [--tls CERT KEY] [--user NAME --password PW]
                   [--mute] [--drop-in-data]

Prints the port it listens on as one line, then serves until stdin closes.
Every delivered message is written to DIR/message-N.eml (the bytes as
received) and a line to DIR/envelope.log ("tls" or "plain", the sender
and the recipients); every AUTH attempt appends a line to DIR/auth.log ("ok NAME" or
"refused NAME"). --tls offers STARTTLS with that certificate; AUTH is then
offered only after STARTTLS. Without --tls, AUTH is offered in clear (a
badly configured server) so the tests can check the client never uses it.
--mute accepts connections and never answers; --drop-in-data closes the
connection halfway through the message.
"""
import argparse
import asyncio
import os
import socket
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Recorder:
    def __init__(self, folder, drop):
        self.folder = folder
        self.drop = drop
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        path = os.path.join(self.folder, "message-%d.eml" % self.count)
        with open(path + ".tmp", "wb") as out:
            out.write(envelope.original_content or envelope.content)
        os.rename(path + ".tmp", path)
        with open(os.path.join(self.folder, "envelope.log"), "a") as log:
            log.write("%s %s -> %s\n" % ("tls" if session.ssl else "plain", envelope.mail_from,
                                          ",".join(envelope.rcpt_tos)))
        return "250 OK"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--tls", nargs=2)
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--mute", action="store_true")
    parser.add_argument("--drop-in-data", action="store_true")
    args = parser.parse_args()

    if args.mute or args.drop_in_data:
        serve_raw(args)
        return

    def authenticator(server, session, envelope, mechanism, data):
        ok = (isinstance(data, LoginPassword) and args.user is not None
              and data.login.decode() == args.user
              and data.password.decode() == args.password)
        name = data.login.decode(errors="replace") if isinstance(data, LoginPassword) else "?"
        with open(os.path.join(args.dir, "auth.log"), "a") as log:
            log.write("%s %s\n" % ("ok" if ok else "refused", name))
        return AuthResult(success=ok)

    kwargs = {}
    if args.tls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.tls[0], args.tls[1])
        kwargs["tls_context"] = context
    else:
        kwargs["auth_require_tls"] = False
    if args.user is not None:
        kwargs["authenticator"] = authenticator
        kwargs["auth_required"] = True
    port = free_port()
    controller = Controller(Recorder(args.dir, False), hostname="127.0.0.1", port=port,
                            **kwargs)
    controller.start()
    print(port, flush=True)
    sys.stdin.read()
    controller.stop()


def serve_raw(args):
    """A server that misbehaves: silent, or dropping the line mid-message."""
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)

    def serve(conn):
        with conn:
            if args.mute:
                while conn.recv(65536):
                    pass
                return
            conn.sendall(b"220 test ready\r\n")
            reader = conn.makefile("rb")
            received = 0
            in_data = False
            for line in reader:
                if in_data:
                    received += len(line)
                    if received > 4096:
                        conn.shutdown(socket.SHUT_RDWR)
                        return
                    continue
                verb = line[:4].upper()
                if verb in (b"EHLO", b"HELO"):
                    conn.sendall(b"250 test\r\n")
                elif verb == b"DATA":
                    conn.sendall(b"354 go on\r\n")
                    in_data = True
                elif verb == b"QUIT":
                    conn.sendall(b"221 bye\r\n")
                    return
                else:
                    conn.sendall(b"250 OK\r\n")

    def accept():
        while True:
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            threading.Thread(target=serve, args=(conn,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    sys.stdin.read()
    listener.close()


if __name__ == "__main__":
    main()
