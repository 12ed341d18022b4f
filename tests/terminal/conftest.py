"""A small BBS for bbshost's terminal tests: a drive, the host's directories,
settings, and a caller on a pty whose screen a real terminal emulator keeps."""
import io
import os
import subprocess
import sys
import time

import pexpect
import pyte
import pytest

BBSHOST = os.environ.get("BBSHOST", "bbshost")
TEST_MODULE = os.environ.get("BBSHOST_TEST_MODULE", "bbshost_test_module.so")
# The readers shared with the end-to-end tests.
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

SETTINGS = """\
[drives]
C = "{c}"

[host]
home = 'C:\\UPSIEVE'
system = 'C:\\PB'
sysop = "Sysop Name"
text = 'C:\\PB\\TEXT'
users = "{users}"
pause_factor = {pause}

[messages]
1 = 'C:\\PB\\MSG\\SYSOP'

[programs]
{programs}

[terminal]
charset = "{charset}"
{colors}
"""


class Bbs:
    def __init__(self, root):
        self.root = root
        self.c = os.path.join(root, "c")
        for d in ("UPSIEVE", "PB/TEXT", "PB/MSG", "UPLOAD.1"):
            os.makedirs(os.path.join(self.c, d), exist_ok=True)
        self.users = os.path.join(root, "users.sqlite")
        self.log = os.path.join(self.c, "PB", "BBSHOST.LOG")

    def settings(self, charset="cp437", colors="", programs="", pause=0):
        path = os.path.join(self.root, "bbs.toml")
        with open(path, "w") as f:
            f.write(SETTINGS.format(c=self.c, users=self.users, charset=charset,
                                    colors=colors, programs=programs, pause=pause))
        return path

    def spawn(self, actions, settings=None, extra=(), dimensions=(25, 80), ready=False):
        """bbshost with the test module; with `ready`, once it shows ">" and so
        reads keys in raw mode (keys typed before would meet the tty's own
        line editing)."""
        settings = settings or self.settings()
        if ready:
            actions = [hexed(">"), *actions]
        args = ["--config", settings, "--local", "--user", "Joe Caller", *extra,
                TEST_MODULE, *actions]
        child = pexpect.spawn(BBSHOST, args, dimensions=dimensions, timeout=20)
        child.logfile_read = io.BytesIO()  # every byte, whatever expect consumed
        if ready:
            child.expect_exact(">")
        return child

    def bbshost(self, *args):
        return subprocess.run([BBSHOST, "--config", self.settings(), *args],
                              capture_output=True, text=True, timeout=60)

    def read_log(self):
        with open(self.log) as f:
            return f.read()


@pytest.fixture
def bbs(tmp_path):
    return Bbs(str(tmp_path))


def hexed(data):
    """The test module's print action takes its bytes in hex."""
    if isinstance(data, str):
        data = data.encode("latin-1")
    return "print:" + data.hex()


def read_to_end(child):
    """Every byte the caller's terminal got until bbshost ended."""
    if child.logfile_read is None:
        child.logfile_read = io.BytesIO()
    while True:
        try:
            child.read_nonblocking(65536, timeout=20)
        except pexpect.EOF:
            break
    child.close()
    return child.logfile_read.getvalue()


def screen_of(data, utf8=False):
    screen = pyte.Screen(80, 25)
    stream = pyte.Stream(screen)
    stream.feed(data.decode("utf-8") if utf8 else data.decode("cp437"))
    return screen


def row_text(screen, row):
    """Row `row` (from 1) as text."""
    return "".join(screen.buffer[row - 1][x].data for x in range(80)).rstrip()


def wait_for(predicate, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        if predicate():
            return True
        time.sleep(0.05)
    return predicate()
