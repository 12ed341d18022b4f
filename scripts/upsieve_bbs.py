"""A small BBS on this machine for UPSIEVE: drive C with the module's home,
the host's system directory, a node's receive directory, two file areas and
two message areas, laid out from the sample files of contrib/. The demo and
the end-to-end tests share it.

Layout under ROOT:
  c/UPSIEVE/     UPSIEVE.CFG, BANNER.TXT, the scanner signatures, SIV_29.LOG
  c/PB/          FILECFG.PRO, FILESIDX.PB, UPLOAD.LOG, SIV_BUSY.n, SIV_DESC.n,
                 TEXT/ (host screens), MSG/ (JAM bases SYSOP and USERS)
  c/UPLOAD.n/    node n's receive directory; c/UPTEST.n/ its test directory
  c/FILES/NEW/   MOVEDIR, with FILES.BBS; c/FILES/BAD/ BADDIR
  users.sqlite   the user base; bbshost.toml the host's settings
"""

import os
import shutil
import struct
import subprocess
import time
import zipfile

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTRIB = os.path.join(SOURCE, "contrib")
# The texts our test signatures match (contrib/clamav/*.NDB).
SIGNATURE = b"UPSIEVE-TEST-SIGNATURE-7F3A9C"
SECOND_SIGNATURE = b"UPSIEVE-SECOND-SIGNATURE-51D2"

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
RZ = "rz"
PKZIP = "{adapters}/pkzip"
ARJ = "arj"
7Z = "7z"
CLAMSCAN = "clamscan"
UNZIP-TO = "{adapters}/unzip-to"
ARJ-TO = "{adapters}/arj-to"
7Z-TO = "{adapters}/7z-to"
LHA-TO = "{adapters}/lha-to"
RAR-TO = "{adapters}/rar-to"
TAR-TO = "{adapters}/tar-to"
TAR-PACK = "{adapters}/tar-pack"
PURG_SIV = {{ command = "{purg_siv}", dos = true }}

[terminal]
charset = "{charset}"
"""


def find_built(build, relative):
    """A file the build made, such as host/terminal/bbshost."""
    path = os.path.join(build, relative)
    if not os.path.exists(path):
        raise FileNotFoundError("%s not found under %s: build first" % (relative, build))
    return path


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


class Bbs:
    """One laid-out BBS. `two_passes` takes the sample configuration with a
    second scanner pass."""

    def __init__(self, root, two_passes=False, sysop="Demo Sysop"):
        self.root = os.path.abspath(root)
        self.c = os.path.join(self.root, "c")
        self.sysop = sysop
        if os.path.exists(self.root):
            shutil.rmtree(self.root)
        for d in ("UPSIEVE", "PB/TEXT", "PB/MSG", "UPLOAD.1", "FILES/NEW", "FILES/BAD",
                  "DOWNLOAD"):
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
        self.users = os.path.join(self.root, "users.sqlite")
        self.config = os.path.join(self.root, "bbshost.toml")

    def path(self, relative):
        """The host path of a place on drive C, written with slashes."""
        return os.path.join(self.c, *relative.split("/"))

    def upload_dir(self, node=1):
        return self.path("UPLOAD.%d" % node)

    def write_settings(self, build, pause=0, charset="utf8"):
        text = SETTINGS.format(root=self.root, c=self.c, sysop=self.sysop, users=self.users,
                               pause=pause, adapters=os.path.join(CONTRIB, "adapters"),
                               purg_siv=find_built(build, "purge/purg_siv"), charset=charset)
        write(self.config, text)
        return self.config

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

    def listing(self, relative):
        """Names in a directory as DOS shows them (upper case), list files aside."""
        return sorted(n.upper() for n in os.listdir(self.path(relative))
                      if n.upper() not in ("FILES.BBS", "FILES.PVT"))

    def bbshost(self, build, *args):
        return subprocess.run([find_built(build, "host/terminal/bbshost"), "--config",
                               self.config, *args], capture_output=True, text=True, timeout=60)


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
