"""Whole runs of UPSIEVE in bbshost with the real tools: a BBS laid out from
contrib/, a caller on a pty whose screen a real terminal emulator (pyte)
keeps, and the snapshots of every screen the caller saw before it was
cleared."""
import io
import os
import re
import select
import subprocess
import sys
import time

import pexpect
import pyte
import pytest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "scripts"))
sys.path.insert(0, os.path.join(SOURCE, "tests"))
import upsieve_bbs  # noqa: E402

BUILD = os.path.abspath(os.environ.get("UPSIEVE_BUILD_DIR", os.path.join(SOURCE, "build")))
CALLER = "Joe Caller"

# The tools a run needs; a missing one fails the test (make test installs them).
TOOLS = ["zip", "unzip", "arj", "7z", "clamscan", "rz", "sz"]


@pytest.fixture(scope="session", autouse=True)
def tools_present():
    missing = [t for t in TOOLS if not any(os.access(os.path.join(d, t), os.X_OK)
                                           for d in os.environ["PATH"].split(os.pathsep))]
    assert not missing, "missing tools %s: run make test as root to install them" % missing


class Cell:
    __slots__ = ("char", "fg", "bg", "bold")

    def __init__(self, char):
        self.char, self.fg, self.bg, self.bold = char.data, char.fg, char.bg, char.bold


class Snapshot:
    """One screen as the caller saw it, rows and columns counted from 1."""

    def __init__(self, screen):
        self.cells = [[Cell(screen.buffer[y][x]) for x in range(screen.columns)]
                      for y in range(screen.lines)]

    def cell(self, column, row):
        return self.cells[row - 1][column - 1]

    def row(self, row):
        return "".join(c.char for c in self.cells[row - 1]).rstrip()

    def text(self):
        return "\n".join(self.row(r) for r in range(1, len(self.cells) + 1))

    def width(self, row):
        """The last column that shows a character or a coloured blank."""
        cells = self.cells[row - 1]
        for x in range(len(cells), 0, -1):
            c = cells[x - 1]
            if c.char != " " or c.bg != "default":
                return x
        return 0


class RecordingScreen(pyte.Screen):
    """A screen that keeps a snapshot each time the host clears it."""

    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.snapshots = []

    def erase_in_display(self, how=0, *args, **kwargs):
        if how == 2:
            self.snapshots.append(Snapshot(self))
        super().erase_in_display(how, *args, **kwargs)


class Terminal(io.RawIOBase):
    """pexpect's read log: every byte goes to pyte and to a raw copy."""

    def __init__(self, charset):
        self.screen = RecordingScreen(80, 25)
        self.stream = pyte.ByteStream(self.screen) if charset == "utf8" else None
        if self.stream is None:
            self.stream = pyte.Stream(self.screen)
        self.charset = charset
        self.raw = bytearray()

    def write(self, data):
        self.raw += data
        if self.charset == "utf8":
            self.stream.feed(data)
        else:
            self.stream.feed(data.decode("cp437"))
        return len(data)

    def writable(self):
        return True

    def flush(self):
        pass

    def all_screens(self):
        return self.screen.snapshots + [Snapshot(self.screen)]

    def find(self, *texts):
        """The screens that show every one of `texts`."""
        return [s for s in self.all_screens() if all(t in s.text() for t in texts)]


class Caller:
    """bbshost on a pty for one run, played by the test."""

    def __init__(self, bbs, module, args, charset="utf8"):
        self.bbs = bbs
        self.terminal = Terminal(charset)
        self.child = pexpect.spawn(os.path.join(BUILD, "host/terminal/bbshost"),
                                   ["--config", bbs.config, *args, module],
                                   dimensions=(25, 80), timeout=30)
        self.child.logfile_read = self.terminal

    def expect(self, text, timeout=30):
        self.child.expect_exact(text, timeout=timeout)

    def send(self, text):
        self.child.send(text)

    def answer(self, prompt, keys):
        self.expect(prompt)
        self.send(keys)

    def answers(self, pairs):
        for prompt, keys in pairs:
            self.answer(prompt, keys)

    def send_files(self, directory, names):
        """The caller's terminal program sends files with sz over the line."""
        fd = self.child.child_fd
        with open(os.path.join(self.bbs.root, "sz.log"), "ab") as log:
            result = subprocess.run(["sz", "-b", *names], cwd=directory, stdin=fd, stdout=fd,
                                    stderr=log, timeout=60)
        assert result.returncode == 0, "sz ended with %d" % result.returncode
        # rz ends when it reads the sender's closing "OO"; now and then it
        # misses it on a pty and would wait three times ten seconds for it.
        # The caller's terminal says it again, as terminal programs do.
        if not wait_for(self.rz_ended, 1.0):
            os.write(fd, b"OO")
            assert wait_for(self.rz_ended, 35), "rz did not end"

    def rz_ended(self):
        return "\nexit " in self.bbs_log()

    def bbs_log(self):
        data = self.bbs.read("PB/BBSHOST.LOG", b"").decode("latin-1")
        return data[data.rfind("run: /usr/bin/rz"):]

    def send_and_drop(self, directory, names, after_bytes):
        """sz sends until `after_bytes` went over the line, then the line
        drops: the caller's end closes."""
        fd = self.child.child_fd
        log = open(os.path.join(self.bbs.root, "sz.log"), "ab")
        sz = subprocess.Popen(["sz", "-b", *names], cwd=directory, stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=log)
        sent = 0
        try:
            while sent < after_bytes:
                ready, _, _ = select.select([sz.stdout, fd], [], [], 10)
                assert ready, "the transfer stalled"
                if sz.stdout in ready:
                    data = os.read(sz.stdout.fileno(), 4096)
                    assert data, "sz ended before the line dropped"
                    os.write(fd, data)
                    sent += len(data)
                if fd in ready:
                    sz.stdin.write(os.read(fd, 4096))
                    sz.stdin.flush()
        finally:
            sz.kill()
            sz.wait()
            log.close()
        self.child.ptyproc.fileobj.close()  # the line drops
        self.child.ptyproc.wait()

    def finish(self, timeout=60):
        """Reads to the end of the run; bbshost's exit status."""
        self.child.expect(pexpect.EOF, timeout=timeout)
        self.child.close()
        return self.child.exitstatus

    def screens(self, *texts):
        found = self.terminal.find(*texts)
        assert found, "no screen showed %r" % (texts,)
        return found


def new_bbs(tmp_path, two_passes=False):
    b = upsieve_bbs.Bbs(str(tmp_path / "bbs"), two_passes=two_passes, sysop="Sysop Name")
    b.write_settings(BUILD)
    return b


@pytest.fixture
def bbs(tmp_path):
    return new_bbs(tmp_path)


def module(edition="en"):
    return os.path.join(BUILD, "upsieve_%s.so" % edition)


def remote(bbs, edition="en", name=CALLER):
    return Caller(bbs, module(edition), ["--dropfile", bbs.drop_file(name)])


def local(bbs, edition="en", name=CALLER):
    return Caller(bbs, module(edition), ["--local", "--user", name])


def outgoing(tmp_path, files):
    """The caller's own directory with the archives he is about to send:
    (name, members) pairs; returns the directory and the sizes."""
    directory = tmp_path / "caller"
    directory.mkdir(exist_ok=True)
    sizes = {}
    for name, members in files:
        path = upsieve_bbs.make_zip(str(directory / name), members)
        sizes[name] = os.path.getsize(path)
    return str(directory), sizes


def wait_for(predicate, seconds):
    end = time.time() + seconds
    while time.time() < end:
        if predicate():
            return True
        time.sleep(0.05)
    return predicate()


def noise(size, seed):
    """Bytes that do not compress, so archive sizes are known in kilobytes."""
    import random
    return random.Random(seed).randbytes(size)


def log_stamp_pattern(months):
    """The time stamp of a log line, with the month names of an edition."""
    return r"\d\d-(%s)-\d{2,3} \d\d:\d\d:\d\d" % "|".join(
        re.escape(months[i:i + 3]) for i in range(0, 36, 3))


MONTHS_EN = "JanFebMarAprMayJunJulAugSepOctNovDec"
MONTHS_DE = "JanFebMaeAprMaiJunJulAugSepOktNovDez"


def this_month(months):
    return months[3 * (time.localtime().tm_mon - 1):][:3]
