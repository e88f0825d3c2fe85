#!/usr/bin/python3
"""A throwaway FTP server for the upload form's tests, on pyftpdlib.

It listens on 127.0.0.1 (port 0 unless given), serves one user whose home is a folder the
caller names (made when missing) and fills the home with "web/" and a few entries the tests
browse. Its first line on standard output is one JSON object:
    {"port": ..., "user": ..., "password": ..., "home": ...}
after which it serves until it is terminated.

Two ways to misbehave on purpose:
  --drop-after N     a data connection receiving an upload is cut after N bytes
                     (the server answers 426, the part received stays on disk);
  --refuse CMD,...   the named commands (SIZE, RNFR, RNTO, DELE, ...) are answered
                     "502 Command refused." and do nothing.
"""
import argparse
import json
import logging
import os
import secrets
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


def fill_home(home):
    """The entries the tests know: a web folder with a sub-folder (one with a blank and
    Chinese letters in its name too) and a file in each of home and web."""
    os.makedirs(os.path.join(home, "web", "pages"), exist_ok=True)
    os.makedirs(os.path.join(home, "web", "新 文件夹"), exist_ok=True)
    os.makedirs(os.path.join(home, "backup"), exist_ok=True)
    for rel, text in (("readme.txt", "home\n"), (os.path.join("web", "index.html"), "<html></html>\n")):
        path = os.path.join(home, rel)
        if not os.path.exists(path):
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)


def make_dtp_handler(drop_after):
    class DroppingDTPHandler(DTPHandler):
        def handle_read(self):
            super().handle_read()
            if (drop_after is not None and self.receive and not self._closed
                    and self.tot_bytes_received >= drop_after):
                # Cut the transfer as a broken line would: the client sees its data
                # connection closed and the control connection says the upload failed.
                self.transfer_finished = False
                self._resp = ("426 Connection closed; transfer aborted.", logging.info)
                self.close()

        # pyftpdlib dispatches reads through this alias of the base class's method.
        handle_read_event = handle_read

    return DroppingDTPHandler


def make_handler(refused):
    def refuse(self, *args, **kwargs):
        self.respond("502 Command refused.")

    attrs = {"ftp_" + cmd: refuse for cmd in refused}
    return type("TestFTPHandler", (FTPHandler,), attrs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--home", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--user", default="tester")
    parser.add_argument("--password", default="")
    parser.add_argument("--drop-after", type=int, default=None)
    parser.add_argument("--refuse", default="")
    args = parser.parse_args()

    home = os.path.abspath(args.home)
    os.makedirs(home, exist_ok=True)
    fill_home(home)
    password = args.password or ("pw-" + secrets.token_hex(6))

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, password, home, perm="elradfmwMT")
    handler = make_handler([c.strip().upper() for c in args.refuse.split(",") if c.strip()])
    handler.authorizer = authorizer
    handler.dtp_handler = make_dtp_handler(args.drop_after)
    handler.passive_ports = None
    handler.banner = "Tesmora test FTP server ready."

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    server = FTPServer(("127.0.0.1", args.port), handler)
    port = server.socket.getsockname()[1]
    print(json.dumps({"port": port, "user": args.user, "password": password, "home": home}), flush=True)
    try:
        server.serve_forever(handle_exit=True)
    finally:
        server.close_all()


if __name__ == "__main__":
    main()
