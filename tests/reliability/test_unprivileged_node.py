"""A node run as an unprivileged user, as a sysop's telnet unit runs it: an
archive that unpacks a read-only directory (and a read-only file inside it)
does not block the node, and the next upload on that node is filed too."""
import os
import pwd
import shutil
import subprocess
import tempfile

import pytest

import upsieve_bbs
from upsieve_bbs import ANSWERS, Bbs, make_zip, run_node
import zipfile


def zip_with_modes(path, members):
    """members: (name, data, Unix mode); a name ending in / is a directory."""
    with zipfile.ZipFile(path, "w") as z:
        for name, data, mode in members:
            info = zipfile.ZipInfo(name, date_time=(2024, 5, 1, 12, 0, 0))
            info.create_system = 3  # Unix, so that the mode counts
            info.external_attr = mode << 16 | (0x10 if name.endswith("/") else 0)
            z.writestr(info, data)


def reaches(user, *paths):
    """Whether `user` can search every one of `paths` (their parents too)."""
    gid = str(pwd.getpwnam(user).pw_gid)
    probe = ["setpriv", "--reuid", user, "--regid", gid, "--clear-groups", "test"]
    for i, path in enumerate(paths):
        probe += (["-a"] if i else []) + ["-x", path]
    return subprocess.run(probe).returncode == 0


@pytest.fixture
def private_bbs():
    if os.geteuid() != 0:
        pytest.skip("needs root to hand the BBS to the user nobody")
    if shutil.which("setpriv") is None:
        pytest.skip("setpriv (util-linux) is missing")
    if not reaches("nobody", upsieve_bbs.BBSHOST, os.path.join(upsieve_bbs.CONTRIB, "adapters")):
        pytest.skip("the user nobody cannot reach the build or source tree")
    root = tempfile.mkdtemp(prefix="upsieve-nobody-")
    os.chmod(root, 0o755)
    yield root
    if os.environ.get("KEEP"):
        return
    subprocess.run(["chmod", "-R", "u+rwx", root])
    shutil.rmtree(root, ignore_errors=True)


def test_a_read_only_directory_in_an_archive_does_not_block_the_node(private_bbs, monkeypatch):
    bbs = Bbs(os.path.join(private_bbs, "bbs"), sysop="Test Sysop")
    bbs.write_settings()
    up = bbs.upload_dir(1)
    zip_with_modes(os.path.join(up, "LOCKED.ZIP"), [
        ("FILE_ID.DIZ", b"A directory nobody may write\r\n", 0o100644),
        ("LOCKED/", b"", 0o040555),
        ("LOCKED/INSIDE.TXT", b"read only\n", 0o100444),
    ])
    nobody = pwd.getpwnam("nobody")
    subprocess.run(["chown", "-R", "%d:%d" % (nobody.pw_uid, nobody.pw_gid), private_bbs],
                   check=True)
    wrapper = os.path.join(private_bbs, "bbshost-as-nobody")
    with open(wrapper, "w") as f:
        f.write('#!/bin/sh\nexec setpriv --reuid nobody --regid %d --clear-groups %s "$@"\n'
                % (nobody.pw_gid, upsieve_bbs.BBSHOST))
    os.chmod(wrapper, 0o755)
    monkeypatch.setattr(upsieve_bbs, "BBSHOST", wrapper)

    status, _ = run_node(bbs, 1, "First Caller", ANSWERS)
    assert status == 0
    assert "LOCKED.ZIP" in bbs.listing("FILES/NEW")
    # The next call on the node: its test directory was cleared, as nobody.
    make_zip(os.path.join(up, "NEXT.ZIP"), [("FILE_ID.DIZ", b"The next upload\r\n"),
                                            ("A.TXT", b"a\n")])
    os.chown(os.path.join(up, "NEXT.ZIP"), nobody.pw_uid, nobody.pw_gid)
    status, _ = run_node(bbs, 1, "Second Caller", ANSWERS)
    assert status == 0
    assert "NEXT.ZIP" in bbs.listing("FILES/NEW")
    assert os.listdir(up) == []
    test_dir = bbs.path("UPTEST.1")
    assert not os.path.exists(test_dir) or os.listdir(test_dir) == []
    files_bbs = open(bbs.path("FILES/NEW/FILES.BBS"), "rb").read()
    assert files_bbs.count(b"LOCKED.ZIP") == 1 and files_bbs.count(b"NEXT.ZIP") == 1
