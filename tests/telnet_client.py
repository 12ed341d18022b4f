"""A small telnet client for the tests (RFC 854 and the option rules of RFC
1143): it answers the server's option talk, agrees to BINARY, ECHO and
SUPPRESS-GO-AHEAD, refuses the rest, escapes 0xFF in what it sends, and keeps
what the server sent as data. Like most clients it starts in line mode: it
echoes and holds keys until Enter, until the server takes the echo and
suppresses go-ahead; then every key goes at once."""
import os
import select
import socket
import subprocess
import time

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
BINARY, ECHO, SGA, TTYPE, NAWS = 0, 1, 3, 24, 31

AGREED = {BINARY, ECHO, SGA}  # the server may do these
OFFERED = {BINARY, SGA, NAWS, TTYPE}  # we do these when asked


def escape(data):
    return data.replace(b"\xff", b"\xff\xff")


class TelnetClient:
    def __init__(self, sock):
        self.sock = sock
        self.data = bytearray()  # the server's data bytes, as they came
        self.server_will = set()  # options the server has on
        self.we_do = set()  # options we have on
        self.commands = []  # (verb, option) as the server sent them
        self.command_at = []  # for each, how many data bytes had come before it
        self.echoed = bytearray()  # what line mode echoed locally
        self.line = bytearray()  # keys held in line mode
        self.closed = False
        self._state = "data"
        self._verb = 0
        self._sub = bytearray()

    @property
    def line_mode(self):
        return not (ECHO in self.server_will and SGA in self.server_will)

    # -- receiving

    def _reply(self, verb, option):
        self._send(bytes([IAC, verb, option]))

    def _send(self, data):
        # Answers never wait for a server that does not read: both sides
        # blocked in a write would wait for each other for ever.
        try:
            self.sock.send(data, socket.MSG_DONTWAIT)
        except BlockingIOError:
            pass
        except OSError:
            self.closed = True  # the server has gone; what it sent is kept

    def _command(self, verb, option):
        self.commands.append((verb, option))
        self.command_at.append(len(self.data))
        if verb == WILL:
            if option in self.server_will:
                return
            if option in AGREED:
                self.server_will.add(option)
                self._reply(DO, option)
            else:
                self._reply(DONT, option)
        elif verb == WONT:
            if option in self.server_will:
                self.server_will.discard(option)
                self._reply(DONT, option)
        elif verb == DO:
            if option in self.we_do:
                return
            if option in OFFERED:
                self.we_do.add(option)
                self._reply(WILL, option)
                if option == NAWS:
                    self._send(bytes([IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE]))
            else:
                self._reply(WONT, option)
        elif verb == DONT:
            if option in self.we_do:
                self.we_do.discard(option)
                self._reply(WONT, option)

    def _decode(self, chunk):
        for c in chunk:
            if self._state == "data":
                if c == IAC:
                    self._state = "iac"
                else:
                    self.data.append(c)
            elif self._state == "iac":
                if c == IAC:
                    self.data.append(c)
                    self._state = "data"
                elif c in (WILL, WONT, DO, DONT):
                    self._verb, self._state = c, "option"
                elif c == SB:
                    self._state, self._sub = "sb", bytearray()
                else:
                    self._state = "data"
            elif self._state == "option":
                self._command(self._verb, c)
                self._state = "data"
            elif self._state == "sb":
                if c == IAC:
                    self._state = "sbiac"
                else:
                    self._sub.append(c)
            elif self._state == "sbiac":
                self._state = "sb"
                if c == SE:
                    self._state = "data"
                    if self._sub == bytes([TTYPE, 1]) and TTYPE in self.we_do:
                        self._send(bytes([IAC, SB, TTYPE, 0]) + b"XTERM" + bytes([IAC, SE]))
                elif c == IAC:
                    self._sub.append(c)

    def pump(self, timeout):
        """Reads what comes within `timeout` seconds; False once closed."""
        if self.closed:
            return False
        ready, _, _ = select.select([self.sock], [], [], timeout)
        if not ready:
            return True
        try:
            chunk = self.sock.recv(65536)
        except (ConnectionResetError, OSError):
            chunk = b""
        if not chunk:
            self.closed = True
            return False
        self._decode(chunk)
        return True

    def text(self):
        return self.data.decode("latin-1")

    def sent_before(self, verb, option, text):
        """Whether the server sent `verb option` before the data `text`."""
        at = self.data.find(text.encode("latin-1"))
        return any(command == (verb, option) and where <= at
                   for command, where in zip(self.commands, self.command_at))

    def expect(self, text, timeout=30, start=0):
        """Waits until `text` has come after position `start`; its end."""
        end = time.time() + timeout
        want = text.encode("latin-1") if isinstance(text, str) else text
        while True:
            found = self.data.find(want, start)
            if found >= 0:
                return found + len(want)
            left = end - time.time()
            assert left > 0 and not self.closed, "no %r in %r" % (text, self.text()[-300:])
            self.pump(min(left, 0.5))

    def wait_closed(self, timeout=30):
        end = time.time() + timeout
        while not self.closed and time.time() < end:
            self.pump(0.2)
        return self.closed

    # -- sending

    def type(self, keys):
        """Keys as a user types them: held and echoed locally in line mode."""
        data = keys.encode("latin-1") if isinstance(keys, str) else keys
        if not self.line_mode:
            self.sock.sendall(escape(data))
            return
        for b in data:
            self.echoed.append(b)
            self.line.append(b)
            if b == 13:
                self.sock.sendall(escape(bytes(self.line)) + b"\n")
                self.line.clear()

    def send_raw(self, data):
        self.sock.sendall(data)

    def close(self):
        self.closed = True
        self.sock.close()

    # -- ZMODEM

    def send_files(self, directory, names, log_path, drop_after=None, timeout=120):
        """sz sends the files over the connection, its bytes IAC-escaped and
        the server's decoded. With `drop_after` the connection closes after
        that many bytes have gone out. sz's exit status, or None after a drop."""
        with open(log_path, "ab") as log:
            sz = subprocess.Popen(["sz", "-b", *names], cwd=directory, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=log)
        # What came after the dialogue's last text goes to sz.
        fed = len(self.data)
        sent = 0
        end = time.time() + timeout
        out = sz.stdout.fileno()
        try:
            while time.time() < end:
                if drop_after is not None and sent >= drop_after:
                    self.close()
                    return None
                ready, _, _ = select.select([out, self.sock], [], [], 1.0)
                if out in ready:
                    chunk = os.read(out, 65536)
                    if not chunk:
                        break  # sz is done
                    self.sock.sendall(escape(chunk))
                    sent += len(chunk)
                if self.sock in ready:
                    if not self.pump(0):
                        break
                    if len(self.data) > fed:
                        try:
                            sz.stdin.write(bytes(self.data[fed:]))
                            sz.stdin.flush()
                        except BrokenPipeError:
                            pass
                        fed = len(self.data)
            return sz.wait(timeout=30)
        finally:
            if sz.poll() is None:
                sz.kill()
                sz.wait()


def call(port):
    """A client connected to a server on this machine's `port`."""
    return TelnetClient(socket.create_connection(("127.0.0.1", port), timeout=30))


def listen():
    """A listening socket on loopback; the port is in getsockname()."""
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    return server


def connect_to(server, start):
    """Connects to `server`, accepts, and calls `start(server_end)`, which
    hands the accepted socket to bbshost; returns (client, start's result)."""
    sock = socket.create_connection(server.getsockname())
    accepted, _ = server.accept()
    try:
        result = start(accepted)
    finally:
        accepted.close()
    return TelnetClient(sock), result
