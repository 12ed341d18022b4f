"""A telnet caller uploads two archives with ZMODEM over his line, after
naming them and describing them; real unzip, zip and clamd check them,
and everything a sysop and the caller see afterwards is read back."""
import re
import subprocess

import pytest

from upsieve_bbs import (BANNER, CALLER, MONTHS_EN, NAMES, NO_HANG_UP, PROTOCOL, START,
                         log_stamp_pattern, looks, new_bbs, noise, outgoing, remote, this_month)
from nntp_reader import jam_news_server

ALPHA = [("ALPHA.DOC", noise(3000, 1)), ("ALPHA.TXT", "The alpha tool.\n")]
BRAVO = [("BRAVO.EXE", noise(5000, 2))]


def pre_enter_and_start(caller):
    """Banner, protocol Z, two names with descriptions and a dupe, start yes,
    terminate no."""
    caller.answers([
        BANNER, PROTOCOL, NAMES,
        ("File Name : ", "alpha.zip\r"),
        ("enclosed in the archive", "Alpha, the first tool\r"),
        ("\n", " with a second line\r"),
        ("\n", "\r"),
        ("File Name : ", "DUPE.ZIP\r"),
        ("is already here", ""),
        ("File Name : ", "BRAVO.ZIP\r"),
        ("enclosed in the archive", "Bravo in one line\r"),
        ("\n", "\r"),
        ("File Name : ", "\r"),
        START, NO_HANG_UP,
    ])
    caller.expect("OK, let's go...")


@pytest.fixture(scope="module")
def run(tmp_path_factory):
    """One whole run; the tests below read what it left."""
    tmp_path = tmp_path_factory.mktemp("remote")
    bbs = new_bbs(tmp_path)
    directory, sizes = outgoing(tmp_path, [("ALPHA.ZIP", ALPHA), ("BRAVO.ZIP", BRAVO)])
    caller = remote(bbs)
    pre_enter_and_start(caller)
    caller.send_files(directory, ["ALPHA.ZIP", "BRAVO.ZIP"])
    assert caller.finish() == 0
    return bbs, caller, sizes


def test_files_are_listed_indexed_and_logged(run):
    bbs, caller, sizes = run
    assert bbs.read("FILES/NEW/FILES.BBS") == bbs.files_bbs_before + (
        b"ALPHA.ZIP    [00] Alpha, the first tool\r\n"
        b" + with a second line\r\n"
        b" +[Uploader : Joe Caller]\r\n"
        b"BRAVO.ZIP    [00] Bravo in one line\r\n"
        b" +[Uploader : Joe Caller]\r\n")
    assert bbs.read_index() == [("ALPHA.ZIP", 1), ("ALREADY.ZIP", 1), ("BRAVO.ZIP", 1),
                                ("DUPE.ZIP", 1), ("ZZTOP.ZIP", 1), ("OLDTOOL.ARJ", 2)]
    stamp = log_stamp_pattern(MONTHS_EN)
    log = bbs.read("PB/UPLOAD.LOG").decode()
    assert re.fullmatch(r"(%s) Upload of ALPHA.ZIP     by Joe Caller\r\n"
                        r"(%s) Upload of BRAVO.ZIP     by Joe Caller\r\n" % (stamp, stamp), log)
    assert "-%s-" % this_month(MONTHS_EN) in log
    # Accepted files are in MOVEDIR only as the archives zip made, with the
    # banner as their comment; the receive and test directories are empty.
    assert bbs.listing("FILES/NEW") == ["ALPHA.ZIP", "BRAVO.ZIP"]
    listing = subprocess.run(["unzip", "-z", bbs.path("FILES/NEW/ALPHA.ZIP")],
                             capture_output=True, text=True).stdout
    assert "Checked and repacked by UPSIEVE on this BBS" in listing
    members = subprocess.run(["unzip", "-Z1", bbs.path("FILES/NEW/ALPHA.ZIP")],
                             capture_output=True, text=True).stdout.split()
    assert sorted(members) == ["ALPHA.DOC", "ALPHA.TXT"]
    assert bbs.listing("UPLOAD.1") == [] and bbs.listing("UPTEST.1") == []
    assert bbs.read("PB/SIV_BUSY.1") is None


def test_caller_counters_grow_in_the_user_base(run):
    bbs, caller, sizes = run
    users = bbs.bbshost("users")
    assert users.returncode == 0, users.stderr
    row = next(line for line in users.stdout.splitlines() if line.startswith(CALLER))
    kb = sizes["ALPHA.ZIP"] // 1024 + sizes["BRAVO.ZIP"] // 1024
    assert row.split()[4:6] == ["2", str(kb)]


def read_message(bbs, area, number):
    out = bbs.bbshost("messages", str(area), str(number))
    assert out.returncode == 0, out.stderr
    return out.stdout.splitlines()


def test_sysop_and_caller_get_their_messages(run):
    bbs = run[0]
    stamp = log_stamp_pattern(MONTHS_EN)
    for area, count in ((1, 2), (2, 2)):
        listing = bbs.bbshost("messages", str(area)).stdout.splitlines()
        assert listing[-1] == "%d message(s) in area %d" % (count, area)
    for number, name in ((1, "ALPHA.ZIP"), (2, "BRAVO.ZIP")):
        sysop = read_message(bbs, 1, number)
        assert sysop[0] == "Message %d (private)" % number
        assert sysop[2:5] == ["From:    Up Sieve", "To:      Sysop Name", "Subject: New Upload"]
        body = "\n".join(sysop[6:]).rstrip("\n")
        assert re.fullmatch(r"%s Upload von %s durch Joe Caller\n\n"
                            r"Text generated  by Up-Sieve 2.10" % (stamp, re.escape("%-13s" % name)), body)
        thanks = read_message(bbs, 2, number)
        assert thanks[2:5] == ["From:    Up Sieve", "To:      Joe Caller",
                               "Subject: Thanks for your upload"]
        assert "\n".join(thanks[6:]).rstrip("\n") == (
            "Hello Joe Caller, \n\nGlad to append %s to my filebase :-))\n\nmany thanks\n\n"
            "Sysop Name\n\n\n\n\ngenerated by Up-Sieve 2.10" % name)


def test_messages_read_by_a_jam_news_server(run, tmp_path):
    bbs = run[0]
    groups = "$SYSOP A 2:1/1 %s\n$USERS A 2:1/1 %s\n" % (bbs.path("PB/MSG/SYSOP"),
                                                        bbs.path("PB/MSG/USERS"))
    with jam_news_server(tmp_path, groups) as nntp:
        assert nntp.line().startswith("200")
        for group, to, subject, first in (
                ("SYSOP", "Sysop Name", "New Upload", "Upload von ALPHA.ZIP"),
                ("USERS", "Joe Caller", "Thanks for your upload", "Hello Joe Caller,")):
            answer = nntp.command("GROUP " + group).split()
            assert answer[0] == "211"
            # Its amd64 build counts 16 bytes per index record, so it sees the
            # first half of a base: one of the two messages.
            assert int(answer[1]) in (1, 2)
            assert nntp.command("ARTICLE 1").startswith("220")
            lines = nntp.block()
            split = lines.index("")
            headers = dict(h.split(": ", 1) for h in lines[:split] if ": " in h)
            assert headers["X-JAM-From"] == "Up Sieve"
            assert headers["X-JAM-To"] == to
            assert headers["Subject"] == subject
            assert first in lines[split + 1]
        nntp.command("QUIT")


# The status screen of ALPHA.ZIP when its checks are done, as the emulator
# shows it: (column, row, text, attribute) runs of the frame and the
# fields. Attributes are PC attributes: 0x7F bright white on grey and so on.
STATUS_RUNS = [
    (2, 1, "\u250c" + "\u2500" * 75, 0x7F), (78, 1, "\u2510", 0x78),
    (2, 2, "\u2502", 0x7F), (5, 2, "UP-SIEVE v2.10", 0x71),
    (49, 2, "Upload Checker for PROBoard", 0x71), (78, 2, "\u2502", 0x78),
    (2, 4, "\u2514", 0x7F), (3, 4, "\u2500" * 75 + "\u2518", 0x78),
    (4, 5, "Working on:", 0x78), (25, 5, "FileSize:", 0x78), (42, 5, "FiLE_iD.DiZ:", 0x78),
    (4, 6, "ALPHA.ZIP", 0x7F), (17, 6, "\u2502", 0x78),
    (4, 9, "Checking types:", 0x78),
    (4, 10, "Checking Archive Integrity", 0x7F),
    (4, 11, "\u25a0" * 31, 0x7A),                      # archive test passed
    (4, 12, "ClamAV (local signatures)", 0x7F),
    (4, 13, "\u25a0" * 31, 0x7A),                      # scan pass I clean
    (4, 14, "Vir Scan Pass II", 0x7F),
    (4, 15, "\u25a0" * 31, 0x72),                      # pass II off: as drawn
    (4, 16, "Repack Archive", 0x7F), (4, 17, "\u25a0" * 31, 0x7A),
    (4, 18, "Adding BBS Header", 0x7F), (4, 19, "\u25a0" * 31, 0x7A),
    (2, 20, "\u2514", 0x7F), (36, 20, "\u2518", 0x78), (39, 20, "\u2514", 0x7F),
    (78, 20, "\u2518", 0x78),
    (2, 21, "\u250c", 0x7F), (4, 21, "Result :", 0x78), (78, 21, "\u2510", 0x78),
    (2, 23, "\u2514", 0x7F), (78, 23, "\u2518", 0x78),
]
def test_status_screen_rows_in_the_emulator(run):
    bbs, caller, sizes = run
    screen = caller.screens("UP-SIEVE v2.10", "ALPHA.ZIP", "Result :")[-1]
    for column, row, text, attribute in STATUS_RUNS:
        for i, char in enumerate(text):
            cell = screen.cell(column + i, row)
            assert (cell.char, cell.fg, cell.bg, cell.bold) == (char, *looks(attribute)), (
                "column %d row %d" % (column + i, row))
    assert screen.row(6)[25:25 + len(str(sizes["ALPHA.ZIP"]))] == str(sizes["ALPHA.ZIP"])
    for row in range(1, 24):
        assert screen.width(row) == 79, "row %d" % row
        assert screen.cell(1, row).bg == "white"
