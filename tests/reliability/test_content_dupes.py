"""Duplicates by content in a whole BBS: bbshost index --fingerprint builds
FILESIDX.SHA for the archives already filed (and can run again), and with
CONTENTDUPES in UPSIEVE.CFG the same program uploaded under another name and
archive type is deleted as a duplicate while a new one is filed."""
import os
import re
import subprocess

from hostile_archives import zip_bomb
from upsieve_bbs import make_zip, run_node, write

RECORD = 47


def sha_records(bbs):
    data = bbs.read("PB/FILESIDX.SHA", b"")
    assert len(data) % RECORD == 0
    return [(data[i:i + 32], data[i + 32:i + 45].split(b"\0")[0].decode(),
             int.from_bytes(data[i + 45:i + 47], "little", signed=True))
            for i in range(0, len(data), RECORD)]


def seven_zip(path, members, work):
    for name, data in members:
        write(os.path.join(work, name), data)
    subprocess.run(["7z", "a", "-bd", path] + [n for n, _ in members], cwd=work, check=True,
                   stdout=subprocess.DEVNULL)


TOOL = [("TOOL.EXE", b"MZ the tool\n"), ("MANUAL.DOC", b"How to use the tool\n")]


def test_fingerprints_of_filed_archives_refuse_the_same_content(bbs, tmp_path):
    make_zip(bbs.path("FILES/NEW/TOOL.ZIP"), TOOL + [("FILE_ID.DIZ", b"The tool\r\n")])
    make_zip(bbs.path("DOWNLOAD/OLD.ZIP"), [("OLD.EXE", b"MZ old\n")])
    write(bbs.path("DOWNLOAD/README.TXT"), b"no archive\n")

    result = bbs.bbshost("index", "--fingerprint")
    assert result.returncode == 0, result.stderr
    assert "fingerprinting 2/2 area 2 OLD.ZIP" in result.stdout
    assert result.stdout.rstrip().endswith("2 fingerprint(s) in C:\\PB\\FILESIDX.SHA")
    first = bbs.read("PB/FILESIDX.SHA")
    assert sorted((n, a) for _, n, a in sha_records(bbs)) == [("OLD.ZIP", 2), ("TOOL.ZIP", 1)]
    # Again: the same file.
    assert bbs.bbshost("index", "--fingerprint").returncode == 0
    assert bbs.read("PB/FILESIDX.SHA") == first

    with open(bbs.path("UPSIEVE/UPSIEVE.CFG"), "a") as f:
        f.write("\nCONTENTDUPES\n")
    up = bbs.upload_dir(1)
    # The same members in a 7Z under another name, with an unwanted file and
    # another description; and a new program.
    seven_zip(os.path.join(up, "TOOLCOPY.7Z"),
              TOOL + [("ADVERT.TXT", b"Call us\n"), ("FILE_ID.DIZ", b"Mine now\r\n")],
              str(tmp_path / "copy"))
    make_zip(os.path.join(up, "NEWTOOL.ZIP"), [("NEW.EXE", b"MZ new\n"),
                                               ("FILE_ID.DIZ", b"A new tool\r\n")])
    status, screen = run_node(bbs, 1, "Carl Copier")
    assert status == 0

    assert re.search(r"TOOLCOPY\.7Z (\x1b\[[0-9;]*m)*is a DUPE", screen)
    assert bbs.listing("FILES/NEW") == ["NEWTOOL.ZIP", "TOOL.ZIP"]
    assert bbs.listing("FILES/BAD") == []
    assert os.listdir(up) == []
    log = bbs.read("UPSIEVE/SIV_29.LOG").decode("latin-1")
    assert "TOOLCOPY.7Z holds the content of TOOL.ZIP in area 1" in log
    files_bbs = bbs.read("FILES/NEW/FILES.BBS")
    assert b"NEWTOOL.ZIP" in files_bbs and b"TOOLCOPY" not in files_bbs
    # The filed upload's fingerprint came with its index record, and the
    # fingerprint the host takes of the filed archive is the same.
    names = sorted((n, a) for _, n, a in sha_records(bbs))
    assert names == [("NEWTOOL.ZIP", 1), ("OLD.ZIP", 2), ("TOOL.ZIP", 1)]
    added = {n: f for f, n, _ in sha_records(bbs)}
    assert bbs.bbshost("index", "--fingerprint").returncode == 0
    assert {n: f for f, n, _ in sha_records(bbs)} == added


def test_archive_that_cannot_be_unpacked_is_named_and_left_out(bbs):
    # A bomb among the filed archives is stopped by the limits of the settings.
    bbs.add_settings("[limits]\nunpacked_bytes = 1000000")
    zip_bomb(bbs.path("FILES/NEW/BOMB.ZIP"), megabytes=64)
    write(bbs.path("FILES/NEW/BROKEN.ZIP"), b"no zip at all\n" * 20)
    make_zip(bbs.path("FILES/NEW/GOOD.ZIP"), [("GOOD.EXE", b"MZ good\n")])
    result = bbs.bbshost("index", "--fingerprint")
    assert result.returncode == 0, result.stderr
    for name in ("BOMB.ZIP", "BROKEN.ZIP"):
        assert "C:\\FILES\\NEW\\%s cannot be unpacked: not fingerprinted" % name in result.stdout
    assert [n for _, n, _ in sha_records(bbs)] == ["GOOD.ZIP"]
    assert not os.path.exists(bbs.path("PB/SHA_WORK"))
