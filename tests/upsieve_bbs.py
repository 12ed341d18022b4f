"""The test BBS, its caller and the caller's answers, shared by every Python
test, the demo and the pictures of the docs: a small BBS on this machine
laid out from the sample files of contrib/, bbshost on a pty with a real
terminal emulator (pyte) as the caller's screen, and the answers to the
prompts of a check.

Layout under ROOT:
  c/UPSIEVE/     UPSIEVE.CFG, BANNER.TXT, the scanner signatures, SIV_29.LOG
  c/PB/          FILECFG.PRO, FILESIDX.PB, UPLOAD.LOG, SIV_BUSY.n, SIV_DESC.n,
                 TEXT/ (host screens), MSG/ (JAM bases SYSOP and USERS)
  c/UPLOAD.n/    node n's receive directory; c/UPTEST.n/ its test directory
  c/FILES/NEW/   MOVEDIR, with FILES.BBS; c/FILES/BAD/ BADDIR
  users.sqlite   the user base; bbshost.toml the host's settings
A bare BBS (sample=False) has only the directories, for tests of the host
itself.
"""

import contextlib
import io
import os
import random
import re
import select
import shutil
import socket
import struct
import subprocess
import threading
import time
import zipfile

import scanner_daemon

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTRIB = os.path.join(SOURCE, "contrib")
BUILD = os.path.abspath(os.environ.get("UPSIEVE_BUILD_DIR", os.path.join(SOURCE, "build")))
BBSHOST = os.environ.get("BBSHOST", os.path.join(BUILD, "host", "terminal", "bbshost"))
# A module of the host's tests that runs the host services it is asked for.
TEST_MODULE = os.environ.get("BBSHOST_TEST_MODULE",
                             os.path.join(BUILD, "host", "terminal", "bbshost_test_module.so"))
# The texts our test signatures match (contrib/clamav/*.NDB).
SIGNATURE = b"UPSIEVE-TEST-SIGNATURE-7F3A9C"
SECOND_SIGNATURE = b"UPSIEVE-SECOND-SIGNATURE-51D2"
CALLER = "Joe Caller"
# The tools a run of the module needs; make test installs them.
TOOLS = ["zip", "unzip", "arj", "7z", "clamscan", "rz", "sz"]

# What a caller answers in a check, by the prompt that asks: the banner, the
# protocol, no names before, start, no hang-up after, and a typed
# description for an upload that has none.
ANY_KEY = ("Press Any Key", " ")
BANNER = ANY_KEY
PROTOCOL = ("Your Choice : ", "Z")
NO_NAMES = ("enter the filenames ? ", "n")
NAMES = ("enter the filenames ? ", "y")
START = ("upload now ? ", "y")
NO_HANG_UP = ("after upload Check ? ", "n")
HANG_UP = ("after upload Check ? ", "y")
DESCRIPTION = ("on an empty line", "Typed by the caller\r\r")
ANSWERS = [BANNER, PROTOCOL, NO_NAMES, START, NO_HANG_UP, DESCRIPTION]
# The same in the German edition.
ANSWERS_DE = [
    ("Drueck ein Taste", " "),
    ("Deine Wahl : ", "Z"),
    ("Willst Du die Dateinamen eingeben ? ", "n"),
    ("Alles klar bei Dir um den Upload zu starten ? ", "j"),
    ("Verbindung beenden nach Upload Check ? ", "n"),
    ("in einer leeren Zeile drueckst", "Ein getestetes Archiv\r\r"),
]

SETTINGS = """\
# bbshost settings of a small BBS under {root}
[drives]
C = "{c}"

[host]
home = 'C:\\UPSIEVE'
system = 'C:\\PB'
sysop = "{sysop}"
text = 'C:\\PB\\TEXT'
users = "{users}"
pause_factor = {pause}

[messages]
1 = 'C:\\PB\\MSG\\SYSOP'
2 = 'C:\\PB\\MSG\\USERS'

[programs]
{programs}

[terminal]
charset = "{charset}"
{colors}
"""

PROGRAMS = """\
RZ = "rz"
PKZIP = "{adapters}/pkzip"
ARJ = "arj"
7Z = "7z"
CLAMDSCAN = "{clamdscan}"
CLAMSCAN = "clamscan --alert-exceeds-max=yes --max-filesize=1024M --max-scansize=1024M --max-recursion=64 --max-files=10000"
UNZIP-TO = "{adapters}/unzip-to"
ARJ-TO = "{adapters}/arj-to"
7Z-TO = "{adapters}/7z-to"
LHA-TO = "{adapters}/lha-to"
RAR-TO = "{adapters}/rar-to"
TAR-TO = "{adapters}/tar-to"
TAR-PACK = "{adapters}/tar-pack"
PURG_SIV = {{ command = "{purg_siv}", dos = true }}"""


def sample_clamdscan():
    """CLAMDSCAN of the sample settings: clamdscan asking this process's own
    clamd. A test is skipped, with the reason, where clamd is not installed."""
    reason = scanner_daemon.missing()
    if reason:
        import pytest
        pytest.skip("the sample UPSIEVE.CFG scans with clamd: " + reason)
    return scanner_daemon.clamdscan_command()


def sample_clamd_socket():
    """The socket of the clamd that sample_clamdscan() asks."""
    sample_clamdscan()
    return scanner_daemon.shared_daemon().socket


def find_built(build, relative):
    """A file the build made, such as host/terminal/bbshost."""
    path = os.path.join(build, relative)
    if not os.path.exists(path):
        raise FileNotFoundError("%s not found under %s: build first" % (relative, build))
    return path


def module(edition="en", build=BUILD):
    """The module's shared object of an edition."""
    return os.path.join(build, "upsieve_%s.so" % edition)


def missing_tools():
    return [t for t in TOOLS if not any(os.access(os.path.join(d, t), os.X_OK)
                                        for d in os.environ["PATH"].split(os.pathsep))]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("cp437"))


def index_record(name, area):
    return name.encode().ljust(13, b"\0") + struct.pack("<h", area)


def area_record(name, directory):
    record = bytearray(266)
    record[0:len(name)] = name.encode()
    record[160:160 + len(directory)] = directory.encode()
    return bytes(record)


def make_zip(path, members, when=None):
    """A ZIP of (name, data) members, dated `when` (a time tuple) or now."""
    with zipfile.ZipFile(path, "w") as z:
        for name, data in members:
            info = zipfile.ZipInfo(name, date_time=when or time.localtime()[:6])
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)
    return path


def make_arj(path, members, work):
    """An ARJ made by arj itself from (name, data) members."""
    os.makedirs(work, exist_ok=True)
    names = []
    for name, data in members:
        write(os.path.join(work, name), data)
        names.append(name)
    subprocess.run(["arj", "a", "-y", "-e", os.path.abspath(path), *names], cwd=work,
                   check=True, stdout=subprocess.DEVNULL)
    return path


def noise(size, seed):
    """Bytes that do not compress, so archive sizes are known in kilobytes."""
    return random.Random(seed).randbytes(size)


class Bbs:
    """One laid-out BBS. `two_passes` takes the sample configuration with a
    second scanner pass; `sample=False` lays out the directories only."""

    def __init__(self, root, two_passes=False, sysop="Demo Sysop", sample=True, build=BUILD,
                 charset="utf8"):
        self.root = os.path.abspath(root)
        self.charset = charset
        self.c = os.path.join(self.root, "c")
        self.sysop = sysop
        self.sample = sample
        self.build = build
        if os.path.exists(self.root):
            shutil.rmtree(self.root)
        for d in ("UPSIEVE", "PB/TEXT", "PB/MSG", "UPLOAD.1"):
            os.makedirs(self.path(d), exist_ok=True)
        self.users = os.path.join(self.root, "users.sqlite")
        self.config = os.path.join(self.root, "bbshost.toml")
        self.log = self.path("PB/BBSHOST.LOG")
        if sample:
            self.lay_out_samples(two_passes)

    def lay_out_samples(self, two_passes):
        for d in ("FILES/NEW", "FILES/BAD", "DOWNLOAD"):
            os.makedirs(self.path(d), exist_ok=True)
        cfg = "UPSIEVE-2PASS.CFG" if two_passes else "UPSIEVE.CFG"
        shutil.copy(os.path.join(CONTRIB, cfg), self.path("UPSIEVE/UPSIEVE.CFG"))
        shutil.copy(os.path.join(CONTRIB, "BANNER.TXT"), self.path("UPSIEVE"))
        for ndb in ("UPSIEVE.NDB", "UPSIEVE2.NDB"):
            shutil.copy(os.path.join(CONTRIB, "clamav", ndb), self.path("UPSIEVE"))
        for screen in ("SIV__PA.ASC", "SIV_VIR.ASC"):
            shutil.copy(os.path.join(CONTRIB, "screens", screen), self.path("PB/TEXT"))
        write(self.path("PB/FILECFG.PRO"),
              area_record("New uploads", r"C:\FILES\NEW") + area_record("Older files", r"C:\DOWNLOAD"))
        self.write_index([("ALREADY.ZIP", 1), ("DUPE.ZIP", 1), ("ZZTOP.ZIP", 1),
                          ("OLDTOOL.ARJ", 2)])
        self.files_bbs_before = b"ALREADY.ZIP  [00] A file that was here before\r\n"
        write(self.path("FILES/NEW/FILES.BBS"), self.files_bbs_before)

    def path(self, relative):
        """The host path of a place on drive C, written with slashes."""
        return os.path.join(self.c, *relative.split("/"))

    def upload_dir(self, node=1):
        return self.path("UPLOAD.%d" % node)

    def write_settings(self, pause=0, charset=None, programs=None, colors=""):
        """The host's settings; `programs` is the [programs] table, by default
        the real tools of a sample BBS and none of a bare one."""
        if programs is None:
            programs = PROGRAMS.format(
                adapters=os.path.join(CONTRIB, "adapters"), clamdscan=sample_clamdscan(),
                purg_siv=find_built(self.build, "purge/purg_siv")) if self.sample else ""
        self.settings_charset = charset = charset or self.charset
        text = SETTINGS.format(root=self.root, c=self.c, sysop=self.sysop, users=self.users,
                               pause=pause, programs=programs, charset=charset, colors=colors)
        write(self.config, text)
        return self.config

    def add_settings(self, text):
        """Appends TOML to the host's settings (new tables only)."""
        with open(self.config, "a") as f:
            f.write("\n" + text + "\n")

    def drop_file(self, name, node=1, baud=38400, comm_type=2, alias=""):
        """A DOOR32.SYS for a caller; comm type 2 is a telnet caller."""
        lines = [comm_type, 5, baud, "Demo BBS 1.0", 7, name, alias or name, 20, 60, 1, node]
        path = os.path.join(self.root, "DOOR32.%d" % node)
        write(path, "".join("%s\r\n" % v for v in lines))
        return path

    def write_index(self, records):
        write(self.path("PB/FILESIDX.PB"), b"".join(index_record(n, a) for n, a in records))

    def read_index(self):
        with open(self.path("PB/FILESIDX.PB"), "rb") as f:
            data = f.read()
        return [(data[i:i + 13].split(b"\0")[0].decode(), struct.unpack("<h", data[i + 13:i + 15])[0])
                for i in range(0, len(data) - 14, 15)]

    def read(self, relative, default=None):
        path = self.path(relative)
        if not os.path.exists(path):
            return default
        with open(path, "rb") as f:
            return f.read()

    def read_log(self):
        """The host's log, empty before the first run."""
        return self.read("PB/BBSHOST.LOG", b"").decode("latin-1")

    def rz_ended(self):
        """Whether the last rz the host started has ended."""
        log = self.read_log()
        return "\nexit " in log[log.rfind("run: /usr/bin/rz"):]

    def listing(self, relative):
        """Names in a directory as DOS shows them (upper case), list files aside."""
        return sorted(n.upper() for n in os.listdir(self.path(relative))
                      if n.upper() not in ("FILES.BBS", "FILES.PVT"))

    def bbshost(self, *args):
        """One of the sysop's commands, to its end."""
        return subprocess.run([find_built(self.build, "host/terminal/bbshost"), "--config",
                               self.config, *args], capture_output=True, text=True, timeout=60,
                              stdin=subprocess.DEVNULL)

    def programs_run(self):
        """The host commands the program runner started, from the host's log."""
        return [line[len("run: "):].split(" ")[0] for line in self.read_log().splitlines()
                if line.startswith("run: ")]

    def configured_programs(self):
        """The host commands of the [programs] table, as the runner starts them."""
        with open(self.config) as f:
            text = f.read()
        found = set()
        for m in re.finditer(r'^\S+ = (?:\{ command = )?"([^"]+)"', text, re.M):
            command = m.group(1).split(" ")[0]
            if "/" not in command:
                command = shutil.which(command) or command
            found.add(command)
        return found

    def user_counters(self):
        """Name -> (uploads, kB) from the sysop's users command."""
        counters = {}
        for line in self.bbshost("users").stdout.splitlines()[1:]:
            m = re.match(r"(.{35}) (.{20}) +(\d+) +(\d+) ", line)
            if m:
                counters[m.group(1).strip()] = (int(m.group(3)), int(m.group(4)))
        return counters


def new_bbs(tmp_path, sysop="Sysop Name", **kwargs):
    """A BBS under tmp_path/bbs with its settings written; `kwargs` go to
    Bbs (two_passes, sample, charset)."""
    bbs = Bbs(os.path.join(str(tmp_path), "bbs"), sysop=sysop, **kwargs)
    bbs.write_settings()
    return bbs


@contextlib.contextmanager
def mounted_tmpfs(directory, size, label):
    """A tmpfs of `size` mounted over `directory` while the block runs; the
    test is skipped, with the reason, where it cannot be mounted."""
    import pytest
    if os.geteuid() != 0:
        pytest.skip("mounting a tmpfs needs root")
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, label, directory],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        pytest.skip("tmpfs mount refused: " + mounted.stderr.strip())
    try:
        yield directory
    finally:
        subprocess.run(["umount", "-l", directory], check=False)


def free_port():
    """A TCP port on loopback that nothing listens on just now."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(predicate, seconds=10):
    """True once `predicate` holds, looking every 20 ms; False after `seconds`."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.02)
    return predicate()


# The caller's screen.

ANSI = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "white"]


def looks(attribute):
    """The colours pyte shows for a PC attribute: the PC colour order, and
    bright foreground as bold."""
    return ANSI[attribute & 7], ANSI[(attribute >> 4) & 7], bool(attribute & 8)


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


def recording_screen(columns=80, lines=25):
    """A pyte screen that keeps a snapshot each time the host clears it."""
    import pyte

    class RecordingScreen(pyte.Screen):
        def __init__(self):
            super().__init__(columns, lines)
            self.snapshots = []

        def erase_in_display(self, how=0, *args, **kwargs):
            if how == 2:
                self.snapshots.append(Snapshot(self))
            super().erase_in_display(how, *args, **kwargs)

    return RecordingScreen()


class Terminal(io.RawIOBase):
    """pexpect's read log: every byte goes to a raw copy and, with
    `keep_screen`, to pyte."""

    def __init__(self, charset, keep_screen=True):
        import pyte

        self.screen = recording_screen()
        self.utf8 = charset == "utf8"
        self.stream = pyte.ByteStream(self.screen) if self.utf8 else pyte.Stream(self.screen)
        self.keep_screen = keep_screen
        self.raw = bytearray()

    def write(self, data):
        self.raw += data
        if self.keep_screen:
            self.stream.feed(data if self.utf8 else data.decode("cp437"))
        return len(data)

    def writable(self):
        return True

    def flush(self):
        pass

    def text(self):
        """Everything the caller was sent, as text."""
        return self.raw.decode("utf-8" if self.utf8 else "cp437", "replace")

    def all_screens(self):
        return self.screen.snapshots + [Snapshot(self.screen)]

    def find(self, *texts):
        """The screens that show every one of `texts`."""
        return [s for s in self.all_screens() if all(t in s.text() for t in texts)]


def screen_of(data, utf8=False):
    """The screen that the bytes `data` leave on an 80x25 terminal."""
    import pyte

    screen = pyte.Screen(80, 25)
    pyte.Stream(screen).feed(data.decode("utf-8") if utf8 else data.decode("cp437"))
    return screen


def row_text(screen, row):
    """Row `row` (from 1) of a pyte screen as text."""
    return "".join(screen.buffer[row - 1][x].data for x in range(screen.columns)).rstrip()


# The caller.

class Caller:
    """bbshost on a pty for one run, played by the test: `args` are the host's
    options before the module, `after` the module's arguments. Without
    `keep_screen` only the bytes are kept, which costs less for long runs."""

    def __init__(self, bbs, module_path, args, after=(), charset=None, timeout=30,
                 keep_screen=True):
        import pexpect

        self.bbs = bbs
        self.terminal = Terminal(charset or getattr(bbs, "settings_charset", bbs.charset),
                                 keep_screen)
        self.child = pexpect.spawn(BBSHOST if bbs.build == BUILD else
                                   find_built(bbs.build, "host/terminal/bbshost"),
                                   ["--config", bbs.config, *args, module_path, *after],
                                   dimensions=(25, 80), timeout=timeout)
        self.child.logfile_read = self.terminal

    @property
    def pid(self):
        return self.child.pid

    def expect(self, text, timeout=None):
        self.child.expect_exact(text, timeout=-1 if timeout is None else timeout)

    def send(self, text):
        self.child.send(text)

    def answer(self, prompt, keys):
        self.expect(prompt)
        self.send(keys)

    def answers(self, pairs):
        for prompt, keys in pairs:
            self.answer(prompt, keys)

    def play(self, answers=ANSWERS, timeout=120):
        """Answers every prompt that comes until bbshost ends; its exit status."""
        import pexpect

        patterns = [p for p, _ in answers] + [pexpect.EOF]
        while True:
            i = self.child.expect_exact(patterns, timeout=timeout)
            if i == len(answers):
                self.child.close()
                return self.child.exitstatus
            self.send(answers[i][1])

    def shown(self):
        """Everything the caller was sent so far, as text."""
        return self.terminal.text()

    def send_files(self, directory, names):
        """The caller's terminal program sends files with sz over the line."""
        send_with_sz(self.bbs, self.child.child_fd, directory, names)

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

    def read_to_end(self, timeout=60):
        """Reads everything until bbshost ends; its exit status."""
        import pexpect

        self.child.expect(pexpect.EOF, timeout=timeout)
        self.child.close()
        return self.child.exitstatus

    finish = read_to_end

    def close(self, force=False):
        self.child.close(force=force)

    def drain(self):
        """Reads the caller's screen in a thread until the end, so that the
        node never blocks on a full pty."""
        def read():
            try:
                while True:
                    self.child.read_nonblocking(65536, timeout=60)
            except Exception:  # the end of the line, however it ends
                pass
        thread = threading.Thread(target=read, daemon=True)
        thread.start()
        return thread

    def screens(self, *texts):
        found = self.terminal.find(*texts)
        assert found, "no screen showed %r" % (texts,)
        return found


def send_with_sz(bbs, fd, directory, names):
    """The caller's terminal program sends files with sz over the line `fd`
    to the rz that the host runs, and waits for rz to end."""
    with open(os.path.join(bbs.root, "sz.log"), "ab") as log:
        result = subprocess.run(["sz", "-b", *names], cwd=directory, stdin=fd, stdout=fd,
                                stderr=log, timeout=60)
    assert result.returncode == 0, "sz ended with %d" % result.returncode
    # rz ends when it reads the sender's closing "OO"; now and then it
    # misses it on a pty and would wait three times ten seconds for it.
    # The caller's terminal says it again, as terminal programs do.
    if not wait_for(bbs.rz_ended, 1.0):
        os.write(fd, b"OO")
        assert wait_for(bbs.rz_ended, 35), "rz did not end"


def remote(bbs, edition="en", name=CALLER):
    """A telnet caller with a drop file."""
    return Caller(bbs, module(edition, bbs.build), ["--dropfile", bbs.drop_file(name)])


def local(bbs, edition="en", name=CALLER, node=None, timeout=30, keep_screen=True):
    """A caller at the sysop's keyboard, on node 1 unless told."""
    extra = ["--node", str(node)] if node else []
    return Caller(bbs, module(edition, bbs.build), ["--local", "--user", name, *extra],
                  timeout=timeout, keep_screen=keep_screen)


def run_node(bbs, node, user, answers=ANSWERS, timeout=120):
    """One node's whole local check; its exit status and what it showed."""
    caller = local(bbs, name=user, node=node, timeout=timeout, keep_screen=False)
    status = caller.play(answers, timeout)
    return status, caller.shown()


def run_nodes(bbs, callers, timeout=300):
    """Runs one node per (node, user) at the same time; their exit statuses."""
    results = {}

    def one(node, user):
        try:
            results[node] = run_node(bbs, node, user, timeout=timeout)[0]
        except Exception as e:  # a hung or failed node is a result too
            results[node] = repr(e)

    threads = [threading.Thread(target=one, args=c) for c in callers]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return results


def outgoing(tmp_path, files):
    """The caller's own directory with the archives he is about to send:
    (name, members) pairs; returns the directory and the sizes."""
    directory = os.path.join(str(tmp_path), "caller")
    os.makedirs(directory, exist_ok=True)
    sizes = {}
    for name, members in files:
        path = make_zip(os.path.join(directory, name), members)
        sizes[name] = os.path.getsize(path)
    return directory, sizes


# The host's test module.

def hexed(data):
    """The test module's print action takes its bytes in hex."""
    if isinstance(data, str):
        data = data.encode("latin-1")
    return "print:" + data.hex()


def spawn_test_module(bbs, actions, settings=None, extra=(), dimensions=(25, 80), ready=False,
                      bbshost=None):
    """bbshost with the test module doing `actions` for a local caller; with
    `ready`, once it shows ">" and so reads keys in raw mode (keys typed
    before would meet the tty's own line editing). A pexpect child whose
    read log keeps every byte, whatever expect consumed."""
    import pexpect

    settings = settings or bbs.write_settings()
    if ready:
        actions = [hexed(">"), *actions]
    args = ["--config", settings, "--local", "--user", CALLER, *extra, TEST_MODULE, *actions]
    child = pexpect.spawn(bbshost or BBSHOST, args, dimensions=dimensions, timeout=20)
    child.logfile_read = io.BytesIO()
    if ready:
        child.expect_exact(">")
    return child


def read_to_end(child, timeout=20):
    """Every byte a pexpect child's terminal got until bbshost ended."""
    import pexpect

    if child.logfile_read is None:
        child.logfile_read = io.BytesIO()
    while True:
        try:
            child.read_nonblocking(65536, timeout=timeout)
        except pexpect.EOF:
            break
    child.close()
    return child.logfile_read.getvalue()


# Logs.

MONTHS_EN = "JanFebMarAprMayJunJulAugSepOctNovDec"
MONTHS_DE = "JanFebMaeAprMaiJunJulAugSepOktNovDez"


def log_stamp_pattern(months):
    """The time stamp of a log line, with the month names of an edition."""
    return r"\d\d-(%s)-\d{2,3} \d\d:\d\d:\d\d" % "|".join(
        re.escape(months[i:i + 3]) for i in range(0, 36, 3))


def this_month(months):
    return months[3 * (time.localtime().tm_mon - 1):][:3]


def demo_uploads(bbs, work):
    """One upload of every kind the checker tells apart, in node 1's receive
    directory: name, and what becomes of it."""
    up = bbs.upload_dir()
    make_zip(os.path.join(up, "GOODZIP.ZIP"),
             [("README.TXT", "A sound archive with its own description.\n"),
              ("FILE_ID.DIZ", "GOODZIP - a well-made upload\r\n described by its FILE_ID.DIZ\r\n")])
    make_arj(os.path.join(up, "TOOLS.ARJ"),
             [("TOOLS.TXT", "Tools packed with ARJ; repacked into ZIP by the checker.\n")], work)
    write(os.path.join(up, "BROKEN.ZIP"), b"PK\x03\x04 this is no archive at all")
    make_zip(os.path.join(up, "OLDIE.ZIP"), [("OLD.TXT", "Written long ago.\n")],
             when=(1990, 6, 1, 12, 0, 0))
    make_zip(os.path.join(up, "INFECTED.ZIP"), [("PAYLOAD.COM", SIGNATURE + b"\n")])
    make_zip(os.path.join(up, "DUPE.ZIP"), [("DUPE.TXT", "Already in the file base.\n")])
    write(os.path.join(up, "NOTES.TXT"), "A plain text file: filed without a check.\r\n")
    make_zip(os.path.join(up, "SNEAKY.ZIP"),
             [("SNEAKY.EXE", b"MZ" + SECOND_SIGNATURE + b"\n"),
              ("FILE_ID.DIZ", "SNEAKY - known to the second signature set only\r\n")])
    return [
        ("GOODZIP.ZIP", "accepted, described by its FILE_ID.DIZ"),
        ("TOOLS.ARJ", "accepted, repacked into TOOLS.ZIP, description typed"),
        ("BROKEN.ZIP", "rejected: cannot be unpacked, moved to BADDIR"),
        ("OLDIE.ZIP", "rejected: dated before MAXAGE, moved to BADDIR"),
        ("INFECTED.ZIP", "rejected: the test signature, moved to BADDIR"),
        ("DUPE.ZIP", "deleted: already in FILESIDX.PB"),
        ("NOTES.TXT", "filed unchecked (UNCHECKED .TXT), description typed"),
        ("SNEAKY.ZIP", "rejected in scan pass II with --two-passes; accepted with one pass"),
    ]
