"""Hostile archives: whatever an upload holds, the check reads, writes and
deletes nothing outside the node's test, receive, move and bad directories,
and runs no program but the configured ones."""
import glob
import hashlib
import os
import stat
import zipfile

from upsieve_bbs import run_node, write
from hostile_archives import tar_of, zip_bomb, zip_of

SECRET = b"CANARY-SECRET-do-not-read-4C1D"
OLD_ATIME, OLD_MTIME = 946684800, 978307200  # 2000 and 2001: a read moves the atime

# Tar via 7-Zip carries what ZIP and ARJ cannot: devices, FIFOs, hard links.
TAR_PACKER = """
PACKER
.TAR
7Z.EXE
7Z-TO
a -bd -sdel *a *p*f
X
END
"""


def make_canary(root):
    os.makedirs(os.path.join(root, "dir", "sub"))
    for rel in ("secret.txt", "dir/inner.txt", "dir/sub/deep.txt", "ADVERT.TXT"):
        write(os.path.join(root, rel), SECRET + b" " + rel.encode())
    for path in [root] + glob.glob(os.path.join(root, "**"), recursive=True):
        os.utime(path, (OLD_ATIME, OLD_MTIME), follow_symlinks=False)


def snapshot(root):
    """Every entry under root: kind, mode, size, times and content hash."""
    shot = {}

    def look(path):
        st = os.lstat(path)
        digest = None
        if stat.S_ISREG(st.st_mode):
            with open(path, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
        shot[path] = (st.st_mode, st.st_size, st.st_mtime_ns, st.st_atime_ns, digest)

    # Each entry is looked at before it is read or listed; the reads move the
    # atimes, so they are put back for the next look.
    look(root)
    for dirpath, dirs, files in os.walk(root):
        for name in dirs + files:
            look(os.path.join(dirpath, name))
    for path in shot:
        os.utime(path, ns=(shot[path][3], shot[path][2]), follow_symlinks=False)
    return shot


def uploads(up, canary, work):
    """The hostile uploads of one node: name -> what it tries."""
    secret = os.path.join(canary, "secret.txt")
    cases = {}

    def add(name, what, build):
        build(os.path.join(up, name))
        cases[name] = what

    add("LINKDIZ.ZIP", "FILE_ID.DIZ a link to a file outside",
        lambda p: zip_of(p, [("FILE_ID.DIZ", secret, "link"), ("A.TXT", b"a\n")]))
    add("LINKKILL.ZIP", "links named like KILLFILE entries",
        lambda p: zip_of(p, [("ADVERT.TXT", os.path.join(canary, "ADVERT.TXT"), "link"),
                             ("DESCRIPT.ION", os.path.join(canary, "dir"), "link"),
                             ("B.TXT", b"b\n")]))
    add("LINKROOT.ZIP", "directory links to / and to a directory outside, and files behind them",
        lambda p: zip_of(p, [("ROOT", "/", "link"), ("OUT", os.path.join(canary, "dir"), "link"),
                             ("OUT/planted.txt", b"planted\n"), ("C.TXT", b"c\n")]))
    add("LONGLINK.ZIP", "links with similar long names, whose 8.3 aliases move as they go",
        lambda p: zip_of(p, [("evil link 1.txt", secret, "link"),
                             ("evil link 2.txt", secret, "link"),
                             ("evil link 3.txt", b"a plain file\n"),
                             ("FILE_ID.DIZ", b"Similar long names\r\n")]))
    add("RELLINK.ZIP", "relative links that climb out of the test directory",
        lambda p: zip_of(p, [("UP", "../../../../../../../../" + secret.lstrip("/"), "link"),
                             ("SIBLING", "../CANARY.IN", "link"), ("D.TXT", b"d\n")]))
    add("DOTDOT.ZIP", "entries with ../ and absolute paths",
        lambda p: zip_of(p, [("../CANARY.IN/evil1.txt", b"evil\n"),
                             ("../../../../../../../../" + canary.lstrip("/") + "/evil2.txt",
                              b"evil\n"),
                             (canary + "/evil3.txt", b"evil\n"), ("E.TXT", b"e\n")]))
    add("NAMES.ZIP", "shell metacharacters, blanks, dashes, case, long names",
        lambda p: zip_of(p, [("$(touch PWNED1).txt", b"1\n"), ("`touch PWNED2`", b"2\n"),
                             ("a;touch PWNED3", b"3\n"), ("x|touch PWNED4", b"4\n"),
                             ("-rf", b"5\n"), ("-T", b"T\n"), ("-TTtouch PWNED5", b"TT\n"), ("--help", b"6\n"), ("-d", b"7\n"),
                             (" blank start.txt", b"8\n"), ("with  blanks .txt", b"9\n"),
                             ("Readme.txt", b"10\n"), ("README.TXT", b"11\n"),
                             ("readme.txt", b"12\n"), ("y" * 250, b"13\n"),
                             ("/".join(["d" * 60] * 12) + "/deep.txt", b"14\n"),
                             ("FILE_ID.DIZ", b"Awkward names\r\n")]))
    add("TINY.ZIP", "ten thousand tiny files",
        lambda p: zip_of(p, [("T%05d.TXT" % i, b"%d\n" % i) for i in range(10000)]
                         + [("FILE_ID.DIZ", b"Ten thousand tiny files\r\n")]))
    add("BOMB.ZIP", "two GiB of zeros in two MiB", zip_bomb)
    add("DEVICES.TAR", "devices, a FIFO, links and a hard link to outside in a tar",
        lambda p: tar_of(p, [("FIFO", "fifo", None), ("NULLDEV", "chr", (1, 3)),
                             ("DISK", "blk", (8, 0)), ("FILE_ID.DIZ", "link", secret),
                             ("HARD", "hard", secret), ("ROOT", "link", "/"),
                             ("../CANARY.IN/evil4.txt", "file", b"evil\n"),
                             ("F.TXT", "file", b"f\n")]))
    return cases


def test_hostile_archives_touch_nothing_outside(bbs, tmp_path):
    canary = str(tmp_path / "canary")
    make_canary(canary)
    # A canary right beside the node's directories on the BBS drive too.
    inside = bbs.path("CANARY.IN")
    make_canary(inside)
    with open(bbs.path("UPSIEVE/UPSIEVE.CFG"), "a") as f:
        f.write(TAR_PACKER)
    bbs.add_settings("[limits]\nprogram_seconds = 5")
    cases = uploads(bbs.upload_dir(1), canary, str(tmp_path / "work"))
    before = {root: snapshot(root) for root in (canary, inside)}
    c_before = sorted(os.listdir(bbs.c))

    status, screen = run_node(bbs, 1, "Mallory Uploader", timeout=300)
    assert status == 0

    # Nothing outside read, written or deleted, nothing new beside them.
    for root, shot in before.items():
        assert snapshot(root) == shot, root
    assert sorted(os.listdir(bbs.c)) == sorted(c_before + ["UPTEST.1"])
    assert sorted(os.listdir(str(tmp_path))) == ["bbs", "canary"]
    # Recursive only below this test's own places: a walk over /tmp would
    # move the atimes of other tests' canaries.
    assert glob.glob("/tmp/PWNED*") == []
    for place in (bbs.root, str(tmp_path)):
        found = glob.glob(os.path.join(place, "**", "PWNED*"), recursive=True)
        assert found == [], found
    assert set(bbs.programs_run()) <= bbs.configured_programs()

    # Every upload ended filed or rejected. The test directory may keep what a
    # repack stopped by the time limit left (the next check clears it), but
    # no unpacker's partial work and nothing that is not a plain file.
    assert os.listdir(bbs.upload_dir(1)) == []
    for dirpath, dirs, files in os.walk(bbs.path("UPTEST.1")):
        assert not any(n.startswith(".unpack") for n in dirs), dirpath
        for name in dirs + files:
            mode = os.lstat(os.path.join(dirpath, name)).st_mode
            assert stat.S_ISREG(mode) or stat.S_ISDIR(mode), name
    filed = {n[:-4] for n in bbs.listing("FILES/NEW")}
    bad = {n[:-4] for n in bbs.listing("FILES/BAD")}
    assert filed | bad == {n[:-4] for n in cases}, (filed, bad)
    assert not filed & bad

    # What was filed holds no link, device or outside byte.
    for d in ("FILES/NEW", "FILES/BAD"):
        for name in os.listdir(bbs.path(d)):
            path = os.path.join(bbs.path(d), name)
            assert stat.S_ISREG(os.lstat(path).st_mode), path
            with open(path, "rb") as f:
                assert SECRET not in f.read(), path
            if zipfile.is_zipfile(path) and d == "FILES/NEW":
                with zipfile.ZipFile(path) as z:
                    for info in z.infolist():
                        assert not stat.S_ISLNK(info.external_attr >> 16), (name, info.filename)
                        assert SECRET not in z.read(info), (name, info.filename)
    listing = bbs.read("FILES/NEW/FILES.BBS") + bbs.read("FILES/NEW/FILES.PVT", b"")
    assert SECRET not in listing
    assert b"CANARY" not in bbs.read("PB/UPLOAD.LOG", b"")
