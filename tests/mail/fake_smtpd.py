#!/usr/bin/python3
"""SMTP server for the mail tests: plain, STARTTLS or implicit TLS, with or without
AUTH. Every message it accepts is written to OUT/<n>.json (sender, recipients, parsed
headers, body text, attachments with type and SHA-256, whether TLS was used, the user
that logged in). Prints "READY <port>" once it listens, "BINDFAIL" when it cannot.

fake_smtpd.py --host 127.0.0.2 --port 0 --mode plain|starttls|smtps --out DIR
              [--cert C.pem --key K.pem] [--user kx --password secret]
              [--data accept|drop|hang]

--data drop closes the connection in the middle of the message (after its first
line); --data hang takes the whole message but never answers its end.
"""
import argparse
import asyncio
import email
import email.policy
import hashlib
import json
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult


class DroppingSMTP(SMTP):
    """Goes away in the middle of the message, as a server that crashes or a network
    that breaks."""

    async def smtp_DATA(self, arg):
        await self.push("354 End data with <CR><LF>.<CR><LF>")
        await self._reader.readuntil(b"\r\n")
        self.transport.close()


class Handler:
    def __init__(self, out, mode, data):
        self.out = out
        self.mode = mode
        self.mode_data = data
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        if self.mode_data == "hang":
            await asyncio.sleep(3600)  # the message's end is never acknowledged
        msg = email.message_from_bytes(envelope.original_content or envelope.content,
                                       policy=email.policy.default)
        body = msg.get_body(preferencelist=("plain",))
        attachments = []
        for part in msg.iter_attachments():
            data = part.get_payload(decode=True) or b""
            attachments.append({"name": part.get_filename(), "type": part.get_content_type(),
                                 "size": len(data), "sha256": hashlib.sha256(data).hexdigest()})
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": list(envelope.rcpt_tos),
            "headers": {name: str(value) for name, value in msg.items()},
            "header_names": [name for name, _ in msg.items()],
            "body": body.get_content() if body is not None else None,
            "attachments": attachments,
            "tls": self.mode == "smtps" or server._tls_protocol is not None,
            "auth": session.auth_data.decode() if isinstance(session.auth_data, bytes) else session.auth_data,
        }
        self.count += 1
        path = os.path.join(self.out, "%d.json" % self.count)
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            json.dump(record, f, ensure_ascii=False, indent=1)
        os.replace(path + ".tmp", path)
        return "250 OK"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--mode", choices=["plain", "starttls", "smtps"], default="plain")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--out", required=True)
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--data", choices=["accept", "drop", "hang"], default="accept")
    args = parser.parse_args()

    ctx = None
    if args.cert:
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(args.cert, args.key)

    def authenticate(server, session, envelope, mechanism, data):
        ok = args.user is not None and (data.login, data.password) == (
            args.user.encode(), (args.password or "").encode())
        # handled=False: the server itself answers a refusal with 535.
        return AuthResult(success=ok, handled=False, auth_data=data.login if ok else None)

    handler = Handler(args.out, args.mode, args.data)
    server_class = DroppingSMTP if args.data == "drop" else SMTP
    kw = dict(authenticator=authenticate, auth_required=bool(args.user),
              # With implicit TLS the whole session is encrypted already.
              auth_require_tls=(args.mode == "starttls"))
    if args.mode == "starttls":
        factory = lambda: server_class(handler, tls_context=ctx, require_starttls=True, **kw)
    else:
        factory = lambda: server_class(handler, **kw)

    loop = asyncio.new_event_loop()
    try:
        server = loop.run_until_complete(loop.create_server(
            factory, host=args.host, port=args.port,
            ssl=ctx if args.mode == "smtps" else None))
    except OSError as error:
        print("BINDFAIL %s" % error, flush=True)
        sys.exit(3)
    print("READY %d" % server.sockets[0].getsockname()[1], flush=True)
    # Ends when the test closes our stdin or kills us.
    loop.add_reader(sys.stdin.fileno(), lambda: loop.stop() if not sys.stdin.buffer.read1(1024) else None)
    loop.run_forever()


if __name__ == "__main__":
    main()
