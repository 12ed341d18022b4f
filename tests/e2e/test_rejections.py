"""Each way an upload is turned away, and the uploads taken as they come,
with the real tools deciding: what the caller sees on the status screen,
where the file goes and what the logs say."""
import os

import pytest
import scanner_daemon

from upsieve_bbs import (ANY_KEY, BANNER, NO_HANG_UP, NO_NAMES, PROTOCOL, SECOND_SIGNATURE,
                         SIGNATURE, START, local, looks, make_zip, new_bbs)

BAR = "\u25a0" * 31
RED, GREEN, AS_DRAWN = 0x7C, 0x7A, 0x72


def bar(screen, row):
    cell = screen.cell(4, row)
    assert screen.row(row)[3:34] == BAR
    return next(a for a in (RED, GREEN, AS_DRAWN) if looks(a) == (cell.fg, cell.bg, cell.bold))


# name, how it is made, the second scanner pass set up, what the caller
# presses after the report, bars (row: colour), result text at row 22, lines
# of SIV_29.LOG, where the file ends up.
CASES = {
    "corrupt archive": dict(
        name="BROKEN.ZIP", data=b"PK\x03\x04 this is no archive at all", keys=[ANY_KEY],
        bars={11: RED, 13: AS_DRAWN}, result="Can Not De-Compress your Upload. !!Press Any Key",
        log=["File BROKEN.ZIP cannot be decompressed 0", "BROKEN.ZIP moved to C:\\FILES\\BAD\\"],
        bad=True),
    "no LZH archive": dict(
        name="BROKEN.LZH", data=b"-lh5- this is no archive either" * 4, keys=[ANY_KEY],
        bars={11: RED}, result="Can Not De-Compress your Upload. !!Press Any Key",
        log=["File BROKEN.LZH cannot be decompressed 0"], bad=True),
    "too old": dict(
        name="OLDIE.ZIP", members=[("OLD.TXT", "Written long ago.\n")], when=(1994, 12, 31, 12, 0, 0),
        keys=[ANY_KEY], bars={11: GREEN, 13: AS_DRAWN},
        result="Your Upload Is Too Old. Maximum Age Is 01.01.95 !! Press Any Key",
        log=["renaming C:\\UPLOAD.1\\OLDIE.ZIP to C:\\FILES\\BAD\\OLDIE.ZIP successfull"],
        bad=True),
    "signature in pass I": dict(
        name="INFECTED.ZIP", members=[("README.TXT", "Harmless.\n"), ("PAYLOAD.COM", SIGNATURE)],
        bars={11: GREEN, 13: RED, 15: AS_DRAWN}, result="Your Upload contains a VIRUS !!",
        log=["File INFECTED.ZIP contains a virus !!", "moving INFECTED.ZIP to C:\\FILES\\BAD\\"],
        bad=True, screen="A virus scanner reported your upload."),
    "signature in a subdirectory": dict(
        name="DEEPER.ZIP", members=[("README.TXT", "Harmless.\n"), ("BIN/X/PAYLOAD.COM", SIGNATURE)],
        bars={11: GREEN, 13: RED, 15: AS_DRAWN}, result="Your Upload contains a VIRUS !!",
        log=["File DEEPER.ZIP contains a virus !!"], bad=True),
    # A scan that cannot be made is no clean scan: clamdscan fails without its
    # clamd, and the upload goes to the bad directory.
    "clamd not answering": dict(
        name="CLEAN.ZIP", members=[("README.TXT", "Harmless.\n")], no_clamd=True,
        bars={11: GREEN, 13: RED, 15: AS_DRAWN}, result="Your Upload contains a VIRUS !!",
        log=["File CLEAN.ZIP contains a virus !!"], bad=True),
    "signature in pass I, two passes": dict(
        name="INFECTED.ZIP", members=[("PAYLOAD.COM", SIGNATURE)], two_passes=True,
        bars={13: RED, 15: AS_DRAWN}, result="Your Upload contains a VIRUS !!",
        log=["File INFECTED.ZIP contains a virus !!"], bad=True),
    "signature in pass II": dict(
        name="SNEAKY.ZIP", members=[("SNEAKY.EXE", b"MZ" + SECOND_SIGNATURE)], two_passes=True,
        bars={11: GREEN, 13: GREEN, 15: RED, 17: AS_DRAWN}, result="Your Upload contains a VIRUS !!",
        log=["File SNEAKY.ZIP contains a virus !!", "moving SNEAKY.ZIP to C:\\FILES\\BAD\\"],
        bad=True, rows={14: "ClamAV (second signatures)"}),
    "dupe": dict(
        name="DUPE.ZIP", members=[("DUPE.TXT", "Already in the file base.\n")],
        keys=[ANY_KEY], bad=False, status_screen=False,
        caller_sees="DUPE.ZIP is a DUPE !!!!!!!!!!!!!!!"),
}


def make_upload(bbs, case):
    path = os.path.join(bbs.upload_dir(), case["name"])
    if "data" in case:
        with open(path, "wb") as f:
            f.write(case["data"])
    else:
        make_zip(path, case["members"], when=case.get("when"))
    with open(path, "rb") as f:
        return f.read()


def point_clamdscan_at_no_daemon(bbs, tmp_path):
    config = tmp_path / "clamd-gone.conf"
    config.write_text("LocalSocket %s\n" % (tmp_path / "nobody-listens.ctl"))
    with open(bbs.config) as f:
        settings = f.read()
    with open(bbs.config, "w") as f:
        f.write(settings.replace(scanner_daemon.clamdscan_command(),
                                 "clamdscan --config-file=%s" % config))


def start_local_check(bbs):
    caller = local(bbs)
    caller.answers([BANNER, PROTOCOL, NO_NAMES, START, NO_HANG_UP])
    return caller


@pytest.mark.parametrize("case", CASES.values(), ids=CASES.keys())
def test_rejected_upload(tmp_path, case):
    bbs = new_bbs(tmp_path, two_passes=case.get("two_passes", False))
    if case.get("no_clamd"):
        point_clamdscan_at_no_daemon(bbs, tmp_path)
    index_before = bbs.read_index()
    data = make_upload(bbs, case)
    caller = start_local_check(bbs)
    caller.answers(case.get("keys", []))
    assert caller.finish() == 0

    name = case["name"]
    if case.get("status_screen", True):
        screen = caller.screens("Working on:", name)[-1]
        for row, colour in case["bars"].items():
            assert bar(screen, row) == colour, "row %d" % row
        assert screen.row(22)[3:].rstrip(" \u2502") == case["result"]
        red = screen.cell(4, 22)
        assert (red.fg, red.bg, red.bold) == looks(0x7C)
        for row, text in case.get("rows", {}).items():
            assert screen.row(row)[3:3 + len(text)] == text
    if "caller_sees" in case:
        assert caller.screens(case["caller_sees"])
    if "screen" in case:
        assert caller.screens(case["screen"])

    assert bbs.listing("FILES/BAD") == ([name] if case["bad"] else [])
    if case["bad"]:
        assert bbs.read("FILES/BAD/" + name) == data
    assert bbs.listing("FILES/NEW") == [] and bbs.listing("UPLOAD.1") == []
    assert not os.path.exists(bbs.path("UPTEST.1")) or bbs.listing("UPTEST.1") == []
    assert bbs.read("FILES/NEW/FILES.BBS") == bbs.files_bbs_before
    assert bbs.read_index() == index_before
    assert bbs.read("PB/UPLOAD.LOG") is None
    log = bbs.read("UPSIEVE/SIV_29.LOG").decode()
    for line in case.get("log", []):
        assert line in log
    for area in ("1", "2"):
        assert bbs.bbshost("messages", area).stdout.splitlines()[-1].startswith("0 message")


def test_unchecked_file_is_filed_as_it_came(bbs):
    make_upload(bbs, dict(name="NOTES.TXT", data=b"A plain text file.\r\n"))
    caller = start_local_check(bbs)
    caller.answer("on an empty line", "Plain notes\r\r")
    assert caller.finish() == 0
    screen = caller.screens("Working on:", "NOTES.TXT")[-1]
    for row in (11, 13, 15, 17, 19):
        assert bar(screen, row) == AS_DRAWN, "row %d" % row
    # The banner bar comes after the description, onto the screen it was typed on.
    assert bar(caller.screens("Plain notes")[-1], 19) == GREEN
    assert bbs.read("FILES/NEW/NOTES.TXT") == b"A plain text file.\r\n"
    assert bbs.read("FILES/NEW/FILES.BBS") == bbs.files_bbs_before + (
        b"NOTES.TXT    [00] Plain notes\r\n +[Uploader : Joe Caller]\r\n")
    assert ("NOTES.TXT", 1) in bbs.read_index()
    assert "Upload of NOTES.TXT     by Joe Caller" in bbs.read("PB/UPLOAD.LOG").decode()


def test_archive_with_subdirectories_is_repacked_whole(bbs):
    import subprocess
    make_zip(os.path.join(bbs.upload_dir(), "NESTED.ZIP"),
             [("FILE_ID.DIZ", "Nested, with its manual\r\n"), ("README.TXT", "Top.\n"),
              ("DOCS/MANUAL.TXT", "The manual.\n"), ("DOCS/API/CALLS.TXT", "Deeper.\n")])
    caller = start_local_check(bbs)
    assert caller.finish() == 0
    members = subprocess.run(["unzip", "-Z1", bbs.path("FILES/NEW/NESTED.ZIP")],
                             capture_output=True, text=True, check=True).stdout.split()
    assert sorted(m for m in members if not m.endswith("/")) == [
        "DOCS/API/CALLS.TXT", "DOCS/MANUAL.TXT", "FILE_ID.DIZ", "README.TXT"]
    assert bbs.listing("UPTEST.1") == []
    assert bbs.read("FILES/NEW/FILES.BBS").endswith(
        b"NESTED.ZIP   [00] Nested, with its manual\r\n +[Uploader : Joe Caller]\r\n")
