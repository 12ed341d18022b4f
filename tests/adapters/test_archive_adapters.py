"""The adapters of contrib/adapters for RAR and tar archives, run as the host
runs them ("options archive directory"): a sound archive unpacks whole, a
broken one leaves nothing, and a hostile one (links, devices, names that
climb out) is refused before anything of it is written."""
import os
import shutil
import subprocess

import pytest

from rar_archive import rar_of
from reliability.hostile_archives import tar_of

HERE = os.path.dirname(os.path.abspath(__file__))
ADAPTERS = os.path.join(os.path.dirname(os.path.dirname(HERE)), "contrib", "adapters")
MEMBERS = {"PROG.EXE": b"MZ a program\n", "FILE_ID.DIZ": b"An upload\r\n",
           "SUB/INNER.TXT": b"inner\n"}

needs_unar = pytest.mark.skipif(not shutil.which("unar") or not shutil.which("lsar"),
                                reason="unar is not installed")


def adapter(name, *args):
    return subprocess.run([os.path.join(ADAPTERS, name), *args], capture_output=True,
                          stdin=subprocess.DEVNULL).returncode


def lay_out(root, members):
    for name, data in members.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def tree(root):
    """Every entry below root with its kind and content."""
    found = {}
    for dirpath, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, root)
            if os.path.islink(path):
                found[rel] = ("link", os.readlink(path))
            elif os.path.isdir(path):
                found[rel] = ("dir", None)
            else:
                with open(path, "rb") as f:
                    found[rel] = ("file", f.read())
    return found


def expected(members):
    want = {rel: ("file", data) for rel, data in members.items()}
    for rel in members:
        while os.path.dirname(rel):
            rel = os.path.dirname(rel)
            want[rel] = ("dir", None)
    return want


def gnu_tar(path, flag, members, work):
    lay_out(work, members)
    subprocess.run(["tar", "-c", *([flag] if flag else []), "-f", path, *sorted(
        {m.split("/")[0] for m in members})], cwd=work, check=True)
    return path


@pytest.fixture
def place(tmp_path):
    """A target directory that already holds a file, and a canary beside it."""
    target = tmp_path / "UPTEST.1"
    target.mkdir()
    (target / "KEEP.TXT").write_bytes(b"was here\n")
    (tmp_path / "secret.txt").write_bytes(b"SECRET\n")
    return tmp_path


SOUND = [
    ("TAR", "tar-to", lambda p, w: gnu_tar(p, None, MEMBERS, w)),
    ("TGZ", "tar-to", lambda p, w: gnu_tar(p, "-z", MEMBERS, w)),
    ("TBZ", "tar-to", lambda p, w: gnu_tar(p, "-j", MEMBERS, w)),
    pytest.param("RAR", "rar-to", lambda p, w: rar_of(p, [
        ("PROG.EXE", MEMBERS["PROG.EXE"]), ("FILE_ID.DIZ", MEMBERS["FILE_ID.DIZ"]),
        ("SUB", b"", "dir"), ("SUB/INNER.TXT", MEMBERS["SUB/INNER.TXT"])]), marks=needs_unar),
]


@pytest.mark.parametrize("ext,tool,make", SOUND)
def test_sound_archive_unpacks_whole(place, ext, tool, make):
    archive = make(str(place / ("UP." + ext)), str(place / "work"))
    assert adapter(tool, "X", archive, str(place / "UPTEST.1")) == 0
    want = expected(MEMBERS)
    want["KEEP.TXT"] = ("file", b"was here\n")
    assert tree(place / "UPTEST.1") == want


def corrupt(path):
    """Flips a byte of the first member's data; a compressed tar is cut short."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    at = data.find(MEMBERS["FILE_ID.DIZ"][:8])
    if at < 0:
        data = data[:len(data) // 2]
    else:
        data[at + 2] ^= 0xFF
    with open(path, "wb") as f:
        f.write(data)


@pytest.mark.parametrize("ext,tool,make", SOUND)
def test_broken_archive_leaves_nothing(place, ext, tool, make):
    archive = make(str(place / ("UP." + ext)), str(place / "work"))
    corrupt(archive)
    garbage = place / ("JUNK." + ext)
    garbage.write_bytes(b"this is no archive at all\n" * 40)
    for path in (archive, str(garbage)):
        if ext == "TAR" and path == archive:
            continue  # a plain tar carries no checksum of its data
        assert adapter(tool, "X", path, str(place / "UPTEST.1")) != 0, path
        assert tree(place / "UPTEST.1") == {"KEEP.TXT": ("file", b"was here\n")}, path


def test_plain_tar_cut_short_leaves_nothing(place):
    archive = gnu_tar(str(place / "UP.TAR"), None, {"BIG.BIN": os.urandom(50000)},
                      str(place / "work"))
    with open(archive, "r+b") as f:
        f.truncate(20000)
    assert adapter("tar-to", "X", archive, str(place / "UPTEST.1")) != 0
    assert tree(place / "UPTEST.1") == {"KEEP.TXT": ("file", b"was here\n")}


def hostile_tars(secret):
    return {
        "symbolic link out": [("LINK", "link", secret), ("A.TXT", "file", b"a\n")],
        "link then a file through it": [("OUT", "link", os.path.dirname(secret)),
                                        ("OUT/planted.txt", "file", b"planted\n")],
        "hard link": [("HARD", "hard", secret), ("A.TXT", "file", b"a\n")],
        "climbs out": [("../planted.txt", "file", b"planted\n"), ("A.TXT", "file", b"a\n")],
        "climbs out inside": [("SUB/../../planted.txt", "file", b"planted\n")],
        "absolute name": [(os.path.dirname(secret) + "/planted.txt", "file", b"planted\n")],
        "FIFO": [("FIFO", "fifo", None), ("A.TXT", "file", b"a\n")],
        "device": [("NULLDEV", "chr", None), ("A.TXT", "file", b"a\n")],
    }


@pytest.mark.parametrize("mode,ext", [("w", "TAR"), ("w:gz", "TGZ"), ("w:bz2", "TBZ")])
def test_hostile_tar_is_refused(place, mode, ext):
    secret = str(place / "secret.txt")
    for what, entries in hostile_tars(secret).items():
        archive = tar_of(str(place / ("EVIL." + ext)), entries, mode)
        assert adapter("tar-to", "X", archive, str(place / "UPTEST.1")) != 0, what
        assert tree(place / "UPTEST.1") == {"KEEP.TXT": ("file", b"was here\n")}, what
        assert sorted(os.listdir(place)) == ["EVIL." + ext, "UPTEST.1", "secret.txt"], what


@needs_unar
def test_hostile_rar_is_refused(place):
    secret = str(place / "secret.txt")
    cases = {
        "symbolic link out": [("LINK", secret, "link"), ("A.TXT", b"a\n")],
        "link then a file through it": [("OUT", str(place), "link"),
                                        ("OUT/planted.txt", b"planted\n")],
        "climbs out": [("../planted.txt", b"planted\n"), ("A.TXT", b"a\n")],
        "climbs out inside": [("SUB/../../planted.txt", b"planted\n")],
        "absolute name": [(str(place / "planted.txt"), b"planted\n")],
    }
    for what, members in cases.items():
        archive = rar_of(str(place / "EVIL.RAR"), members)
        assert adapter("rar-to", "X", archive, str(place / "UPTEST.1")) != 0, what
        assert tree(place / "UPTEST.1") == {"KEEP.TXT": ("file", b"was here\n")}, what
        assert sorted(os.listdir(place)) == ["EVIL.RAR", "UPTEST.1", "secret.txt"], what


@pytest.mark.parametrize("flag,ext", [(None, "TAR"), ("-z", "TGZ"), ("-j", "TBZ")])
def test_packer_moves_the_files_into_an_archive_named_by_its_type(place, flag, ext):
    test_dir = place / "UPTEST.1"
    lay_out(str(test_dir), {"-rf": b"dash\n", "B.TXT": b"b\n", "SUB/C.TXT": b"c\n"})
    files = sorted(str(test_dir / n) for n in os.listdir(test_dir))
    target = place / "NEW"
    target.mkdir()
    assert adapter("tar-pack", *([flag] if flag else []), str(target / "UP"), *files) == 0
    assert os.listdir(test_dir) == []
    assert os.listdir(target) == ["UP." + ext]
    out = place / "OUT"
    assert adapter("tar-to", "X", str(target / ("UP." + ext)), str(out)) == 0
    assert tree(out) == expected({"-rf": b"dash\n", "B.TXT": b"b\n", "KEEP.TXT": b"was here\n",
                                  "SUB/C.TXT": b"c\n"})
