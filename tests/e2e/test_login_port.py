"""A telnet port of its own for a quick try, with the socat line of the
README: callers log in over TCP against the user base and reach the upload
checker, each on a node of his own, and the password never comes back."""
import os
import shlex
import signal
import socket
import subprocess
import time

import pytest

from upsieve_bbs import BBSHOST, BUILD, SOURCE, wait_for

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
BINARY, ECHO, SGA = 0, 1, 3


def readme_socat_line():
    with open(os.path.join(SOURCE, "README.md")) as f:
        lines = [line.strip() for line in f if line.strip().startswith("socat ")]
    assert len(lines) == 1, lines
    return lines[0]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class TelnetCaller:
    """A caller's telnet client: binary, echo and suppress-go-ahead are taken,
    every other option refused; the server's offers are kept with where in
    the data they came."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=30)
        self.data = bytearray()
        self.offers = []  # (command, option, bytes of data before it)
        self.rest = b""

    def _take(self, chunk):
        buf = self.rest + chunk
        i = 0
        while i < len(buf):
            c = buf[i]
            if c != IAC:
                self.data.append(c)
                i += 1
                continue
            if i + 1 >= len(buf):
                break
            command = buf[i + 1]
            if command == IAC:
                self.data.append(IAC)
                i += 2
            elif command in (WILL, WONT, DO, DONT):
                if i + 2 >= len(buf):
                    break
                option = buf[i + 2]
                self.offers.append((command, option, len(self.data)))
                self._answer(command, option)
                i += 3
            elif command == SB:
                end = buf.find(bytes([IAC, SE]), i + 2)
                if end < 0:
                    break
                i = end + 2
            else:
                i += 2
        self.rest = buf[i:]

    def _answer(self, command, option):
        if command == WILL:
            reply = DO if option in (BINARY, ECHO, SGA) else DONT
        elif command == DO:
            reply = WILL if option in (BINARY, SGA) else WONT
        else:
            return
        self.sock.sendall(bytes([IAC, reply, option]))

    def expect(self, text, timeout=30):
        end = time.time() + timeout
        while text.encode() not in self.data:
            self.sock.settimeout(max(0.1, end - time.time()))
            chunk = self.sock.recv(4096)
            assert chunk, "connection closed before %r: %r" % (text, bytes(self.data))
            self._take(chunk)

    def send_line(self, text):
        self.sock.sendall(text.encode() + b"\r\n")

    def offered_before(self, command, option, text):
        at = bytes(self.data).find(text.encode())
        return any(c == command and o == option and where <= at for c, o, where in self.offers)


@pytest.fixture
def socat_port(tmp_path, bbs):
    """The README's socat line on a free port, running the installed wrapper
    on a BBS of two nodes."""
    bbs.add_settings("[nodes]\nfirst = 1\nlast = 2")
    prefix = tmp_path / "prefix"
    result = subprocess.run(["cmake", "--install", BUILD, "--prefix", str(prefix)],
                            capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    port = free_port()
    line = readme_socat_line().replace("/usr/local/bin/upsieve", str(prefix / "bin" / "upsieve"))
    line = line.replace("TCP-LISTEN:2323", "TCP-LISTEN:%d,bind=127.0.0.1" % port)
    socat = subprocess.Popen(shlex.split(line), start_new_session=True,
                             env=dict(os.environ, UPSIEVE_CONFIG=bbs.config),
                             stderr=open(tmp_path / "socat.log", "wb"))

    def listening():
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            return False

    assert wait_for(listening, 10), "socat does not listen"
    yield port
    os.killpg(socat.pid, signal.SIGTERM)
    socat.wait(timeout=10)


def add_user(bbs, name, password):
    result = subprocess.run([BBSHOST, "--config", bbs.config, "users", "add", name],
                            input=password + "\n", capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr


def test_callers_log_in_on_the_port_each_on_a_node_of_his_own(bbs, socat_port):
    add_user(bbs, "Port Caller", "port secret")
    add_user(bbs, "Other Caller", "other secret")
    first = TelnetCaller(socat_port)
    first.expect("Name: ")
    first.send_line("Port Caller")
    first.expect("Password: ")
    # The client echoes nothing itself once the server took the echo.
    assert first.offered_before(WILL, ECHO, "Password: ")
    first.send_line("not it")
    first.expect("Wrong name or password.")
    first.expect("Name: ")
    first.send_line("Port Caller")
    first.expect("Password: ")
    first.send_line("port secret")
    first.expect("Press Any Key")

    second = TelnetCaller(socat_port)
    second.expect("Name: ")
    second.send_line("Other Caller")
    second.expect("Password: ")
    second.send_line("other secret")
    second.expect("Press Any Key")
    for node in (1, 2):
        assert os.path.exists(bbs.path("PB/SIV_BUSY.%d" % node)), node

    for caller, secret in ((first, b"port secret"), (second, b"other secret")):
        assert secret not in caller.data and b"not it" not in caller.data
        caller.sock.close()
    log = bbs.read_log()
    assert "login: Port Caller from 127.0.0.1" in log
    assert "login: Other Caller from 127.0.0.1" in log
    assert "secret" not in log and "not it" not in log
