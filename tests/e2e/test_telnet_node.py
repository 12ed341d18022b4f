"""bbshost on a telnet node: the caller's line is a TCP socket on loopback,
handed over on stdin and stdout (inetd style) or in DOOR32.SYS line 2, and
the caller's client is our own telnet client. A ZMODEM upload of archives
with every byte value comes through the relay byte for byte; a client in
line mode gets single keys; a line that drops mid-transfer leaves the busy
marker for the recovery of the next call; an idle caller is dropped."""
import os
import subprocess
import time
import zipfile

import pytest
from telnet_client import ECHO, SGA, WILL, connect_to, listen
from upsieve_bbs import (BANNER, BBSHOST, CALLER, NO_HANG_UP, NO_NAMES, PROTOCOL, START, module,
                         new_bbs)


def door32(bbs, handle, node=1):
    lines = [2, handle, 38400, "Demo BBS 1.0", 7, CALLER, CALLER, 20, 60, 1, node]
    path = os.path.join(bbs.root, "DOOR32.SOCKET")
    with open(path, "w") as f:
        f.write("".join("%s\r\n" % v for v in lines))
    return path


class Node:
    """One call: bbshost serving an accepted loopback connection."""

    def __init__(self, bbs, server, how="stdin", extra=(), dropfile=None):
        self.bbs = bbs
        self.log = open(os.path.join(bbs.root, "bbshost.stderr"), "ab")

        def start(accepted):
            fd = accepted.fileno()
            if how == "stdin":
                return subprocess.Popen(
                    [BBSHOST, "--config", bbs.config, "--dropfile",
                     dropfile or bbs.drop_file(CALLER),
                     *extra, module()], stdin=fd, stdout=fd, stderr=self.log)
            return subprocess.Popen(
                [BBSHOST, "--config", bbs.config, "--dropfile", door32(bbs, fd), *extra,
                 module()], stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                pass_fds=(fd,))

        self.client, self.process = connect_to(server, start)

    def answers(self, pairs):
        at = 0
        for prompt, keys in pairs:
            at = self.client.expect(prompt, start=at)
            self.client.type(keys)
        return at

    def finish(self, timeout=60):
        code = self.process.wait(timeout=timeout)
        self.log.close()
        return code


def processes_in(root):
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink("/proc/%s/cwd" % pid).startswith(root):
                found.append(pid)
        except OSError:
            pass
    return found


@pytest.fixture
def server():
    s = listen()
    yield s
    s.close()


def binary_members():
    """Members that hold every byte value and long runs of 0xFF."""
    every = bytes(range(256)) * 64
    return [("EVERY.BIN", every), ("FF.BIN", b"\xff" * 70000 + b"\x00" + b"\xff" * 4000),
            ("IACS.BIN", b"\xff\xfa\xff\xf0\r\n\r\0" * 5000),
            ("FILE_ID.DIZ", b"Every byte value, sent over telnet\r\n")]


def make_archive(path, members, compression):
    with zipfile.ZipFile(path, "w") as z:
        for name, data in members:
            info = zipfile.ZipInfo(name, date_time=time.localtime()[:6])
            info.compress_type = compression
            z.writestr(info, data)


START_UPLOAD = [BANNER, PROTOCOL, NO_NAMES, START, NO_HANG_UP]


@pytest.mark.parametrize("how", ["stdin", "door32"])
def test_zmodem_upload_of_every_byte_value_is_filed_byte_for_byte(tmp_path, server, how):
    bbs = new_bbs(tmp_path)
    outgoing = tmp_path / "caller"
    outgoing.mkdir()
    members = binary_members()
    # Stored members put long 0xFF runs on the line as they are.
    make_archive(str(outgoing / "STORED.ZIP"), members, zipfile.ZIP_STORED)
    make_archive(str(outgoing / "PACKED.ZIP"), members, zipfile.ZIP_DEFLATED)
    assert b"\xff" * 1000 in (outgoing / "STORED.ZIP").read_bytes()

    node = Node(bbs, server, how)
    at = node.answers(START_UPLOAD)
    node.client.expect("OK, let's go...", start=at)
    assert node.client.send_files(str(outgoing), ["STORED.ZIP", "PACKED.ZIP"],
                                  os.path.join(bbs.root, "sz.log")) == 0
    node.client.wait_closed(60)
    assert node.finish() == 0

    log = bbs.read("PB/BBSHOST.LOG").decode("latin-1")
    assert "(telnet)" in log and "exit 0" in log[log.index("run: /usr/bin/rz"):]
    assert bbs.listing("FILES/NEW") == ["PACKED.ZIP", "STORED.ZIP"]
    for name in ("PACKED.ZIP", "STORED.ZIP"):
        with zipfile.ZipFile(bbs.path("FILES/NEW/" + name)) as z:
            for member, data in members:
                assert z.read(member) == data, "%s in %s" % (member, name)
    assert bbs.read("PB/SIV_BUSY.1") is None
    assert bbs.listing("UPLOAD.1") == []


def test_a_client_in_line_mode_gets_single_keys_and_no_local_echo(tmp_path, server):
    bbs = new_bbs(tmp_path)
    node = Node(bbs, server)
    client = node.client
    assert client.line_mode
    at = client.expect("Press Any Key")
    # The server offered to echo and to suppress go-ahead, so the client
    # left line mode before the first key.
    assert (WILL, ECHO) in client.commands and (WILL, SGA) in client.commands
    assert not client.line_mode
    client.type(" ")
    at = client.expect("Your Choice : ", start=at)
    client.type("X")  # not a protocol: the menu waits; no Enter is needed
    time.sleep(0.3)
    client.type("Z")
    at = client.expect("enter the filenames ? ", start=at)
    assert client.echoed == b""
    # No key shows twice: the host itself echoes nothing at a key prompt.
    assert "X" not in client.text()[client.text().index("Your Choice : "):]
    client.close()
    node.finish()


def test_a_line_that_drops_mid_transfer_leaves_the_recovery(tmp_path, server):
    bbs = new_bbs(tmp_path)
    outgoing = tmp_path / "caller"
    outgoing.mkdir()
    make_archive(str(outgoing / "BIG.ZIP"), [("BIG.BIN", os.urandom(3 << 20))],
                 zipfile.ZIP_STORED)
    node = Node(bbs, server)
    at = node.answers(START_UPLOAD)
    node.client.expect("OK, let's go...", start=at)
    assert node.client.send_files(str(outgoing), ["BIG.ZIP"], os.path.join(bbs.root, "sz.log"),
                                  drop_after=1 << 20) is None
    assert node.finish(timeout=30) == 0
    log = bbs.read("PB/BBSHOST.LOG").decode("latin-1")
    assert "the line dropped during the transfer" in log
    assert "the caller hung up" in log
    assert bbs.read("PB/SIV_BUSY.1")[:11] == b"Joe Caller\0"
    # No rz is left behind in the receive directory.
    assert processes_in(bbs.root) == []

    second = Node(bbs, server)
    second.client.expect("Your last upload is incomplete (maybe Carrier lost ? )")
    second.client.expect("Your Choice : ")
    second.client.close()
    second.finish()


def test_an_idle_caller_is_dropped(tmp_path, server):
    bbs = new_bbs(tmp_path)
    bbs.add_settings("[limits]\nidle_seconds = 2")
    node = Node(bbs, server)
    started = time.time()
    node.client.expect("Press Any Key")
    assert node.client.wait_closed(15)
    waited = time.time() - started
    assert 1.5 < waited < 12
    assert "No key for too long: the call ends." in node.client.text()
    assert node.finish() == 0
    log = bbs.read("PB/BBSHOST.LOG").decode("latin-1")
    assert "nothing from the caller for 2 seconds: call ended" in log
    assert "the caller hung up" in log


def peak_memory_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def test_a_hostile_client_is_bounded_and_dropped(tmp_path, server):
    """Floods of option talk, NULs and a subnegotiation that never ends:
    none of it is a key, so the idle limit ends the call, and bbshost's
    memory stays what it was."""
    bbs = new_bbs(tmp_path)
    bbs.add_settings("[limits]\nidle_seconds = 3")
    node = Node(bbs, server)
    node.client.expect("Press Any Key")
    before = peak_memory_kib(node.process.pid)
    flood = (b"\xff\xfd\x01\xff\xfe\x01\xff\xfb\x03\xff\xfc\x03" * 2000 + b"\0" * 40000
             + b"\xff\xfa\x18" + b"x" * 40000)
    sock = node.client.sock
    sock.setblocking(False)
    # The flood repeats whole, so no cut makes a key of its bytes.
    sent, end = 0, time.time() + 2.5
    while time.time() < end:
        try:
            at = sent % len(flood)
            sent += sock.send(flood[at:])
        except BlockingIOError:
            time.sleep(0.01)
    sock.setblocking(True)
    assert sent > 1 << 20
    during = peak_memory_kib(node.process.pid)
    assert during - before < 4096, "bbshost grew from %d to %d KiB" % (before, during)
    assert node.client.wait_closed(20)
    assert node.finish() == 0
    # (What the client had not read may be lost with its unread flood.)
    log = bbs.read("PB/BBSHOST.LOG").decode("latin-1")
    assert "nothing from the caller for 3 seconds: call ended" in log


@pytest.mark.parametrize("last_bytes", [b"\xff", b"\xff\xfa\x1f\x00", b"\xff\xfd"])
def test_a_client_that_closes_mid_command_ends_the_call(tmp_path, server, last_bytes):
    bbs = new_bbs(tmp_path)
    node = Node(bbs, server)
    node.client.expect("Press Any Key")
    node.client.send_raw(last_bytes)
    node.client.close()
    assert node.finish(timeout=20) == 0
    assert "the caller hung up" in bbs.read("PB/BBSHOST.LOG").decode("latin-1")


def test_with_every_node_busy_a_caller_is_told_and_let_go(tmp_path, server):
    bbs = new_bbs(tmp_path)
    bbs.add_settings("[nodes]\nfirst = 1\nlast = 2")
    first = Node(bbs, server, extra=["--node", "auto"])
    first.client.expect("Press Any Key")
    second = Node(bbs, server, extra=["--node", "auto"])
    second.client.expect("Press Any Key")
    third = Node(bbs, server, extra=["--node", "auto"])
    assert third.client.wait_closed(20)
    assert third.client.text() == "all nodes busy\r\n"
    assert third.finish() != 0
    log = bbs.read("PB/BBSHOST.LOG").decode("latin-1")
    assert "node 1: Joe Caller" in log and "node 2: Joe Caller" in log
    assert "all nodes busy: a caller was turned away" in log
    # The first call over, its node is free for the next.
    first.client.close()
    first.finish()
    fourth = Node(bbs, server, extra=["--node", "auto"])
    # (The first caller hung up at the banner: his node offers the recovery.)
    fourth.client.expect("Your Choice : ")
    assert bbs.read("PB/BBSHOST.LOG").decode("latin-1").count("node 1: Joe Caller") == 2
    for node in (second, fourth):
        node.client.close()
        node.finish()


def test_the_minutes_left_end_the_call_at_the_next_prompt(tmp_path, server):
    bbs = new_bbs(tmp_path)
    path = bbs.drop_file(CALLER)
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    lines[8] = b"0"  # no minutes left
    with open(path, "wb") as f:
        f.write(b"\r\n".join(lines))
    node = Node(bbs, server, dropfile=path)
    assert node.client.wait_closed(20)
    assert "Your time is up: the call ends." in node.client.text()
    assert node.finish() == 0
    log = bbs.read("PB/BBSHOST.LOG").decode("latin-1")
    assert "the caller's minutes are used up: call ended" in log
