"""RAR and tar uploads in a whole local check with the sample UPSIEVE.CFG and
the host's settings: sound ones are filed as ZIP, a tar holding a link and a
RAR whose name climbs out go to the bad directory with nothing written
outside."""
import os
import subprocess
import sys
import zipfile

from upsieve_bbs import SOURCE, run_node, write

sys.path.insert(0, os.path.join(SOURCE, "tests", "adapters"))
from rar_archive import rar_of  # noqa: E402


def gnu_tar(path, flag, work, members):
    for name, data in members:
        write(os.path.join(work, name), data)
    subprocess.run(["tar", "-c", flag, "-f", path] + [n for n, _ in members], cwd=work,
                   check=True)


def test_rar_and_tars_are_filed_as_zip_and_hostile_ones_rejected(bbs, tmp_path):
    up = bbs.upload_dir(1)
    rar_of(os.path.join(up, "RARPROG.RAR"),
           [("PROG.EXE", b"MZ from a rar\n"), ("FILE_ID.DIZ", b"Sent as RAR\r\n")])
    gnu_tar(os.path.join(up, "GZPROG.TGZ"), "-z", str(tmp_path / "gz"),
            [("PROG.EXE", b"MZ from a tgz\n"), ("FILE_ID.DIZ", b"Sent as TGZ\r\n")])
    gnu_tar(os.path.join(up, "BZPROG.TBZ"), "-j", str(tmp_path / "bz"),
            [("PROG.EXE", b"MZ from a tbz\n"), ("FILE_ID.DIZ", b"Sent as TBZ\r\n")])
    work = tmp_path / "link"
    work.mkdir()
    os.symlink(bbs.path("PB/FILECFG.PRO"), work / "FILE_ID.DIZ")
    write(str(work / "PROG.EXE"), b"MZ\n")
    subprocess.run(["tar", "-czf", os.path.join(up, "LINKED.TGZ"), "FILE_ID.DIZ", "PROG.EXE"],
                   cwd=work, check=True)
    rar_of(os.path.join(up, "CLIMB.RAR"), [("../../PLANTED.TXT", b"planted\n")])

    status, screen = run_node(bbs, 1, "Rita Archiver")
    assert status == 0

    assert bbs.listing("FILES/NEW") == ["BZPROG.ZIP", "GZPROG.ZIP", "RARPROG.ZIP"]
    for name, text in (("RARPROG", b"from a rar"), ("GZPROG", b"from a tgz"),
                       ("BZPROG", b"from a tbz")):
        with zipfile.ZipFile(bbs.path("FILES/NEW/%s.ZIP" % name)) as z:
            assert text in z.read("PROG.EXE")
    files_bbs = bbs.read("FILES/NEW/FILES.BBS")
    for text in (b"Sent as RAR", b"Sent as TGZ", b"Sent as TBZ"):
        assert text in files_bbs
    assert bbs.listing("FILES/BAD") == ["CLIMB.RAR", "LINKED.TGZ"]
    assert not os.path.exists(bbs.path("PLANTED.TXT"))
    assert not os.path.exists(os.path.join(bbs.root, "PLANTED.TXT"))
    assert {n.upper() for n, _ in bbs.read_index()} >= {"RARPROG.ZIP", "GZPROG.ZIP", "BZPROG.ZIP"}
