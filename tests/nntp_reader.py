"""A small NNTP reader on this machine for the tests that read the message
bases through a JAM news server, and that server started on a free port."""
import contextlib
import socket
import subprocess
import time

from upsieve_bbs import free_port

JAMNNTPD = "/usr/sbin/jamnntpd"


class Nntp:
    def __init__(self, port):
        for _ in range(100):
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
                break
            except OSError:
                time.sleep(0.1)
        else:
            raise AssertionError("jamnntpd did not listen on port %d" % port)
        self.file = self.sock.makefile("rb")

    def line(self):
        return self.file.readline().decode("latin-1").rstrip("\r\n")

    def command(self, text):
        self.sock.sendall(text.encode() + b"\r\n")
        return self.line()

    def block(self):
        lines = []
        while (line := self.line()) != ".":
            lines.append(line[1:] if line.startswith("..") else line)
        return lines


@contextlib.contextmanager
def jam_news_server(work, groups):
    """jamnntpd serving `groups` (its groups file, one line a base) to this
    machine, with its files in the directory `work`; a reader connected to
    it, ended with the server."""
    for name, text in (("groups", groups), ("allow", "127.0.0.1 * *\n"), ("users", ""),
                       ("xlat", "read * unknown-8bit\npost * \"\"\n")):
        (work / name).write_text(text)
    port = free_port()
    server = subprocess.Popen([JAMNNTPD, "-p", str(port), "-g", str(work / "groups"),
                               "-a", str(work / "allow"), "-u", str(work / "users"),
                               "-x", str(work / "xlat"), "-l", str(work / "log"),
                               "-noecholog"], stdout=subprocess.DEVNULL)
    try:
        yield Nntp(port)
    finally:
        server.terminate()
        server.wait()
