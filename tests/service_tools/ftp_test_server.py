"""A local FTP server for the tests: serves one folder to one user on 127.0.0.1.

Usage: ftp_test_server.py FOLDER USER PASSWORD
Binds a free port, prints it on a line of its own once it listens, and serves until it is killed.
"""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    folder, user, password = sys.argv[1:4]
    logging.basicConfig(level=logging.ERROR)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, folder, perm="elr")
    handler = FTPHandler
    handler.authorizer = authorizer
    # A refused login is answered at once.
    handler.auth_failed_timeout = 0
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
